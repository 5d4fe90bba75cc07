#include "platform/shell/window_ops.h"

#include "platform/host/desktop.h"
#include "platform/shell/app.h"

#include <algorithm>
#include <cstring>

namespace velto {
namespace {

int32_t or_current(int32_t value, int32_t current)
{
    return value == keep_current ? current : value;
}

} // namespace

// Everything counts by the client area, so a window kept in place or in size
// stays exactly as it was.
void OSMoveWindow(WindowId window, int32_t x, int32_t y, int32_t width, int32_t height, int32_t flags)
{
    host::Desktop* desktop = host::desktop();
    if (!desktop)
        return;
    host::Rect now = desktop->window_rect(window);
    if (flags & move_keep_position)
        x = y = keep_current;
    if (flags & move_keep_size)
        width = height = keep_current;
    x = or_current(x, now.left);
    y = or_current(y, now.top);
    width = or_current(width, now.width());
    height = or_current(height, now.height());
    if (flags & move_add_top)
        y += now.top;
    if (flags & move_add_left)
        x += now.left;
    if (flags & move_add_height)
        height += now.height();
    if (flags & move_add_width)
        width += now.width();
    desktop->move_window(window, host::Rect{x, y, x + width, y + height}, flags & move_repaint);
}

host::Rect window_desktop_rect(WindowId window)
{
    host::Desktop* shown = host::desktop();
    return shown ? shown->window_rect(window) : host::Rect{};
}

void set_window_title(WindowId window, std::string_view title)
{
    if (host::Desktop* desktop = host::desktop())
        desktop->set_window_title(window, title);
}

std::string window_title(WindowId window)
{
    host::Desktop* desktop = host::desktop();
    return desktop ? desktop->window_title(window) : std::string();
}

int32_t OSGetWindowTitle(WindowId window, char* buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return 0;
    std::string title = window_title(window);
    auto length = std::min<size_t>(title.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, title.data(), length);
    buffer[length] = '\0';
    return static_cast<int32_t>(length);
}

int32_t OSIsMouseButtonDown()
{
    host::Desktop* desktop = host::desktop();
    bool down = desktop && desktop->mouse_button_down();
    app_record().mouse_down = down;
    return down ? 1 : 0;
}

int32_t SHIsAppInactive()
{
    return app_record().shell_flags & shell_inactive ? 1 : 0;
}

int32_t OSIgnoreWindowEvent()
{
    return 0;
}

} // namespace velto
