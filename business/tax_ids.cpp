#include "business/tax_ids.h"

#include "resources/shell/messages.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace velto::business {

namespace {

std::string_view without_trailing_blanks(std::string_view text)
{
    size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

// The IBANs of all countries run from 15 to 34 characters; Italy's and San
// Marino's are 27: country, check digits, CIN, ABI, CAB and a 12-character account.
constexpr size_t shortest_iban = 15, longest_iban = 34, national_iban_length = 27;

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_upper(char c)
{
    return c >= 'A' && c <= 'Z';
}

// A digit's value, or a letter's index from A = 0: both checks read them so.
std::optional<int> char_value(char c)
{
    if (is_digit(c))
        return c - '0';
    if (is_upper(c))
        return c - 'A';
    return std::nullopt;
}

// The check letter shared by the fiscal code and the CIN: characters in odd
// positions go through the odd-position table, the others count their value.
std::optional<char> odd_even_check_letter(std::string_view text)
{
    static constexpr std::array<int, 26> odd = {1,  0,  5, 7, 9, 13, 15, 17, 19, 21, 2,  4,  18,
                                                20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23};
    int sum = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        std::optional<int> value = char_value(text[i]);
        if (!value)
            return std::nullopt;
        sum += i % 2 == 0 ? odd[*value] : *value;
    }
    return static_cast<char>('A' + sum % 26);
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

Result check_vat_number(std::string_view text)
{
    text = without_trailing_blanks(text);
    if (text.empty() || text == "0")
        return 0;
    if (text.size() != 11)
        return msg::invalid_vat_number;
    int sum = 0;
    for (size_t i = 0; i < 11; ++i) {
        if (!is_digit(text[i]))
            return msg::invalid_vat_number;
    }
    for (size_t i = 0; i < 10; i += 2) {
        int twice = 2 * (text[i + 1] - '0');
        sum += (text[i] - '0') + twice / 10 + twice % 10;
    }
    return text[10] - '0' == (10 - sum % 10) % 10 ? Result{0} : msg::invalid_vat_number;
}

Result check_fiscal_code(std::string_view text)
{
    text = without_trailing_blanks(text);
    if (text.empty())
        return 0;
    if (text.size() == 11)
        return check_vat_number(text);
    if (text.size() != 16)
        return msg::invalid_fiscal_code;
    // Typed in lower case it is still the same code.
    std::string code(text);
    for (char& c : code)
        c = upper(c);
    std::optional<char> letter = odd_even_check_letter(std::string_view(code).substr(0, 15));
    return letter && *letter == code[15] ? Result{0} : msg::invalid_fiscal_code;
}

char compute_cin(std::string_view bank_code)
{
    if (bank_code.size() < 22)
        return ' ';
    return odd_even_check_letter(bank_code.substr(0, 22)).value_or(' ');
}

Result check_bban(std::string_view bban)
{
    if (bban.size() != 23 || !is_upper(bban[0]))
        return -1;
    return compute_cin(bban.substr(1)) == bban[0] ? 0 : -1;
}

Result check_iban(std::string_view iban)
{
    iban = without_trailing_blanks(iban);
    if (iban.size() < shortest_iban || iban.size() > longest_iban || !is_upper(iban[0]) ||
        !is_upper(iban[1]) || !is_digit(iban[2]) || !is_digit(iban[3]))
        return -1;
    std::string_view bban = iban.substr(4);
    if (iban.starts_with("IT") || iban.starts_with("SM"))
        return iban.size() == national_iban_length ? check_bban(bban) : Result{-1};
    return std::all_of(bban.begin(), bban.end(), [](char c) { return is_digit(c) || is_upper(c); }) ? 0 : -1;
}

} // namespace velto::business
