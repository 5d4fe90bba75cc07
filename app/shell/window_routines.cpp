/*
 * Opens, places and closes member windows, and locks the menus while dialogs are open. A window
 * opens at its saved place if that is usable, else centred under a default top. For dialogs,
 * open_dialog_window records the menu state under the member's number and locks the menus;
 * dialog_member_proc sees the close and gives the state back. That record is a static list in
 * opening order, which lets dialogs close in any order.
 */
#include "app/shell/window_routines.h"

#include "app/shell/menus.h"
#include "platform/graphics/cursors.h"
#include "resources/shell/menus.h"
#include "ui/forms/form_resources.h"
#include "ui/forms/members.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace velto {

namespace {

// A saved corner this close to the top would hide the title under the menus.
constexpr int32_t top_band = 40;
constexpr int32_t corner_shift = 4;
constexpr int32_t default_top = 80;

SavedPlacement& placement_source()
{
    static SavedPlacement source = nullptr;
    return source;
}

host::Rect document_area()
{
    host::Rect area;
    OSGetDesktopRect(&area, 0);
    return area;
}

// Tests a point 4 inside the saved corner. With an area from (0, 0) to (1280, 900), a top of 36
// gives 40 and passes while 35 is refused, and a left of 1276 gives 1280 and is refused.
bool usable_corner(const host::Rect& saved)
{
    host::Rect area = document_area();
    int32_t x = saved.left + corner_shift;
    int32_t y = saved.top + corner_shift;
    return x >= area.left && x < area.right && y >= area.top + top_band && y < area.bottom;
}

void centre_along(int32_t& low, int32_t& high, int32_t area_low, int32_t area_high)
{
    int32_t size = high - low;
    // A window larger than the area stays where it is, since centring would push its start
    // outside. Otherwise 100 to 500 in an area of 0 to 1280 becomes 440 to 840.
    if (size > area_high - area_low)
        return;
    low = area_low + (area_high - area_low - size) / 2;
    high = low + size;
}

void move_to(int32_t& low, int32_t& high, int32_t place)
{
    // high comes first, because it needs the old low for the size.
    high = place + (high - low);
    low = place;
}

int32_t send_open(int32_t member, WindowDesc& desc)
{
    return FMSendMemberMessage(member, MEMBER_MSG_OPEN, open_with_desc, param_of(&desc));
}

Rect framework_rect(const host::Rect& rect)
{
    return Rect{rect.left, rect.top, rect.right, rect.bottom};
}

// The menus as each open dialog found them, in the order the dialogs opened.
struct DialogMenus
{
    int32_t member = 0;
    MenuBarState found;
};
std::vector<DialogMenus>& dialog_menus()
{
    static std::vector<DialogMenus> menus;
    return menus;
}

MenuBarState& menus_found_by(int32_t member)
{
    // The reference points into the vector and holds only until the next dialog is added or one is
    // removed, so it must be used at once.
    return dialog_menus().emplace_back(DialogMenus{member, {}}).found;
}

// A dialog closing under a later one hands it the menus it found: a dialog
// opened from another's choice may outlive it, and must not leave the menus locked.
void give_back_menus(int32_t member)
{
    std::vector<DialogMenus>& menus = dialog_menus();
    auto found = std::find_if(menus.begin(), menus.end(),
                              [member](const DialogMenus& open) { return open.member == member; });
    if (found == menus.end())
        return;
    // If A opens and then B, B has found the menus locked by A. When A closes first, B takes over
    // A's unlocked state and restores it at its own close; the last dialog in the list unlocks
    // directly.
    if (std::next(found) == menus.end())
        unlock_menus(found->found);
    else
        std::next(found)->found = found->found;
    menus.erase(found);
}

int32_t dialog_member_proc(int32_t member, int32_t message, Param p1, Param p2)
{
    bool closing = (message & member_message_bits) == MEMBER_MSG_CLOSE;
    int32_t answer = FMCallMemberClass(member, message, p1, p2);
    // Just an answer of 0 counts as closed; after any other the dialog keeps its entry and the
    // menus stay locked.
    if (closing && answer == 0)
        give_back_menus(member);
    return answer;
}

} // namespace

