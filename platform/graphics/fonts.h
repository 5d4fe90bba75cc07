#pragma once
// The font table: the small numbers that layouts and forms use, each with a
// short alias, a face name and a default size. The screen has three families
// of its own; every face is drawn with the one that resembles it most.

#include "platform/core/error.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace velto {

enum FontStyle : uint8_t
{
    style_plain = 0,
    style_bold = 1,
    style_italic = 2,
    style_underline = 4,
};

// Selects a font; each part may keep what the port has already.
struct FontSpec
{
    uint8_t number = 0; // keep_face keeps the current face
    uint8_t style = 0;  // keep_style keeps the current style
    int16_t size = 0;   // keep_size keeps the current size, 0 is the entry's default
};
inline constexpr uint8_t keep_face = 255;
inline constexpr uint8_t keep_style = 255;
inline constexpr int16_t keep_size = -1;

inline constexpr int32_t font_table_size = 40;
inline constexpr int32_t builtin_font_count = 32;
inline constexpr int32_t code39_font = 31;

struct FontEntry
{
    std::string alias;
    std::string face;
    int16_t default_size = 0;
};

enum class FontFamily : uint8_t
{
    sans,
    serif,
    mono,
    code39, // drawn as bars
};

// Builds (or frees) the table; OSInitGraphics and OSDisposeGraphics call them.
void build_font_table();
void free_font_table();
[[nodiscard]] bool font_table_built();

int32_t OSFindFontByAlias(std::string_view alias);
int32_t OSFindFontByFace(std::string_view face);
// A number outside the table takes its first entry; 0 when there is no table.
int32_t OSGetFontFace(int32_t number, std::string* face, int16_t* default_size);
int32_t OSGetFontAlias(int32_t number, std::string* alias);

FontFamily font_family(int32_t number);

} // namespace velto
