#pragma once
// Type-safe text from our own types: velto::format("{} al {}", amount, day).
// The format is checked at compile time: as many "{}" as arguments, and "{{" or
// "}}" for a literal brace. Each type says how it prints through print_value.

#include "platform/core/tag.h"
#include "platform/dates/dates.h"
#include "platform/numbers/decimal_value.h"
#include "platform/text/fixed_text.h"

#include <concepts>
#include <string>
#include <string_view>

namespace velto {

namespace detail {

// Counts the "{}" of a format; -1 for a lone brace.
consteval int count_placeholders(std::string_view text)
{
    int count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '{' && text[i] != '}')
            continue;
        if (i + 1 >= text.size())
            return -1;
        if (text[i] == '{' && text[i + 1] == '}')
            ++count;
        else if (text[i] != text[i + 1])
            return -1;
        ++i;
    }
    return count;
}

} // namespace detail

template <typename... Args>
struct FormatString
{
    std::string_view text;
    template <typename T>
    requires std::convertible_to<const T&, std::string_view>
    consteval FormatString(const T& format) // NOLINT(google-explicit-constructor)
        : text(format)
    {
        if (detail::count_placeholders(text) != static_cast<int>(sizeof...(Args)))
            throw "the format needs one {} for each argument";
    }
};

inline void print_value(std::string& out, std::string_view text)
{
    out += text;
}
inline void print_value(std::string& out, Tag tag)
{
    out += tag.text();
}
template <std::integral T>
void print_value(std::string& out, T value)
{
    out += std::to_string(value);
}
template <int N>
void print_value(std::string& out, const Decimal<N>& value)
{
    out += value.text();
}
template <size_t N>
void print_value(std::string& out, const FixedText<N>& text)
{
    out += text.view();
}
// A date as dd/mm/yyyy with the date separator; no date prints as nothing.
inline void print_value(std::string& out, DayNumber day)
{
    char text[date_text_room];
    out.append(text, DTFormatDate(day, text, date_with_separators | date_four_digit_year));
}

namespace detail {

inline void append_literal(std::string& out, std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if ((text[i] == '{' || text[i] == '}') && i + 1 < text.size() && text[i + 1] == text[i])
            ++i;
    }
}

// Copies the format up to its next "{}" and steps past it.
inline void next_placeholder(std::string& out, std::string_view& rest)
{
    size_t at = 0;
    while (at + 1 < rest.size() && !(rest[at] == '{' && rest[at + 1] == '}'))
        at += rest[at] == '{' || rest[at] == '}' ? 2 : 1;
    append_literal(out, rest.substr(0, at));
    rest.remove_prefix(std::min(at + 2, rest.size()));
}

} // namespace detail

template <typename... Args>
std::string format(FormatString<std::type_identity_t<Args>...> format, const Args&... args)
{
    std::string out;
    std::string_view rest = format.text;
    ((detail::next_placeholder(out, rest), print_value(out, args)), ...);
    detail::append_literal(out, rest);
    return out;
}

} // namespace velto
