#pragma once
// The text files that bring the rows of framework agreements: a first line
// beginning "ACQD", then one line a row, its fields apart by tabs. A line
// ends at CR, at LF or at CR LF, so files written on any system read alike.

#include "platform/numbers/decimal_value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velto::business {

inline constexpr std::string_view agreement_file_mark = "ACQD";

// True when the file begins with the mark.
bool is_agreement_file(std::string_view content);

struct AgreementFileLine
{
    std::string text; // at most 255 characters, without its line end
    size_t end = 0;   // where the next line begins, for the progress
};

// The lines after the first, which is read up to its end or for ten
// characters, whichever comes first; a last line without a line end is read too.
std::vector<AgreementFileLine> agreement_file_lines(std::string_view content);

// A row line's fields, each cut to its width and without trailing blanks.
struct AgreementLineFields
{
    std::string agreement_code; // only in a file of several agreements
    std::string article_code;   // the article's alternative code
    std::string quantity;
    std::string purchase_price;
    std::string sale_price;
};

AgreementLineFields split_agreement_line(std::string_view line, bool with_agreement_code);

// A number as the files write it: an optional minus, digits, and a comma or
// a point before the decimals; it ends at the first other character.
std::string agreement_number_text(std::string_view text);
template <int N>
Decimal<N> agreement_file_number(std::string_view text, int scale)
{
    return Decimal<N>::from_text(agreement_number_text(text), scale, Rounding::half_up);
}

} // namespace velto::business
