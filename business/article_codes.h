#pragma once
// Article codes as tills and scanners give them: EAN-13 check digits, codes
// brought to EAN-13, and the codes of weighed items that carry their price.

#include "platform/text/fixed_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace velto::business {

using ArticleCode = FixedText<16>;

// The check digit of twelve digits; a character that is not a digit counts as 0.
char ean13_check_digit(std::string_view twelve);
// The code before its first blank, cut or zero-filled on the left to twelve
// characters, then its check digit: -1 for an empty code, else 0.
[[nodiscard]] Result normalize_ean13(ArticleCode& code);
// Digits up to the first blank and only blanks after it.
bool is_numeric_code(std::string_view code);
// normalize_ean13 for a numeric code; -1, leaving it alone, for any other.
[[nodiscard]] Result normalize_numeric_ean13(ArticleCode& code);
// A weighed item's EAN (it begins with 2) without its price: characters 7 to 12
// become 0 and the check digit is computed again, so that it names the article.
ArticleCode weighed_item_code(const ArticleCode& code);

// The shapes of automatic article codes, by the program's options.
enum class ArticleCodeFormat
{
    six_digits,                      // 000123
    prefix_and_seven_digits,         // the prefix's first 3 characters, then 0000123
    prefix_category_and_five_digits, // the prefix's first 3, the category's first 4, then 00123
};
// A number longer than its digits keeps its leading ones.
std::string automatic_article_code(ArticleCodeFormat format, std::string_view prefix,
                                   std::string_view category, int32_t number);
// The barcode prefix's first 9 characters (zero-filled), the number in 3 digits and the check
// digit; none for a number outside 1 to 999, which would repeat an older article's barcode.
std::optional<std::string> automatic_barcode(std::string_view prefix, int32_t number);
// 2, the number in 11 digits and the check digit.
std::string automatic_distributor_code(int32_t number);

} // namespace velto::business
