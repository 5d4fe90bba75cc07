#pragma once
// The program's table of form procedures: window descriptions name a slot of
// it, and each window's code registers its procedure there at start. Windows
// open through members of their own, one for each member number.
//
//     set_form_proc(config_form_slot, config_form_proc);
//     Result opened = open_wcda_window(54, window::program_config);

#include "platform/core/error.h"
#include "ui/forms/members.h"

namespace velto {

inline constexpr int32_t form_proc_slots = 75;

// The table handed to the member tree; slots without a procedure are empty.
FormProcTable form_proc_table();
void set_form_proc(int32_t slot, FormProc proc);
// Starts the member tree over the table.
[[nodiscard]] Result init_form_procs();

// Opens the window of a window description for the member of that number, or
// brings it to the front when it is open already.
[[nodiscard]] Result open_wcda_window(int32_t member_number, int32_t window_id);
[[nodiscard]] Result close_wcda_window(int32_t member_number);
// The open form of that member, else null.
FormRecord* member_form(int32_t member_number);
WindowId member_window(int32_t member_number);
// Forgets the members made, for a fresh start.
void reset_window_members();

} // namespace velto
