#pragma once
// The program's table of form procedures: stored windows and members name a
// slot by number, and each area puts its procedures into the slots it owns
// before the windows open.

#include "ui/forms/members.h"

namespace velto {

inline constexpr int32_t form_proc_slots = 75;

void register_form_proc(int32_t slot, FormProc form, MemberHandler member = nullptr);
FormProcTable form_proc_table();

} // namespace velto
