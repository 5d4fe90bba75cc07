#pragma once
// Operations on document and palette windows beside the window table:
// placing them by their client area, their titles, the size box, and the
// state of the mouse and the application.

#include "platform/host/geometry.h"
#include "platform/host/window.h"
#include "platform/text/format.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace velto {

enum MoveWindowFlags : int32_t
{
    move_repaint = 0x1,
    move_keep_position = 0x4,
    move_keep_size = 0x8,
    move_add_top = 0x10,
    move_add_left = 0x20,
    move_add_height = 0x40,
    move_add_width = 0x80,
};
// Any of these four values as 0x80000000 keeps the window's own.
inline constexpr int32_t keep_current = INT32_MIN;

// Places the window's client area at (x, y) with that size, in desktop coordinates.
void OSMoveWindow(WindowId window, int32_t x, int32_t y, int32_t width, int32_t height, int32_t flags);

void set_window_title(WindowId window, std::string_view title);
template <typename... Args>
void OSSetWindowTitle(WindowId window, std::string_view format, const Args&... args)
{
    set_window_title(window, format_text(format, args...));
}
// Copies at most size - 1 characters and a NUL; answers the count copied.
int32_t OSGetWindowTitle(WindowId window, char* buffer, int32_t size);
// The window's client area in the coordinates windows are created in.
host::Rect window_desktop_rect(WindowId window);
std::string window_title(WindowId window);

// The left button now; the application record keeps it too.
int32_t OSIsMouseButtonDown();
int32_t SHIsAppInactive();
int32_t OSIgnoreWindowEvent();

} // namespace velto
