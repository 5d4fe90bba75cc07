#pragma once
// How the shell opens its procedure windows from their window descriptions,
// places its boxes, and keeps the menus locked while a box is up.

#include "platform/core/tag.h"
#include "platform/host/geometry.h"
#include "platform/shell/menu.h"
#include "platform/shell/window_table.h"
#include "ui/forms/form.h"

#include <optional>

namespace velto {

// Where the user last left a member's window, when that is remembered.
using SavedPlacement = std::optional<host::Rect> (*)(int32_t member);
void set_saved_placement_source(SavedPlacement source);

// -1 when the member's window is open (brought to the front) or opened now;
// 0 when there is no such window description. A saved place counts only while
// its corner lies well inside the document area; else the window is centred
// 80 pixels from the top.
int32_t open_wcda_window(int32_t member, int32_t window_id);
// The same at `rect`; the member's answer, -1 without the description.
int32_t open_wcda_window_at(int32_t member, int32_t window_id, const host::Rect& rect);
// The member's answer to its close.
int32_t close_member_window(int32_t member);

// Keeps the size: a non-zero top or left is taken as it is, a zero one
// centres the rectangle along that axis in the document area when it fits.
void place_window_rect(host::Rect& rect, int32_t top, int32_t left);

// Opens a modal dialog from its window description in a member of its own,
// which goes when the dialog closes. The menus are greyed but the editing menu
// from the opening to the close. The member; 0 or less when none was made.
int32_t open_dialog_window(int32_t window_id);

// Greys the whole menu bar but the editing menu, keeping what was enabled.
void lock_menus_except_comp(MenuBarState& state);
void unlock_menus(MenuBarState& state);

// With 1 the normal pointer shows again.
void restore_arrow_cursor(int32_t flag);

} // namespace velto
