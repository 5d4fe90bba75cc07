#pragma once
// The commands the shell answers itself: open and close, a new archive, the
// editing commands, quit and shutdown, the version box, the fiscal year and
// the backup mark. Every user may give them.

#include <string>

namespace velto {

void register_shell_commands();

// The version box's text.
std::string version_text();

} // namespace velto
