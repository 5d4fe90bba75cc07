/*
 * Runs the list window of every archive through one form procedure, which finds the archive's
 * descriptor from the window and passes each event to a handler. The descriptor holds the state
 * the handlers share: current row, counts, sort key, columns and selection. The list control calls
 * back into the row procedure to draw the header and rows, to get a row as text and to handle the
 * mouse over the header. Typed characters and pointer changes are settled at idle time. Other code
 * reaches an open list through the installed hooks, and install_list_windows must run before any
 * of this is connected.
 */
#include "app/cards/list_window.h"

#include "app/cards/archive_elements.h"
#include "app/cards/card_prints.h"
#include "app/cards/card_requests.h"
#include "app/cards/card_state.h"
#include "app/cards/card_window.h"
#include "app/cards/columns.h"
#include "app/cards/find_dialog.h"
#include "app/cards/list_copy.h"
#include "app/cards/list_elements.h"
#include "app/cards/list_reads.h"
#include "app/cards/list_rows.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "app/shell/member_procs.h"
#include "app/shell/messages.h"
#include "app/shell/placements.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "app/shell/users.h"
#include "app/shell/window_openers.h"
#include "database/vdx.h"
#include "platform/core/text.h"
#include "platform/graphics/cursors.h"
#include "platform/graphics/dialogs.h"
#include "platform/host/clipboard.h"
#include "platform/host/desktop.h"
#include "platform/host/draw.h"
#include "platform/host/draw_state.h"
#include "platform/host/text_draw.h"
#include "platform/shell/key_characters.h"
#include "resources/cards/lists.h"
#include "resources/shell/messages.h"
#include "storage/layout/field_text.h"
#include "ui/forms/form_resources.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"
#include "ui/forms/members.h"
#include "ui/items/button_group.h"
#include "ui/items/control_items.h"
#include "ui/items/popup.h"

#include <algorithm>

