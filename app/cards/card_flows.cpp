/*
 * Carries a card from opening to closing: it shows or starts records, opens them for input, saves,
 * duplicates and moves through the list. Changes of record go through card_message, which first
 * leaves the current record, asking about unsaved changes, and then fills the card again. The
 * state in the descriptor ties this together: edit_state says whether input is open, record_id 0
 * means a new card, and a non-zero template_mode turns Save and Cancel to the template. What
 * differs between archives is left to events sent to the card's handler, whose order relative to
 * the steps here matters.
 */
#include "app/cards/card_flows.h"

#include "app/cards/archive_elements.h"
#include "app/cards/card_handler.h"
#include "app/cards/card_notes.h"
#include "app/cards/card_pages.h"
#include "app/cards/card_requests.h"
#include "app/cards/card_state.h"
#include "app/cards/card_view.h"
#include "app/cards/list_elements.h"
#include "app/cards/list_reads.h"
#include "app/cards/list_rows.h"
#include "app/shell/commands.h"
#include "app/shell/common_pool.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/grid_fields.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "app/shell/users.h"
#include "app/shell/window_openers.h"
#include "database/cards.h"
#include "database/db.h"
#include "platform/core/report.h"
#include "platform/core/text.h"
#include "records/record_support.h"
#include "ui/grid/grid_item.h"

#include <algorithm>
#include <cstring>

