/*
 * Sets up and releases the parts of the graphics layer chosen by bits, and keeps the button
 * procedures in 32 slots. set_picture_button_proc must come before OSInitGraphics, which copies
 * its value into slot 31.
 */
#include "platform/graphics/setup.h"

#include "platform/graphics/cursors.h"
#include "platform/graphics/fonts.h"

#include <array>

namespace velto {

namespace {

std::array<ButtonDrawProc, button_proc_slots> button_procs{};
ButtonDrawProc picture_button_proc = nullptr;
constexpr int32_t picture_slot = 31;

bool valid_button_slot(int32_t slot)
{
    return slot >= 0 && slot < button_proc_slots;
}

} // namespace

Result OSInitGraphics(int32_t parts)
{
    if (parts & graphics_fonts)
        build_font_table();
    if (parts & graphics_button_procs) {
        button_procs.fill(nullptr);
        button_procs[picture_slot] = picture_button_proc;
    }
    // These two calls run whichever parts are asked for; only the filling depends on the cursor
    // bit.
    release_cursor_table();
    clear_cursor_table();
    if (parts & graphics_cursors)
        fill_fixed_cursors();
    return 1;
}

Result OSDisposeGraphics(int32_t parts)
{
    if (parts & graphics_fonts)
        free_font_table();
    // Slot 31 is cleared too, but picture_button_proc survives, so the next OSInitGraphics can
    // restore it.
    if (parts & graphics_button_procs)
        button_procs.fill(nullptr);
    if (parts & graphics_cursors)
        release_cursor_table();
    return 1;
}

Result OSSetButtonDrawProc(int32_t slot, ButtonDrawProc proc)
{
    if (!valid_button_slot(slot))
        return GEN_ERR_OUT_OF_RANGE;
    button_procs[slot] = proc;
    return 0;
}

void set_picture_button_proc(ButtonDrawProc proc)
{
    picture_button_proc = proc;
}

// Null stands both for an empty slot and for a slot number out of range.
ButtonDrawProc OSGetButtonDrawProc(int32_t slot)
{
    return valid_button_slot(slot) ? button_procs[slot] : nullptr;
}

} // namespace velto