namespace velto {

using namespace literals;
namespace items = item::archive_list;

namespace {

constexpr int32_t cell_inset = 4;
constexpr Color header_fill = rgb(236, 236, 236);
constexpr Color sorted_fill = rgb(224, 224, 224);
constexpr Color rule_grey = rgb(160, 160, 160);
constexpr Color deleted_text = rgb(150, 150, 150);
// The right each button of the list asks for on its archive.
constexpr int32_t right_add = 1, right_open = 2, right_delete = 8;

// The window's tag gives the form's archive, and the archive gives the descriptor, so one
// procedure serves all the lists. Null comes back when the window can't be queried, its tag names
// no archive, or the archive has no descriptor; callers must test for it.
ArchiveDesc* desc_of_window(WindowId window)
{
    WindowInfo info;
    if (SHGetWindowInfo(window, &info) < 0)
        return nullptr;
    Tag archive = archive_of_form_tag(info.tag);
    return archive == Tag() ? nullptr : get_archive_desc(archive);
}

// Column widths are counted in characters and turned into pixels with this value. Drawing and hit
// testing must both use it, or a click would land on a different column from the one drawn under
// the mouse. It is never below 1, even if the metrics come back as zero.
int32_t char_width()
{
    FontMetrics metrics;
    (void)OSGetFontMetrics(&metrics);
    return std::max(metrics.widest, 1);
}

// The left edge of a column is the total width of the columns before it. Passing the number of
// columns is allowed and gives the right edge of the last one, which is how the drawing loops get
// a cell's right side from `i + 1`.
int32_t column_left(const ArchiveDesc& desc, size_t column, int32_t width)
{
    return get_list_width(std::span(desc.columns).first(column), width);
}

std::string trimmed(std::string text)
{
    // A text of nothing but spaces, or an empty one, finds no first character and becomes an empty
    // string; without that test `substr` would throw on the missing position.
    size_t first = text.find_first_not_of(' ');
    size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

void draw_in_cell(std::string_view text, const Rect& cell, int32_t baseline, bool right)
{
    Point pen;
    OSGetPen(&pen);
    // Right-aligned text is anchored at its right end. In a cell from 100 to 180, left text starts
    // at 104 and right text ends at 176. The pen moves by a distance, not to a place, so its
    // present position is subtracted below.
    int32_t x = right ? cell.right - cell_inset : cell.left + cell_inset;
    OSMovePen(x - pen.x, baseline - pen.y);
    (void)OSDrawString(text, right ? text_right : 0);
}

int32_t baseline_of(const Rect& rect)
{
    FontMetrics metrics;
    (void)OSGetFontMetrics(&metrics);
    // Centres the text's ascent and descent in the rectangle. With a height of 20, an ascent of 11
    // and a descent of 3, the baseline is (20 + 11 - 3) / 2 = 14 below the top, so the text covers
    // 3 to 17 with 3 pixels free on either side.
    return rect.top + (rect.height() + metrics.ascent - metrics.descent) / 2;
}

int32_t draw_header(const ArchiveDesc& desc, const Rect& rect)
{
    int32_t width = char_width();
    OSFillRectColor(rect, &header_fill);
    for (size_t i = 0; i < desc.columns.size(); ++i) {
        Rect cell{rect.left + column_left(desc, i, width), rect.top,
                  rect.left + column_left(desc, i + 1, width), rect.bottom};
        // `sort_column` counts from 1 while the loop counts from 0, so a value of 0 shades no
        // column. The shading goes on before the rule and the caption, which would otherwise be
        // painted over.
        if (static_cast<int32_t>(i) + 1 == desc.sort_column)
            OSFillRectColor(cell, &sorted_fill);
        OSFillRectColor({cell.right - 1, cell.top + 2, cell.right, cell.bottom - 2}, &rule_grey);
        draw_in_cell(desc.columns[i].caption.data(), cell, baseline_of(rect), false);
    }
    return list_no_text;
}

int32_t draw_row(ArchiveDesc& desc, int32_t row, const Rect& rect)
{
    // The record is read into the descriptor's own buffer, which the span below only points at. A
    // row that can't be read is left without text.
    if (failed(read_list_record(desc, row)))
        return list_no_text;
    std::span<const unsigned char> record(list_record(desc), static_cast<size_t>(desc.max_master_len));
    // The whole row is formatted here only to learn whether the record is marked deleted, since
    // the colour must be set before any cell is drawn.
    bool deleted = format_list_row(desc.columns, record).deleted;
    Color text_colour;
    OSGetTextColor(&text_colour);
    if (deleted)
        OSSetTextColor(&deleted_text);
    int32_t width = char_width();
    for (size_t i = 0; i < desc.columns.size(); ++i) {
        Rect cell{rect.left + column_left(desc, i, width), rect.top,
                  rect.left + column_left(desc, i + 1, width), rect.bottom};
        // One column is formatted at a time, so that each text can be placed in its own cell. It
        // is trimmed because padding spaces would push right-aligned figures away from the edge.
        std::string text = format_list_row(std::span(desc.columns).subspan(i, 1), record).text;
        bool right = FieldFormat{static_cast<uint32_t>(desc.columns[i].format)}.right();
        draw_in_cell(trimmed(text), cell, baseline_of(rect), right);
    }
    // The colour found on entry is put back, or the rows drawn after a deleted one would turn grey
    // as well.
    OSSetTextColor(&text_colour);
    return list_no_text;
}

// A row asked for without a place to draw it is answered as text, as the list's columns show it.
int32_t row_text(ArchiveDesc& desc, int32_t row, Param out)
{
    if (failed(read_list_record(desc, row)))
        return list_no_text;
    std::span<const unsigned char> record(list_record(desc), static_cast<size_t>(desc.max_master_len));
    return put_list_text(out, format_list_row(desc.columns, record).text);
}

FormRecord* list_form(const ArchiveDesc& desc, WindowId* window);

int32_t header_click(ArchiveDesc& desc, const Rect& rect)
{
    Point mouse;
    OSGetMouse(&mouse);
    // The list's left edge is subtracted because columns are measured from the start of the
    // header, not from the window.
    int32_t column = column_at_point(desc.columns, char_width(), mouse.x - rect.left);
    if (!sort_by_header(desc, column)) {
        host::desktop()->beep();
        return 0;
    }
    WindowId window = no_window;
    // Sorting from the header may change the key, so the SORT popup is set to match. The list
    // itself is repainted through the returned code, not by a message from here.
    if (FormRecord* form = list_form(desc, &window))
        (void)FMSendItemMessage(window, form, items::sort, WSet, 0, desc.key_no);
    return list_redraw_all;
}

// While the mouse is over the header the pointer says what a click there would do.
struct HeaderHint
{
    Point mouse;                         // in the list's window, as the idle tracked it
    HeaderSort over = HeaderSort::none;  // what the list's row procedure found there
    HeaderSort shown = HeaderSort::none; // what the pointer shows now
};
// One hint serves all the list windows, as there is only one pointer. It also carries the answer
// from header_hover back to show_header_cursor, which have no other way to pass it.
HeaderHint& header_hint()
{
    static HeaderHint hint;
    return hint;
}

// Reached through the list while show_header_cursor is tracking the mouse. It uses the point
// stored in the hint, and only records what it finds; the cursor is changed by the caller.
int32_t header_hover(const ArchiveDesc& desc, const Rect& rect)
{
    HeaderHint& hint = header_hint();
    hint.over = header_sort_kind(desc, column_at_point(desc.columns, char_width(), hint.mouse.x - rect.left));
    return 0;
}

Point mouse_in(WindowId window)
{
    PortRecord port;
    OSSetWindowPort(window, &port);
    // The port's origin is set to zero so that the mouse is read in the window's own coordinates,
    // whatever origin was in force before.
    DrawStateScope window_coordinates(origin_zero, region_unclipped, nullptr, 0);
    Point mouse;
    OSGetMouse(&mouse);
    OSReleaseWindowPort(&port);
    return mouse;
}

void show_header_cursor(WindowId window, FormRecord* form)
{
    HeaderHint& hint = header_hint();
    hint.mouse = mouse_in(window);
    // Cleared before the list is asked: if the mouse is not over the header, header_hover isn't
    // called and the pointer must fall back to the arrow.
    hint.over = HeaderSort::none;
    (void)FMSendItemMessage(window, form, items::indx, list_item_track_mouse, 0, param_of(&hint.mouse));
    // The cursor is set only when the kind changes, not at each idle.
    if (hint.over == hint.shown)
        return;
    hint.shown = hint.over;
    (void)OSSetCursor(hint.over == HeaderSort::by_key      ? cursor_finger
                      : hint.over == HeaderSort::in_memory ? cursor_grabber
                                                           : cursor_arrow);
}

// The counters are text fields of the form's record, nine characters each.
void put_count(FormRecord* form, int32_t offset, int32_t count)
{
    constexpr size_t width = 9;
    if (std::span<uint8_t> field = form->field(offset, width); !field.empty()) {
        // The width is passed along because the copy below runs to the end of the text, not to the
        // end of the field; the text must therefore fit in it.
        std::string text = list_count_text(count, width);
        std::copy(text.begin(), text.end(), field.begin());
    }
}

void show_counts(WindowId window, FormRecord* form, ArchiveDesc& desc)
{
    // The first counter shows the rows now listed and the second the records of the archive. They
    // are written into the form's record first, then the items are told to show them, and the list
    // gets its new number of rows.
    put_count(form, items::nsel_offset, desc.list_count);
    put_count(form, items::ntot_offset, desc.record_count);
    (void)FMSendItemMessage(window, form, items::cnts, WSet | WFlagUpdate, 0, 0);
    (void)FMSendItemMessage(window, form, items::indx, WSet, 0, desc.list_count);
}

// The tables print their records; the archives' own prints are reports of their own.
bool is_printable_table(const ArchiveDesc& desc)
{
    return desc.tag.text().starts_with("TB") && card_prints().print_table != nullptr;
}

// Works out all the buttons afresh from the descriptor, so it can be called after any change
// without knowing what changed. A `sel_count` below zero means that no selection is in force,
// whereas zero is a selection with nothing in it.
void update_buttons(WindowId window, FormRecord* form, const ArchiveDesc& desc)
{
    uint32_t mask = items::nuov_bit | items::trov_bit | items::fiel_bit;
    if (desc.sel_count >= 0)
        mask |= items::tutt_bit;
    if (desc.list_pos > 0 && desc.list_pos <= desc.list_count)
        mask |= items::apri_bit | items::elim_bit;
    if (is_printable_table(desc))
        mask |= items::stam_bit;
    // This must come after the row test, which may have set the delete bit. On row 3 of 10 in a
    // fixed table, open and delete are both added above, and only open is left here.
    if (fixed_table(desc.tag))
        mask &= ~(items::nuov_bit | items::elim_bit);
    if (desc.copy_form_tag != Tag())
        mask |= items::copy_bit;
    (void)FMSendItemMessage(window, form, items::idx, WEnableParts, 0, static_cast<Param>(mask));
}

void select_list_row(WindowId window, FormRecord* form, ArchiveDesc& desc)
{
    (void)FMSendItemMessage(window, form, items::indx, WSelect, 0, desc.list_pos);
}

// SORT offers the archive's keys by name, the list's own chosen.
void show_sort_keys(FormRecord* form, const ArchiveDesc& desc)
{
    std::vector<std::string> names;
    // The popup's choice is handed to key_chosen as a key number, so the names must stay in the
    // order of the key table.
    for (const FindKey& key : build_key_table(desc))
        names.push_back(key.name);
    (void)set_popup_labels(form, items::sort, names, desc.key_no);
}

// The list takes another order: it starts again from the top.
void list_order_changed(WindowId window, FormRecord* form, ArchiveDesc& desc)
{
    // A position belongs to the order it was taken in; after a change of key the same number would
    // point at another record, so no row is kept.
    desc.list_pos = 0;
    (void)FMSendItemMessage(window, form, items::sort, WSet, 0, desc.key_no);
    (void)FMSendItemMessage(window, form, items::indx, WRedraw, 1, 0);
    select_list_row(window, form, desc);
}

void key_chosen(WindowId window, FormRecord* form, ArchiveDesc& desc, int32_t key)
{
    // Choosing the key already in use does nothing, which keeps the current row from being lost.
    if (key < 1 || key == desc.key_no)
        return;
    set_list_key(desc, key);
    list_order_changed(window, form, desc);
}

// An archive that all the companies share is named after the archive file, not after one company.
void set_window_title(WindowId window, const ArchiveDesc& desc)
{
    const ArchiveWindows* windows = archive_windows_of(desc.tag);
    const CompanyState& state = company_state();
    std::string owner = archive_per_company(desc.tag) ? trimmed(state.company.name.str().substr(0, 40))
                                                      : state.archive_file_name;
    std::string title = std::string(windows ? windows->title : "") + " - " + owner;
    host::desktop()->set_window_title(window, title.substr(0, 255));
}

// Brings the descriptor to a known state before the list shows anything. The sort field must be
// loaded before its column is looked up. The row procedure is given the descriptor's address, so
// the descriptor has to stay in place while the window exists.
void list_created(WindowId window, FormRecord* form, ArchiveDesc& desc)
{
    desc.selection.clear();
    desc.sel_count = -1;
    reset_list_sort(desc);
    load_sort_field(desc);
    recount_list(desc);
    desc.sort_column = find_column(desc, desc.sort_field);
    desc.list_pos = 0;
    desc.list_slot = last_cascade_slot();
    (void)set_list_item_rows<list_row_proc>(form, items::indx, &desc);
    set_window_title(window, desc);
}

void apply_list_options(WindowId window, FormRecord* form, ArchiveDesc& desc)
{
    // Below this the counters and buttons would overlap; a table's list may be narrower.
    constexpr int32_t least_width = 515, least_height = 210;
    if (!desc.has(ADF_TABLE))
        host::desktop()->set_minimum_size(window, least_width, least_height);
    // Inventory data are listed in one order only.
    if (desc.tag == Tag("DBIN"))
        (void)FMSendItemMessage(window, form, items::sort, WEnable | WFlagUpdate, 0, 0);
    // A row is chosen from the start, so that Return and the arrows work at once.
    bool on_last = program_config().window_options.has(ProgramConfig::WindowOptions::open_on_last_card);
    // Gives 0 for an empty list and 1 otherwise, or the last row if the setting asks for it. The
    // buttons are updated afterwards because open and delete depend on this position.
    desc.list_pos = on_last ? desc.list_count : std::min(desc.list_count, 1);
    select_list_row(window, form, desc);
    update_buttons(window, form, desc);
}

void list_opened(WindowId window, FormRecord* form, ArchiveDesc& desc)
{
    // A table's records are not made from a template.
    if (desc.has(ADF_TABLE))
        (void)FMSendItemMessage(window, form, items::itmp, WHide, 0, 0);
    int32_t old_width = 0;
    (void)FMSendItemMessage(window, form, items::indx, list_item_content_width, param_of(&old_width),
                            get_list_width(desc.columns, 8));
    show_counts(window, form, desc);
    update_buttons(window, form, desc);
    show_sort_keys(form, desc);
    apply_list_options(window, form, desc);
}

void list_activated(ArchiveDesc& desc, bool active)
{
    // A list that loses the focus clears the active archive. The pointer goes back to the arrow
    // and the hint is reset with it; if the two disagreed, the next idle could think the right
    // cursor was already showing.
    set_active_card_tag(active ? desc.tag : Tag());
    (void)OSSetCursor(cursor_arrow);
    header_hint().shown = HeaderSort::none;
}

// The zoom box toggles the list between a small window where it stands and the whole desktop.
void list_zoom(WindowId window, ArchiveDesc& desc, Rect* rects)
{
    constexpr int32_t small_width = 500, small_table_width = 410, small_height = 290;
    if (!rects)
        return;
    // The flag says that the list now fills the larger rectangle. If it is set, the new rectangle
    // keeps the present top left corner and takes the small size, narrower for a table; otherwise
    // the second rectangle given is copied into the first.
    if (desc.has(ADF_LIST_ZOOM)) {
        host::Rect now = host::desktop()->window_rect(window);
        int32_t width = desc.has(ADF_TABLE) ? small_table_width : small_width;
        rects[0] = {now.left, now.top, now.left + width, now.top + small_height};
        desc.set(ADF_LIST_ZOOM, false);
    } else {
        rects[0] = rects[1];
        desc.set(ADF_LIST_ZOOM);
    }
}

// Forgets the cached rows, gives back the cascade slot taken in list_created and stores the
// window's placement for its next opening.
void list_closed(WindowId window, ArchiveDesc& desc)
{
    desc.cache_count = 0;
    release_cascade_slot(desc.list_slot);
    save_window_placement(desc.list_member, window);
}

void search_typed(WindowId window, FormRecord* form, ArchiveDesc& desc)
{
    // Zero or less means that nothing matches; the current row then stays where it was.
    int32_t position = list_search_locate(desc);
    if (position <= 0) {
        host::desktop()->beep();
        return;
    }
    desc.list_pos = position;
    select_list_row(window, form, desc);
}

void list_idle(WindowId window, FormRecord* form, ArchiveDesc& desc)
{
    Ticks now = TMGetTicks();
    // The counts are refreshed from time to time while the window is open. The time is noted after
    // the recount, so that the next one is measured from here.
    if (list_recount_due(desc, now, desc.has(ADF_TABLE))) {
        recount_list(desc);
        desc.last_refresh = static_cast<int32_t>(now);
        show_counts(window, form, desc);
    }
    // The row a search finds is one the buttons already work on.
    if (list_search_due(now))
        search_typed(window, form, desc);
    update_buttons(window, form, desc);
    show_header_cursor(window, form);
}

bool card_window_built(const ArchiveDesc& desc)
{
    WindowDesc window;
    return desc.card_window_id != 0 && succeeded(FMLoadWindowDesc(desc.card_window_id, &window));
}

// The card opens and is told what to show; without a card window nothing can.
void open_card(ArchiveDesc& desc, int32_t message, Param value)
{
    // An identifier alone is not enough: its window description must also load, or the command is
    // reported as not available.
    if (!card_window_built(desc)) {
        (void)command_not_available();
        return;
    }
    (void)open_card_window(desc);
    if (archive_window_hooks().tell_card)
        archive_window_hooks().tell_card(desc, message, value);
}

void delete_current(WindowId window, FormRecord* form, ArchiveDesc& desc)
{
    int32_t id = current_list_record_id(desc);
    if (id <= 0)
        return;
    // The database is asked before the user is. A record in use is not a failure but a special
    // answer, which only changes the question to say that it will just be marked as deleted.
    Result asked = VDXAskDelete(desc.tag, id);
    if (failed(asked)) {
        show_write_failure(asked, Tag("DELE"), "La scheda non è stata cancellata."_w);
        return;
    }
    std::string_view question = asked == db::in_use_answer
                                    ? "La scheda è in uso: sarà soltanto segnata da cancellare. Procedere?"_w
                                    : "Eliminare la scheda selezionata?"_w;
    if (OSAlert(alert_question | alert_yes_no | alert_default_second, question) != 257)
        return;
    // Deleted as its card deletes it: what the card keeps with the record goes too.
    if (Result deleted = delete_card_record(desc, id); failed(deleted)) {
        show_write_failure(deleted, Tag("DELE"), "La scheda non è stata cancellata."_w);
        return;
    }
    // The descriptor may still hold the deleted record as its last read, so that copy must not be
    // used again.
    desc.last_read_valid = false;
    if (desc.sel_count >= 0)
        (void)remove_selection_entry(desc);
    recount_list(desc);
    // Done after the recount, as it needs the new count. If row 10 of 10 goes and 9 remain, the
    // position becomes 9; if none remain, it becomes 0.
    desc.list_pos = std::min(desc.list_pos, desc.list_count);
    show_counts(window, form, desc);
    select_list_row(window, form, desc);
}

bool allowed(const ArchiveDesc& desc, int32_t right)
{
    return check_archive_right(desc.list_member, right) != 0;
}

void button_pressed(WindowId window, FormRecord* form, ArchiveDesc& desc, int32_t number)
{
    // Fixed tables refuse new and delete here too, and not only by disabling the buttons.
    if (fixed_table(desc.tag) && (number == items::nuov_button || number == items::elim_button))
        return;
    switch (number) {
    case items::nuov_button:
        if (allowed(desc, right_add))
            open_card(desc, card_msg_new_record, 0);
        break;
    case items::apri_button:
        if (allowed(desc, right_open))
            open_card(desc, card_msg_show_position, desc.list_pos);
        break;
    case items::elim_button:
        if (allowed(desc, right_delete))
            delete_current(window, form, desc);
        break;
    case items::trov_button:
        (void)open_find_dialog(desc);
        break;
    case items::fiel_button:
        (void)open_column_chooser(desc);
        break;
    case items::tutt_button:
        drop_list_selection(desc);
        show_counts(window, form, desc);
        break;
    case items::stam_button:
        if (is_printable_table(desc))
            (void)card_prints().print_table(desc);
        break;
    case items::copy_button:
        (void)open_list_copy(desc);
        break;
    }
}

void row_clicked(WindowId window, FormRecord* form, ArchiveDesc& desc, bool twice, int32_t row)
{
    desc.list_pos = row;
    update_buttons(window, form, desc);
    // A double click goes through the open button, so the same right is asked for. A single click
    // doesn't open the card, but passes the row on to it if a handler is installed.
    if (twice)
        button_pressed(window, form, desc, items::apri_button);
    else if (archive_window_hooks().tell_card && card_window_built(desc))
        archive_window_hooks().tell_card(desc, card_msg_show_position, row);
}

void list_action(WindowId window, FormRecord* form, ArchiveDesc& desc, Tag tag, Param p1, Param p2)
{
    // The meaning of `p2` depends on the item: a row number from the list, a button number from
    // the group, a key number from the popup. For the list, a nonzero `p1` marks a double click.
    if (tag == items::indx)
        row_clicked(window, form, desc, p1 != 0, static_cast<int32_t>(p2));
    else if (tag == items::idx)
        button_pressed(window, form, desc, static_cast<int32_t>(p2));
    else if (tag == items::sort)
        key_chosen(window, form, desc, static_cast<int32_t>(p2));
    else if (tag == items::itmp && !desc.has(ADF_TABLE))
        open_card(desc, card_msg_edit_template, 0);
}

void goto_row(WindowId window, FormRecord* form, ArchiveDesc& desc, int32_t row)
{
    desc.list_pos = row;
    select_list_row(window, form, desc);
    update_buttons(window, form, desc);
}

// The close key closes; Return opens the chosen row's card; Shift with an arrow
// goes to the first or last row; the other characters find a record.
void list_key(WindowId window, FormRecord* form, ArchiveDesc& desc, Param word)
{
    CardKey pressed = card_key(word);
    bool shift = (pressed.modifiers & modifier_shift) != 0;
    if (pressed.closes())
        (void)FMSendMemberMessage(desc.list_member, MEMBER_MSG_CLOSE, 0, closed_by_user);
    else if (pressed.character == char_return && desc.list_pos > 0 && desc.list_pos <= desc.list_count)
        button_pressed(window, form, desc, items::apri_button);
    else if (shift && pressed.character == char_up)
        goto_row(window, form, desc, std::min(desc.list_count, 1));
    else if (shift && pressed.character == char_down)
        goto_row(window, form, desc, desc.list_count);
    else
        (void)list_search_key(desc, static_cast<char>(pressed.character), TMGetTicks());
}

// The first column's text of the current row goes to the clipboard.
void copy_list_row(ArchiveDesc& desc)
{
    // If there are no columns or the record can't be read, the clipboard keeps what it had.
    if (desc.columns.empty() || failed(read_list_record(desc, desc.list_pos)))
        return;
    std::span<const unsigned char> record(list_record(desc), static_cast<size_t>(desc.max_master_len));
    std::string text = shown_column_text(desc.columns.front(), record);
    (void)OSPutClipboard(Tag("TEXT"), text.data(), static_cast<int32_t>(text.size()), clipboard_empty_first);
}

void windows_of(ArchiveDesc& desc)
{
    if (const ArchiveWindows* windows = archive_windows_of(desc.tag)) {
        desc.list_member = windows->list_member;
        desc.card_member = windows->card_member;
        desc.card_window_id = windows->card_window;
    }
}

// Finds the window and form of a list that is open now. Null means there is nothing to update, and
// `window` is then left unchanged, so callers use it only after testing the form.
FormRecord* list_form(const ArchiveDesc& desc, WindowId* window)
{
    Member* member = desc.list_member > 0 ? FMGetMember(desc.list_member) : nullptr;
    if (!member || member->window == no_window || !member->form)
        return nullptr;
    *window = member->window;
    return member->form;
}

// Called through a hook when the count changes from outside the window. The content width is sent
// again along with the counts, and the list is redrawn. With no list open it does nothing.
void show_count_in_window(ArchiveDesc& desc, int32_t)
{
    WindowId window = no_window;
    if (FormRecord* form = list_form(desc, &window)) {
        int32_t old_width = 0;
        (void)FMSendItemMessage(window, form, items::indx, list_item_content_width, param_of(&old_width),
                                get_list_width(desc.columns, 8));
        show_counts(window, form, desc);
        update_buttons(window, form, desc);
        (void)FMSendItemMessage(window, form, items::indx, WRedraw, 1, 0);
    }
}

void select_row_in_window(ArchiveDesc& desc)
{
    WindowId window = no_window;
    if (FormRecord* form = list_form(desc, &window))
        select_list_row(window, form, desc);
}

// The archives' menu commands; some ask a gate or a login first.
Result open_archive_command(const ArchiveWindows& row)
{
    if (row.archive == Tag("DBPN") && failed(journal_window_gate()))
        return show_numbered_message(msg::journal_window_closed);
    if (row.archive == Tag("DBDF") && failed(documents_window_gate()))
        return show_numbered_message(msg::documents_window_closed);
    // The user table asks for an administrator login; if that doesn't succeed the command ends
    // quietly, with no further message.
    if (row.archive == Tag("TBPU") && login_user(LoginMode::administrator) != 0)
        return 0;
    // Without a card handler the archive has no descriptor: nothing to list yet.
    if (!get_archive_desc(row.archive))
        return command_not_available();
    (void)open_archive_window(row.list_member, row.list_window, row.card_member);
    return 0;
}

void register_archive_commands()
{
    // Each command keeps a reference to its row, so the table of archive windows must outlive the
    // registered commands. Rows without a command tag get none.
    for (const ArchiveWindows& row : archive_windows())
        if (row.command != Tag())
            register_command(row.command, CommandGate::everyone,
                             [&row] { return open_archive_command(row); });
}

void company_opened(ArchiveDesc& desc)
{
    windows_of(desc);
    build_list_columns(desc);
}

void company_closing(std::vector<ArchiveDesc>& descs)
{
    int32_t next_slot = 0;
    for (ArchiveDesc& desc : descs) {
        forget_column_chooser(desc);
        save_list_columns(desc, next_slot);
    }
}

} // namespace

int32_t list_row_proc(ArchiveDesc* desc, int32_t message, Param argument, const Rect* rect, ListHandle)
{
    // With no rectangle but an argument, the argument is where the row's text is to go. This comes
    // before the next test, which turns away calls without a rectangle.
    if (desc && !rect && message >= 1 && argument)
        return row_text(*desc, message, argument);
    if (!desc || !rect)
        return list_no_text;
    if (message == list_draw_header)
        return draw_header(*desc, *rect);
    // From 1 up, a message is a row number. The header codes tested after this line must be below
    // 1, or they would be drawn as rows.
    if (message >= 1)
        return draw_row(*desc, message, *rect);
    if (message == list_header_click)
        return header_click(*desc, *rect);
    if (message == list_mouse_over_header)
        return header_hover(*desc, *rect);
    (void)argument;
    return 0;
}

int32_t archive_list_proc(WindowId window, FormRecord* form, FormItem*, Tag tag, int32_t event, Param p1,
                          Param p2)
{
    ArchiveDesc* desc = desc_of_window(window);
    if (!desc)
        return 0;
    switch (event) {
    case form_event_layout:
        list_created(window, form, *desc);
        break;
    case form_event_opened:
        list_opened(window, form, *desc);
        break;
    case form_event_closed:
        list_closed(window, *desc);
        break;
    case form_event_idle:
        list_idle(window, form, *desc);
        break;
    case form_event_activate:
        list_activated(*desc, p2 != 0);
        break;
    case form_event_preferred_rect:
        list_zoom(window, *desc, pointer_of<Rect>(p2));
        break;
    case form_event_key:
    case form_event_auto_key:
        list_key(window, form, *desc, p2);
        break;
    case WCopy:
        copy_list_row(*desc);
        break;
    case form_event_action:
        list_action(window, form, *desc, tag, p1, p2);
        break;
    default:
        break;
    }
    return 0;
}

// Connects this code to the shell: the company open and close steps, the form procedures, the
// hooks and the menu commands. It must run before a company is opened, since company_opened is
// what gives each descriptor its window numbers and columns.
void install_list_windows()
{
    ArchiveOpenSteps& steps = archive_open_steps();
    steps.desc_built = company_opened;
    steps.descs_closing = company_closing;
    set_form_proc(proc_slot::archive_list, archive_list_proc);
    set_form_proc(proc_slot::find_dialog, find_dialog_proc);
    set_form_proc(proc_slot::column_chooser, column_chooser_proc);
    set_form_proc(proc_slot::column_options, column_options_proc);
    set_form_proc(proc_slot::table_elements, table_elements_proc);
    set_form_proc(proc_slot::archive_elements, archive_elements_proc);
    set_form_proc(proc_slot::list_copy, list_copy_proc);
    archive_window_hooks().show_count = show_count_in_window;
    archive_window_hooks().select_row = select_row_in_window;
    register_archive_commands();
}

} // namespace velto
