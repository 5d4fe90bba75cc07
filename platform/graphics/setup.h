#pragma once
// Building and releasing the graphics layer's tables, and the table of
// button draw procedures through which owner-drawn buttons are painted.

#include "platform/core/error.h"
#include "platform/host/window.h"

#include <cstdint>

namespace velto {

enum GraphicsParts : int32_t
{
    graphics_fonts = 0x1,
    graphics_button_procs = 0x4,
    graphics_cursors = 0x8,
    graphics_all = 0xFF,
};

// Draws one owner-drawn button; `draw_item` is the host's record of what to draw.
using ButtonDrawProc = int32_t (*)(WindowId window, const void* draw_item, int32_t kind, Param a, Param b);
inline constexpr int32_t button_proc_slots = 32;

Result OSInitGraphics(int32_t parts);
Result OSDisposeGraphics(int32_t parts);

[[nodiscard]] Result OSSetButtonDrawProc(int32_t slot, ButtonDrawProc proc);
// The host's picture-button procedure, which OSInitGraphics puts in slot 31.
void set_picture_button_proc(ButtonDrawProc proc);
ButtonDrawProc OSGetButtonDrawProc(int32_t slot);

} // namespace velto
