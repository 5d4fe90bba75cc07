#include "app/cashreg/plu_records.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace velto::cashreg {

namespace {

void place_right(unsigned char* field, size_t width, std::string_view text, char fill)
{
    std::memset(field, fill, width);
    if (text.size() > width)
        text = text.substr(text.size() - width);
    std::memcpy(field + width - text.size(), text.data(), text.size());
}

void place_left(unsigned char* field, size_t width, std::string_view text)
{
    std::memcpy(field, text.data(), std::min(text.size(), width));
}

std::string_view trim_leading_blanks(std::string_view text)
{
    size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string register_code_text(std::string_view code, uint32_t code_flags)
{
    code = trim_leading_blanks(code);
    if (code_flags & plu_ean13_codes)
        code = code.substr(0, std::min<size_t>(code.size(), 12));
    if (code_flags & plu_strip_leading_zeros)
        while (!code.empty() && code.front() == '0')
            code.remove_prefix(1);
    while (!code.empty() && code.back() == ' ')
        code.remove_suffix(1);
    return std::string(code);
}

// A price as the register takes it: in euro the cents, with exactly two
// decimals cut (never rounded) from the text; in lire the text as it is.
std::string price_digits(const Amount& price, bool lire_year)
{
    std::string text = price.text();
    if (lire_year)
        return text;
    size_t comma = text.find(',');
    if (comma == std::string::npos) {
        text += "00";
    } else {
        std::string decimals = text.substr(comma + 1);
        decimals.resize(2, '0');
        text = text.substr(0, comma) + decimals;
    }
    return text;
}

const AmountPair& supplier_price(const Article& article)
{
    int supplier = article.active_supplier >= 1 && article.active_supplier <= 3 ? article.active_supplier : 1;
    return article.suppliers[supplier - 1].purchase_price;
}

} // namespace

int32_t build_plu_record(unsigned char* out, const PluDescriptor& format, uint32_t code_flags,
                         const PluFields& fields)
{
    size_t size = size_t(format.key_length) + format.description_length + format.price_length +
                  format.flag_length + format.department_length;
    size = std::min<size_t>(size, most_plu_record_size);
    std::memset(out, ' ', size);
    unsigned char* at = out;
    if (!fields.code.empty())
        place_right(at, format.key_length, register_code_text(fields.code, code_flags), ' ');
    at += format.key_length;
    if (!fields.description.empty()) {
        place_left(at, format.description_length, fields.description);
        if (format.format_flags & 1)
            for (size_t i = 0; i < format.description_length; ++i)
                at[i] = static_cast<unsigned char>(std::toupper(at[i]));
    }
    at += format.description_length;
    place_right(at, format.price_length, fields.price_digits, '0');
    at += format.price_length;
    place_left(at, format.flag_length, fields.sale_flag);
    at += format.flag_length;
    place_right(at, format.department_length, fields.department, '0');
    return static_cast<int32_t>(size);
}

char ean13_check_digit(std::string_view digits)
{
    int odd = 0, even = 0;
    for (size_t i = 0; i < 12 && i < digits.size(); ++i)
        (i % 2 == 0 ? odd : even) += digits[i] - '0';
    int r = (even * 3 + odd) % 10;
    return static_cast<char>('0' + (r == 0 ? 0 : 10 - r));
}

Result normalize_ean13_field(char* field, int32_t length)
{
    if (length < 13)
        return -1;
    std::string_view text(field, static_cast<size_t>(length));
    text = trim_leading_blanks(text);
    size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
        ++digits;
    if (digits > 12)
        return -2;
    std::string code(12 - digits, '0');
    code.append(text.substr(0, digits));
    code += ean13_check_digit(code);
    std::memset(field, ' ', static_cast<size_t>(length));
    std::memcpy(field, code.data(), 13);
    return 0;
}

std::string plu_price_text(const Article& article, const SystemStatus& status, bool lire_year,
                           DayNumber today, const AmountPair* list_price)
{
    const AmountPair* price = nullptr;
    switch (static_cast<int>(status.cash_register_price_kind)) {
    case 1: price = &article.list_price; break;
    case 2: price = &supplier_price(article); break;
    case 3: price = &article.sale_price; break;
    case 4: price = &article.sale_price_with_vat; break;
    case 5: price = list_price ? list_price : &article.sale_price_with_vat; break;
    default: break;
    }
    if (article.priced_by_weight == YesNo::yes)
        price = &article.sale_price_with_vat;
    if (!article.sale_promotion_start.is_null() && article.sale_promotion_start <= today &&
        today <= article.sale_promotion_end)
        price = &article.promotional_sale_price;
    if (!price)
        return {};
    return price_digits(lire_year ? price->lire : price->euro, lire_year);
}

int32_t register_code_key(const SystemStatus& status)
{
    switch (static_cast<int>(status.cash_register_code_kind)) {
    case 1: return Article::by_barcode.number;
    case 3: return Article::by_alternative_code.number;
    default: return Article::by_code.number;
    }
}

std::string register_code_of(const Article& article, const SystemStatus& status)
{
    switch (static_cast<int>(status.cash_register_code_kind)) {
    case 1: return std::string(article.barcode.stored());
    case 3: return std::string(article.alternative_code.stored());
    default: return std::string(article.code.stored());
    }
}

} // namespace velto::cashreg
