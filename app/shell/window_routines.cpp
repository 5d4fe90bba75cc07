#include "app/shell/window_routines.h"

#include "app/shell/menus.h"
#include "resources/shell/menus.h"

namespace velto {

void lock_menus_except_comp(MenuBarState& state)
{
    MenuBar* bar = menu_settings().bar;
    if (!bar)
        return;
    constexpr int32_t grey_and_redraw = 3;
    (void)OSDisableMenuBar(bar, &state, grey_and_redraw);
    OSEnableMenus(bar, 1, {menu::tag::COMP});
}

void unlock_menus(MenuBarState& state)
{
    if (MenuBar* bar = menu_settings().bar)
        OSRestoreMenuBar(bar, &state, 0);
}

} // namespace velto
