/*
 * Keeps a map from the program's member numbers to the form members made for them. Opening goes
 * through member_for, which makes a member when needed; the lookups and the close add nothing to
 * the map, and a reset empties it.
 */
#include "app/shell/window_members.h"

#include "app/shell/member_procs.h"
#include "app/shell/window_routines.h"

#include <map>

namespace velto {

namespace {

// Member number as the program knows it, to the member made for it.
std::map<int32_t, int32_t>& made_members()
{
    static std::map<int32_t, int32_t> members;
    return members;
}

int32_t member_for(int32_t member_number)
{
    auto [at, added] = made_members().emplace(member_number, 0);
    // A new entry holds 0, and an old one may name a member that no longer exists; either way a
    // member is added and its number stored in the entry.
    if (added || !FMGetMember(at->second))
        at->second = FMAddMember(root_member, Tag("MWIN"), member_number, window_member_class, 0, nullptr, 0);
    return at->second;
}

} // namespace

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

Result open_member_window(int32_t member_number, int32_t window_id)
{
    // -1 means that the window was opened or brought to the front; 0, a description that could not
    // be loaded, becomes the error.
    return open_wcda_window(member_for(member_number), window_id) == -1 ? Result{0} : GEN_ERR_NOT_FOUND;
}

Result close_wcda_window(int32_t member_number)
{
    if (!member_form(member_number))
        return 0;
    // member_form has just found this number, so the index inserts no new entry.
    return close_member_window(made_members()[member_number]);
}

void reset_window_members()
{
    made_members().clear();
}

} // namespace velto
