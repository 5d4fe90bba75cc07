#include "business/article_codes.h"

#include <string>

namespace velto::business {

namespace {

int digit(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

std::string_view before_first_blank(std::string_view code)
{
    size_t end = code.find_first_of(std::string_view(" \0", 2));
    return end == std::string_view::npos ? code : code.substr(0, end);
}

} // namespace

char ean13_check_digit(std::string_view twelve)
{
    int sum = 0;
    for (size_t i = 0; i < 12 && i < twelve.size(); ++i)
        sum += (i % 2 == 1 ? 3 : 1) * digit(twelve[i]);
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

Result normalize_ean13(ArticleCode& code)
{
    std::string_view typed = before_first_blank(code.stored());
    if (typed.empty())
        return -1;
    std::string twelve(typed.substr(0, 12));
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
    text.replace(6, 6, "000000");
    text[12] = ean13_check_digit(text);
    ArticleCode out;
    out.assign_cut(text);
    return out;
}

} // namespace velto::business
