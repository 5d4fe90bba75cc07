/*
 * Classifies and converts single bytes through 256-entry tables that are built at compile time.
 * The class table holds a set of bits per byte, and the UTIs functions test it against a mask.
 * Four byte tables give lower case, upper case and the conversions between the Windows and
 * Macintosh character sets; the Macintosh to Windows table is derived from its opposite, so a
 * change to the Windows pairs carries over. All the tables are constant, so calls share no
 * changing state.
 */
#include "platform/text/char_class.h"

#include <array>
#include <utility>

namespace velto {

namespace {

using ByteTable = std::array<unsigned char, 256>;
using BytePairs = std::initializer_list<std::pair<unsigned char, unsigned char>>;

constexpr uint16_t ascii_class(int c)
{
    // The control characters 9 to 13, tab to carriage return, also count as space. The space
    // character itself has only char_blank, so UTIsSpace has to test both bits.
    if (c < 32 || c == 127)
        return c >= 9 && c <= 13 ? char_control | char_space_like : char_control;
    if (c == ' ')
        return char_blank;
    if (c >= '0' && c <= '9')
        return char_digit | char_hex_digit;
    // Letters A to F carry the hex bit beside their case bit, so 'B' is both upper case and a hex
    // digit.
    uint16_t hex = (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') ? char_hex_digit : 0;
    if (c >= 'A' && c <= 'Z')
        return char_upper | hex;
    if (c >= 'a' && c <= 'z')
        return char_lower | hex;
    return char_punctuation;
}

constexpr std::array<uint16_t, 256> make_classes()
{
    std::array<uint16_t, 256> table{};
    // High bytes start as control characters, and the lists below replace the class of those they
    // name.
    for (int c = 0; c < 256; ++c)
        table[c] = c < 128 ? ascii_class(c) : char_control;
    for (unsigned char c :
         {0x80, 0x85, 0xC0, 0xC1, 0xC4, 0xC5, 0xC7, 0xC9, 0xCC, 0xCD, 0xD1, 0xD2, 0xD3, 0xD9, 0xDA, 0xDC})
        table[c] = char_upper;
    for (unsigned char c : {0xC8, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC,
                            0xED, 0xEE, 0xEF, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF9, 0xFA, 0xFB, 0xFC})
        table[c] = char_lower;
    for (unsigned char c : {0x91, 0x92, 0x93, 0x94, 0xA4, 0xAB, 0xB0, 0xBB})
        table[c] = char_punctuation;
    return table;
}

// Bytes map to themselves unless listed; `others` is what unlisted high bytes become.
constexpr ByteTable make_map(BytePairs pairs, int ascii_shift, int others)
{
    // Built in layers, the later ones winning: identity or the filler, then the shifted ASCII
    // letters, then the listed pairs. An `others` of -1 leaves unlisted high bytes as they are.
    ByteTable table{};
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<unsigned char>(c >= 128 && others >= 0 ? others : c);
    // The sign of the shift chooses the range: +32 moves only A to Z, -32 only a to z, and 0
    // leaves both alone.
    for (int c = 'A'; ascii_shift > 0 && c <= 'Z'; ++c)
        table[c] = static_cast<unsigned char>(c + ascii_shift);
    for (int c = 'a'; ascii_shift < 0 && c <= 'z'; ++c)
        table[c] = static_cast<unsigned char>(c + ascii_shift);
    for (auto [from, to] : pairs)
        table[from] = to;
    return table;
}

constexpr std::array<uint16_t, 256> classes = make_classes();

constexpr ByteTable lower_case = make_map({{0xC0, 0xE0},
                                           {0xC1, 0xE1},
                                           {0xC4, 0xE4},
                                           {0xC5, 0xE5},
                                           {0xC7, 0xE7},
                                           {0xC8, 0xE8},
                                           {0xC9, 0xE9},
                                           {0xCC, 0xEC},
                                           {0xCD, 0xED},
                                           {0xD1, 0xF1},
                                           {0xD2, 0xF2},
                                           {0xD3, 0xF3},
                                           {0xD6, 0xF6},
                                           {0xD9, 0xF9},
                                           {0xDA, 0xFA},
                                           {0xDC, 0xFC}},
                                          'a' - 'A', -1);

constexpr ByteTable upper_case =
    make_map({{0xE0, 0xC0}, {0xE1, 0xC1}, {0xE3, 0xC3}, {0xE4, 0xC4}, {0xE5, 0xC5}, {0xE7, 0xC7},
              {0xE8, 0xC8}, {0xE9, 0xC9}, {0xEA, 0xCA}, {0xEB, 0xCB}, {0xEC, 0xCC}, {0xED, 0xCD},
              {0xEE, 0xCE}, {0xEF, 0xCF}, {0xF1, 0xD1}, {0xF2, 0xD2}, {0xF3, 0xD3}, {0xF4, 0xD4},
              {0xF5, 0xD5}, {0xF9, 0xD9}, {0xFA, 0xDA}, {0xFB, 0xDB}, {0xFC, 0xDC}},
             'A' - 'a', -1);

// ASCII passes unchanged and an unlisted high byte becomes 0xFE, so the conversion loses such
// characters for good.
constexpr ByteTable win_to_mac = make_map(
    {{0x80, 0xDB}, {0x85, 0xC9}, {0x91, 0xD5}, {0x92, 0xD4}, {0x93, 0xD3}, {0x94, 0xD2}, {0xA4, 0xA5},
     {0xAB, 0xC7}, {0xB0, 0xBC}, {0xBB, 0xC8}, {0xC0, 0xCB}, {0xC1, 0xE7}, {0xC4, 0x80}, {0xC5, 0x81},
     {0xC7, 0x82}, {0xC8, 0xE9}, {0xC9, 0x83}, {0xCC, 0xED}, {0xCD, 0xEA}, {0xD1, 0x84}, {0xD2, 0xF1},
     {0xD3, 0xEE}, {0xD9, 0xF4}, {0xDA, 0xF2}, {0xDC, 0x86}, {0xE0, 0x88}, {0xE1, 0x87}, {0xE2, 0x89},
     {0xE3, 0x8B}, {0xE4, 0x8A}, {0xE5, 0x8C}, {0xE7, 0x8D}, {0xE8, 0x8F}, {0xE9, 0x8E}, {0xEA, 0x90},
     {0xEB, 0x91}, {0xEC, 0x93}, {0xED, 0x92}, {0xEE, 0x94}, {0xEF, 0x95}, {0xF1, 0x96}, {0xF2, 0x98},
     {0xF3, 0x97}, {0xF4, 0x99}, {0xF5, 0x9B}, {0xF6, 0x9A}, {0xF9, 0x9D}, {0xFA, 0x9C}, {0xFB, 0x9E},
     {0xFC, 0x9F}},
    0, 0xFE);

// The reverse of the Windows table, so that every character it maps comes back;
// plus the Macintosh O with diaeresis, which that table leaves out.
constexpr ByteTable make_mac_to_win()
{
    // Starts with every high byte at the filler, so a Macintosh character without a counterpart
    // also becomes 0xFE.
    ByteTable table = make_map({}, 0, 0xFE);
    for (int c = 0x80; c < 0x100; ++c)
        if (win_to_mac[c] != 0xFE)
            table[win_to_mac[c]] = static_cast<unsigned char>(c);
    // One way only: Windows 0xD6 is not in the pairs above and still converts to 0xFE.
    table[0x85] = 0xD6;
    return table;
}

constexpr ByteTable mac_to_win = make_mac_to_win();

// Returns the matching class bits, so a true answer is nonzero but not necessarily 1. The mask to
// 8 bits lets a sign-extended char work: -23 finds entry 0xE9.
int masked(int c, uint16_t mask)
{
    return classes[c & 0xFF] & mask;
}

// Negative values come back unchanged, which lets an end-of-file value of -1 pass through. A high
// byte must therefore be given as 128 to 255; as a negative char it would not be converted.
int mapped(const ByteTable& table, int c)
{
    return c < 0 ? c : table[c & 0xFF];
}

void translate(const ByteTable& table, char* text, size_t length)
{
    // The cast to unsigned char matters where char is signed, since a high byte would otherwise be
    // a negative index. The length alone ends the loop, so zero bytes are passed over like any
    // others.
    for (size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>(table[static_cast<unsigned char>(text[i])]);
}

} // namespace

uint16_t char_classes(int c)
{
    return classes[c & 0xFF];
}

int UTIsAlnum(int c)
{
    return masked(c, char_upper | char_lower | char_digit);
}
int UTIsAlpha(int c)
{
    return masked(c, char_upper | char_lower);
}
// Also true for high bytes that no list in make_classes names, besides the ASCII control
// characters.
int UTIsControl(int c)
{
    return masked(c, char_control);
}
int UTIsDigit(int c)
{
    return masked(c, char_digit);
}
int UTIsGraphic(int c)
{
    return masked(c, char_upper | char_lower | char_digit | char_punctuation);
}
int UTIsLower(int c)
{
    return masked(c, char_lower);
}
// Differs from UTIsGraphic only by the space character; tab and the other control characters are
// in neither.
int UTIsPrintable(int c)
{
    return masked(c, char_upper | char_lower | char_digit | char_punctuation | char_blank);
}
int UTIsPunct(int c)
{
    return masked(c, char_punctuation);
}
int UTIsSpace(int c)
{
    return masked(c, char_space_like | char_blank);
}
int UTIsUpper(int c)
{
    return masked(c, char_upper);
}
int UTIsHexDigit(int c)
{
    return masked(c, char_hex_digit);
}

int UTToLower(int c)
{
    return mapped(lower_case, c);
}
int UTToUpper(int c)
{
    return mapped(upper_case, c);
}

// Unlike the case functions, this masks negative values too, so -1 is read as byte 0xFF and gives
// 0xFE.
int UTWinToMacChar(int c)
{
    return win_to_mac[c & 0xFF];
}
int UTMacToWinChar(int c)
{
    return mac_to_win[c & 0xFF];
}

// Converts in place, one byte for one byte, so the length stays the same and the original text is
// gone afterwards.
void UTTranslateWinToMacText(char* text, size_t length)
{
    translate(win_to_mac, text, length);
}
void UTMacToWinText(char* text, size_t length)
{
    translate(mac_to_win, text, length);
}

} // namespace velto
