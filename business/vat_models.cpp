/*
 * Renders form fields as text and rounds amounts to whole units; amounts, integers and dates first
 * become plain text and then pass through spaced_text, which alone decides the spacing.
 */
#include "business/vat_models.h"

#include <cstdio>

namespace velto::business {

namespace {

constexpr size_t name_length = 80;

std::string_view without_trailing_blanks(std::string_view text)
{
    // A text of blanks alone comes back empty, which is what lets taxpayer_name fall back to the
    // person's name.
    size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

} // namespace

std::string spaced_text(std::string_view text)
{
    std::string out;
    for (char c : without_trailing_blanks(text)) {
        out += ' ';
        out += c;
    }
    return out;
}

std::string spaced_amount(const Amount& amount)
{
    return spaced_text(amount.text());
}

std::string spaced_integer(int value)
{
    return spaced_text(std::to_string(value));
}

std::string spaced_date(DayNumber day)
{
    if (day.is_null())
        return {};
    CalendarDate date = day.date();
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d%02d%04d", date.day, date.month, date.year);
    return spaced_text(digits);
}

std::string taxpayer_name(std::string_view company_name, std::string_view surname,
                          std::string_view first_name)
{
    std::string name(without_trailing_blanks(company_name));
    if (name.empty()) {
        name = without_trailing_blanks(surname);
        name += ' ';
        name += without_trailing_blanks(first_name);
    }
    // Pads a short name and cuts a longer one, so the result is 80 bytes either way.
    name.resize(name_length, ' ');
    return name;
}

Amount whole_units(const Amount& amount)
{
    return at(amount, 0, Rounding::half_up);
}

} // namespace velto::business
