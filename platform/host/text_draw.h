#pragma once
// Fonts selected into the current port, and text drawn, measured and fitted
// there. Text is Windows-1252.

#include "platform/core/error.h"
#include "platform/graphics/fonts.h"
#include "platform/graphics/geometry.h"
#include "platform/host/draw.h"
#include "platform/text/format.h"

#include <array>
#include <string_view>

namespace velto {

// Makes and selects a font; null keeps every part of the current one. The caller deletes it.
DrawObject OSSetFont(const FontSpec* spec);
void OSDeleteFont(DrawObject font);
void OSGetFont(FontSpec* spec);

struct SavedFont
{
    DrawObject previous = no_object;
    DrawObject pushed = no_object;
};
DrawObject OSPushFont(SavedFont* saved, const FontSpec* spec);
void OSPopFont(SavedFont* saved);
void OSSaveFont(DrawObject* out);
void OSRestoreFont(DrawObject saved);
// Sizes become points on devices other than the screen.
int32_t OSSetFontPointScaling(int32_t on);
// Adds every font file of "Fonts/" in the resource folder for this run; the
// private faces that none supplies are drawn with the Liberation families.
// Answers the last failure, 0 when all went well.
[[nodiscard]] Result OSAddPrivateFonts();

struct FontMetrics
{
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t widest = 0; // the width of "M"
    int32_t leading = 0;
    int32_t line_height = 0;
};
int32_t OSGetFontMetrics(FontMetrics* out);
int32_t OSGetCharWidth(char c);
// The width; `rect` (optional) becomes (0, 0, width, height).
int32_t OSMeasureText(std::string_view text, Rect* rect);

enum DrawStringFlags : int32_t
{
    text_right = 0x1,
    text_centre = 0x2,
    text_top = 0x80,
    text_bottom = 0x100,
    text_answer_width = 0x200,
};
// Draws at the pen position, on the baseline unless asked otherwise, and moves the pen past it.
int32_t OSDrawString(std::string_view text, int32_t flags);
// Formats at most 511 characters and draws them as OSDrawString does; answers
// their count (a failed format draws nothing and answers its error).
int32_t OSDrawFormattedStringV(int32_t flags, std::string_view format, FormatArgs args);
template <typename... Args>
int32_t OSDrawFormattedString(int32_t flags, std::string_view format, const Args&... args)
{
    const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
    return OSDrawFormattedStringV(flags, format, list);
}
void OSDrawChar(char c);

enum TextBoxFlags : int32_t
{
    box_right = 0x1,
    box_centre = 0x2,
    box_keep_background = 0x8,
    box_one_line = 0x10,
    box_secret = 0x20,
};
void OSDrawTextBox(std::string_view text, const Rect& rect, int32_t flags);

enum class CondenseMode : int32_t
{
    none,
    spacing,
    font,
};
struct CondenseState
{
    SavedFont font;
    CondenseMode mode = CondenseMode::none;
    int32_t previous_spacing = 0;
    Param value = 0;
};
// 0 when the text fits as it is or cannot be made to, 1 when tighter spacing fits it, 2 a smaller font.
int32_t OSCondenseTextToFit(CondenseState* state, std::string_view text, const Rect& rect, Param value);
void OSUndoCondenseText(CondenseState* state);

} // namespace velto
