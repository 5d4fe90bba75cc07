/*
 * Matches abbreviated keywords and reads the comma-separated fields of a serial line.
 * TKParseSerialLine resets the result, splits the text, then checks each field by its position and
 * stores it through a table of member pointers in the same order. Empty fields are skipped before
 * any check, and the field helpers depend on that because they read the first character unasked. A
 * refused field goes to the caller's procedure or ends the parse.
 */
#include "platform/text/char_class.h"
#include "platform/text/tokenizer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>

namespace velto {

namespace {

bool same_text(std::string_view a, std::string_view b, bool ignore_case)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Plain char may be signed, so bytes from 0x80 up are made unsigned before they reach
        // UTToUpper.
        int x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
        if (ignore_case ? UTToUpper(x) != UTToUpper(y) : x != y)
            return false;
    }
    return true;
}

constexpr size_t serial_fields = 6;

int first_upper(std::string_view field)
{
    return UTToUpper(static_cast<uint8_t>(field[0]));
}

// An optional '-' and digits that fit in 32 bits.
std::optional<int32_t> read_baud(std::string_view field)
{
    bool negative = field[0] == '-';
    std::string_view digits = field.substr(negative ? 1 : 0);
    if (digits.empty())
        return std::nullopt;
    int64_t value = 0;
    for (char c : digits) {
        if (!UTIsDigit(static_cast<uint8_t>(c)))
            return std::nullopt;
        value = value * 10 + (c & 0x0F);
        // Checked after each digit, so the 64-bit value cannot overflow however long the field is.
        // The limit applies to the digits before the sign, so -2147483647 is the lowest number
        // accepted.
        if (value > std::numeric_limits<int32_t>::max())
            return std::nullopt;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

std::optional<int32_t> accepted_if(bool accepted, int32_t value)
{
    return accepted ? std::optional<int32_t>(value) : std::nullopt;
}

// What a field stores, or nothing when it is not accepted.
std::optional<int32_t> serial_value(size_t index, std::string_view field)
{
    // Except for the baud rate, only the first character counts, in either case: "none" stores 'N'
    // as parity.
    int c = first_upper(field);
    switch (index) {
    case 0:
        return accepted_if(c == 'U' || c == 'S' || c == 'P', c);
    case 1:
        return accepted_if(c >= 'A' && c <= 'Z', c);
    case 2:
        return read_baud(field);
    case 3:
        return accepted_if(c >= '5' && c <= '8', c - '0');
    case 4:
        return accepted_if(c == 'N' || c == 'O' || c == 'P', c);
    default:
        // The digit is a choice, not a count: '1' stores 10, '2' stores 20 and '3' stores 15.
        return accepted_if(c >= '1' && c <= '3', c == '1' ? 10 : c == '2' ? 20 : 15);
    }
}

// The order must match the case numbers in serial_value, since one index serves both.
constexpr int32_t SerialLineSpec::*serial_slots[serial_fields] = {
    &SerialLineSpec::kind,      &SerialLineSpec::port,   &SerialLineSpec::baud,
    &SerialLineSpec::data_bits, &SerialLineSpec::parity, &SerialLineSpec::stop_tenths,
};

bool accept_serial_field(size_t index, std::string_view field, SerialLineSpec& spec)
{
    std::optional<int32_t> value = serial_value(index, field);
    if (value)
        spec.*serial_slots[index] = *value;
    return value.has_value();
}

// The text split at commas into at most six fields.
std::array<std::string_view, serial_fields> serial_field_texts(std::string_view text, size_t* count)
{
    std::array<std::string_view, serial_fields> fields{};
    // "S,A" leaves the loop at n = 1 and counts 2 fields. With six or more commas n reaches 6, the
    // count is held at 6 and the remaining text is ignored. An empty text counts as one empty
    // field.
    size_t n = 0;
    for (; n < serial_fields; ++n) {
        size_t comma = text.find(',');
        fields[n] = text.substr(0, comma);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    *count = std::min(n + 1, serial_fields);
    return fields;
}

} // namespace

int TKMatchKeyword(std::string_view text, std::string_view* rest, int flags,
                   std::initializer_list<std::string_view> keywords)
{
    char separator = static_cast<char>(flags & keyword_separator_mask);
    size_t at = separator ? text.find(separator) : std::string_view::npos;
    std::string_view key = text.substr(0, at);
    // Filled in before the key is checked, so "=x" with '=' as separator answers -1 and still
    // hands back "x".
    if (rest)
        *rest = at == std::string_view::npos ? text : text.substr(at + 1);
    if (key.empty())
        return -1;
    int index = 1;
    for (std::string_view keyword : keywords) {
        // The first match in list order wins: with "port" and "parity", the key "p" answers 1 and
        // "pa" answers 2. A key longer than the keyword does not match it.
        if (keyword.size() >= key.size() &&
            same_text(keyword.substr(0, key.size()), key, flags & keyword_ignore_case))
            return index;
        ++index;
    }
    return 0;
}

Result TKParseSerialLine(std::string_view text, SerialLineSpec* spec, SerialFieldProc procedure, Param user)
{
    *spec = SerialLineSpec{};
    size_t count = 0;
    auto fields = serial_field_texts(text, &count);
    for (size_t index = 0; index < count; ++index) {
        std::string_view field = fields[index];
        // A skipped field keeps its -1 and its place: "S,,9600" leaves the port unset and stores
        // the baud rate.
        if (field.empty() || accept_serial_field(index, field, *spec))
            continue;
        auto number = static_cast<int>(index);
        // A bad baud rate, index 2, answers -105. Fields accepted before it stay stored in `spec`.
        if (!procedure)
            return -(number + 103);
        // The procedure also receives `spec`, so it can store a value of its own for the field and
        // answer 0 to go on.
        if (Result answer = procedure(spec, number, field, user))
            return answer;
    }
    return 0;
}

} // namespace velto
