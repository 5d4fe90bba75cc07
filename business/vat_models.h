#pragma once
// What the prints of the VAT models put into the boxes of the official forms:
// the letter-spaced copies of fields, where each character stands over its
// own box, the taxpayer's name and the whole units of the annual amounts.

#include "business/exact.h"
#include "platform/dates/day_number.h"

#include <string>
#include <string_view>

namespace velto::business {

// Each character of the text after one blank: "AB" gives " A B". The text's
// trailing blanks are dropped, so a blank text gives nothing.
std::string spaced_text(std::string_view text);
// The amount as plain decimal text ("-1234,56"), spaced.
std::string spaced_amount(const Amount& amount);
std::string spaced_integer(int value);
// Day, month and four-digit year, eight digits spaced; nothing for no date.
std::string spaced_date(DayNumber day);

// The taxpayer as the forms name it, 80 characters: the company's name, or
// for a person the surname without its trailing blanks, a blank and the first name.
std::string taxpayer_name(std::string_view company_name, std::string_view surname,
                          std::string_view first_name);

// The annual communication files whole units, half away from zero.
Amount whole_units(const Amount& amount);

} // namespace velto::business
