/*
 * Builds article codes and barcodes from a running number, and brings stored codes to EAN-13. The
 * builders join pieces of fixed width; the barcode ones then add a check digit computed over the
 * twelve characters before it. The normalizers read a code up to its first blank or zero byte and
 * write back only when they succeed.
 */
#include "business/article_codes.h"

#include <algorithm>
#include <string>

namespace velto::business {

namespace {

int digit(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

std::string_view before_first_blank(std::string_view code)
{
    // The explicit length 2 keeps the zero byte in the search set; without it only the blank would
    // end a code.
    size_t end = code.find_first_of(std::string_view(" \0", 2));
    return end == std::string_view::npos ? code : code.substr(0, end);
}

std::string digits(int64_t number, int width)
{
    std::string text = std::to_string(number < 0 ? 0 : number);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<size_t>(width) - text.size(), '0');
    return text.substr(0, static_cast<size_t>(width));
}

std::string padded(std::string_view text, size_t length)
{
    std::string out(text.substr(0, std::min(text.size(), length)));
    out.resize(length, ' ');
    return out;
}

} // namespace

std::string automatic_article_code(ArticleCodeFormat format, std::string_view prefix,
                                   std::string_view category, int32_t number)
{
    switch (format) {
    case ArticleCodeFormat::prefix_and_seven_digits:
        return padded(prefix, 3) + digits(number, 7);
    case ArticleCodeFormat::prefix_category_and_five_digits:
        return padded(prefix, 3) + padded(category, 4) + digits(number, 5);
    case ArticleCodeFormat::six_digits:
        // Shares the return below with any value outside the enum.
        break;
    }
    return digits(number, 6);
}

std::optional<std::string> automatic_barcode(std::string_view prefix, int32_t number)
{
    if (number < 1 || number > 999)
        return std::nullopt;
    std::string twelve(prefix.substr(0, std::min<size_t>(prefix.size(), 9)));
    // A short prefix is filled on the right: 80123 with number 7 gives 801230000007, then check
    // digit 1.
    twelve.resize(9, '0');
    twelve += digits(number, 3);
    return twelve + ean13_check_digit(twelve);
}

std::string automatic_distributor_code(int32_t number)
{
    std::string twelve = "2" + digits(number, 11);
    return twelve + ean13_check_digit(twelve);
}

char ean13_check_digit(std::string_view twelve)
{
    int sum = 0;
    for (size_t i = 0; i < 12 && i < twelve.size(); ++i)
        sum += (i % 2 == 1 ? 3 : 1) * digit(twelve[i]);
    // The outer remainder turns 10 into 0 when the sum is a multiple of ten: a sum of 39 gives 1,
    // a sum of 40 gives 0.
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

Result normalize_ean13(ArticleCode& code)
{
    std::string_view typed = before_first_blank(code.stored());
    if (typed.empty())
        return -1;
    std::string twelve(typed.substr(0, 12));
    // A stored 123 becomes 000000000123, then check digit 6. A thirteen-digit code loses its last
    // digit above and gets it computed again.
    twelve.insert(0, 12 - twelve.size(), '0');
    code.assign_cut(twelve + ean13_check_digit(twelve));
    return 0;
}

bool is_numeric_code(std::string_view code)
{
    std::string_view typed = before_first_blank(code);
    for (char c : typed)
        if (c < '0' || c > '9')
            return false;
    return code.substr(typed.size()).find_first_not_of(' ') == std::string_view::npos;
}

Result normalize_numeric_ean13(ArticleCode& code)
{
    return is_numeric_code(code.stored()) ? normalize_ean13(code) : Result{-1};
}

ArticleCode weighed_item_code(const ArticleCode& code)
{
    std::string text(code.stored());
    // The text must hold at least thirteen characters, since position 12 is written in place. Each
    // thirteen-digit code that starts with 201234 becomes 2012340000006.
    text.replace(6, 6, "000000");
    text[12] = ean13_check_digit(text);
    ArticleCode out;
    out.assign_cut(text);
    return out;
}

} // namespace velto::business
