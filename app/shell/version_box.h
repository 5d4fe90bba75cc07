#pragma once
// The version box: the program's name, version and build, shown while the
// program starts and from "Informazioni". Chosen from the menu with Ctrl held
// it also switches the expert menus on, and without Ctrl off again.

#include "platform/shell/window_table.h"

#include <string>

namespace velto {

void show_version_box(bool from_menu);
void raise_version_box();
void close_version_box();
WindowId version_box();
// The page shown: 0 the version, 1 the second page (from the menu, after a click).
int32_t version_box_page();

// "vers. 2.7.11y" and the build's date and time.
std::string version_line();
std::string build_line();

} // namespace velto
