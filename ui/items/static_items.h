#pragma once
// Static items and what every item may carry: a decoration (background,
// frame, a title on the frame's top line, a short drawing program of pictures
// and bevels) drawn before the item paints. A static item is only its
// decoration; a static text draws one text in a rectangle.

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "ui/forms/form.h"

#include <cstdint>
#include <span>
#include <string>

namespace velto {

enum StaticTextFlags : uint16_t
{
    static_text_data_bound = 0x8000,
    static_text_right = 0x0100,
    static_text_centred = 0x0080,
    static_text_box_style = 0x0040,
    static_text_blanked = 0x0008,
};

inline constexpr size_t decoration_header_size = 32;
inline constexpr size_t static_text_header_size = 38;

int32_t FMStaticItemHandler(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1,
                            Param p2);
int32_t FMStaticTextHandler(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1,
                            Param p2);
// The text a static text item shows now.
std::string FMGetStaticText(FormRecord* form, const FormItem& item);

// Makes the engine draw every item's decoration with FMDrawDecoration.
void register_decorations();
void FMDrawDecoration(WindowId window, FormRecord* form, FormItem* item, bool colour);
// The program's words, each instruction's rectangle relative to the item's.
void FMRunDrawProgram(std::span<const uint8_t> program, const Rect& item_rect);

struct SavedBackColor
{
    bool saved = false;
    Color colour = white;
};
void FMSetItemBackColor(int32_t colour, SavedBackColor* saved);
void FMRestoreBackColor(const SavedBackColor& saved);
void FMSwapFormBackColor(const FormRecord* form, SavedBackColor* saved);
void FMDrawFocusFrame(const FormItem* item, bool on);

// Inserts a separator after every `group` integer digits counted from the right,
// between `leading` characters (a sign) and `trailing` ones (decimals). The
// buffer must have room; answers the new length.
int32_t UTInsertSeparators(char* text, int32_t length, int32_t leading, int32_t trailing, int32_t group,
                           char separator);

} // namespace velto
