#pragma once
// What the framework draws itself around windows and controls: the size box,
// the default-button outline and owner-drawn picture buttons.

#include "platform/core/error.h"
#include "platform/host/window.h"

#include <cstdint>

namespace velto {

class EditField;
struct Rect;

inline constexpr int32_t grow_box_size = 16;
// The size box at the bottom right of the window's client area (no_window: the port's), into the port.
void OSDrawGrowBox(WindowId window);
// Frames the button, 4 pixels out, with a black pen of width 3, in its parent window.
void OSOutlineButton(WindowId button);

// How a picture button shows: kind 0 bitmap a (b + 1 when its pressed state
// changes), kind 1 bitmap b, kind 2 icon b.
enum PictureButtonKind : int32_t
{
    picture_bitmaps = 0,
    picture_one_bitmap = 1,
    picture_icon = 2,
};
inline constexpr int32_t picture_button_slot = 31;
// The draw procedure of slot 31; `draw_item` is a host::DrawItem.
int32_t OSDrawPictureButton(WindowId window, const void* draw_item, int32_t kind, Param a, Param b);

// The field editor's control in the port with the port's font: its text,
// wrapped when it is wider than the rectangle, the selection and, when
// `active`, the caret.
void draw_edit_field(const EditField& field, const Rect& rect, bool active);
// The pixel x of a click into the field becomes its caret, measured with the port's font.
void click_edit_field(EditField& field, int32_t x, bool shift);
// Cut and copy through the clipboard's text.
void cut_edit_field(EditField& field);
void copy_edit_field(const EditField& field);

} // namespace velto
