/*
 * Keeps the one table of form and member procedures, indexed by slot, and starts the member tree
 * with it. The table is made on first use with the shell's own handlers in place; other areas then
 * set theirs through the two setters. At the start the init message goes through the tree to the
 * base member's procedure, which leaves the outcome of opening the dictionary in a shared static
 * for start_member_tree to return.
 */
#include "app/shell/member_procs.h"

#include "app/shell/app_hook.h"
#include "app/shell/dictionary.h"
#include "platform/files/file_spec.h"

#include <array>

namespace velto {

namespace {

constexpr int32_t member_table_id = 1;

// Slots below this only forward, but the cards' member's: the archive and
// table lists, the dialogs, the reports and procedures, and the small members.
constexpr int32_t forwarding_slots_end = 16;

std::array<ProcSlot, form_proc_slots>& slots()
{
    static std::array<ProcSlot, form_proc_slots> table = [] {
        std::array<ProcSlot, form_proc_slots> made{};
        made[proc_slot::base_member].member = base_member_proc;
        // The card member's slot stays empty until set_member_proc fills it.
        for (int32_t slot = 1; slot < forwarding_slots_end; ++slot)
            if (slot != proc_slot::card_member)
                made[static_cast<size_t>(slot)].member = forward_member_proc;
        return made;
    }();
    return table;
}

Result& dictionary_result()
{
    static Result result = 0;
    return result;
}

} // namespace

int32_t base_member_proc(int32_t member, int32_t message, Param p1, Param p2)
{
    // Only the masked bits choose the case; the class below gets the message with all its bits.
    switch (message & member_message_bits) {
    case MEMBER_MSG_INIT:
        dictionary_result() = open_data_dictionary();
        return 0;
    case MEMBER_MSG_OPEN:
        if (p1 & open_not_archive)
            break;
        (void)open_company_archive(pointer_of<const FileSpec>(p2));
        return 0;
    case MEMBER_MSG_CLOSE:
        return close_company_archive();
    default:
        break;
    }
    return FMCallMemberClass(member, message, p1, p2);
}

int32_t forward_member_proc(int32_t member, int32_t message, Param p1, Param p2)
{
    return FMCallMemberClass(member, message, p1, p2);
}

FormProcTable form_proc_table()
{
    return slots();
}

void set_form_proc(int32_t slot, FormProc proc)
{
    // A slot out of range is ignored without a word to the caller.
    if (slot >= 0 && slot < form_proc_slots)
        slots()[static_cast<size_t>(slot)].form = proc;
}

void set_member_proc(int32_t slot, MemberHandler proc)
{
    if (slot >= 0 && slot < form_proc_slots)
        slots()[static_cast<size_t>(slot)].member = proc;
}

Result start_member_tree()
{
    TRY(FMInitMembers(form_proc_table()));
    TRY(FMLoadMembers(member_table_id));
    // Cleared first, so that a failure from an earlier start is not returned again.
    dictionary_result() = 0;
    (void)FMSendMemberMessage(root_member, MEMBER_MSG_INIT, 0, 0);
    return dictionary_result();
}

} // namespace velto
