/*
 * Turns an integer or pointer argument into digits in radix 8, 10 or 16. The argument is cut to
 * the directive's size, split into sign and magnitude, and written backwards from the end of the
 * work area, so the length need not be known first. The body is a view into that area and lasts
 * only as long as it does.
 */
#include "platform/text/format_directive.h"

namespace velto::format_detail {

namespace {

// Low 16 or 32 bits of the argument, as the directive reads them.
uint32_t sized_bits(int64_t value, char size)
{
    // Without 'h' 32 bits are read, with 'l' too: -1 shows as 4294967295 under "%u" and as 65535
    // under "%hu".
    return size == 'h' ? static_cast<uint16_t>(value) : static_cast<uint32_t>(value);
}

int64_t signed_value(int64_t value, char size)
{
    // The cut value gets its sign from its own top bit: 40000 under "%hd" is -25536.
    return size == 'h' ? int64_t{static_cast<int16_t>(value)} : int64_t{static_cast<int32_t>(value)};
}

int radix_of(char letter)
{
    return letter == 'o' ? 8 : letter == 'x' || letter == 'X' || letter == 'p' ? 16 : 10;
}

// Writes the digits at the end of `out`, at least `minimum` of them; answers where they begin.
char* put_digits(uint64_t magnitude, int radix, bool upper, int minimum, char* end)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char* at = end;
    // The minimum adds leading zeros, 42 with 5 giving "00042". Zero has no digits of its own, so
    // with minimum 0 nothing is written.
    for (int count = 0; magnitude != 0 || count < minimum; ++count) {
        *--at = digits[magnitude % static_cast<unsigned>(radix)];
        magnitude /= static_cast<unsigned>(radix);
    }
    return at;
}

} // namespace

bool convert_integer(const Directive& d, ArgCursor& args, WorkArea& work, Piece& piece)
{
    const FormatArg* arg =
        d.letter == 'p' ? args.next(FormatArg::Kind::pointer) : args.next(FormatArg::Kind::integer);
    if (!arg || d.precision >= work_limit - 2)
        return false;
    bool is_signed = d.letter == 'd' || d.letter == 'i';
    uint64_t magnitude = 0;
    bool negative = false;
    if (d.letter == 'p') {
        magnitude = reinterpret_cast<uintptr_t>(arg->pointer()); // every bit of a 64-bit address
    } else if (is_signed) {
        int64_t value = signed_value(arg->integer(), d.size);
        negative = value < 0;
        // Unsigned subtraction wraps round, so -5 gives the magnitude 5.
        magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    } else {
        magnitude = sized_bits(arg->integer(), d.size);
    }
    int minimum = d.letter == 'p' ? 8 : d.precision;
    char* end = work.text + sizeof work.text;
    char* begin = put_digits(magnitude, radix_of(d.letter), d.letter == 'X', minimum, end);
    // Octal with '#' must begin with a zero, added only where the digits lack one: 8 gives "010",
    // and the empty text of "%#.0o" for 0 gives "0".
    if (d.letter == 'o' && d.alternate && (begin == end || *begin != '0'))
        *--begin = '0';
    piece.body = std::string_view(begin, static_cast<size_t>(end - begin));
    if (is_signed)
        piece.prefix = sign_text(negative, d.sign);
    else if ((d.letter == 'x' || d.letter == 'p') && (d.alternate || d.letter == 'p'))
        piece.prefix = "0x";
    else if (d.letter == 'X' && d.alternate)
        piece.prefix = "0X";
    piece.zeros_inside = !d.has_precision;
    return true;
}

} // namespace velto::format_detail
