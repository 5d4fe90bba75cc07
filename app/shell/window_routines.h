#pragma once
// Keeping the menus locked while a procedure window is up.

#include "platform/shell/menu.h"

namespace velto {

// Greys the whole menu bar but the editing menu, keeping what was enabled.
void lock_menus_except_comp(MenuBarState& state);
void unlock_menus(MenuBarState& state);

} // namespace velto
