#pragma once
// Article codes as tills and scanners give them: EAN-13 check digits, codes
// brought to EAN-13, and the codes of weighed items that carry their price.

#include "platform/text/fixed_text.h"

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

} // namespace velto::business
