/*
 * Converts between blank-filled fields, NUL-terminated strings and length-prefixed strings, and
 * reads integers and tags from text. Fields and views carry their length from outside, while a
 * length-prefixed string carries it in its first byte, read as unsigned throughout. Routines that
 * return a view point into the caller's memory, which must stay alive and unchanged while the view
 * is used.
 */
#include "platform/text/strings.h"

#include "platform/text/char_class.h"

#include <algorithm>
#include <cstring>

namespace velto {

namespace {

constexpr size_t pascal_limit = 255;

// Other characters get 99, which is above every base, so they fail the same test as a digit too
// large for the base, such as '8' in octal.
int digit_of(char c, int base)
{
    int value = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : 99;
    return value < base ? value : -1;
}

// When several flags are set, binary goes before octal and octal before hexadecimal.
int base_of(int flags)
{
    return flags & parse_binary ? 2 : flags & parse_octal ? 8 : flags & parse_hex ? 16 : 10;
}

bool is_blank_or_tab(char c)
{
    return c == ' ' || c == '\t';
}

size_t skip_blanks(std::string_view text, size_t at)
{
    while (at < text.size() && is_blank_or_tab(text[at]))
        ++at;
    return at;
}

} // namespace

// Just blanks are trimmed; a trailing tab stays. An all-blank field gives 0.
size_t UTGetTrimmedLength(std::string_view field)
{
    size_t length = field.size();
    while (length > 0 && field[length - 1] == ' ')
        --length;
    return length;
}

// An all-blank field gives its full size, while its trimmed length is 0, so subtracting this count
// from that length would wrap.
size_t UTCountLeadingBlanks(std::string_view field)
{
    size_t count = 0;
    while (count < field.size() && field[count] == ' ')
        ++count;
    return count;
}

std::string_view trimmed_field(std::string_view field)
{
    return field.substr(0, UTGetTrimmedLength(field));
}

// An answer above the field's size tells the caller that the text was cut: "ABCDEF" into four
// characters leaves "ABCD" and answers 6.
size_t UTCopyStringToField(std::span<char> field, std::string_view text)
{
    size_t copied = std::min(text.size(), field.size());
    std::memcpy(field.data(), text.data(), copied);
    std::fill(field.begin() + static_cast<ptrdiff_t>(copied), field.end(), ' ');
    return text.size();
}

size_t UTCopyFieldToString(char* out, const char* field, int32_t length)
{
    // "AB" followed by two blanks gives 2 bytes for length 4 and all 4 for length -4. Widening
    // before the negation keeps the lowest int32_t from overflowing.
    size_t count = length >= 0 ? UTGetTrimmedLength({field, static_cast<size_t>(length)})
                               : static_cast<size_t>(-int64_t{length});
    std::memcpy(out, field, count);
    out[count] = '\0';
    return count;
}

char* UTCToPascalString(char* text)
{
    size_t length = std::min(std::strlen(text), pascal_limit);
    // The characters move up over the old NUL, so no extra room is needed; the length byte is
    // written afterwards because text[0] still holds the first character.
    std::memmove(text + 1, text, length);
    text[0] = static_cast<char>(length);
    return text;
}

char* UTPascalToCString(char* text)
{
    // Read before the move overwrites it, and as unsigned, since a length of 200 could otherwise
    // turn negative.
    size_t length = static_cast<unsigned char>(text[0]);
    std::memmove(text, text + 1, length);
    text[length] = '\0';
    return text;
}

// Answers the length stored after the cut, not that of the text, and writes no NUL.
size_t UTCopyCToPascal(char* out, std::string_view text)
{
    size_t length = std::min(text.size(), pascal_limit);
    out[0] = static_cast<char>(length);
    std::memcpy(out + 1, text.data(), length);
    return length;
}

std::string_view pascal_text(const char* pascal)
{
    return {pascal + 1, static_cast<unsigned char>(pascal[0])};
}

size_t UTCopyPascalToC(char* out, const char* pascal)
{
    std::string_view text = pascal_text(pascal);
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return text.size();
}

// The extra byte is the length byte; the move allows the two strings to overlap.
char* UTCopyPascalString(char* out, const char* pascal)
{
    std::memmove(out, pascal, pascal_text(pascal).size() + 1);
    return out;
}

// A blank counts as 0, so " 7" gives 7 but "1 2" gives 102. Just a '-' in first place is a sign.
int32_t UTParseDigits(std::string_view text)
{
    bool negative = !text.empty() && text[0] == '-';
    uint32_t value = 0; // unsigned, so that an over-long text wraps instead of overflowing
    for (char c : text.substr(negative ? 1 : 0))
        value = value * 10 + (static_cast<unsigned char>(c) & 0x0F);
    return static_cast<int32_t>(negative ? 0u - value : value);
}

int32_t UTParseInteger(std::string_view text, size_t* used, int flags)
{
    int base = base_of(flags);
    size_t at = flags & (parse_skip_blanks | parse_skip_leading) ? skip_blanks(text, 0) : 0;
    bool negative = at < text.size() && text[at] == '-';
    // With parse_skip_blanks "- 12" reads as -12; with parse_skip_leading alone, reading stops at
    // the blank after the sign and gives 0.
    if (negative)
        at = flags & parse_skip_blanks ? skip_blanks(text, at + 1) : at + 1;
    uint32_t value = 0;
    for (; at < text.size(); ++at) {
        int digit = digit_of(text[at], base);
        if (digit >= 0)
            value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
        else if (!(flags & parse_step_over)) {
            // "1F;" in hexadecimal gives 31 with 3 characters used, while "12;" in decimal uses 2.
            // Text that simply runs out adds nothing.
            at += base == 16 ? 1 : 0; // hexadecimal reading consumes the character that ends it
            break;
        }
    }
    if (used)
        *used = at;
    return static_cast<int32_t>(negative ? 0u - value : value);
}

size_t UTFormatTag(Tag tag, char* out, int flags)
{
    size_t count = 0;
    for (char c : tag.chars()) {
        // Tested first, so with tag_show_unprintable a zero byte neither ends the text nor becomes
        // a blank.
        if (flags & tag_show_unprintable)
            c = UTIsPrintable(static_cast<unsigned char>(c)) ? c : '.';
        else if (c == '\0' && !(flags & tag_blank_fill))
            break;
        else if (c == '\0')
            c = ' ';
        out[count++] = c;
    }
    if (!(flags & tag_no_terminator))
        out[count] = '\0';
    return count;
}

Tag UTParseTag(std::string_view text, int flags)
{
    uint32_t raw = 0;
    char missing = flags & tag_blank_fill ? ' ' : '\0';
    // The first character lands in the highest byte: "AB" gives 0x41422020 with tag_blank_fill and
    // 0x41420000 without.
    for (size_t i = 0; i < 4; ++i)
        raw = raw << 8 | static_cast<unsigned char>(i < text.size() ? text[i] : missing);
    return Tag(raw);
}

} // namespace velto
