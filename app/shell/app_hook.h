#pragma once
// The program's answer to the shell's events, from the start to the quit:
// the start-up (dictionary, settings, field checks, menus), the database's
// start, an archive named on the command line, menu commands, the idle tick
// and the clean-up. The hook is a plain function, so anything that plays the
// shell (the program's main, a scenario driver) can call it.
//
//     return SHRunProgram(handle_app_event, arguments);

#include "platform/core/error.h"
#include "platform/files/file_spec.h"
#include "platform/shell/app.h"

#include <functional>
#include <string_view>

namespace velto {

inline constexpr std::string_view application_name = "velto";
inline constexpr std::string_view program_version = "2.7.11y";
inline constexpr Tag archive_file_type("VTQM");

// 1 normally; 0 when the quit is refused.
int32_t handle_app_event(int32_t event, AppRecord& app);

// Asked before the program quits: true keeps it running (the guard has said
// why), as a print under way does, which would lose its archive under it.
void set_quit_guard(std::function<bool()> keeps_running);

// The start before the frame is shown; negative when the program cannot run.
[[nodiscard]] Result initialise_program();
[[nodiscard]] Result load_startup_settings();

// The base member's archive messages: open the archive at `spec` (or the one
// the user picks when null) and close it, with the menus following.
[[nodiscard]] Result open_company_archive(const FileSpec* spec);
[[nodiscard]] Result close_company_archive();

// The archive named on the command line, or else the first recent document
// when it is an archive; the list is emptied either way.
void open_named_documents(DocumentList& documents);

} // namespace velto
