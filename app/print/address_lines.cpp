/*
 * Turns blank-padded record fields into the lines printed at the head of a page. The text is
 * trimmed first, then joined so that a blank field leaves no separator or label behind. The firm's
 * lines are read afresh from the open company at each call.
 */
#include "app/print/address_lines.h"

#include "app/shell/company.h"
#include "platform/dates/dates.h"

#include <cstdio>

namespace velto {

std::string trimmed(std::string_view text)
{
    // The length 2 keeps the zero byte in the set; a plain literal would end at it and strip
    // blanks alone.
    size_t end = text.find_last_not_of(std::string_view(" \0", 2));
    return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::string day_text(DayNumber day)
{
    if (day.is_null())
        return {};
    CalendarDate parts = day.date();
    char text[16];
    // The remainders bound each number, so the longest text is ten characters and its end mark,
    // within the 16 bytes.
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", parts.day % 100, parts.month % 100,
                  parts.year % 10000);
    return text;
}

std::string joined(std::initializer_list<std::string> parts, std::string_view between)
{
    std::string out;
    // The separator depends on what is already written, so {"", "Milano"} gives "Milano" with no
    // leading blank.
    for (const std::string& part : parts)
        if (!part.empty())
            out += (out.empty() ? "" : std::string(between)) + part;
    return out;
}

std::string iban_text(const CompanyBank& account, const Bank& bank)
{
    std::string cin = trimmed(account.cin.view()).substr(0, 1);
    std::string number = trimmed(account.bank_account.view());
    // Account "12345" becomes "000000012345"; a longer one is cut to its first 12 characters
    // below.
    if (number.size() < 12)
        number.insert(0, 12 - number.size(), '0');
    std::string check = trimmed(account.iban_check_digits.view());
    if (check.empty() || cin.empty())
        return {};
    // The bank's own country: a bank record written before it had one is Italian.
    std::string country = trimmed(bank.iban_country.view());
    return (country.empty() ? "IT" : country) + check + cin + trimmed(bank.abi.view()).substr(0, 5) +
           trimmed(bank.cab.view()).substr(0, 5) + number.substr(0, 12);
}

std::string town_line(std::string_view postcode, std::string_view town, std::string_view province)
{
    std::string out = joined({trimmed(postcode), trimmed(town)});
    if (!trimmed(province).empty())
        out += " (" + trimmed(province) + ")";
    return out;
}

FirmLines firm_lines()
{
    const Company& firm = company_state().company;
    FirmLines lines;
    lines.name = trimmed(firm.name.view());
    lines.address = trimmed(firm.address.view());
    lines.town = town_line(firm.postcode.view(), firm.town.view(), firm.province.view());
    lines.vat =
        joined({trimmed(firm.vat_number.view()).empty() ? "" : "P.IVA " + trimmed(firm.vat_number.view()),
                trimmed(firm.tax_code.view()).empty() ? "" : "C.F. " + trimmed(firm.tax_code.view())},
               "  ");
    lines.contacts = joined({trimmed(firm.phone.view()).empty() ? "" : "Tel. " + trimmed(firm.phone.view()),
                             trimmed(firm.email.view())},
                            "  ");
    return lines;
}

} // namespace velto
