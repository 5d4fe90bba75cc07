#pragma once
// The lots of a lot movement as a text file in the program's folder, one
// line a lot, with the movement's delivery note and invoice.

#include "platform/core/error.h"
#include "platform/dates/day_number.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

struct LotExport
{
    struct Lot
    {
        std::string code;
        std::string article_description;
    };
    int32_t number = 0;
    DayNumber delivery_note_date;
    std::string delivery_note_number;
    DayNumber invoice_date;
    std::string invoice_number;
    std::vector<Lot> lots;
};

// "12_lotti.txt".
std::string lot_export_file_name(int32_t number);
// Each lot's line: the dates and numbers blank where the date is none, the fields padded, TAB between.
std::string lot_export_line(const LotExport& movement, const LotExport::Lot& lot);
// The file in the program's folder, in place of an older one; a failure to make or write it is answered.
[[nodiscard]] Result write_lot_export(const LotExport& movement, std::string_view name);

} // namespace velto
