#pragma once
// The shell's procedure windows by the member numbers the program gives them:
// each number gets a window member of its own the first time it is opened.
//
//     Result opened = open_member_window(program_config_member, window::program_config);

#include "platform/core/error.h"
#include "platform/shell/window_table.h"
#include "ui/forms/members.h"

namespace velto {

// Opens the window of a window description for that member, or brings it to
// the front when it is open already.
[[nodiscard]] Result open_member_window(int32_t member_number, int32_t window_id);
[[nodiscard]] Result close_wcda_window(int32_t member_number);
// The open form of that member, else null.
FormRecord* member_form(int32_t member_number);
WindowId member_window(int32_t member_number);
// Forgets the members made, when the member tree starts again.
void reset_window_members();

} // namespace velto
