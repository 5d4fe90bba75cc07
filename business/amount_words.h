#pragma once
// Amounts written in Italian words, as cheques, bills and effects print them:
// 1.234,50 euro is "milleduecentotrentaquattro/50".

#include "business/company_settings.h"

#include <cstdint>
#include <string>

namespace velto::business {

// Appends the words of 1 to 999 (nothing for 0).
void write_hundreds_in_words(int n, std::string& text);
// Millions past 999 are written as 999. Unless `full`, the last three digits
// are written as "/" and their figures: 1234 is "mille/234".
std::string write_amount_in_words(int64_t value, bool full);
// The whole euros in words, then "/" and the cents, in a blank-filled text of
// `length` characters; the cents are left out when four characters or fewer remain.
struct WordsInText
{
    std::string text;
    int written = 0;
};
WordsInText write_amount_in_words_cents(const CompanySettings& company, int length, const Amount& euro);

} // namespace velto::business
