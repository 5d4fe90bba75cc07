#pragma once
// The lots of a lot movement as a text file in the program's folder, one
// line a lot, with the movement's delivery note and invoice.

#include "platform/core/error.h"
#include "platform/dates/day_number.h"

#include <cstdint>
#include <span>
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
// "BNL12_A15_lotti.txt", or "BNL12_lotti.txt" without a delivery note. Path
// separators and control characters of the note's number become "_", so that
// the file stays in the program's folder whatever was typed or imported.
std::string bank_lot_export_file_name(int32_t number, std::string_view delivery_note);

// A lot as the bank customer's serial-number files list it, with the order it was delivered for.
struct BankSerialLine
{
    DayNumber delivery_note_date;
    std::string delivery_note_number;
    std::string serial_number;
    std::string description;
    std::string destination_address, destination_town;
    std::string order_reference;
    std::string warehouse_causal;
};
// The line, TAB between its fields, without its line end.
std::string bank_serial_line(const BankSerialLine& line, std::string_view brand);
// Each lot's line into the file, in place of an older one; a failure to make or write it is answered.
[[nodiscard]] Result write_bank_lot_export(std::span<const BankSerialLine> lines, std::string_view name);
// Each lot's line: the dates and numbers blank where the date is none, the fields padded, TAB between.
std::string lot_export_line(const LotExport& movement, const LotExport::Lot& lot);
// The file in the program's folder, in place of an older one; a failure to make or write it is answered.
[[nodiscard]] Result write_lot_export(const LotExport& movement, std::string_view name);

} // namespace velto
