#pragma once
// "Configurazione ReviVudu": the lines of "xopl.cnf" (the distributor link,
// the partner's FTP link and its timetable) edited on three pages. Its
// passwords are typed masked.

#include "app/shell/config_values.h"
#include "app/shell/settings.h"
#include "ui/forms/form.h"

namespace velto {

inline constexpr int32_t xopl_config_member = 211;

int32_t xopl_config_proc(WindowId window, FormRecord* form, FormItem* item, Tag control, int32_t event,
                         Param flag, Param value);

// The button groups' values from their lines, and back: a choice is "0" plus
// its value in the first character, a single check box "1" or "0".
ControlValues xopl_controls(const XoplConfig& config);
void store_xopl_controls(const ControlValues& values, XoplConfig& config);

void register_xopl_window();

} // namespace velto
