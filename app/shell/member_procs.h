#pragma once
// The table of form procedures that window descriptions and members name by
// slot (the compiler's proc_slot:: names), and the procedures of the shell's
// own members: the base member, which opens the data dictionary and opens and
// closes the company archives, and the members that only hand every message
// to their class.

#include "platform/core/error.h"
#include "resources/archive_windows.h"
#include "ui/forms/members.h"

namespace velto {

inline constexpr int32_t form_proc_slots = proc_slot::count;
inline constexpr int32_t root_member = 1;
inline constexpr int32_t base_member = 2;
// Open's p1 with this bit leaves the archive alone: the class has the message.
inline constexpr Param open_not_archive = 0x8000;

int32_t base_member_proc(int32_t member, int32_t message, Param p1, Param p2);
int32_t forward_member_proc(int32_t member, int32_t message, Param p1, Param p2);

// The table the forms engine is given; areas put their windows' procedures in their slots.
FormProcTable form_proc_table();
void set_form_proc(int32_t slot, FormProc proc);
// The handler of the members that name the slot, for an area whose members take messages of their own.
void set_member_proc(int32_t slot, MemberHandler proc);

// The table registered and the member tree loaded; then the base member opens
// the dictionary. The dictionary's failure, if it could not be opened.
[[nodiscard]] Result start_member_tree();

} // namespace velto
