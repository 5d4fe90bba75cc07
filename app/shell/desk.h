#pragma once
// The desk: the window that stays open behind every other and says which
// archive and fiscal year are open, or how to begin.

#include "platform/shell/window_table.h"

namespace velto {

void open_desk_window();
void close_desk_window();
WindowId desk_window();

} // namespace velto
