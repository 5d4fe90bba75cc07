#pragma once
// What the list windows and the notes dialog print. The printing services
// hand them their prints when the program starts; without one the button
// says the function is not available.

#include "app/shell/archive_desc.h"

#include <functional>
#include <string>

namespace velto {

// A record's notes as the notes dialog shows them.
struct NotesToPrint
{
    std::string archive_name;
    std::string code;
    std::string second_code;
    std::string description;
    std::string text;
};

struct CardPrints
{
    // Every record of a configuration table, in the order of its list.
    std::function<Result(ArchiveDesc& table)> print_table;
    std::function<Result(const NotesToPrint& notes)> print_notes;
    // The open company's record of a one-record table (the system status, the fixed codes).
    std::function<Result(Tag table)> print_company_record;
};
CardPrints& card_prints();

} // namespace velto
