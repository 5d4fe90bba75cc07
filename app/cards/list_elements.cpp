/*
 * Lists a table's elements so that one can be chosen, searched for or added.
 * open_table_element_list puts the table and its caller in a single shared state and opens the
 * window, whose events then work on a copy of the descriptor, leaving the table's own list with
 * its order and selection. Typed text is searched from the idle event or by button. Choosing hands
 * the code to the caller, or shows the record in the table's own list when no caller takes it.
 * Adding only requests the close, and the closed event then opens the card.
 */
#include "app/cards/list_elements.h"

#include "app/cards/find_dialog.h"
#include "app/cards/list_reads.h"
#include "app/cards/list_rows.h"
#include "app/cards/list_window.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/form_controls.h"
#include "app/shell/placements.h"
#include "app/shell/users.h"
#include "app/shell/window_openers.h"
#include "platform/host/desktop.h"
#include "platform/text/strings.h"
#include "resources/cards/elements.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"
#include "ui/forms/members.h"
#include "ui/items/button_group.h"
#include "ui/items/control_items.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace velto {

namespace items = item::table_elements;

namespace {

// `table` is borrowed and `copy` owned. The copy exists from the layout event to the closed one,
// and the list item draws from its raw pointer in between. Whether `caller` has a take_code
// decides what choosing does.
struct ElementList
{
    ArchiveDesc* table = nullptr;
    std::unique_ptr<ArchiveDesc> copy; // the list's own order and selection
    ElementListCaller caller;
    int32_t member = 0;
    std::string typed;  // the search text as the last idle saw it
    bool armed = false; // typed since: the next quiet idle searches
    bool add_after_close = false;
};

ElementList& element_list()
{
    static ElementList state;
    return state;
}

int32_t selected_row(WindowId window, FormRecord* form)
{
    return selected_list_row(window, form, items::list);
}

// Choose needs a row; All records a selection.
void update_buttons(WindowId window, FormRecord* form)
{
    const ArchiveDesc& copy = *element_list().copy;
    // Cancel, search and new are always enabled. Without a selected row and with a negative
    // sel_count, these three are all that is.
    uint32_t mask = items::esca_bit | items::cerc_bit | items::nuov_bit;
    if (selected_row(window, form) > 0)
        mask |= items::sceg_bit;
    if (copy.sel_count >= 0)
        mask |= items::tutt_bit;
    (void)FMSendItemMessage(window, form, items::buts, WEnableParts, 0, static_cast<Param>(mask));
}

void show_rows(WindowId window, FormRecord* form)
{
    (void)FMSendItemMessage(window, form, items::list, WSet, 0, element_list().copy->list_count);
    update_buttons(window, form);
}

// Returns all 30 bytes of the field, padding included. That is enough for idle to compare two
// readings, but an empty text has to be recognised by trimming.
std::string typed_text(WindowId window, FormRecord* form)
{
    constexpr size_t width = 30; // the longest code of a table is 16
    (void)FMSendItemMessage(window, form, items::srch, WGet, 0, 0);
    std::span<uint8_t> text = form->field(items::strn_offset, width);
    return std::string(text.begin(), text.end());
}

void search(WindowId window, FormRecord* form)
{
    ElementList& state = element_list();
    ArchiveDesc& copy = *state.copy;
    std::string text = typed_text(window, form);
    // Recorded and disarmed before any return below, so that idle does not repeat this search, or
    // its beep, for a text that has not changed.
    state.typed = text;
    state.armed = false;
    // No text: every element again.
    if (trimmed_field(text).empty()) {
        drop_list_selection(copy);
        show_rows(window, form);
        return;
    }
    std::vector<FindKey> keys = build_key_table(copy);
    if (keys.empty())
        return;
    // Searches by the first key, the one created() orders the copy by, and takes the text as the
    // beginning of a code.
    FindResult found = find_records(copy.tag, 1, keys.front(), find_partial, text);
    if (!apply_find_result(copy, 1, found)) {
        host::desktop()->beep();
        return;
    }
    // pending_record is shared with the find dialog, so a record is taken only if it was left for
    // this copy. It is emptied here, before anything else can show it.
    if (std::optional<PendingRecord>& pending = pending_record(); pending && pending->desc == &copy) {
        copy.list_pos = pending->entry.rank;
        pending.reset();
    }
    show_rows(window, form);
    (void)FMSendItemMessage(window, form, items::list, WSelect, 0, copy.sel_count >= 0 ? 1 : copy.list_pos);
    // show_rows set the buttons before the row was selected; they are set again now that Choose
    // has its row.
    update_buttons(window, form);
}

// The chosen element's code, as its row shows it first.
std::string chosen_code(ArchiveDesc& copy, int32_t row)
{
    // The record has to be read into the copy before list_record is used below. Without columns,
    // or when the read fails, the code is empty.
    if (copy.columns.empty() || failed(read_list_record(copy, row)))
        return {};
    std::span<const unsigned char> record(list_record(copy), static_cast<size_t>(copy.max_master_len));
    return shown_column_text(copy.columns.front(), record);
}

void choose(WindowId window, FormRecord* form)
{
    ElementList& state = element_list();
    int32_t row = selected_row(window, form);
    // With no row selected nothing happens and the window stays open.
    if (row <= 0)
        return;
    if (state.caller.take_code) {
        state.caller.take_code(chosen_code(*state.copy, row));
    } else {
        int32_t id = get_list_record_id(*state.copy, row);
        if (id > 0)
            (void)show_list_record(*state.table, state.copy->key_no, ListEntry{id, row});
    }
    form->close_request = 1;
}

// What is typed is searched once the typing pauses for an idle tick.
void idle(WindowId window, FormRecord* form)
{
    // Typing "AB" and stopping takes two ticks: the first sees a changed text, stores it and arms;
    // the second finds it unchanged and searches, which disarms. Each further key arms again and
    // puts the search off.
    ElementList& state = element_list();
    std::string text = typed_text(window, form);
    if (text != state.typed) {
        state.typed = std::move(text);
        state.armed = true;
    } else if (state.armed) {
        search(window, form);
    }
}

// A new element is typed in the table's card, which opens for it once the list has gone.
void add_element(FormRecord* form)
{
    constexpr int32_t right_add = 1;
    ElementList& state = element_list();
    // The right is asked for the table's own list member, as the copy has none. An answer of 0
    // leaves the list open.
    if (check_archive_right(state.table->list_member, right_add) == 0)
        return;
    state.add_after_close = true;
    form->close_request = 1;
}

// The card is opened first, so that it is there to receive the new record message. The hook may be
// unset, and then the card just opens.
void open_new_element(ArchiveDesc& table)
{
    (void)open_card_window(table);
    if (archive_window_hooks().tell_card)
        archive_window_hooks().tell_card(table, card_msg_new_record, 0);
}

void button_pressed(WindowId window, FormRecord* form, int32_t number)
{
    ElementList& state = element_list();
    switch (number) {
    case items::sceg_button:
        choose(window, form);
        break;
    case items::esca_button:
        form->close_request = 1;
        break;
    case items::cerc_button:
        search(window, form);
        break;
    case items::nuov_button:
        add_element(form);
        break;
    case items::tutt_button:
        // Drops the copy's selection only; the table's own list keeps the one it has.
        drop_list_selection(*state.copy);
        show_rows(window, form);
        break;
    }
}

void created(WindowId window, FormRecord* form)
{
    ElementList& state = element_list();
    state.copy = list_copy_of(*state.table);
    ArchiveDesc& copy = *state.copy;
    // The copy arrives with neither count nor selection, so once its key is set it has to be
    // counted before the opened event passes list_count to the list item.
    set_list_key(copy, 1);
    recount_list(copy);
    (void)set_list_item_rows<list_row_proc>(form, items::list, &copy);
    const ArchiveWindows* windows = archive_windows_of(copy.tag);
    std::string title = "Lista Elementi in Tabella: " + std::string(windows ? windows->title : "");
    host::desktop()->set_window_title(window, title);
}

} // namespace