int32_t open_dialog_window(int32_t window_id)
{
    int32_t member = FMAddMember(1, FMUniqueMemberId(Tag("CDLG")), 0, window_member_class, MEMBER_TEMPORARY,
                                 dialog_member_proc, 0);
    if (member <= 0)
        return member;
    // The entry is made before the open message, so that a dialog closing during its own opening
    // finds it.
    lock_menus_except_comp(menus_found_by(member));
    (void)FMSendMemberMessage(member, MEMBER_MSG_OPEN, 0, window_id);
    // A dialog that could not open, or closed at once, leaves the menus as they were.
    Member* opened = FMGetMember(member);
    // If the close has already given the menus back, no entry is left and this call does nothing.
    // The member number is returned in either case.
    if (!opened || opened->window == no_window)
        give_back_menus(member);
    return member;
}

void set_saved_placement_source(SavedPlacement source)
{
    placement_source() = source;
}

// A top or left of 0 asks for centring in that direction, so 0 itself cannot be given as a
// position.
void place_window_rect(host::Rect& rect, int32_t top, int32_t left)
{
    host::Rect area = document_area();
    if (top != 0)
        move_to(rect.top, rect.bottom, top);
    else
        centre_along(rect.top, rect.bottom, area.top, area.bottom);
    if (left != 0)
        move_to(rect.left, rect.right, left);
    else
        centre_along(rect.left, rect.right, area.left, area.right);
}

int32_t open_wcda_window(int32_t member, int32_t window_id)
{
    Member* record = FMGetMember(member);
    if (record && record->window != no_window) {
        (void)FMSendMemberMessage(member, MEMBER_MSG_OPEN, 0, 0);
        SHSelectWindow(record->window);
        // -1 stands for opened or brought to the front, and 0 for a description that could not be
        // loaded; the member's answer to the open message is not passed on.
        return -1;
    }
    WindowDesc desc;
    if (FMLoadWindowDesc(window_id, &desc) < 0)
        return 0;
    std::optional<host::Rect> saved = placement_source() ? placement_source()(member) : std::nullopt;
    if (saved && usable_corner(*saved)) {
        // The saved rectangle replaces the described one whole, size included.
        desc.rect = framework_rect(*saved);
    } else {
        host::Rect rect{desc.rect.left, desc.rect.top, desc.rect.right, desc.rect.bottom};
        place_window_rect(rect, default_top, 0);
        desc.rect = framework_rect(rect);
    }
    (void)send_open(member, desc);
    return -1;
}

int32_t open_wcda_window_at(int32_t member, int32_t window_id, const host::Rect& rect)
{
    WindowDesc desc;
    // Here -1 means failure, unlike in open_wcda_window; otherwise the member's own answer is
    // returned.
    if (FMLoadWindowDesc(window_id, &desc) < 0)
        return -1;
    desc.rect = framework_rect(rect);
    return send_open(member, desc);
}

int32_t close_member_window(int32_t member)
{
    return FMSendMemberMessage(member, MEMBER_MSG_CLOSE, 0, 0);
}

void lock_menus_except_comp(MenuBarState& state)
{
    MenuBar* bar = menu_settings().bar;
    if (!bar)
        return;
    constexpr int32_t grey_and_redraw = 3;
    (void)OSDisableMenuBar(bar, &state, grey_and_redraw);
    // Must follow the disabling of the whole bar, which would grey this menu too.
    OSEnableMenus(bar, 1, {menu::tag::COMP});
}

void unlock_menus(MenuBarState& state)
{
    // Needs the state filled by the matching lock; without a menu bar both functions do nothing.
    if (MenuBar* bar = menu_settings().bar)
        OSRestoreMenuBar(bar, &state, 0);
}

void restore_arrow_cursor(int32_t flag)
{
    // Any flag other than 1 leaves the cursor alone.
    if (flag == 1)
        (void)OSSetCursor(cursor_arrow);
}

} // namespace velto
