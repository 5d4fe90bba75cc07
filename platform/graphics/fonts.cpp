/*
 * Keeps a table of 40 numbered fonts, the first 32 filled from a constant list and the rest left
 * empty. The lookups find nothing until build_font_table has run, and free_font_table empties the
 * table again. Names lead to numbers through find_font, and numbers lead back to faces and
 * aliases. The family comes straight from the constant list, whether or not the table is built.
 */
#include "platform/graphics/fonts.h"

#include "platform/graphics/ascii.h"

#include <algorithm>
#include <array>
#include <vector>

namespace velto {

namespace {

// The position in builtin_fonts is the font's number, so the order is fixed: code39 must stay at
// 31 to agree with code39_font.
struct BuiltinFont
{
    const char* alias;
    const char* face;
    int16_t size;
    FontFamily family;
};

using enum FontFamily;

// The private faces 7 to 18 are not shipped; their sizes still count.
constexpr std::array<BuiltinFont, builtin_font_count> builtin_fonts = {{
    {"system", "System", 0, sans},
    {"monaco", "Courier", 0, mono},
    {"geneva", "MS Sans Serif", 0, sans},
    {"courier", "Courier New", 0, mono},
    {"times", "Times", 0, serif},
    {"palatino", "Palatino Linotype", 0, serif},
    {"symbol", "Symbol", 0, sans},
    {"Zuvedoz9", "Zuvedoz9", 12, sans},
    {"Zuvedoz10", "Zuvedoz10", 12, sans},
    {"Zuvedoz12", "Zuvedoz12", 15, sans},
    {"Ruvuvud9", "Ruvuvud9", 11, mono},
    {"Ruvuvud12", "Ruvuvud12", 15, mono},
    {"Zuduzo12", "Zuduzo12", 15, sans},
    {"helvetica", "Helvetica", 0, sans},
    {"Helvetica10", "Helvetica10", 11, sans},
    {"Helvetica12", "Helvetica12", 13, sans},
    {"Zuvedoz", "Zuvedoz", 0, sans},
    {"Ruvuvud", "Ruvuvud", 0, mono},
    {"Zuduzo", "Zuduzo", 0, sans},
    {"bookman", "Bookman Old Style", 0, serif},
    {"arial", "Arial", 0, sans},
    {"arial black", "Arial Black", 0, sans},
    {"arial narrow", "Arial Narrow", 0, sans},
    {"comic sans ms", "Comic Sans MS", 0, sans},
    {"courier new", "Courier New", 0, mono},
    {"georgia", "Georgia", 0, serif},
    {"lucida grande", "Lucida Console", 0, mono},
    {"times new roman", "Times New Roman", 0, serif},
    {"trebuchet MS", "trebuchet MS", 0, sans},
    {"verdana", "Verdana", 0, sans},
    {"tahoma", "Tahoma", 0, sans},
    {"code39", "3 of 9 Barcode", 0, code39},
}};

std::vector<FontEntry> font_table;

// Searches the field that the member pointer selects and returns the first match. "courier" is 3
// as an alias but 1 as a face.
template <typename Field>
int32_t find_font(std::string_view text, Field field)
{
    // The face test skips the spare slots, which an empty search text would otherwise match.
    for (size_t i = 0; i < font_table.size(); ++i)
        if (!font_table[i].face.empty() && same_ignoring_case(font_table[i].*field, text))
            return static_cast<int32_t>(i);
    return -1;
}

bool in_table(int32_t number)
{
    return number >= 0 && number < static_cast<int32_t>(font_table.size());
}

} // namespace

void build_font_table()
{
    // Replaces the old contents, so building twice leaves no stale entries.
    font_table.assign(font_table_size, {});
    for (size_t i = 0; i < builtin_fonts.size(); ++i)
        font_table[i] = {builtin_fonts[i].alias, builtin_fonts[i].face, builtin_fonts[i].size};
}

void free_font_table()
{
    font_table.clear();
}

bool font_table_built()
{
    return !font_table.empty();
}

int32_t OSFindFontByAlias(std::string_view alias)
{
    return find_font(alias, &FontEntry::alias);
}

int32_t OSFindFontByFace(std::string_view face)
{
    return find_font(face, &FontEntry::face);
}

int32_t OSGetFontFace(int32_t number, std::string* face, int16_t* default_size)
{
    if (font_table.empty())
        return 0;
    // Spare slots 32 to 39 are in the table, so they answer 1 with an empty face.
    const FontEntry& entry = font_table[in_table(number) ? number : 0];
    if (face)
        *face = entry.face;
    if (default_size)
        *default_size = entry.default_size;
    return 1;
}

int32_t OSGetFontAlias(int32_t number, std::string* alias)
{
    // in_table also fails while the table is empty; the alias is then left untouched.
    if (!in_table(number) || font_table[number].alias.empty())
        return 0;
    *alias = font_table[number].alias;
    return 1;
}

FontFamily font_family(int32_t number)
{
    // The bound is that of the constant list, so spare slots count as sans too.
    if (number >= 0 && number < builtin_font_count)
        return builtin_fonts[number].family;
    return FontFamily::sans;
}

} // namespace velto