// Copies what is needed to read and draw the archive's rows. Fields not named here, such as the
// selection, counts, position and list member, keep their defaults, so a new descriptor field that
// the rows depend on must be added. The copy windows of the archive lists use this too.
std::unique_ptr<ArchiveDesc> list_copy_of(const ArchiveDesc& archive)
{
    auto copy = std::make_unique<ArchiveDesc>();
    copy->tag = archive.tag;
    copy->proc = archive.proc;
    copy->archive_info = archive.archive_info;
    copy->flags = archive.flags;
    copy->key_no = archive.key_no;
    copy->master_len = archive.master_len;
    copy->master_layout = archive.master_layout;
    copy->max_master_len = archive.max_master_len;
    copy->columns = archive.columns;
    copy->cache_capacity = archive.cache_capacity;
    // Same size as the original's cache but zeroed: the copy reads its own records.
    copy->cache_buf.assign(archive.cache_buf.size(), 0);
    return copy;
}

int32_t table_elements_proc(WindowId window, FormRecord* form, FormItem*, Tag tag, int32_t event, Param p1,
                            Param p2)
{
    ElementList& state = element_list();
    if (!state.table)
        return 0;
    switch (event) {
    case form_event_layout:
        created(window, form);
        break;
    case form_event_opened:
        // The text already in the field is taken as seen, so that the first idle does not treat it
        // as typing.
        state.typed = typed_text(window, form);
        state.armed = false;
        show_rows(window, form);
        break;
    case form_event_idle:
        idle(window, form);
        break;
    // A list action with p1 set chooses the row at once, as the button does; without it only the
    // selected row may have changed, so just the buttons are updated.
    case form_event_action:
        if (tag == items::buts)
            button_pressed(window, form, static_cast<int32_t>(p2));
        else if (tag == items::list && p1 != 0)
            choose(window, form);
        else if (tag == items::list)
            update_buttons(window, form);
        break;
    case form_event_closed:
        save_window_placement(state.member, window);
        state.copy.reset();
        // The flag is cleared as it is read, so a later close does not open the card again. The
        // copy is gone by now, and the card works on the table's own descriptor.
        if (std::exchange(state.add_after_close, false))
            open_new_element(*state.table);
        break;
    default:
        break;
    }
    return 0;
}

Result open_table_element_list(Tag table, ElementListCaller caller)
{
    ArchiveDesc* desc = get_archive_desc(table);
    if (!desc)
        return command_not_available();
    ElementList& state = element_list();
    // The state is filled before the open message, because the window's events do nothing without
    // a table and the layout event copies from it.
    state.table = desc;
    state.copy.reset();
    state.caller = std::move(caller);
    state.add_after_close = false;
    state.member = FMAddMember(1, Tag("ELEM"), 0, window_member_class, MEMBER_TEMPORARY, nullptr, 0);
    if (state.member <= 0)
        return state.member;
    return FMSendMemberMessage(state.member, MEMBER_MSG_OPEN, 0, window::table_elements);
}

} // namespace velto
