#pragma once
// The purchase-order file one supplier takes from us: a line per segment, its
// fields between semicolons, each line opened by the partner's prefix and our
// account with him. The segments follow the X12 purchase order: interchange,
// beginning, note, ship-to name, address and place, one line per article, totals.

#include "business/company_settings.h"
#include "platform/dates/day_number.h"
#include "platform/numbers/decimal_value.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velto::business {

// Who reads the file: the prefix of every line and our account code at the partner.
struct PoPartner
{
    std::string line_prefix = "999";
    std::string account_code;
};

// What the file says of the order; texts as stored, blanks after them dropped.
struct PoOrder
{
    std::string type_code;
    int32_t number = 0;
    DayNumber date;
    std::string note;
    std::string destination_code;
    std::string destination_name;
    std::string destination_address;
    std::string destination_town;
    std::string destination_province;
    std::string destination_postcode;
};

// An article row: the article's description in the partner's language, else its code.
struct PoLine
{
    std::string article_text;
    Quantity quantity;
};

// The lines of the file, each without its line end.
std::vector<std::string> po_segment_lines(const CompanySettings& company, const PoPartner& partner,
                                          const PoOrder& order, std::span<const PoLine> lines);
// The whole file: every line ended by CR LF.
std::string po_segments_text(const CompanySettings& company, const PoPartner& partner, const PoOrder& order,
                             std::span<const PoLine> lines);

// "DRAG_0000012_345.csv" for the twelfth file, of the order of internal number 345.
std::string po_segments_file_name(int32_t file_number, int32_t order_id);
// The counter keeps the last file's number; after 9999999 it starts again at 1.
int32_t next_po_file_number(int32_t counter);

} // namespace velto::business
