/*
 * Converts the framework's own directives: dates, times, tags, runs of one character, decimal
 * numbers and long integers. Numbers arrive as stored bytes, the other values as integers, and an
 * argument of the wrong kind makes the directive invalid. Dates, times and tags are written
 * straight into the work area by the platform's routines. Numbers first become plain text in a
 * local buffer, then get the separators of the international settings on the way to the work area.
 */
#include "platform/dates/dates.h"
#include "platform/numbers/bigint.h"
#include "platform/numbers/decimal.h"
#include "platform/text/format_directive.h"
#include "platform/text/intl.h"
#include "platform/text/strings.h"

#include <cstring>

namespace velto::format_detail {

namespace {

constexpr int longest_run = work_limit - 1;
constexpr int number_room = 502;

int32_t low_bits(const FormatArg& arg)
{
    return static_cast<int32_t>(arg.integer());
}

void convert_date(const Directive& d, const FormatArg& arg, WorkArea& work, Piece& piece)
{
    // '#' takes the separators out here, and likewise for times and numbers.
    int flags = d.alternate ? 0 : date_with_separators;
    DayNumber day(static_cast<uint16_t>(arg.integer()));
    piece.body = std::string_view(work.text, static_cast<size_t>(DTFormatDate(day, work.text, flags)));
}

void convert_time(const Directive& d, const FormatArg& arg, WorkArea& work, Piece& piece)
{
    // The '+' flag does not mean a sign for times but asks for seconds, so "%#+T" gives them
    // without separators.
    int flags = (d.alternate ? 0 : time_with_separators) | (d.sign == SignMode::plus ? time_with_seconds : 0);
    auto milliseconds = static_cast<uint32_t>(arg.integer());
    piece.body =
        std::string_view(work.text, static_cast<size_t>(DTFormatTime(milliseconds, work.text, flags)));
}

void convert_tag(const Directive& d, const FormatArg& arg, WorkArea& work, Piece& piece)
{
    int flags = tag_no_terminator | (d.alternate ? tag_show_unprintable : tag_blank_fill);
    Tag tag(static_cast<uint32_t>(arg.integer()));
    piece.body = std::string_view(work.text, UTFormatTag(tag, work.text, flags));
}

// A run of tabs, blanks with '#', or with a width of the character whose code it is.
bool convert_run(const Directive& d, const FormatArg& arg, WorkArea& work, Piece& piece)
{
    int32_t count = low_bits(arg);
    // Checked before memset, which would otherwise write past the work area. A negative count
    // passes and makes an empty run.
    if (count > longest_run)
        return false;
    // The width is a character code: "%42t" with the argument 3 gives "***".
    char fill = d.has_width ? static_cast<char>(d.width) : d.alternate ? ' ' : '\t';
    size_t length = count > 0 ? static_cast<size_t>(count) : 0;
    std::memset(work.text, fill, length);
    piece.body = std::string_view(work.text, length);
    // A width that named the character must not pad the run as well.
    piece.fill_width = !d.has_width;
    return true;
}

// Plain number text with the decimal point setting and, unless '#', the
// thousands separator every three digits of the integer part.
std::string_view dress_number(std::string_view plain, int decimals, bool separators, char* out)
{
    char* at = out;
    if (!plain.empty() && plain[0] == '-') {
        *at++ = '-';
        // The minus is taken off first so that it does not count as a digit in the grouping.
        plain.remove_prefix(1);
    }
    // Expects exactly `decimals` digits after a point: "1234.50" with 2 has 7 - 2 - 1 = 4 whole
    // digits.
    size_t whole = decimals > 0 ? plain.size() - static_cast<size_t>(decimals) - 1 : plain.size();
    for (size_t i = 0; i < whole; ++i) {
        // A separator goes in where a multiple of three digits is left: in "1234567" before the 2
        // and the 5, giving 1.234.567 with the default '.'.
        if (separators && i > 0 && (whole - i) % 3 == 0)
            *at++ = thousands_separator();
        *at++ = plain[i];
    }
    if (decimals > 0) {
        *at++ = decimal_point();
        // Starts after the plain point, which the setting's character has replaced.
        for (size_t i = whole + 1; i < plain.size(); ++i)
            *at++ = plain[i];
    }
    return {out, static_cast<size_t>(at - out)};
}

bool convert_number(const Directive& d, const FormatArg& arg, WorkArea& work, Piece& piece)
{
    int size = static_cast<int>(arg.size());
    auto* bytes = static_cast<const uint8_t*>(arg.pointer());
    bool decimal = d.letter == 'F';
    if (!bytes || size < (decimal ? 2 : 1) || size > (decimal ? max_decimal_bytes : max_big_bytes))
        return false;
    char plain[number_room + 1];
    int length = decimal ? DNDecimalToText(size, bytes, plain, sizeof plain)
                         : DNBigToText(size, bytes, plain, sizeof plain);
    if (length > number_room) { // the number routines filled the room with '*'
        // The stars are copied undressed, without sign or separators, since `length` does not
        // describe the text in `plain` here.
        piece.body = std::string_view(std::strcpy(work.text, plain), number_room);
        return true;
    }
    // The low four bits of a decimal's first byte hold its number of decimals, which is why at
    // least two bytes are required above.
    int decimals = decimal ? bytes[0] & 0x0F : 0;
    std::string_view text =
        dress_number({plain, static_cast<size_t>(length)}, decimals, !d.alternate, work.text);
    // The minus moves from the body to the prefix, so that '+' and blank work as for other numbers
    // and zero fill comes after the sign.
    bool negative = !text.empty() && text[0] == '-';
    text.remove_prefix(negative ? 1 : 0);
    piece.prefix = sign_text(negative, d.sign);
    piece.body = text;
    piece.zeros_inside = true;
    return true;
}

} // namespace

bool convert_framework_value(const Directive& d, ArgCursor& args, WorkArea& work, Piece& piece)
{
    if (d.letter == 'B' || d.letter == 'F') {
        const FormatArg* number = args.next(FormatArg::Kind::bytes);
        return number && convert_number(d, *number, work, piece);
    }
    const FormatArg* arg = args.next(FormatArg::Kind::integer);
    if (!arg)
        return false;
    switch (d.letter) {
    case 'D':
        convert_date(d, *arg, work, piece);
        return true;
    case 'T':
        convert_time(d, *arg, work, piece);
        return true;
    case 'R':
        convert_tag(d, *arg, work, piece);
        return true;
    default:
        return convert_run(d, *arg, work, piece);
    }
}

} // namespace velto::format_detail
