/*
 * Builds a placeholder for a field from the characters of a sample, in the width and style its
 * format asks for. RLSampleText picks a shape by field type and field_text::fit lays it into the
 * columns, so samples are aligned and filled by the same routine as real values. The fill
 * character is shared state: it is set just before fit, which puts it back to blank.
 */
#include "platform/dates/dates.h"
#include "platform/text/intl.h"
#include "platform/text/small.h"
#include "storage/layout/field_text.h"
#include "storage/layout/field_text_detail.h"

#include <string>

namespace velto {

namespace {

// The parts of a sample: a text character, a digit, DDMMYYYY and HHMMSS.
struct Sample
{
    std::string chars;

    // A short sample is padded with '0' to 16 characters, so the fixed positions read below exist
    // even for an empty one.
    explicit Sample(std::string_view text) : chars(text) { chars.resize(16, '0'); }
    char text_char() const { return chars[0]; }
    char digit() const { return chars[1]; }
    std::string part(size_t at, size_t length) const { return chars.substr(at, length); }
};

// Digits filling the width from the right, in groups of three when separated.
std::string digits_shape(const Sample& sample, const FieldFormat& format)
{
    std::string shape(format.width(), sample.digit());
    if (!format.has(format_separators))
        return shape;
    // Width 10 gives 99,999,999, with separators at indexes 6 and 2. The bound keeps a separator
    // out of the first column: width 8 gives 9999,999.
    for (size_t from_right = 3; from_right + 1 < shape.size(); from_right += 4)
        shape[shape.size() - 1 - from_right] = thousands_separator();
    return shape;
}

std::string with_separators(std::string digits, char separator, size_t first_group_end)
{
    // Each step of 3 passes the separator just inserted and two digits: 123456 becomes 12:3456,
    // then 12:34:56.
    for (size_t at = first_group_end; at < digits.size(); at += 3)
        digits.insert(at, 1, separator);
    return digits;
}

std::string date_shape(const Sample& sample, const FieldFormat& format)
{
    // From a906041970123456 the long form takes 06041970; the short form joins 0604 and 70,
    // leaving out the century.
    std::string digits =
        format.has(format_four_digit_year) ? sample.part(2, 8) : sample.part(2, 4) + sample.part(8, 2);
    if (!format.has(format_separators))
        return digits;
    return digits.substr(0, 2) + date_separator() + digits.substr(2, 2) + date_separator() + digits.substr(4);
}

std::string time_shape(const Sample& sample, const FieldFormat& format)
{
    std::string digits = sample.part(10, format.has(format_with_seconds) ? 6 : 4);
    return format.has(format_separators) ? with_separators(digits, time_separator(), 2) : digits;
}

} // namespace

Result RLSampleText(std::string_view sample_text, uint16_t type_word, char* text, const FieldFormat& format)
{
    Sample sample(sample_text);
    FieldType type = field_type_of(type_word);
    bool sign_style = format.has(format_sign_letters | format_sign_column);
    std::string shape;
    switch (type) {
    case FieldType::text:
    case FieldType::coded_text:
        shape.assign(format.width(), sample.text_char());
        break;
    case FieldType::integer:
    case FieldType::coded_number:
    case FieldType::decimal:
        shape = digits_shape(sample, format);
        break;
    case FieldType::date:
        shape = date_shape(sample, format);
        break;
    case FieldType::time:
        shape = time_shape(sample, format);
        break;
    }
    if (format.has(format_zero_fill))
        RLSetFillChar('0');
    // The sign letters bit also means a four-digit year or seconds, so the type is tested before a
    // sign goes over the first column.
    bool signed_integer = sign_style && type == FieldType::integer;
    field_text::fit(shape, text, format, format.right() || sign_style);
    if (signed_integer && format.width() > 0)
        text[0] = format.has(format_sign_letters) ? 'D' : ' ';
    return static_cast<Result>(shape.size());
}

} // namespace velto
