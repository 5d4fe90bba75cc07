#pragma once
// The desk: the window that stays open behind every other and says which
// archive and fiscal year are open, or how to begin.

#include "platform/shell/window_table.h"

namespace velto {

void open_desk_window();
void close_desk_window();
WindowId desk_window();

// The desk steps aside while a modal box, a question, the print dialog or a
// progress window is up, and comes back active afterwards. Each answers the
// window that was active before; with `rect` it also gives the desk's place.
// Nothing happens while the desk is not open.
WindowId hide_desk_window(host::Rect* rect);
WindowId show_desk_window(host::Rect* rect);

} // namespace velto
