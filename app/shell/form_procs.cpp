#include "app/shell/form_procs.h"

#include <array>
#include <map>

namespace velto {

namespace {

std::array<ProcSlot, form_proc_slots>& slots()
{
    static std::array<ProcSlot, form_proc_slots> table{};
    return table;
}

// Member number as the windows know it, to the member made for it.
std::map<int32_t, int32_t>& made_members()
{
    static std::map<int32_t, int32_t> members;
    return members;
}

int32_t member_for(int32_t member_number)
{
    auto [at, added] = made_members().emplace(member_number, 0);
    if (added || !FMGetMember(at->second)) {
        at->second = FMAddMember(1, Tag("MWIN"), member_number, window_member_class, 0, nullptr, 0);
    }
    return at->second;
}

} // namespace

FormProcTable form_proc_table()
{
    return slots();
}

void set_form_proc(int32_t slot, FormProc proc)
{
    if (slot > 0 && slot < form_proc_slots)
        slots()[static_cast<size_t>(slot)].form = proc;
}

Result init_form_procs()
{
    reset_window_members();
    return FMInitMembers(form_proc_table());
}

FormRecord* member_form(int32_t member_number)
{
    auto found = made_members().find(member_number);
    if (found == made_members().end() || !FMTestMemberFlags(found->second, MEMBER_OPEN))
        return nullptr;
    Member* member = FMGetMember(found->second);
    return member ? member->form : nullptr;
}

WindowId member_window(int32_t member_number)
{
    auto found = made_members().find(member_number);
    Member* member = found == made_members().end() ? nullptr : FMGetMember(found->second);
    return member && member_form(member_number) ? member->window : no_window;
}

Result open_wcda_window(int32_t member_number, int32_t window_id)
{
    if (member_form(member_number))
        return FMSendMemberMessage(made_members()[member_number], MEMBER_MSG_TO_FRONT, 0, 0);
    return FMSendMemberMessage(member_for(member_number), MEMBER_MSG_OPEN, 0, window_id);
}

Result close_wcda_window(int32_t member_number)
{
    if (!member_form(member_number))
        return 0;
    return FMSendMemberMessage(made_members()[member_number], MEMBER_MSG_CLOSE, 0, 0);
}

void reset_window_members()
{
    made_members().clear();
}

} // namespace velto
