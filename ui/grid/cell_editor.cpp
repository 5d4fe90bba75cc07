/*
 * Sounds the desktop's beep, if there is a desktop.
 */
#include "ui/grid/cell_editor.h"

#include "platform/host/desktop.h"

namespace velto {

void grid_beep()
{
    if (host::Desktop* desktop = host::desktop())
        desktop->beep();
}

} // namespace velto
