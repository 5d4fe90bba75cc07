#pragma once
// Seen only inside platform/host/qt: the canvas of each open window, for the
// drawing port, and the request that shows what was drawn into it.

#include "platform/host/qt/canvas.h"

namespace velto::host {

// Null when the window is not open (or was disposed of).
Canvas* find_canvas(WindowId window);
// Copies the canvas to the screen soon; what lies in its invalid region is drawn first.
void repaint_window(WindowId window);

} // namespace velto::host
