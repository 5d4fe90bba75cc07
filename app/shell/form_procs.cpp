/*
 * Keeps the procedures in one static table, created on first use; a later registration replaces an
 * earlier one in the same slot, and numbers outside the table are ignored.
 */
#include "app/shell/form_procs.h"

#include <array>

namespace velto {

namespace {

std::array<ProcSlot, form_proc_slots>& slots()
{
    static std::array<ProcSlot, form_proc_slots> table{};
    return table;
}

} // namespace

void register_form_proc(int32_t slot, FormProc form, MemberHandler member)
{
    if (slot >= 0 && slot < form_proc_slots)
        slots()[static_cast<size_t>(slot)] = ProcSlot{member, form};
}

FormProcTable form_proc_table()
{
    return slots();
}

} // namespace velto
