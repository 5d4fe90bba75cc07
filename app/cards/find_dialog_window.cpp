// The find dialog's window: the keys in a list, the way the text is taken,
// the text; Trova searches and hands the list what it found.
#include "app/cards/find_dialog.h"
#include "app/cards/list_rows.h"
#include "app/cards/list_window.h"
#include "app/shell/commands.h"
#include "app/shell/placements.h"
#include "app/shell/window_openers.h"
#include "app/shell/window_routines.h"
#include "platform/host/desktop.h"
#include "resources/cards/find.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"
#include "ui/forms/members.h"
#include "ui/items/control_items.h"

namespace velto {

namespace items = item::find_dialog;

namespace {

// State of the one find dialog. `desc` is borrowed from the caller of open_find_dialog, and the
// handlers below read the archive through it, so it must outlive the window.
struct FindDialog : FindKeyChoice
{
    ArchiveDesc* desc = nullptr;
    int32_t member = 0;
    MenuBarState menus{}; // greyed while the dialog is up
};

FindDialog& dialog()
{
    static FindDialog state;
    return state;
}

// The list passes the row number, from 1, in the place of the message, so it goes straight on as
// key_row_text's row.
int32_t key_row_proc(Param, int32_t message, Param argument, const Rect*, ListHandle)
{
    return dialog().key_row_text(message, argument);
}

std::string typed_text(WindowId window, FormRecord* form)
{
    (void)FMSendItemMessage(window, form, items::srch, WGet, 0, 0);
    return form->field_text(items::strn_offset, 40);
}

// One record found waits in pending_record: its rank becomes the list position and the slot is
// emptied, so that a later find does not show it again. With nothing waiting, the find left a new
// selection, and the list shows its count.
void show_found(ArchiveDesc& desc)
{
    if (std::optional<PendingRecord>& pending = pending_record(); pending) {
        desc.list_pos = pending->entry.rank;
        if (archive_window_hooks().select_row)
            archive_window_hooks().select_row(desc);
        pending.reset();
        return;
    }
    show_list_record_count(desc, desc.list_count, 1);
}

void find_pressed(WindowId window, FormRecord* form)
{
    FindDialog& state = dialog();
    // Keys are numbered from 1 and the vector from 0: key 1 is keys[0].
    const FindKey& key = state.keys[static_cast<size_t>(state.key - 1)];
    FindResult found = find_records(state.desc->tag, state.key, key, state.mode, typed_text(window, form));
    // Nothing found leaves close_request alone, so the dialog stays up with its key, mode and text
    // for another try.
    if (!apply_find_result(*state.desc, state.key, found)) {
        host::desktop()->beep();
        (void)FMMoveFocus(window, form, items::srch, 1); // to type the text again
        return;
    }
    show_found(*state.desc);
    form->close_request = 1;
}

void dialog_action(WindowId window, FormRecord* form, Tag tag, Param p2)
{
    int32_t value = static_cast<int32_t>(p2);
    // The key list and the mode popup are answered first; past this line the tag can only be the
    // button group's, and `value` is the button pressed.
    if (dialog().answer(window, form, items::keyl, items::modo, tag, value) || tag != items::buts)
        return;
    if (value == items::ok_button)
        find_pressed(window, form);
    else if (value == items::esca_button)
        form->close_request = 1;
    else if (value == items::sele_button)
        (void)command_not_available();
}

void dialog_created(WindowId window, FormRecord* form)
{
    // The keys are built at layout, before the opened event tells the list how many rows it has,
    // because key_row_proc reads each row's text from them.
    FindDialog& state = dialog();
    state.keys = build_key_table(*state.desc);
    (void)set_list_item_rows(form, items::keyl, key_row_proc, 0);
    host::desktop()->set_window_title(window,
                                      "Trova: " + std::string(archive_windows_of(state.desc->tag)
                                                                  ? archive_windows_of(state.desc->tag)->title
                                                                  : ""));
}

void dialog_opened(WindowId window, FormRecord* form)
{
    FindDialog& state = dialog();
    (void)FMSendItemMessage(window, form, items::keyl, WSet, 0, static_cast<Param>(state.keys.size()));
    (void)FMSendItemMessage(window, form, items::keyl, WSelect, 0, 1);
    // Sets the key, its starting mode and the popup's entries together; find_pressed reads the key
    // and mode from this state, not from the items.
    state.select_key(window, form, items::modo, 1);
    // `menus` carries what unlock_menus needs at the closed event, so the state must not be
    // replaced while the window is open.
    lock_menus_except_comp(state.menus);
}

} // namespace

int32_t find_dialog_proc(WindowId window, FormRecord* form, FormItem*, Tag tag, int32_t event, Param,
                         Param p2)
{
    if (!dialog().desc)
        return 0;
    switch (event) {
    case form_event_layout:
        dialog_created(window, form);
        break;
    case form_event_opened:
        dialog_opened(window, form);
        break;
    case form_event_action:
        dialog_action(window, form, tag, p2);
        break;
    case form_event_closed:
        save_window_placement(dialog().member, window);
        unlock_menus(dialog().menus);
        break;
    default:
        break;
    }
    return 0;
}

Result open_find_dialog(ArchiveDesc& desc)
{
    FindDialog& state = dialog();
    // A fresh state drops the keys, key number and mode of the previous find. `desc` has to be set
    // before the open message, since the window's events do nothing without it.
    state = FindDialog{};
    state.desc = &desc;
    state.member = FMAddMember(1, Tag("FIND"), 0, window_member_class, MEMBER_TEMPORARY, nullptr, 0);
    if (state.member <= 0)
        return state.member;
    return FMSendMemberMessage(state.member, MEMBER_MSG_OPEN, 0, window::find_dialog);
}

} // namespace velto
