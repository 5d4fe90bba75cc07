/*
 * Writes a purchase order as semicolon-separated segment lines, joins them into the file's text,
 * and provides the file's name and running number. The segment builder fixes the order of the
 * lines and opens each with the same head, so the text builder only has to add line ends. Stored
 * texts lose their trailing blanks on the way in.
 */
#include "business/partner_order_file.h"

#include "business/amounts.h"

#include <cstdio>
#include <string_view>

namespace velto::business {

namespace {

// Leading blanks stay, and a text of blanks alone becomes empty, which the tests for a missing
// note or destination code rely on.
std::string trimmed(std::string_view text)
{
    size_t end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1));
}

std::string yyyymmdd(DayNumber day)
{
    // A missing date still fills the eight places; 5 March 2024 gives "20240305".
    if (day.is_null())
        return "00000000";
    CalendarDate date = day.date();
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", date.year, date.month, date.day);
    return text;
}

// The delivery the order's type asks for: booked ahead, within a day, within two, or as usual.
std::string_view delivery_kind(std::string_view type_code)
{
    // The comparison is exact, so the caller trims the code first: "11 " with its blank would come
    // out as "REG".
    if (type_code == "11")
        return "PRE";
    if (type_code == "13")
        return "24H";
    if (type_code == "14")
        return "48H";
    return "REG";
}

} // namespace

std::vector<std::string> po_segment_lines(const CompanySettings& company, const PoPartner& partner,
                                          const PoOrder& order, std::span<const PoLine> lines)
{
    // A prefix of 999 and an account A12 open every line with "999;A12;".
    const std::string head = trimmed(partner.line_prefix) + ";" + trimmed(partner.account_code) + ";";
    std::vector<std::string> out;
    out.push_back(head + "ISA;;;;");
    out.push_back(head + "BEG;" + std::to_string(order.number) + ";" + yyyymmdd(order.date) + ";" +
                  std::string(delivery_kind(trimmed(order.type_code))) + ";");
    if (!trimmed(order.note).empty())
        out.push_back(head + "NTE;ORI;" + trimmed(order.note) + ";;");
    // Goods sent to the company itself are named by our account at the partner.
    out.push_back(head + "N1;ST;" + trimmed(order.destination_name) + ";92;" +
                  (trimmed(order.destination_code).empty() ? trimmed(partner.account_code) : std::string()));
    out.push_back(head + "N3;" + trimmed(order.destination_address) + ";;;");
    out.push_back(head + "N4;" + trimmed(order.destination_town) + ";" + trimmed(order.destination_province) +
                  ";" + trimmed(order.destination_postcode) + ";IT");
    // Starting at the company's quantity decimals gives an order without articles a proper zero
    // total.
    Quantity total = Quantity(0, company.decimals.quantities);
    int number = 0;
    for (const PoLine& line : lines) {
        // The number goes up before it is written, so articles count from 1 and the last value is
        // also the line count in the closing CTT segment.
        out.push_back(head + "PO1;" + std::to_string(++number) + ";" + line.quantity.text() + ";" +
                      trimmed(line.article_text) + ";");
        total = add_quantity_to(company, total, line.quantity);
    }
    out.push_back(head + "CTT;" + std::to_string(number) + ";" + total.text() + ";;");
    return out;
}

std::string po_segments_text(const CompanySettings& company, const PoPartner& partner, const PoOrder& order,
                             std::span<const PoLine> lines)
{
    std::string text;
    for (const std::string& line : po_segment_lines(company, partner, order, lines))
        text += line + "\r\n";
    return text;
}

std::string po_segments_file_name(int32_t file_number, int32_t order_id)
{
    std::string digits = std::to_string(file_number);
    // The test guards the subtraction, which is unsigned and would wrap for more than seven
    // digits.
    if (digits.size() < 7)
        digits.insert(0, 7 - digits.size(), '0');
    return "DRAG_" + digits.substr(0, 7) + "_" + std::to_string(order_id) + ".csv";
}

int32_t next_po_file_number(int32_t counter)
{
    // The limit is the largest number that fits the seven digits of the file name; a counter of 0
    // gives 1 for the first file.
    return counter >= 9999999 ? 1 : counter + 1;
}

} // namespace velto::business
