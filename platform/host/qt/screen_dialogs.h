#pragma once
// Inside the Qt host: the message boxes, file dialogs and cursors shown on the
// screen, registered as the host's own when the application starts.

namespace velto::host {

// Called once the application exists; undone when it goes.
void register_screen_services();
void register_screen_cursors();

} // namespace velto::host