namespace velto {

using namespace literals;

namespace {

constexpr Tag save_context("PUTR");
constexpr std::string_view card_not_saved = "La scheda non è stata registrata."_w;

LoadedCard& loaded()
{
    // One note for all cards: each record loaded overwrites the last, whichever archive it came
    // from.
    static LoadedCard card;
    return card;
}

bool right_granted(const ArchiveDesc& desc, Right right)
{
    return check_user_right(desc.tag, static_cast<int32_t>(right)) != 0;
}

bool on_new_position(const ArchiveDesc& desc)
{
    // List positions count from 1 and the place after the last is the new card's: with 10 records,
    // position 11.
    return desc.list_count < desc.list_pos;
}

void for_each_page(CardView& view, void (CardView::*step)(int))
{
    // Pages the card does not have are passed over, so the step need not test for them.
    for (int page = 1; page <= card_pages; ++page)
        if (view.has_page(page))
            (view.*step)(page);
}

// What showing a record and starting a new one do first.
void clear_card(ArchiveDesc& desc, CardView& view)
{
    apply_field_options(desc, view);
    if (desc.has(ADF_PAGED))
        init_paged_rows(desc, 0, desc.paged_capacity);
    (void)send_card_event(desc, CARD_EV_CLEAR);
    desc.page = 0;
    desc.set(ADF_CHANGED | ADF_COPY | ADF_NOTES_CHANGED, false);
    desc.notes.clear();
    // A fresh start lifts the bar on an unread record. show_unread_record sets it again when the
    // next read fails, so it must run after this.
    desc.unread_record = false;
}

bool has_entries(Tag tag)
{
    return db::count_entries(tag, 1) > 0;
}

// The questions a few tables ask before a save; true when the user goes on.
bool table_save_confirmed(ArchiveDesc& desc, bool new_record)
{
    // An answer of 0 means go on. TBMA asks only about a new entry; TBCC and TBCM ask only when an
    // existing entry is changed while DBPN or DBMV, respectively, has entries.
    if (new_record && desc.tag == Tag("TBMA"))
        return ask_card_question(Tag("OKMA"), desc.tag) == 0;
    bool in_use = (desc.tag == Tag("TBCC") && has_entries(Tag("DBPN"))) ||
                  (desc.tag == Tag("TBCM") && has_entries(Tag("DBMV")));
    if (!new_record && in_use)
        return ask_card_question(Tag("MDTB"), desc.tag) == 0;
    return true;
}

void drop_selection(ArchiveDesc& desc)
{
    // -1 stands for no selection. The count returns to all records, because positions are then
    // places in the whole archive again.
    desc.sel_count = -1;
    desc.selection.clear();
    desc.sorted = false;
    desc.sorted_rows.clear();
    desc.list_count = desc.record_count;
}

void save_failed(ArchiveDesc& desc, CardView& view, Result failure)
{
    show_write_failure(failure, save_context, card_not_saved);
    // start_card_editing does nothing unless the state is idle, so it is reset first. A stored
    // record then has its lock taken again if the user may modify records; a new one has none to
    // take.
    desc.edit_state = CARD_IDLE;
    start_card_editing(desc, view);
    if (desc.record_id != 0 && may_modify_records(desc))
        lock_card_record(desc, view, true);
}

// A refused check stops the save with its message; a warning lets the user go on.
bool card_checks_passed(ArchiveDesc& desc)
{
    CardHandler* handler = find_card_handler(desc.tag);
    // An archive without a handler has nothing to check and passes.
    Result checked = handler ? handler->check_before_save(desc) : Result{0};
    if (checked == 0)
        return true;
    // A result other than 0 is either an error, which ends the save, or the number of a warning,
    // which lets it go on only when its message is answered with 1.
    if (is_error_code(checked) != 0) {
        show_write_failure(checked, save_context, card_not_saved);
        return false;
    }
    return show_numbered_message(checked) == 1;
}

// Orders and fiscal documents are found again by their number after a save.
bool numbered_document(Tag tag)
{
    return tag == Tag("DBDF") || tag == Tag("DBOR") || tag == Tag("DBAQ") || tag == Tag("DBOF");
}

void show_after_save(ArchiveDesc& desc, CardView& view, bool new_record)
{
    // After a new record the card normally offers the next blank one; ADF_SHOW_SAVED keeps the
    // saved record on show.
    bool next_new = new_record && !desc.has(ADF_SHOW_SAVED);
    if (numbered_document(desc.tag) && !next_new) {
        int32_t number = desc.header.id;
        // The record is looked up by its number, not by its place in the list. A negative result
        // is raised to 0, and anything not found leads to a new card.
        Result found = VDXKey2RecID(desc.tag, 1, &number, sizeof number);
        card_message(desc, view, found > 0 ? card_show_record : card_new_record, std::max<int32_t>(found, 0));
        return;
    }
    // The list has been recounted since the save. With 10 records before, the count is now 11 and
    // the position 12, which holds no record and so gives a blank card.
    if (next_new)
        desc.list_pos = desc.list_count + 1;
    card_message(desc, view, card_show_list_position);
}

// The record, and what its card writes with it, in one transaction.
Result write_with_alongside(ArchiveDesc& desc, bool new_record)
{
    CardHandler* handler = find_card_handler(desc.tag);
    // A card that writes nothing besides its record needs no transaction opened here.
    if (!handler || !handler->writes_alongside())
        return write_current_card(desc, new_record, true);
    db::Transaction transaction;
    TRY(transaction.status());
    Result written = write_current_card(desc, new_record, true);
    TRY(written);
    // For a new record the write's result is its id, which the handler needs to tie its own data
    // to it. For an existing one the id is already known.
    int32_t id = new_record ? static_cast<int32_t>(written) : desc.record_id;
    // A failure here returns before the commit, so the record is not committed without what
    // belongs to it.
    TRY(handler->save_alongside(desc, id, new_record));
    TRY(transaction.commit());
    return written;
}

// A record that could not be read is only shown, blank: nothing typed over it is written.
bool refused_as_unread(const ArchiveDesc& desc)
{
    if (desc.unread_record)
        show_message(msg::card_not_read);
    return desc.unread_record;
}

// The place in the list of a record that could not be read (the failure told as it happened): not
// a new card, but a blank one that stays shut.
void show_unread_record(ArchiveDesc& desc, CardView& view, int32_t id)
{
    desc.header = RecordHeader{};
    // The id is kept although the content is blank, so the card is not taken for a new one. The
    // mark set below makes Edit, Save and Duplicate refuse it.
    desc.record_id = id;
    desc.unread_record = true;
    for_each_page(view, &CardView::preset_page);
    for_each_page(view, &CardView::redisplay_page);
    show_page_label(desc, view);
    start_card_editing(desc, view);
}

bool write_saved_card(ArchiveDesc& desc, CardView& view, bool new_record)
{
    Result written = write_with_alongside(desc, new_record);
    if (failed(written)) {
        // Input is reopened on the same card, so the user can correct it and save again.
        save_failed(desc, view, written);
        return false;
    }
    // Notes go under the record's own id, which a new record has only now.
    if (new_record)
        desc.record_id = written;
    if (desc.has(ADF_NOTES_CHANGED))
        write_card_notes(desc, view);
    (void)send_card_event(desc, CARD_EV_AFTER_SAVE, new_record ? 1 : 0);
    // What was typed is stored: the input ends, so that the next card starts at its first field.
    if (!end_card_editing(desc, view, true)) {
        // When the view will not end its input, end_card_editing has released nothing, so the lock
        // and state are settled here. Left busy, the card could not go on to the next record, as
        // card_message fills only an idle one.
        lock_card_record(desc, view, false);
        desc.edit_state = CARD_IDLE;
    }
    // Counted before the caller works out which position to show next.
    recount_card_list(desc);
    return true;
}

std::string trimmed_company_name()
{
    std::string name(company_state().company.name.view());
    // For an empty or all-blank name the search gives npos, and npos + 1 wraps to 0, so the result
    // is empty and the window title gets no suffix.
    return name.substr(0, name.find_last_not_of(' ') + 1);
}

void move_in_list(ArchiveDesc& desc, CardView& view, int32_t step)
{
    int32_t target = desc.list_pos + step;
    if (target < 1)
        return;
    // A step past the last record leads to a new card and needs the right to add; any other needs
    // only the right to consult.
    if (!right_granted(desc, target > desc.list_count ? Right::add : Right::consult))
        return;
    if (!leave_card_record(desc, view, Tag("ULMO")))
        return;
    // The position moves only after the current record has been left, so a user who chooses to
    // stay keeps both record and place.
    desc.list_pos = target;
    view.select_list_row(target);
    card_message(desc, view, card_show_list_position);
}

void edit_record(ArchiveDesc& desc, CardView& view)
{
    if (refused_as_unread(desc) || !right_granted(desc, Right::modify))
        return;
    lock_card_record(desc, view, true);
    desc.page = 0;
    show_page_label(desc, view);
}

// A card of goods shows its quantities, typed or worked out, at the company's decimals.
void show_company_quantities(const ArchiveDesc& desc, CardView& view)
{
    FormRecord* form = view.window_form();
    if (!form || !desc.has(ADF_COMPANY_QUANTITIES))
        return;
    for (int page = 1; page <= card_pages; ++page)
        if (view.has_page(page))
            FMSetGridNumberFormat(form, card_page_tag(page), company_quantity_format);
}

} // namespace

const LoadedCard& last_loaded_card()
{
    return loaded();
}

// ---- Window life

void open_card(ArchiveDesc& desc, CardView& view)
{
    // Attached before any event goes out, since code that has only the descriptor finds the view
    // through it.
    attach_card_view(desc, &view);
    bool euro = company_settings().get_working_currency() == business::Currency::euro;
    desc.set(ADF_SECOND_CURRENCY, euro);
    set_shown_currency_euro(euro);
    (void)prepare_paged_rows(desc);
    (void)send_card_event(desc, CARD_EV_CREATE, 0, view.form_data());
    (void)send_card_event(desc, CARD_EV_PAGES_READY);
    // The format is put on pages that exist, so it follows the event that readies them.
    show_company_quantities(desc, view);
    std::string company = trimmed_company_name();
    if (!company.empty())
        view.set_title(view.title() + " - " + company);
    load_card_template(desc);
}

void close_card(ArchiveDesc& desc, CardView& view)
{
    (void)send_card_event(desc, CARD_EV_CLOSE_WINDOW);
    // The closing event has already gone out, so a handler can still use its rows while answering
    // it.
    free_paged_rows(desc);
    if (desc.template_mode != 0)
        (void)end_template_editing(desc, view, TemplateEnd::abandon);
    desc.card_template.clear();
    // Closing does not go through end_card_editing, so the lock is given back and the state reset
    // here; otherwise the record would stay locked after its window is gone.
    lock_card_record(desc, view, false);
    desc.edit_state = CARD_IDLE;
    // Last, because the steps above still work on the view.
    detach_card_view(desc);
}

int32_t card_close_query(ArchiveDesc& desc, CardView& view)
{
    // 0 lets the window close, 1 holds it open.
    return leave_card_record(desc, view, Tag("ULMO")) ? 0 : 1;
}

// ---- Records

void card_message(ArchiveDesc& desc, CardView& view, int32_t message, int32_t record_id)
{
    // Both tests are needed: leave_card_record answers true once the user agrees, even if the view
    // then refused to end its input. Such a card is not idle and must not be filled anew.
    if (!leave_card_record(desc, view, Tag("ULMO")) || desc.edit_state != CARD_IDLE)
        return;
    switch (message) {
    case card_new_record:
        start_new_record(desc, view);
        break;
    case card_show_list_position:
        // A position without a record, such as the one past the end, gives a new card.
        if (int32_t id = get_list_record_id(desc, desc.list_pos); id > 0)
            show_stored_record(desc, view, id);
        else
            start_new_record(desc, view);
        break;
    case card_show_record:
        if (record_id > 0)
            show_stored_record(desc, view, record_id);
        else
            start_new_record(desc, view);
        break;
    case card_edit_template:
        begin_template_editing(desc, view);
        start_new_record(desc, view);
        // A non-zero mode makes Save store the template and Cancel abandon it, and leaves only
        // those two buttons live.
        desc.template_mode = -1;
        apply_card_template(desc, view);
        break;
    default:
        break;
    }
}

Result load_card_record(ArchiveDesc& desc, CardView& view, int32_t id)
{
    // On a failure nothing of the kind or the pages has changed yet; the caller decides what to
    // show instead.
    if (Result read = read_card_record(desc, id); read != 0)
        return report_error(read, Tag("FILE"), "", 0);
    int32_t kind = send_card_event(desc, CARD_EV_GET_KIND, 1, 0);
    // 0 means the record names no kind. Pages are rebuilt only when the kind really differs from
    // the one on show, since that closes and reopens them all.
    if (kind != 0 && kind != desc.kind) {
        desc.kind = kind;
        (void)send_card_event(desc, CARD_EV_SET_KIND, kind);
        rebuild_card_pages(desc, view);
        view.show_kind(kind);
    }
    // Presets go in before the record is shown; afterwards they would cover its values.
    for_each_page(view, &CardView::preset_page);
    size_paged_rows(desc);
    show_card_record(desc, view);
    int32_t last_word = desc.header.user_number;
    loaded() = LoadedCard{desc.record_id, desc.row_count, last_word, desc.tag};
    return 0;
}

void show_stored_record(ArchiveDesc& desc, CardView& view, int32_t id)
{
    clear_card(desc, view);
    // The read has already reported its failure, so the card only turns to the blank, shut state.
    if (failed(load_card_record(desc, view, id))) {
        show_unread_record(desc, view, id);
        return;
    }
    show_page_label(desc, view);
    start_card_editing(desc, view);
    // A user who may only consult sees the record without taking its lock.
    if (may_modify_records(desc))
        lock_card_record(desc, view, true);
}

void start_new_record(ArchiveDesc& desc, CardView& view)
{
    clear_card(desc, view);
    desc.header = RecordHeader{};
    // Set before input starts: the 0 makes start_card_editing choose the state for a new card, and
    // save_card the right to add.
    desc.record_id = 0;
    for_each_page(view, &CardView::preset_page);
    view.show_notes_button(false, false);
    (void)send_card_event(desc, CARD_EV_NEW_RECORD, 0, view.form_data());
    // The card stands one past the last record, which is how the buttons recognise a new card.
    desc.list_pos = desc.list_count + 1;
    view.select_list_row(0);
    for_each_page(view, &CardView::redisplay_page);
    show_page_label(desc, view);
    start_card_editing(desc, view);
}

// ---- Buttons

void press_card_button(ArchiveDesc& desc, CardView& view, CardButton button)
{
    switch (button) {
    case card_button_save:
        if (desc.template_mode != 0) {
            // The window closes only if the template was stored; after a failure it stays open.
            if (succeeded(end_template_editing(desc, view, TemplateEnd::store)))
                view.close_window();
        } else {
            save_card(desc, view);
        }
        break;
    case card_button_cancel:
        if (desc.template_mode != 0)
            (void)end_template_editing(desc, view, TemplateEnd::abandon);
        else if (!leave_card_record(desc, view, Tag("ULMO")))
            break;
        view.close_window();
        break;
    case card_button_previous:
        move_in_list(desc, view, -1);
        break;
    case card_button_next:
        move_in_list(desc, view, +1);
        break;
    case card_button_edit:
        edit_record(desc, view);
        break;
    case card_button_list:
        if (desc.has(ADF_TABLE))
            (void)open_table_element_list(desc.tag, {});
        else
            (void)open_archive_element_list({.archives = {desc.tag}});
        break;
    case card_button_new:
        if (right_granted(desc, Right::add))
            card_message(desc, view, card_new_record);
        break;
    }
}

void save_card(ArchiveDesc& desc, CardView& view)
{
    // A refusing field or page answers its message's outcome, which is positive.
    if (view.collect_fields() != 0)
        return;
    bool new_record = desc.record_id == 0;
    // The save itself is what the rights guard, not only the Edit button.
    if (refused_as_unread(desc) || !right_granted(desc, new_record ? Right::add : Right::modify))
        return;
    // The table's question comes first, then the handler's checks; either one ends the save with
    // nothing written.
    if (!table_save_confirmed(desc, new_record) || !card_checks_passed(desc))
        return;
    (void)send_card_event(desc, CARD_EV_BEFORE_SAVE);
    // The form is gathered after the before-save event, so values a handler puts on its pages in
    // answer to it are included.
    collect_card_form(desc, view);
    // A new record need not belong to the rows selected, so the list goes back to the whole
    // archive and the record can be reached in it.
    if (new_record && desc.sel_count != -1)
        drop_selection(desc);
    // The modified mark is left as it is here, so the card still counts as changed after a failed
    // write.
    if (!write_saved_card(desc, view, new_record))
        return;
    show_after_save(desc, view, new_record);
    view.clear_modified();
    // The saved values may belong at another place in the order, so the sorted rows are dropped.
    desc.sorted = false;
    desc.sorted_rows.clear();
}

bool save_shown_card(ArchiveDesc& desc, CardView& view, Result not_stored)
{
    bool changed = is_card_changed(desc, view);
    if (changed) {
        bool shows_saved = desc.has(ADF_SHOW_SAVED);
        // Set only for this save, so that a new record stays on show when stored instead of giving
        // way to a blank card. The card's own setting is put back right after.
        desc.set(ADF_SHOW_SAVED, true);
        save_card(desc, view);
        desc.set(ADF_SHOW_SAVED, shows_saved);
        // save_card returns nothing, so its success is read from the card: one still marked as
        // changed was not saved.
        if (is_card_changed(desc, view))
            return false; // the save told why
    }
    // A new card left untouched has nothing to work on.
    if (desc.record_id == 0) {
        // The message is for a card that was saved and yet shows no record. One that was never
        // touched is turned down silently.
        if (changed)
            show_message(not_stored);
        return false;
    }
    return true;
}

void duplicate_card(ArchiveDesc& desc, CardView& view)
{
    if (fixed_table(desc.tag)) {
        show_message(msg::cannot_duplicate_or_delete);
        return;
    }
    if (refused_as_unread(desc) || !right_granted(desc, Right::add) ||
        !leave_card_record(desc, view, Tag("ULMO")))
        return;
    // The content is gathered before the new card clears the pages, and is put back on them by
    // copy_master_to_form.
    collect_card_form(desc, view);
    // This opens input on the blank card, so it is ended right below and started again once the
    // copy is in place.
    card_message(desc, view, card_new_record);
    (void)end_card_editing(desc, view, true);
    copy_master_to_form(desc, view);
    (void)send_card_event(desc, CARD_EV_DUPLICATED);
    // Marked as changed at once: the copy can be saved without further typing, and leaving it asks
    // first.
    desc.set(ADF_CHANGED | ADF_COPY);
    for_each_page(view, &CardView::redisplay_page);
    set_header_marks(desc, header_marks(desc) & ~(header_has_notes | header_marked_for_deletion));
    // The copy is a record of its own: nothing of it may be kept under the source's id.
    desc.header.id = 0;
    start_card_editing(desc, view);
}

void change_card_kind(ArchiveDesc& desc, CardView& view)
{
    int32_t chosen = send_card_event(desc, CARD_EV_GET_KIND, 0, view.form_data());
    // The present kind chosen again, or no kind at all, changes nothing.
    if (chosen == desc.kind || chosen <= 0)
        return;
    if (!leave_card_record(desc, view, Tag("CHRE"))) {
        (void)send_card_event(desc, CARD_EV_SET_KIND, desc.kind);
        // The user's choice is already on show, so a refusal has to put both handler and view back
        // to the kind the card still has.
        view.show_kind(desc.kind);
        return;
    }
    // The kind is set and announced before the rebuild, because the handler readies the pages
    // during it.
    desc.kind = chosen;
    (void)send_card_event(desc, CARD_EV_SET_KIND, chosen);
    rebuild_card_pages(desc, view);
    // Rows of the former kind are dropped and the paging starts again from none.
    if (desc.has(ADF_PAGED))
        init_paged_rows(desc, 0, desc.paged_capacity);
    for_each_page(view, &CardView::preset_page);
    start_card_editing(desc, view);
    load_card_template(desc);
    if (desc.template_mode != 0)
        apply_card_template(desc, view);
}

void toggle_card_currency(ArchiveDesc& desc, CardView& view)
{
    bool second = !desc.has(ADF_SECOND_CURRENCY);
    desc.set(ADF_SECOND_CURRENCY, second);
    // The shown currency is switched before the pages are drawn again, so that they come up in it.
    set_shown_currency_euro(second);
    view.show_currency(second);
    for_each_page(view, &CardView::redisplay_page);
    (void)send_card_event(desc, CARD_EV_CURRENCY, second ? 1 : 0);
}

void update_card_buttons(ArchiveDesc& desc, CardView& view)
{
    if (desc.template_mode != 0) {
        view.show_buttons(card_bar::save_bit | card_bar::esca_bit, false);
        return;
    }
    int32_t mask = card_bar::esca_bit | card_bar::list_bit;
    if (is_card_changed(desc, view))
        mask |= card_bar::save_bit;
    if (desc.list_pos > 1)
        mask |= card_bar::prev_bit;
    // With 10 records and the card at position 11, Previous is live, Next, New and Edit are not,
    // and the template button is offered.
    bool template_button = on_new_position(desc);
    if (!template_button) {
        mask |= card_bar::next_bit | card_bar::newr_bit;
        if (desc.edit_state != CARD_LOCKED)
            mask |= card_bar::edit_bit;
    }
    if (fixed_table(desc.tag)) {
        mask &= ~card_bar::newr_bit;
        // In a fixed table the step past the last entry would lead to a new card, so Next ends at
        // position 10 of 10.
        if (desc.list_pos == desc.list_count)
            mask &= ~card_bar::next_bit;
    }
    view.show_buttons(mask, template_button);
}

// ---- Editing

bool is_card_changed(const ArchiveDesc& desc, const CardView& view)
{
    return view.modified() || desc.has(ADF_CHANGED) || desc.has(ADF_NOTES_CHANGED);
}

bool leave_card_record(ArchiveDesc& desc, CardView& view, Tag question)
{
    // Without open input there is nothing to lose, so no question is asked.
    if (desc.edit_state == CARD_IDLE)
        return true;
    if (is_card_changed(desc, view)) {
        if (ask_card_question(question, desc.tag) != 0)
            return false;
        // Only the view's mark is cleared here; the descriptor's own marks go when clear_card
        // prepares the next record.
        view.clear_modified();
    }
    (void)end_card_editing(desc, view, true);
    return true;
}

void start_card_editing(ArchiveDesc& desc, CardView& view)
{
    if (desc.edit_state != CARD_IDLE)
        return;
    view.start_input();
    // The state follows from record_id, so callers must set the id before they start input.
    desc.edit_state = desc.record_id != 0 ? CARD_EDITING : CARD_EDITING_NEW;
    set_card_lock_message(desc, view, -1);
}

bool end_card_editing(ArchiveDesc& desc, CardView& view, bool abandon)
{
    if (desc.edit_state == CARD_IDLE)
        return true;
    // When the view refuses, lock and state both stay, so the card is still consistently in
    // editing.
    if (!view.end_input(abandon))
        return false;
    lock_card_record(desc, view, false);
    desc.edit_state = CARD_IDLE;
    return true;
}

void rebuild_card_pages(ArchiveDesc& desc, CardView& view)
{
    // The old pages are closed first, then the handler readies those of the present kind, and last
    // each one is opened from its form id. Page 1 has index 0 there.
    for_each_page(view, &CardView::close_page);
    (void)send_card_event(desc, CARD_EV_PAGES_READY);
    for (int page = 1; page <= card_pages; ++page)
        if (view.has_page(page))
            view.open_page(page, desc.page_form_ids[static_cast<size_t>(page - 1)]);
    // Pages just opened do not have the company's decimals yet.
    show_company_quantities(desc, view);
}

void apply_field_options(ArchiveDesc& desc, CardView& view)
{
    const std::vector<FieldOption>& options = company_state().field_options;
    auto first = static_cast<size_t>(std::max(desc.field_option_offset, 0));
    // With offset 4 and count 3 the options 4, 5 and 6 are applied. The size of the list bounds
    // the run as well, and a negative offset counts as 0.
    for (size_t i = first; i < first + static_cast<size_t>(desc.field_option_count) && i < options.size();
         ++i) {
        const FieldOption& option = options[i];
        // The field_opt_set bit is inverted on the way: a value stored without it puts the option
        // on, one stored with it takes the option off.
        view.set_field_option(card_page_number(option.page), option.field,
                              static_cast<uint32_t>(option.value) ^ field_opt_set);
    }
}

void recount_card_list(ArchiveDesc& desc)
{
    recount_list(desc);
    // The open list shows the new counts at once, not only once the archive's change is polled.
    if (archive_window_hooks().show_count)
        archive_window_hooks().show_count(desc, 0);
}

} // namespace velto
