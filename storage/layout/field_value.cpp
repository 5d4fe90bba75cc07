/*
 * Translates the value of one field into another field, possibly of a different type and size.
 * RLTransferFieldRef is the gate: it copies whole groups itself, drops unknown types and refuses
 * sizes beyond the work areas. Only then does translate branch on the source type, and the
 * function it calls on the destination type. The converters rely on those checks and do not repeat
 * them. Where they refuse a pair or a malformed text, they do so before writing, which keeps the
 * destination unchanged.
 */
#include "storage/layout/field_value.h"

#include "platform/dates/dates.h"
#include "platform/numbers/bigint.h"
#include "platform/numbers/decimal.h"
#include "platform/text/intl.h"
#include "platform/text/small.h"
#include "platform/text/strings.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace velto {

namespace {

// A borrowed view of a field: the bytes belong to the caller, and the source side is only read
// even though its pointer is writable.
struct Value
{
    uint8_t* data;
    size_t size;
    FieldType type;
};

Value value_of(const FieldRef& ref)
{
    return {ref.data, ref.size, field_type_of(ref.type_word)};
}

std::string_view trimmed(const Value& text)
{
    return without_blanks(std::string_view(reinterpret_cast<const char*>(text.data), text.size));
}

// Copies into the destination text, cut or blank-filled.
Result fit(std::string_view text, const Value& to, Result result)
{
    // The answer is the caller's count, not the characters stored, so it can exceed the field size
    // when the text was cut.
    UTCopyStringToField(std::span<char>(reinterpret_cast<char*>(to.data), to.size), text);
    return result;
}

bool all_digits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "-" and at least one digit, or nothing at all.
bool is_integer_text(std::string_view text)
{
    if (!text.empty() && text[0] == '-')
        text.remove_prefix(1);
    // all_digits is true for an empty text, so this test is what refuses a lone "-". An empty text
    // answers false too; text_to_integer lets it through on its own.
    return text.empty() ? false : all_digits(text);
}

bool is_decimal_text(std::string_view text)
{
    if (!text.empty() && text[0] == '-')
        text.remove_prefix(1);
    bool digit = false;
    for (char c : text) {
        digit |= c >= '0' && c <= '9';
        if (!(c >= '0' && c <= '9') && c != '.' && c != decimal_point())
            return false;
    }
    // At least one digit is required, so "-" or "." alone is refused.
    return digit;
}

Result text_to_integer(std::string_view text, const Value& to)
{
    if (!text.empty() && !is_integer_text(text))
        return GEN_ERR_BAD_PARAM;
    uint8_t wide[max_big_bytes];
    DNTextToBig(max_big_bytes, text, wide);
    // A number wider than its field is refused, not cut to its low bytes.
    uint8_t fitted[max_big_bytes] = {};
    // Narrows to the field and widens back: if a high byte or the sign was lost, the two wide
    // values differ. In a 1-byte field 200 becomes 0xC8, which comes back as -56 and is refused,
    // while -128 passes. Working in fitted leaves the destination alone until the value is
    // accepted.
    DNCopySigned(wide, sizeof wide, fitted, to.size);
    uint8_t back[max_big_bytes];
    DNCopySigned(fitted, to.size, back, sizeof back);
    if (std::memcmp(back, wide, sizeof wide) != 0)
        return GEN_ERR_BAD_PARAM;
    std::memcpy(to.data, fitted, to.size);
    return static_cast<Result>(to.size);
}

// The digits of DDMMYY, DD-MM-YY, DD/MM/YYYY or DDMMYYYY.
std::optional<std::string> date_digits(std::string_view text)
{
    std::string digits(text);
    // The length is tested first, so indexes 2 and 5 exist. 06-04-1970 becomes 06041970 and
    // 06-04-70 becomes 060470. Eight characters without separators go on to the digit test, which
    // also stops mixed separators such as 06-04/70.
    if ((text.size() == 8 || text.size() == 10) && text[2] == text[5] && (text[2] == '-' || text[2] == '/'))
        digits =
            std::string(text.substr(0, 2)) + std::string(text.substr(3, 2)) + std::string(text.substr(6));
    else if (text.size() != 6 && text.size() != 8)
        return std::nullopt;
    if (!all_digits(digits))
        return std::nullopt;
    return digits;
}

Result text_to_date(std::string_view text, const Value& to)
{
    // An empty text is refused here, unlike for integers and decimals, because date_digits accepts
    // no length of 0.
    std::optional<std::string> digits = date_digits(text);
    if (!digits)
        return GEN_ERR_BAD_PARAM;
    int year = UTParseDigits(std::string_view(*digits).substr(4));
    // 060470 holds only 70 as its year, which has to be completed; 06041970 already has all four
    // digits.
    if (digits->size() == 6)
        year = full_year_of_short(year);
    std::optional<DayNumber> day =
        DayNumber::from_date(UTParseDigits(digits->substr(0, 2)), UTParseDigits(digits->substr(2, 2)), year);
    if (!day)
        return GEN_ERR_BAD_PARAM;
    uint8_t stored[2];
    std::memcpy(stored, &*day, sizeof stored);
    DNCopySigned(stored, sizeof stored, to.data, to.size);
    // The answer is the 2 bytes of a day number, whatever the size of the field.
    return 2;
}

Result text_to_time(std::string_view text, const Value& to)
{
    uint32_t milliseconds = 0;
    // A text that does not parse returns here, before the field is written.
    TRY(DTParseTimeText(text, &milliseconds));
    uint8_t stored[4];
    std::memcpy(stored, &milliseconds, sizeof stored);
    DNCopySigned(stored, sizeof stored, to.data, to.size);
    return 4;
}

Result text_to_decimal(std::string_view text, const Value& to)
{
    // Checked up front because DNTextToDecimal writes straight into the destination, with no work
    // area to discard as in text_to_integer.
    if (!text.empty() && !is_decimal_text(text))
        return GEN_ERR_BAD_PARAM;
    DNTextToDecimal(static_cast<int>(to.size), -1, Rounding::half_up, text, to.data);
    return static_cast<Result>(to.size);
}

Result from_text(const Value& from, const Value& to)
{
    std::string_view text = trimmed(from);
    switch (to.type) {
    case FieldType::text:
    case FieldType::coded_text:
        // Between texts the raw characters are copied, leading blanks included; the trimmed text
        // serves only the conversions.
        return fit(std::string_view(reinterpret_cast<const char*>(from.data), from.size), to,
                   static_cast<Result>(from.size));
    case FieldType::integer:
    case FieldType::coded_number:
        return text_to_integer(text, to);
    case FieldType::date:
        return text_to_date(text, to);
    case FieldType::time:
        return text_to_time(text, to);
    case FieldType::decimal:
        return text_to_decimal(text, to);
    }
    return 0;
}

std::string integer_text(const Value& from)
{
    uint8_t wide[max_big_bytes];
    DNCopySigned(from.data, from.size, wide, sizeof wide);
    // Three characters a byte are enough, a byte being worth about 2.4 decimal digits.
    char text[max_big_bytes * 3];
    return std::string(text, static_cast<size_t>(DNBigToText(max_big_bytes, wide, text, sizeof text)));
}

Result copy_signed(const Value& from, const Value& to)
{
    DNCopySigned(from.data, from.size, to.data, to.size);
    return static_cast<Result>(from.size);
}

Result copy_unsigned(const Value& from, const Value& to)
{
    DNCopyUnsigned(from.data, from.size, to.data, to.size);
    return static_cast<Result>(from.size);
}

Result from_integer(const Value& from, const Value& to)
{
    switch (to.type) {
    case FieldType::text:
    case FieldType::coded_text: {
        std::string text = integer_text(from);
        return fit(text, to, static_cast<Result>(text.size()));
    }
    case FieldType::integer:
    case FieldType::coded_number:
        return copy_signed(from, to);
    case FieldType::date:
    case FieldType::time:
        // Widened without a sign: a 2-byte 0xFFFF becomes 0x0000FFFF in a 4-byte time, where sign
        // extension would give 0xFFFFFFFF, the empty time.
        return copy_unsigned(from, to);
    case FieldType::decimal:
        DNFromBig(0, from.data, static_cast<int>(from.size), to.data, static_cast<int>(to.size));
        return static_cast<Result>(from.size);
    }
    return 0;
}

// Brings a field to the width of the result first, and uses memcpy because record data need not be
// aligned for the type.
template <typename Unsigned>
Unsigned read_unsigned(const Value& from)
{
    Unsigned value = 0;
    uint8_t bytes[sizeof value];
    DNCopyUnsigned(from.data, from.size, bytes, sizeof bytes);
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

Result from_date(const Value& from, const Value& to)
{
    if (to.type == FieldType::text) {
        uint16_t day = read_unsigned<uint16_t>(from);
        char text[date_text_room];
        // Day 0 is an empty date and gives an empty text. Separators need 8 columns, as in
        // 06-04-70; a narrower field gets 060470. The highest day number is not turned into today,
        // as RLFieldToText would do.
        int length =
            day == 0 ? 0 : DTFormatDate(DayNumber(day), text, to.size >= 8 ? date_with_separators : 0);
        return fit(std::string_view(text, static_cast<size_t>(length)), to, length);
    }
    if (to.type == FieldType::integer || to.type == FieldType::date || to.type == FieldType::coded_number)
        return copy_unsigned(from, to);
    return GEN_ERR_BAD_PARAM;
}

Result from_time(const Value& from, const Value& to)
{
    if (to.type == FieldType::text) {
        uint32_t time = read_unsigned<uint32_t>(from);
        char text[date_text_room];
        // Seconds are asked for at any size: 12:34:56 from 8 columns on, 123456 below that.
        int flags = time_with_seconds | (to.size >= 8 ? time_with_separators : 0);
        int length = time == 0xFFFFFFFF ? 0 : DTFormatTime(time, text, flags);
        return fit(std::string_view(text, static_cast<size_t>(length)), to, length);
    }
    if (to.type == FieldType::integer || to.type == FieldType::time || to.type == FieldType::coded_number)
        return copy_unsigned(from, to);
    return GEN_ERR_BAD_PARAM;
}

Result from_coded_text(const Value& from, const Value& to)
{
    if (to.type != FieldType::text && to.type != FieldType::coded_text)
        return GEN_ERR_BAD_PARAM;
    return fit(std::string_view(reinterpret_cast<const char*>(from.data), from.size), to,
               static_cast<Result>(from.size));
}

Result from_coded_number(const Value& from, const Value& to)
{
    switch (to.type) {
    case FieldType::text: {
        std::string text = integer_text(from);
        return fit(text, to, static_cast<Result>(text.size()));
    }
    case FieldType::integer:
    case FieldType::date:
    case FieldType::time:
    case FieldType::coded_number:
        return copy_signed(from, to);
    default:
        return GEN_ERR_BAD_PARAM;
    }
}

Result from_decimal(const Value& from, const Value& to)
{
    int size = static_cast<int>(from.size);
    switch (to.type) {
    case FieldType::text: {
        char text[max_decimal_bytes * 3];
        int length = DNDecimalToText(size, from.data, text, sizeof text);
        return fit(std::string_view(text, static_cast<size_t>(length)), to, length);
    }
    case FieldType::integer:
        DNDecimalToInt(from.data, size, to.data, static_cast<int>(to.size));
        return size;
    case FieldType::decimal:
        DNCopyDecimal(from.data, size, to.data, static_cast<int>(to.size));
        return size;
    // That leaves dates, times and coded fields, which take no decimal.
    default:
        return GEN_ERR_BAD_PARAM;
    }
}

bool known_type(FieldType type)
{
    switch (type) {
    case FieldType::text:
    case FieldType::integer:
    case FieldType::date:
    case FieldType::time:
    case FieldType::coded_text:
    case FieldType::coded_number:
    case FieldType::decimal:
        return true;
    }
    return false;
}

// Numbers travel through fixed-size work areas: sizes beyond them are refused.
bool size_allowed(const Value& value)
{
    switch (value.type) {
    case FieldType::integer:
    case FieldType::coded_number:
        return value.size >= 1 && value.size <= max_big_bytes;
    case FieldType::decimal:
        return value.size >= 2 && value.size <= max_decimal_bytes;
    // Texts pass through no number work area, and dates and times are read through read_unsigned,
    // which brings them to a fixed width.
    default:
        return true;
    }
}

Result translate(const Value& from, const Value& to)
{
    switch (from.type) {
    case FieldType::text:
        return from_text(from, to);
    case FieldType::integer:
        return from_integer(from, to);
    case FieldType::date:
        return from_date(from, to);
    case FieldType::time:
        return from_time(from, to);
    case FieldType::coded_text:
        return from_coded_text(from, to);
    case FieldType::coded_number:
        return from_coded_number(from, to);
    case FieldType::decimal:
        return from_decimal(from, to);
    }
    return 0;
}

} // namespace

std::string_view without_blanks(std::string_view text)
{
    text = trimmed_field(text);
    // The min keeps substr from throwing if more blanks are counted than the text has left. The
    // result views the caller's characters and must not outlive them.
    return text.substr(std::min(text.size(), UTCountLeadingBlanks(text)));
}

Result RLTransferFieldRef(const FieldRef& source, const FieldRef& destination)
{
    bool source_group = source.type_word & field_group_mark;
    bool destination_group = destination.type_word & field_group_mark;
    if (source_group || destination_group) {
        // The inner layout of a group is not known here, so it can only go byte for byte into
        // another group of exactly the same size.
        if (!source_group || !destination_group || source.size != destination.size)
            return GEN_ERR_BAD_PARAM;
        std::memmove(destination.data, source.data, source.size);
        return static_cast<Result>(source.size);
    }
    Value from = value_of(source), to = value_of(destination);
    // An unknown type on either side answers 0 and writes nothing, while a size out of range is an
    // error.
    if (!known_type(from.type) || !known_type(to.type))
        return 0;
    if (!size_allowed(from) || !size_allowed(to))
        return GEN_ERR_BAD_PARAM;
    return translate(from, to);
}

Result RLTransferField(const FieldDesc& source, const uint8_t* source_data, const FieldDesc& destination,
                       uint8_t* destination_data)
{
    // FieldRef holds a writable pointer, hence the cast; the transfer does not write through its
    // source.
    FieldRef from{const_cast<uint8_t*>(source_data) + source.offset, source.size, source.type_word, 0};
    FieldRef to{destination_data + destination.offset, destination.size, destination.type_word, 0};
    return RLTransferFieldRef(from, to);
}

} // namespace velto
