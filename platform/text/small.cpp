/*
 * Formats integers, translates line ends, fits and groups text, and resizes little-endian integers
 * in buffers that the caller provides. Apart from the fill character, which is kept per thread,
 * the routines hold no state between calls. Output sizes are not checked here, so the caller must
 * know the room needed; text translation can be asked for its length first.
 */
#include "platform/text/small.h"

#include "platform/text/char_class.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace velto {

namespace {

thread_local char fill_char = ' ';

// The largest requested width wins when several flags are set.
size_t minimum_width(int flags)
{
    return flags & radix_min_8   ? 8
           : flags & radix_min_4 ? 4
           : flags & radix_min_2 ? 2
           : flags & radix_min_1 ? 1
                                 : 0;
}

char line_end_char(uint32_t kind)
{
    return kind == line_ends_cr ? '\r' : '\n';
}

void put_line_end(std::string& out, uint32_t target)
{
    if (target == line_ends_crlf)
        out += "\r\n";
    else
        out += line_end_char(target);
}

std::string translate_line_ends(std::string_view text, uint32_t source, uint32_t target)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool cr_lf = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        // With a CR LF source just the pair counts as a line end, and a lone CR or LF is dropped.
        // With a CR source, "a\r\nb" yields one line end, since the LF is dropped.
        if (source == line_ends_crlf && cr_lf) {
            put_line_end(out, target);
            ++i;
        } else if (c == '\r' || c == '\n') {
            if (source != line_ends_crlf && c == line_end_char(source))
                put_line_end(out, target);
        } else {
            out += c;
        }
    }
    return out;
}

// The low bytes come first, so cutting keeps the low part: 34 12 into one byte leaves 34. The move
// allows `value` and `out` to overlap.
void copy_integer(const uint8_t* value, size_t size, uint8_t* out, size_t out_size, uint8_t fill)
{
    size_t copied = std::min(size, out_size);
    std::memmove(out, value, copied);
    std::memset(out + copied, fill, out_size - copied);
}

} // namespace

size_t UTFormatIntegerRadix(char* out, int32_t value, int radix, int flags)
{
    bool is_signed = radix < 0;
    auto base = static_cast<uint32_t>(is_signed ? -radix : radix);
    if (base < 2 || base > 16)
        base = 10;
    bool negative = is_signed && value < 0;
    // Negating as unsigned keeps the lowest value valid: -2147483648 has the magnitude 2147483648,
    // which int32_t cannot hold.
    uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    char digits[33];
    size_t count = 0;
    // Digits come out lowest first and are reversed below; the loop runs at least once, so 0 still
    // gives "0".
    do {
        digits[count++] = "0123456789abcdef"[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    size_t width = minimum_width(flags), at = 0;
    if (negative)
        out[at++] = '-';
    // The sign counts towards the width: -5 in radix -10 with radix_min_4 gives "-005".
    for (size_t zeros = at + count; zeros < width; ++zeros)
        out[at++] = '0';
    while (count > 0)
        out[at++] = digits[--count];
    out[at] = '\0';
    return at;
}

char* UTPutTwoDigits(int n, char* out)
{
    // The remainder of a negative n is negative, so 100 is added: -7 gives 93. No NUL is written.
    n = (n % 100 + 100) % 100;
    out[0] = static_cast<char>('0' + n / 10);
    out[1] = static_cast<char>('0' + n % 10);
    return out + 2;
}

size_t UTTranslateText(char* out, std::string_view text, uint32_t flags)
{
    // For example, 0x402 turns CR into CR LF. Without a source or a target nothing is written, not
    // even the requested NUL.
    uint32_t source = flags & 0xFF, target = flags >> line_ends_target_shift & 0x7;
    if (source == 0 || target == 0)
        return 0;
    // Equal kinds copy the text as it is, so stray line ends are dropped just when the kinds
    // differ.
    std::string result = source == target ? std::string(text) : translate_line_ends(text, source, target);
    if (!(flags & line_ends_keep_charset) && source == line_ends_cr && target == line_ends_crlf)
        UTMacToWinText(result.data(), result.size());
    if (!(flags & line_ends_keep_charset) && source == line_ends_crlf && target == line_ends_cr)
        UTTranslateWinToMacText(result.data(), result.size());
    if (flags & line_ends_terminate)
        result += '\0';
    if (out) // through a copy, so that `out` may be `text`
        std::memcpy(out, result.data(), result.size());
    return result.size();
}

void RLSetFillChar(char c)
{
    fill_char = c;
}

void RLFitText(std::string_view text, char* out, size_t width, bool right)
{
    size_t copied = std::min(text.size(), width);
    size_t pad = width - copied;
    // The text moves before the padding is written, so `text` may lie inside `out`. Text that is
    // too long keeps its first characters on either side.
    if (copied != 0)
        std::memmove(out + (right ? pad : 0), text.data(), copied);
    std::memset(out + (right ? 0 : copied), fill_char, pad);
}

size_t UTInsertSeparators(std::string& text, size_t leading, size_t trailing, size_t group, char separator)
{
    // A zero group would divide by zero below, and the length test keeps the subtraction from
    // wrapping.
    if (group == 0 || text.size() <= leading + trailing)
        return text.size();
    size_t digits = text.size() - leading - trailing;
    std::string grouped;
    for (size_t i = 0; i < digits; ++i) {
        // Counts the digits still to come: "-1234567.89" with leading 1, trailing 3 and group 3
        // has 7 digits and gets separators before the second and fifth, giving "-1,234,567.89".
        if (i > 0 && (digits - i) % group == 0)
            grouped += separator;
        grouped += text[leading + i];
    }
    text.replace(leading, digits, grouped);
    return text.size();
}

void DNCopySigned(const uint8_t* value, size_t size, uint8_t* out, size_t out_size)
{
    // The top byte holds the sign and is read before the copy may overwrite it: FE FF widened to
    // four bytes becomes FE FF FF FF.
    bool negative = size > 0 && value[size - 1] & 0x80;
    copy_integer(value, size, out, out_size, negative ? 0xFF : 0x00);
}

void DNCopyUnsigned(const uint8_t* value, size_t size, uint8_t* out, size_t out_size)
{
    copy_integer(value, size, out, out_size, 0x00);
}

} // namespace velto
