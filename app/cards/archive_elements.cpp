/*
 * Runs a temporary list window that finds records of an archive by key and either hands the chosen
 * one's code to a callback or opens it in its card. One static state holds the request and a
 * working copy of the archive descriptor, and the event handlers share it. The request must be
 * stored before the window opens, because the window procedure ignores events while no archives
 * are named. Layout builds the copy, opening fills the keys or the open items, and a search
 * rewrites the copy's selection, from which the rows are counted. Closing drops the copy and only
 * then starts a new record, if one was asked for.
 */
#include "app/cards/archive_elements.h"

#include "app/cards/find_dialog.h"
#include "app/cards/list_elements.h"
#include "app/cards/list_reads.h"
#include "app/cards/list_rows.h"
#include "app/cards/list_window.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/form_controls.h"
#include "app/shell/lookups.h"
#include "app/shell/placements.h"
#include "app/shell/users.h"
#include "app/shell/window_openers.h"
#include "app/shell/window_routines.h"
#include "platform/host/clipboard.h"
#include "platform/host/desktop.h"
#include "platform/text/strings.h"
#include "records/open_item.h"
#include "resources/cards/elements.h"
#include "ui/controls/list.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"
#include "ui/forms/members.h"
#include "ui/items/button_group.h"
#include "ui/items/control_items.h"

#include <cstring>
#include <memory>
#include <utility>

