/*
 * Turns typed text into the stored bytes of a field. RLTextToField strips blanks and read_field
 * picks the reader for the field's type, which checks and converts the text and writes the field
 * only when nothing was refused. On success the field is translated back, so that the caller's
 * text shows what was stored; on a refusal field and text stay as they were. Coded types bypass
 * all this and go to the installed translations.
 */
#include "platform/dates/dates.h"
#include "platform/numbers/bigint.h"
#include "platform/numbers/decimal_value.h"
#include "platform/text/small.h"
#include "platform/text/strings.h"
#include "storage/check/check.h"
#include "storage/layout/field_text.h"
#include "storage/layout/field_text_detail.h"
#include "storage/layout/field_value.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace velto {

namespace {

using namespace field_text;

// An integer may take up at most 12 bytes. The work area is twice that, so a number too large for
// the field is still held whole and can be measured: fifty digits need about 167 of its 192 bits.
constexpr int integer_bytes = 12;
constexpr int work_bytes = 24;
// More digits than this cannot fit any field, and would wrap in the work area.
constexpr size_t most_digits = 50;

enum SyntaxKind : int32_t
{
    integer_syntax = 1,
    decimal_syntax = 3,
    date_syntax = 5,
};

// A failing check answers non-zero in its low 16 bits.
Result check_failure(Result result)
{
    return (result & 0xFFFF) != 0 ? result : Result{0};
}

// Leading zeros count too; signs and separators do not.
size_t digit_count(std::string_view text)
{
    return static_cast<size_t>(std::ranges::count_if(text, [](char c) { return c >= '0' && c <= '9'; }));
}

Result read_text(uint8_t* field, size_t size, std::string_view text)
{
    UTCopyStringToField(std::span<char>(reinterpret_cast<char*>(field), size), text);
    return 0;
}

Result read_integer(uint8_t* field, size_t size, std::string_view text, uint16_t type_word)
{
    if (Result bad = check_failure(CKFieldSyntax(integer_syntax, text, type_word)))
        return bad;
    if (digit_count(text) > most_digits)
        return CK_ERR_TOO_LARGE;
    uint8_t value[work_bytes];
    DNTextToBig(work_bytes, text, value);
    // Measured before the copy to the field's size: 70000 needs three bytes and is refused for a
    // two-byte field. A field wider than 12 bytes still takes no longer number.
    if (DNSignificantBytes(work_bytes, value) > static_cast<int>(std::min<size_t>(size, integer_bytes)))
        return CK_ERR_TOO_LARGE;
    DNCopySigned(value, sizeof value, field, size);
    return 0;
}

Result read_date(uint8_t* field, size_t size, std::string_view text, uint16_t type_word,
                 const FieldFormat& format)
{
    DayNumber day;
    // An empty text skips check and parse and stores a default-constructed DayNumber; the hook
    // below is called for it too.
    if (!text.empty()) {
        if (Result bad = check_failure(CKFieldSyntax(date_syntax, text, type_word)))
            return bad;
        if (failed(DTParseDate(text, text.size() == 6 ? 1 : 0, &day)))
            return CK_ERR_BAD_DATE;
    }
    // Called after the parse and before the store, so that a non-zero answer leaves the field
    // unchanged.
    if (Result refused = call_field_hook(field_hook_date, text, format.high()))
        return refused;
    uint8_t stored[2];
    std::memcpy(stored, &day, sizeof stored);
    DNCopyUnsigned(stored, sizeof stored, field, size);
    return 0;
}

Result read_time(uint8_t* field, size_t size, std::string_view text)
{
    // All bits set, -1 as a signed number, stands for an empty time.
    uint32_t milliseconds = 0xFFFFFFFF;
    if (!text.empty())
        TRY(DTParseTimeText(text, &milliseconds));
    uint8_t stored[4];
    std::memcpy(stored, &milliseconds, sizeof stored);
    DNCopySigned(stored, sizeof stored, field, size);
    return 0;
}

int read_scale(const FieldFormat& format)
{
    return format.has(format_typed_scale) ? -1 : selected_scale(format);
}

Result read_decimal(uint8_t* field, size_t size, std::string_view text, uint16_t type_word,
                    const FieldFormat& format)
{
    if (Result bad = check_failure(CKFieldSyntax(decimal_syntax, text, type_word)))
        return bad;
    // The limit on `size` also keeps the conversion below within `stored`.
    if (digit_count(text) > most_digits || size < 2 || size > max_decimal_bytes)
        return CK_ERR_TOO_LARGE;
    Decimal<work_bytes> value;
    DNTextToDecimal(work_bytes, read_scale(format), rounding_of(format), text, value.data());
    // A value that comes back different from the field's size does not fit it.
    Decimal<work_bytes> kept;
    uint8_t stored[max_decimal_bytes];
    DNCopyDecimal(value.data(), work_bytes, stored, static_cast<int>(size));
    DNCopyDecimal(stored, static_cast<int>(size), kept.data(), work_bytes);
    if (kept != value)
        return CK_ERR_TOO_LARGE;
    // Digits that all fall below the field's decimals would empty it unasked.
    if (value.is_zero() && std::ranges::any_of(text, [](char c) { return c >= '1' && c <= '9'; }))
        return CK_ERR_BELOW_DECIMALS;
    // Written last, after both checks. With two decimals a typed 0.004 that rounds to zero has
    // been refused by now, while 0.00 has no digit from 1 to 9 and is stored as zero.
    std::memcpy(field, stored, size);
    return 0;
}

// Without an installed translation the field is left alone and 0 is answered.
Result coded_from_text(uint8_t* field, uint16_t type_word, size_t size, char* text, const FieldFormat& format)
{
    const CodedFieldTranslations& coded = coded_translations();
    if (!coded.text_to_field)
        return 0;
    return coded.text_to_field(type_word, field, size, text, format.width(), format.high(),
                               format.flag_byte());
}

// A type with no reader answers 0 and stores nothing, so the caller then shows the field's present
// value.
Result read_field(uint8_t* field, FieldType type, uint16_t type_word, size_t size, std::string_view text,
                  const FieldFormat& format)
{
    switch (type) {
    case FieldType::text:
        return read_text(field, size, text);
    case FieldType::integer:
        return read_integer(field, size, text, type_word);
    case FieldType::date:
        return read_date(field, size, text, type_word, format);
    case FieldType::time:
        return read_time(field, size, text);
    case FieldType::decimal:
        return read_decimal(field, size, text, type_word, format);
    default:
        return 0;
    }
}

} // namespace

// `text` is read for exactly format.width() characters, with no need for an ending zero, and is
// overwritten on success.
Result RLTextToField(uint8_t* field, uint16_t type_word, size_t size, char* text, const FieldFormat& format)
{
    FieldType type = field_type_of(type_word);
    if (type == FieldType::coded_text || type == FieldType::coded_number)
        return coded_from_text(field, type_word, size, text, format);
    std::string typed(without_blanks(std::string_view(text, format.width())));
    if (Result result = read_field(field, type, type_word, size, typed, format); result != 0)
        return result;
    (void)RLFieldToText(field, type_word, size, text, format);
    return 0;
}

} // namespace velto
