/*
 * Turns stored field bytes into fixed text columns, as a 32-bit format word directs. RLFieldToText
 * sends coded fields to the installed application callback and the other types through shown_text,
 * which yields a text with an optional sign and alignment; fit then writes the columns and the
 * sign goes over the first one. Two pieces of state outlive a call: the callbacks, and the fill
 * character, which integer_shown may set to '0' and fit returns to blank.
 */
#include "storage/layout/field_text.h"

#include "platform/dates/dates.h"
#include "platform/numbers/bigint.h"
#include "platform/numbers/decimal_value.h"
#include "platform/text/intl.h"
#include "platform/text/small.h"
#include "platform/text/strings.h"
#include "storage/layout/field_text_detail.h"
#include "storage/layout/field_value.h"

#include <cstring>

namespace velto {

namespace field_text {

namespace {
CodedFieldTranslations installed_translations;
}

int selected_scale(const FieldFormat& format)
{
    // The lowest class number wins when several bits are set: class 1 is 0x10000000, class 3 is
    // 0x04000000. With none set, the scale is the low nibble of the high half, so 0x00020000
    // selects 2.
    for (int number = 1; number <= 6; ++number)
        if (format.has(format_precision_class_1 >> (number - 1)))
            return precision_class(number);
    return format.high() & 0xF;
}

Rounding rounding_of(const FieldFormat& format)
{
    return format.has(format_half_up) ? Rounding::half_up : Rounding::toward_zero;
}

const CodedFieldTranslations& coded_translations()
{
    return installed_translations;
}

void set_coded_translations(const CodedFieldTranslations& translations)
{
    installed_translations = translations;
}

void fit(std::string_view text, char* out, const FieldFormat& format, bool right)
{
    RLFitText(text, out, format.width(), right);
    // The fill character outlives the call, so without this reset the zeros of one integer would
    // pad the next field.
    RLSetFillChar(' ');
}

} // namespace field_text

namespace {

using namespace field_text;

constexpr int integer_bytes = 12;
constexpr int decimal_bytes = 16;

struct Shown
{
    std::string text;
    char sign = 0; // overwrites the first column when set
    bool right = false;
};

// A text ends at its first NUL: a field an older writer left zeroed shows as blank, not as NUL bytes.
std::string_view as_text(const uint8_t* field, size_t size)
{
    const auto* text = reinterpret_cast<const char*>(field);
    return {text, strnlen(text, size)};
}

Shown text_shown(const uint8_t* field, size_t size, const FieldFormat& format)
{
    // Blanks go before the cut, so leading ones use up no columns. The length answered for a text
    // is therefore never above the width.
    return {std::string(without_blanks(as_text(field, size)).substr(0, format.width()))};
}

char sign_character(const FieldFormat& format, int sign)
{
    if (format.has(format_sign_letters))
        return sign > 0 ? 'D' : sign < 0 ? 'A' : ' ';
    return sign < 0 ? '-' : ' ';
}

Shown integer_shown(const uint8_t* field, size_t size, const FieldFormat& format)
{
    uint8_t value[integer_bytes];
    DNCopySigned(field, size, value, sizeof value);
    bool sign_style = format.has(format_sign_letters | format_sign_column);
    // A NUL sign means there is no sign column; a blank is a real sign character and does
    // overwrite the first column.
    Shown shown{{}, sign_style ? sign_character(format, DNSignBig(integer_bytes, value)) : '\0', sign_style};
    // Set before the zero test, so a hidden zero under zero fill still has its columns filled with
    // '0'.
    if (format.has(format_zero_fill))
        RLSetFillChar('0');
    if (DNSignBig(integer_bytes, value) == 0 && !format.has(format_show_zero))
        return shown;
    // The sign column tells the sign, so the digits are made from the absolute value, without a
    // minus.
    if (sign_style)
        DNAbsBig(integer_bytes, value);
    char digits[integer_bytes * 3];
    shown.text.assign(digits, static_cast<size_t>(DNBigToText(integer_bytes, value, digits, sizeof digits)));
    if (format.has(format_separators))
        UTInsertSeparators(shown.text, shown.text[0] == '-' ? 1 : 0, 0, 3, thousands_separator());
    // With a sign style the first column is the sign's, so the digits have one column less.
    if (shown.text.size() + (sign_style ? 1 : 0) > format.width())
        shown = {std::string(format.width(), '*')};
    // On overflow the whole Shown has been replaced, so no sign is left to overwrite the first
    // asterisk. In width 5, 12345 shows as it is without a sign style and as ***** with one.
    return shown;
}

Shown date_shown(const uint8_t* field, size_t size, const FieldFormat& format)
{
    uint16_t count = 0;
    std::memcpy(&count, field, std::min(size, sizeof count));
    if (count == 0)
        return {};
    // The highest day number stands for today, worked out anew at each display.
    DayNumber day = count == DayNumber::last ? DTGetToday() : DayNumber(count);
    int flags = (format.has(format_separators) ? date_with_separators : 0) |
                (format.has(format_four_digit_year) ? date_four_digit_year : 0);
    char text[date_text_room];
    return {std::string(text, static_cast<size_t>(DTFormatDate(day, text, flags)))};
}

Shown time_shown(const uint8_t* field, size_t size, const FieldFormat& format)
{
    uint32_t milliseconds = 0;
    std::memcpy(&milliseconds, field, std::min(size, sizeof milliseconds));
    // All bits set marks an empty time, since 0 is a real one, midnight.
    if (milliseconds == 0xFFFFFFFF)
        return {};
    int flags = (format.has(format_separators) ? time_with_separators : 0) |
                (format.has(format_with_seconds) ? time_with_seconds : 0);
    char text[date_text_room];
    return {std::string(text, static_cast<size_t>(DTFormatTime(milliseconds, text, flags)))};
}

bool rescales_shown(const FieldFormat& format)
{
    // Classes 1 and 2 rescale by themselves; classes 3 to 6 and the scale nibble take effect here
    // only along with format_rescale_shown.
    return format.has(format_rescale_shown | format_precision_class_1 | format_precision_class_1 >> 1);
}

// Only decimals may be cut: a sign and integer part wider than the field show as asterisks.
void fit_decimal_text(std::string& text, size_t width)
{
    // 1234.567 shows as 1234.5 in width 6, cut and not rounded, and as *** in width 3.
    size_t point = text.find(decimal_point());
    size_t integer_part = point == std::string::npos ? text.size() : point;
    if (integer_part > width)
        text.assign(width, '*');
    else if (text.size() > width)
        text.resize(width);
}

Shown decimal_shown(const uint8_t* field, size_t size, const FieldFormat& format)
{
    uint8_t value[decimal_bytes];
    DNCopyDecimal(field, static_cast<int>(std::min<size_t>(size, max_decimal_bytes)), value, sizeof value);
    Decimal<decimal_bytes> d;
    std::memcpy(d.data(), value, sizeof value);
    // Tested before rescaling, so 0.001 shown with 2 decimals appears as a zero even without
    // format_show_zero.
    if (d.is_zero() && !format.has(format_show_zero))
        return {};
    if (rescales_shown(format))
        d = d.with_scale(selected_scale(format), rounding_of(format));
    std::string text = d.text();
    if (format.has(format_separators)) {
        size_t point = text.find(decimal_point());
        // The count includes the point: 3 for 1234.50.
        size_t decimals = point == std::string::npos ? 0 : text.size() - point;
        UTInsertSeparators(text, text[0] == '-' ? 1 : 0, decimals, 3, thousands_separator());
    }
    fit_decimal_text(text, format.width());
    return {text};
}

Result coded_to_text(const uint8_t* field, uint16_t type_word, size_t size, char* text,
                     const FieldFormat& format)
{
    RLSetFillChar(' ');
    const CodedFieldTranslations& coded = coded_translations();
    // With no callback installed the columns stay as they were and the answer is 0.
    if (!coded.field_to_text)
        return 0;
    return coded.field_to_text(type_word, field, size, text, format.width(), format.high(),
                               format.flag_byte());
}

Shown shown_text(const uint8_t* field, FieldType type, size_t size, const FieldFormat& format)
{
    switch (type) {
    case FieldType::text:
        return text_shown(field, size, format);
    case FieldType::integer:
        return integer_shown(field, size, format);
    case FieldType::date:
        return date_shown(field, size, format);
    case FieldType::time:
        return time_shown(field, size, format);
    case FieldType::decimal:
        return decimal_shown(field, size, format);
    default:
        return {};
    }
}

} // namespace

void RLSetCodedFieldTranslations(const CodedFieldTranslations& translations)
{
    field_text::set_coded_translations(translations);
}

Result RLFieldToText(const uint8_t* field, uint16_t type_word, size_t size, char* text,
                     const FieldFormat& format)
{
    FieldType type = field_type_of(type_word);
    if (type == FieldType::coded_text || type == FieldType::coded_number)
        return coded_to_text(field, type_word, size, text, format);
    Shown shown = shown_text(field, type, size, format);
    fit(shown.text, text, format, format.right() || shown.right);
    // The sign has to follow fit, which would otherwise write over it. With a sign column, -123 in
    // width 6 is fitted as "   123" and then becomes "-  123"; the answer is 3, the digits alone.
    if (shown.sign && format.width() > 0)
        text[0] = shown.sign;
    return static_cast<Result>(shown.text.size());
}

Result RLFieldToPlainText(const uint8_t* field, uint16_t type_word, size_t size, char* text,
                          const FieldFormat& format)
{
    // Bit 0x800 is kept for dates alone, because it means sign letters on an integer and seconds
    // on a time. The width and the high half stay, so decimals keep their scale and coded fields
    // their rule.
    uint32_t kept = field_type_of(type_word) == FieldType::date ? uint32_t{format_four_digit_year} : 0u;
    FieldFormat plain{(format.word & ~0xFF00u) | (format.word & kept)};
    return RLFieldToText(field, type_word, size, text, plain);
}

void RLFieldsToText(std::span<const FieldDesc> fields, const uint8_t* data, char* text,
                    std::span<const FieldFormat> formats)
{
    for (size_t i = 0; i < fields.size() && i < formats.size(); ++i) {
        (void)RLFieldToText(data, fields[i].type_word, fields[i].size, text, formats[i]);
        // Values are taken as packed, so the descriptor's offset and count are not used.
        data += fields[i].size;
        text += formats[i].width();
    }
}

void RLBlankColumns(std::span<const FieldFormat> formats, char* text)
{
    for (const FieldFormat& format : formats) {
        std::memset(text, ' ', format.width());
        text += format.width();
    }
}

size_t RLGetFormatWidth(const FieldFormat& format)
{
    return format.width();
}

int16_t RLGetFormatOptions(const FieldFormat& format)
{
    // A format with format_half_up set comes out negative, as that is the top bit.
    return static_cast<int16_t>(format.high());
}

} // namespace velto