namespace velto {

namespace items = item::archive_elements;

namespace {

// Characters read from the form data at strn_offset as the search text.
constexpr size_t search_width = 40;
constexpr int32_t right_add = 1;

// The base supplies the key table, the chosen key number, counted from 1, and the search mode.
struct ArchiveElements : FindKeyChoice
{
    ArchiveElementsRequest request;
    size_t current = 0; // of request.archives
    // Null until show_archive succeeds and again after closing, so handlers that dereference it
    // run only when it is set. Searches change this copy's selection and sort, not the archive's
    // own descriptor.
    std::unique_ptr<ArchiveDesc> copy;
    int32_t member = 0;
    std::string typed;  // the search text as the last idle saw it
    bool armed = false; // typed since: the next quiet idle searches
    // Set by add_record and consumed once by closed.
    bool add_after_close = false;
    MenuBarState menus{}; // greyed while the list is up
};

// Built at the first call and kept until the program ends. Handlers and callbacks reach the same
// object here, so opening another list replaces what the previous one stored.
ArchiveElements& elements()
{
    static ArchiveElements state;
    return state;
}

// An empty callback is what marks a request from a card.
bool for_card()
{
    return !elements().request.take_code;
}

bool lists_open_items()
{
    return !elements().request.open_items_of.empty();
}

// Throws if the index is out of range; archive_elements_proc keeps out requests with no archives,
// and next_archive keeps the index below their number.
Tag current_archive()
{
    const ArchiveElements& state = elements();
    return state.request.archives.at(state.current);
}

int32_t selected_row(WindowId window, FormRecord* form)
{
    return selected_list_row(window, form, items::list);
}

// Rows count from 1, so with a list_count of 3 only rows 1 to 3 qualify and 0 means none. Needs
// the copy to exist.
bool row_chosen(WindowId window, FormRecord* form)
{
    int32_t row = selected_row(window, form);
    return row > 0 && row <= elements().copy->list_count;
}

// Builds the whole mask anew each time. Choosing needs a valid row, moving to the next archive
// needs more than one, and finding is left out for open items.
void update_buttons(WindowId window, FormRecord* form)
{
    bool chosen = row_chosen(window, form);
    if (for_card()) {
        uint32_t mask = items::fesc_bit | items::ftro_bit | (chosen ? items::cons_bit : 0);
        (void)FMSendItemMessage(window, form, items::fbut, WEnableParts, 0, static_cast<Param>(mask));
        return;
    }
    uint32_t mask = items::esca_bit | items::aggi_bit | (lists_open_items() ? 0 : items::trov_bit);
    if (elements().request.archives.size() > 1)
        mask |= items::altr_bit;
    if (chosen)
        mask |= items::acce_bit;
    (void)FMSendItemMessage(window, form, items::buts, WEnableParts, 0, static_cast<Param>(mask));
}

// A plain function for the list item to call; it finds the key table through elements().
int32_t key_row_proc(Param, int32_t message, Param argument, const Rect*, ListHandle)
{
    return elements().key_row_text(message, argument);
}

std::string typed_text(WindowId window, FormRecord* form)
{
    (void)FMSendItemMessage(window, form, items::srch, WGet, 0, 0);
    // WGet comes first so that the form data holds what is in the item now.
    return form->field_text(items::strn_offset, search_width);
}

// The list shows only what a search found: it starts empty.
void show_found(WindowId window, FormRecord* form, int32_t first_row)
{
    ArchiveDesc& copy = *elements().copy;
    // A negative sel_count counts as no rows: -1 gives 0.
    copy.list_count = std::max(copy.sel_count, 0);
    (void)FMSendItemMessage(window, form, items::list, WSet, 0, copy.list_count);
    (void)FMSendItemMessage(window, form, items::list, WSelect, 0, first_row);
    // Comes last, since the mask depends on both the new count and the new selection.
    update_buttons(window, form);
}

// Order, entries, position and earlier reads all belong to the old result and must go together, or
// rows would mix two searches. list_count is left to show_found.
void clear_found(ArchiveDesc& copy)
{
    reset_list_sort(copy);
    copy.selection.clear();
    copy.sel_count = 0;
    copy.list_pos = 0;
    reset_list_reads(copy);
}

void search(WindowId window, FormRecord* form)
{
    ArchiveElements& state = elements();
    ArchiveDesc& copy = *state.copy;
    std::string text = typed_text(window, form);
    // Recorded and disarmed before the early return, so the next idle neither repeats this search
    // nor takes the text for new typing.
    state.typed = text;
    state.armed = false;
    // Blank text or an empty key table leaves the previous result standing.
    if (trimmed_field(text).empty() || state.keys.empty())
        return;
    // Key numbers start at 1, the table at 0: key 1 is keys[0].
    const FindKey& key = state.keys[static_cast<size_t>(state.key - 1)];
    FindResult found = find_records(copy.tag, state.key, key, state.mode, text);
    clear_found(copy);
    set_list_key(copy, state.key);
    // The order found is kept, so row n is selection[n - 1], as show_in_card relies on.
    for (const ListEntry& entry : found.entries)
        copy.selection.push_back({entry.id, entry.rank});
    copy.sel_count = static_cast<int32_t>(copy.selection.size());
    if (copy.sel_count == 0)
        host::desktop()->beep();
    show_found(window, form, copy.sel_count > 0 ? 1 : 0);
    (void)FMMoveFocus(window, form, items::srch, 1);
}

// The archive now offered: its title, its keys, an empty list.
bool show_archive(WindowId window, FormRecord* form)
{
    ArchiveElements& state = elements();
    ArchiveDesc* archive = get_archive_desc(current_archive());
    // Fails before anything in the state is replaced.
    if (!archive) {
        (void)command_not_available();
        return false;
    }
    // This frees the previous copy while the list item may still point at it, so
    // set_list_item_rows below must run before the list is drawn again.
    state.copy = list_copy_of(*archive);
    clear_found(*state.copy);
    state.keys = build_key_table(*state.copy);
    // The number chosen for the previous archive may lie beyond this archive's table.
    state.key = 1;
    (void)set_list_item_rows<list_row_proc>(form, items::list, state.copy.get());
    const ArchiveWindows* windows = archive_windows_of(state.copy->tag);
    host::desktop()->set_window_title(window, "Lista Elementi in Archivio: " +
                                                  std::string(windows ? windows->title : ""));
    return true;
}

void show_keys(WindowId window, FormRecord* form)
{
    const ArchiveElements& state = elements();
    (void)FMSendItemMessage(window, form, items::keyl, WSet, 0, static_cast<Param>(state.keys.size()));
    (void)FMSendItemMessage(window, form, items::keyl, WSelect, 0, 1);
    elements().select_key(window, form, items::modo, 1);
    // clear_found left sel_count at 0, so this empties the list and its selection.
    show_found(window, form, 0);
}

void next_archive(WindowId window, FormRecord* form)
{
    ArchiveElements& state = elements();
    // Wraps round: with 3 archives, index 2 goes to (2 + 1) % 3 = 0.
    state.current = (state.current + 1) % state.request.archives.size();
    if (show_archive(window, form))
        show_keys(window, form);
    (void)FMSendItemMessage(window, form, items::list, WRedraw, 1, 0);
}

// An open item is named by its year and document number, as a journal row or document refers to it.
std::string open_item_code(ArchiveDesc& list, int32_t row, size_t width)
{
    // An unreadable row gives an empty code, which accept passes on.
    if (failed(read_list_record(list, row)))
        return {};
    OpenItem item{};
    // The length is bounded by both the structure and the record; a shorter record leaves the rest
    // of item zeroed.
    std::memcpy(&item, list_record(list), std::min(sizeof item, static_cast<size_t>(list.max_master_len)));
    std::string code = key_text(item.document_year.view(), 2) + std::string(item.document_number.view());
    // Width 0 means no limit; with width 4, "241057" becomes "2410".
    return width > 0 && code.size() > width ? code.substr(0, width) : code;
}

void accept(WindowId window, FormRecord* form)
{
    ArchiveElements& state = elements();
    // Double clicks arrive here without passing the button mask, so the row is checked again.
    if (!row_chosen(window, form))
        return;
    int32_t row = selected_row(window, form);
    std::string code = lists_open_items() ? open_item_code(*state.copy, row, state.request.code_width)
                                          : element_code(*state.copy, row, state.request.code_width);
    // The code is already built by now, since closing drops the copy it is read from.
    form->close_request = 1;
    state.request.take_code(code);
}

// The record is shown in the archive's own list and card once this list has gone.
void show_in_card(WindowId window, FormRecord* form)
{
    ArchiveElements& state = elements();
    int32_t row = selected_row(window, form);
    if (row < 1 || row > state.copy->sel_count)
        return;
    const SelectionEntry& entry = state.copy->selection[static_cast<size_t>(row - 1)];
    // The archive's own descriptor is used because the copy does not outlive this window.
    ArchiveDesc* archive = get_archive_desc(state.copy->tag);
    if (!archive || entry.record_id == 0)
        return;
    form->close_request = 1;
    (void)show_list_record(*archive, state.copy->key_no, ListEntry{entry.record_id, entry.found});
}

// Only notes the wish and asks to close; closed opens the new record. Without the right to add,
// the list stays open.
void add_record(FormRecord* form)
{
    ArchiveDesc* archive = get_archive_desc(current_archive());
    if (!archive || check_archive_right(archive->list_member, right_add) == 0)
        return;
    elements().add_after_close = true;
    form->close_request = 1;
}

// Takes a tag because the list's copy is already gone. The list window and card open first, so
// that the card is there to be told of the new record.
void open_new_record(Tag tag)
{
    ArchiveDesc* archive = get_archive_desc(tag);
    if (!archive)
        return;
    (void)open_archive_window(archive->list_member, list_window_of(*archive), archive->card_member);
    (void)open_card_window(*archive);
    if (archive_window_hooks().tell_card)
        archive_window_hooks().tell_card(*archive, card_msg_new_record, 0);
}

void field_button(WindowId window, FormRecord* form, int32_t number)
{
    switch (number) {
    case items::acce_button:
        accept(window, form);
        break;
    case items::esca_button:
        form->close_request = 1;
        break;
    case items::aggi_button:
        add_record(form);
        break;
    case items::trov_button:
        search(window, form);
        break;
    case items::altr_button:
        next_archive(window, form);
        break;
    }
}

void card_button(WindowId window, FormRecord* form, int32_t number)
{
    if (number == items::cons_button)
        show_in_card(window, form);
    else if (number == items::fesc_button)
        form->close_request = 1;
    else if (number == items::ftro_button)
        search(window, form);
}

// A single click only refreshes the buttons; a double click does what the button for the chosen
// row does.
void row_clicked(WindowId window, FormRecord* form, bool twice)
{
    if (!twice)
        update_buttons(window, form);
    else if (for_card())
        show_in_card(window, form);
    else
        accept(window, form);
}

void action(WindowId window, FormRecord* form, Tag tag, Param p1, Param p2)
{
    auto value = static_cast<int32_t>(p2);
    // The key list and search mode get the first look; true means the action was theirs.
    if (elements().answer(window, form, items::keyl, items::modo, tag, value))
        return;
    if (tag == items::buts)
        field_button(window, form, value);
    else if (tag == items::fbut)
        card_button(window, form, value);
    else if (tag == items::list)
        row_clicked(window, form, p1 != 0);
}

// What is typed is searched once the typing pauses for an idle tick.
void idle(WindowId window, FormRecord* form)
{
    ArchiveElements& state = elements();
    // Refreshed at each tick, so a selection changed without a click still reaches the buttons.
    update_buttons(window, form);
    if (lists_open_items())
        return;
    std::string text = typed_text(window, form);
    // Typing "r", then "ro" re-arms at each change; the first tick that still reads "ro" searches,
    // and search disarms, so later ticks do nothing.
    if (text != state.typed) {
        state.typed = std::move(text);
        // Emptying the field disarms, so the last result stays listed.
        state.armed = !trimmed_field(state.typed).empty();
    } else if (state.armed) {
        search(window, form);
    }
}

// The first column of the chosen row goes to the clipboard.
void copy_row(WindowId window, FormRecord* form)
{
    ArchiveDesc& copy = *elements().copy;
    int32_t row = selected_row(window, form);
    if (copy.columns.empty() || row < 1 || failed(read_list_record(copy, row)))
        return;
    std::span<const unsigned char> record(list_record(copy), static_cast<size_t>(copy.max_master_len));
    std::string text = shown_column_text(copy.columns.front(), record);
    (void)OSPutClipboard(Tag("TEXT"), text.data(), static_cast<int32_t>(text.size()), clipboard_empty_first);
}

void created(WindowId window, FormRecord* form)
{
    bool card = for_card();
    (void)FMSendItemMessage(window, form, card ? items::buts : items::fbut, WHide, 0, 0);
    (void)FMSendItemMessage(window, form, card ? items::fbut : items::buts, WShow, 0, 0);
    (void)set_list_item_rows(form, items::keyl, key_row_proc, 0);
    // With no descriptor the copy stays null, and the idle, action and copy events are passed over
    // until the form closes.
    if (!show_archive(window, form))
        form->close_request = 1;
}

// The open items stand under their title, where the search would be.
void show_open_items_place(WindowId window, FormRecord* form, bool any)
{
    for (Tag search : {items::titl, items::keyl, items::modo, items::srch})
        (void)FMSendItemMessage(window, form, search, WHide, 0, 0);
    (void)FMSendItemMessage(window, form, any ? items::ltit : items::nopa, WShow, 0, 0);
    FormItem* list = FMGetItemRecord(form, items::list);
    FormItem* title = FMGetItemRecord(form, items::ltit);
    if (!list || !title)
        return;
    Rect at = list->template_rect;
    // Only the top edge moves: a title ending at 30 puts the list at 38, with its bottom where it
    // was.
    at.top = title->template_rect.bottom + 8;
    (void)FMSetItemRects(form, items::list, nullptr, &at);
    (void)FMSendItemMessage(window, form, items::list, WResize, 0, 0);
}

// Every item of the customer or supplier, by key 2: its code, then year and number.
void show_open_items(WindowId window, FormRecord* form)
{
    ArchiveElements& state = elements();
    ArchiveDesc& copy = *state.copy;
    constexpr int32_t by_party = 2;
    // Key 2 sits at index 1, so the table needs at least two entries.
    if (state.keys.size() < by_party)
        return;
    FindResult found =
        find_records(copy.tag, by_party, state.keys[by_party - 1], find_partial, state.request.open_items_of);
    set_list_key(copy, by_party);
    // Appended without clearing, because show_archive emptied the selection at layout.
    for (const ListEntry& entry : found.entries)
        copy.selection.push_back({entry.id, entry.rank});
    copy.sel_count = static_cast<int32_t>(copy.selection.size());
    show_open_items_place(window, form, copy.sel_count > 0);
    show_found(window, form, copy.sel_count > 0 ? 1 : 0);
}

void opened(WindowId window, FormRecord* form)
{
    ArchiveElements& state = elements();
    // Paired with unlock_menus in closed, which needs the state saved here.
    lock_menus_except_comp(state.menus);
    // Text already in the field at opening is the starting point, so it does not set off a search
    // by itself.
    state.typed = typed_text(window, form);
    state.armed = false;
    if (state.copy && lists_open_items()) {
        show_open_items(window, form);
        // Returns before the focus moves, as the search field is hidden in this case.
        return;
    }
    if (state.copy)
        show_keys(window, form);
    (void)FMMoveFocus(window, form, items::srch, 1);
}

void closed(WindowId window)
{
    ArchiveElements& state = elements();
    save_window_placement(state.member, window);
    unlock_menus(state.menus);
    // Taken before the reset, because the new record needs the tag after the copy is gone.
    Tag archive = state.copy ? state.copy->tag : Tag();
    state.copy.reset();
    // The flag is cleared before the new windows open, so it cannot act twice.
    if (std::exchange(state.add_after_close, false))
        open_new_record(archive);
}

} // namespace

std::string element_code(ArchiveDesc& list, int32_t row, size_t width)
{
    if (list.columns.empty() || failed(read_list_record(list, row)))
        return {};
    std::optional<FieldDesc> key = key_field(list, 1);
    int32_t column = key ? find_column(list, *key) : 0;
    // find_column counts from 1 and gives 0 for no match: column 3 is index 2, while 0 falls back
    // to the first column.
    size_t shown = column > 0 ? static_cast<size_t>(column - 1) : 0;
    std::span<const unsigned char> record(list_record(list), static_cast<size_t>(list.max_master_len));
    std::string code = shown_column_text(list.columns[shown], record);
    return width > 0 && code.size() > width ? code.substr(0, width) : code;
}

int32_t archive_elements_proc(WindowId window, FormRecord* form, FormItem*, Tag tag, int32_t event, Param p1,
                              Param p2)
{
    // No request has been stored yet, and current_archive would throw on the empty list.
    if (elements().request.archives.empty())
        return 0;
    switch (event) {
    case form_event_layout:
        created(window, form);
        break;
    case form_event_opened:
        opened(window, form);
        break;
    case form_event_idle:
        if (elements().copy)
            idle(window, form);
        break;
    case form_event_action:
        if (elements().copy)
            action(window, form, tag, p1, p2);
        break;
    case WCopy:
        if (elements().copy)
            copy_row(window, form);
        break;
    case form_event_closed:
        // Runs even without a copy, since the menus were locked whether or not an archive was
        // shown.
        closed(window);
        break;
    default:
        break;
    }
    return 0;
}

Result open_open_item_list(std::string_view party, std::function<void(std::string_view)> take, size_t width)
{
    // Naming a single archive keeps the button for the next one disabled; the party code is copied
    // into the request.
    return open_archive_element_list({{OpenItem::tag}, std::move(take), width, std::string(party)});
}

Result open_archive_element_list(ArchiveElementsRequest request)
{
    // Checked before the state is touched, so a refusal leaves it as it was. Only the first
    // archive is looked up here; later ones are looked up when their turn comes.
    if (request.archives.empty() || !get_archive_desc(request.archives.front()))
        return command_not_available();
    ArchiveElements& state = elements();
    // Starts from a fresh state, so no copy, typed text or pending add carries over.
    state = ArchiveElements{};
    state.request = std::move(request);
    state.member = FMAddMember(1, Tag("ELEA"), 0, window_member_class, MEMBER_TEMPORARY, nullptr, 0);
    // A member number of 0 or less is the failure itself and goes back to the caller.
    if (state.member <= 0)
        return state.member;
    return FMSendMemberMessage(state.member, MEMBER_MSG_OPEN, 0, window::archive_elements);
}

} // namespace velto
