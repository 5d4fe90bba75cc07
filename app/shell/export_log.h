#pragma once
// The log of the unattended exports: made afresh at every start when the
// option asks for it, in the logs folder, one dated line an event.

#include "platform/core/error.h"

#include <string_view>

namespace velto {

// "murra-export-" and the start's time and date; an older log of that name is replaced.
[[nodiscard]] Result open_export_log();
void close_export_log();
bool export_log_open();
// Appends the date, the time and the text; nothing while no log is open.
void write_export_log(std::string_view text);
// The start's lines: what the backup and export settings file said.
void log_export_settings();

} // namespace velto
