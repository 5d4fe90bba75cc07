/*
 * Runs the window that splits one card row's quantity among lots, for loading or unloading.
 * open_lot_entry resets the single shared LotWindow and opens the form; show_request then fills
 * the header, the grid and the working list, which has one entry for each grid row. Each typed
 * cell comes through rows_cell, which checks it, copies the row to its working entry and renews
 * the totals. The stock checks measure the working list, so a row must be stored there before its
 * lot is measured. Accepting fills the accepted lots and the quantity left before the card is told
 * of the outcome, and both stay readable until the next opening.
 */
#include "app/warehouse/lot_entry.h"

#include "app/cards/card_controls.h"
#include "app/cards/card_dialogs.h"
#include "app/cards/card_state.h"
#include "app/cards/page_images.h"
#include "app/shell/company.h"
#include "app/shell/dictionary.h"
#include "app/shell/grid_fields.h"
#include "app/shell/lookups.h"
#include "app/shell/member_procs.h"
#include "app/shell/message_boxes.h"
#include "database/db.h"
#include "platform/host/desktop.h"
#include "records/lot.h"
#include "records/system_status.h"
#include "resources/shell/messages.h"
#include "resources/shell/warehouse_messages.h"
#include "resources/warehouse/lot_entry.h"
#include "resources/warehouse/lots.h"
#include "storage/layout/record.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/members.h"
#include "ui/grid/grid.h"
#include "ui/grid/grid_input.h"
#include "ui/grid/grid_item.h"
#include "ui/items/control_items.h"

#include <algorithm>
#include <optional>

namespace velto {

namespace {

inline constexpr Tag header_page{"FM01"}, rows_page{"FM02"};
namespace items = item::lot_entry;

using Header = LotEntryPageBuffer;
using Rows = LotEntryRows::Buffer;
using row_tags = LotEntryRows::tags;
using Status = SystemStatus;

// The company's lot options, as the window reads them when it opens.
struct LotOptions
{
    // must_exist and check_expiry count only when unloading with unload_lots set. The three
    // required flags are tested only when loading, on the first row.
    bool unload_lots = false, must_exist = false, check_stock = false, check_expiry = false;
    bool code_required = false, expiry_required = false, production_required = false;
    bool serial_numbers = false, scanner = false;
};

LotOptions read_lot_options()
{
    // The status is refreshed before it is read; the flags are then copies, so they stay the same
    // while the window is open.
    refresh_local_status();
    const SystemStatus& status = company_state().status;
    return {
        .unload_lots = status.lot_handling.has(Status::LotHandling::unloads),
        .must_exist = status.lot_unload_checks.has(Status::LotUnloadChecks::lot_must_exist),
        .check_stock = status.lot_unload_checks.has(Status::LotUnloadChecks::check_lot_stock),
        .check_expiry = status.lot_unload_checks.has(Status::LotUnloadChecks::check_expiry_date),
        .code_required = status.lot_required_fields.has(Status::LotRequiredFields::identifier),
        .expiry_required = status.lot_required_fields.has(Status::LotRequiredFields::expiry_date),
        .production_required = status.lot_required_fields.has(Status::LotRequiredFields::production_date),
        .serial_numbers = status.lot_mode.has(Status::LotMode::serial_numbers),
        .scanner = status.barcode_options.has(Status::BarcodeOptions::scanner),
    };
}

// The state of the one lot window, shared by the form's callbacks and the functions the card
// calls. Only one request can be held at a time.
struct LotWindow
{
    LotEntryRequest request;
    LotOptions options;
    LotList working; // one entry behind each grid row
    // Filled by accept and kept after the window closes, for the card to read; a cancel leaves it
    // empty.
    LotList accepted;
    Quantity left;
    WindowId window = no_window;
    // Set when the form opens and null again once closed has run, so whatever reads or writes the
    // pages must come before that.
    FormRecord* form = nullptr;
};

LotWindow& lot_window()
{
    static LotWindow state;
    return state;
}

bool unloading()
{
    return lot_window().request.entry_case == LotEntryCase::unloading;
}
bool loading()
{
    return lot_window().request.entry_case == LotEntryCase::loading;
}

Quantity zero()
{
    return Quantity(0, 0);
}

// Quantities keep the scale the row's quantity is typed in.
Quantity add(const Quantity& a, const Quantity& b)
{
    return a + b;
}

bool blank(std::string_view text)
{
    // Blanks and zero bytes both count as empty. The explicit length 2 is needed, since the
    // literal would otherwise end at its zero byte.
    return text.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos;
}

LotEntryRow cleared_row()
{
    // The quantity is set to zero explicitly after the clearing, as the totals add it up for
    // unused rows too.
    LotEntryRow row{};
    RLClearRecord(record_image(row));
    row.lot_id = 0;
    row.quantity = zero();
    return row;
}

LotEntryRow grid_row(const LotEntry& entry)
{
    // The entry's stored code and stored quantity have no place in the row; they live only in the
    // working list, which is why rows are copied into entries and never replace them.
    LotEntryRow row = cleared_row();
    row.lot_id = entry.lot_id;
    row.lot_code.assign_cut(entry.code.view());
    row.quantity = entry.quantity;
    row.production_date = entry.production_date;
    row.expiry_date = entry.expiry_date;
    return row;
}

// The row's five fields become the entry's, its quantity the current one; the stored one stays.
void store_row(const LotEntryRow& row, LotEntry& entry)
{
    entry.lot_id = row.lot_id;
    entry.code.assign_cut(row.lot_code.view());
    entry.quantity = row.quantity;
    entry.production_date = row.production_date;
    entry.expiry_date = row.expiry_date;
    entry.current_quantity = row.quantity;
}

// The article's lot of this code. A read that failed is its own result: taken
// for a lot not stored, it would let an unload pass the lot's stock checks.
Result find_lot(std::string_view code, std::optional<Lot>& lot)
{
    // The key needs the article as well as the code: the same lot code under another article is
    // another lot.
    Lot::keys::by_article_code_lot_code key{};
    key.article_code.assign_cut(lot_window().request.article_code);
    key.lot_code.assign_cut(code);
    db::Found<Lot> found = db::find<Lot>(Lot::by_article_code_lot_code.number, key.bytes());
    TRY(found.error);
    lot = found.record;
    return 0;
}

// What the whole card has changed of the lot, the rows of this window included.
Quantity card_change(std::string_view code)
{
    const LotWindow& state = lot_window();
    // This window's rows come from the working list, not from the grid, so a quantity just typed
    // counts only after store_row.
    Quantity change = lot_change(state.working, code);
    // The callback is optional; without it only this window's rows are counted.
    if (state.request.changed_elsewhere)
        change = add(change, state.request.changed_elsewhere(state.request.article_code, code));
    return change;
}

// The lot's stock as this card leaves it: what is stored, less what the card takes since.
Quantity available_of(const Lot& lot)
{
    // Below zero when the card takes more than there is: with 10 in stock and a change of 12 the
    // result is -2, the amount overdrawn.
    return lot.stock_quantity - card_change(lot.lot_code.view());
}

bool expired(DayNumber expiry)
{
    // A lot without an expiry date counts as expired here. One that expires on the request's own
    // date is still good, as only an earlier date fails.
    return expiry.is_null() || expiry < lot_window().request.date;
}

Header show_totals(const Rows& rows)
{
    // The header is read back from its page, so the page must have been written before the first
    // call. For a quantity of 10 and rows of 4 and 3, assigned becomes 7 and left 3; left goes
    // below zero when the rows exceed the quantity.
    Header header = read_grid_buffer<Header>(lot_window().form, header_page);
    Quantity assigned = zero();
    for (const LotEntryRow& row : rows)
        assigned = add(assigned, row.quantity);
    header.assigned = assigned;
    header.left = header.quantity - assigned;
    write_grid_buffer(lot_window().form, header_page, header);
    return header;
}

// ---- Field checks

Result lot_code_typed(Rows& rows, size_t index)
{
    LotWindow& state = lot_window();
    LotEntryRow& row = rows[index];
    if (blank(row.lot_code.view())) {
        // Clearing the code empties the whole row, so no quantity, date or lot id stays behind
        // without a lot.
        row = cleared_row();
        if (state.options.scanner)
            GRSetNextFieldStep(0);
        return 0;
    }
    std::optional<Lot> lot;
    TRY(find_lot(row.lot_code.view(), lot));
    // These refusals come before the row is filled in, so a refused code brings in neither dates
    // nor a quantity.
    if (unloading() && state.options.unload_lots && state.options.must_exist) {
        if (!lot)
            return msg::code_not_found;
        if (state.options.check_expiry && expired(lot->expiry_date))
            return msg::lot_expired;
    }
    if (lot) {
        row.lot_id = lot->header.id;
        row.production_date = lot->production_date;
        row.expiry_date = lot->expiry_date;
    }
    // With serial numbers each entry of the code adds one piece. Otherwise the row takes what is
    // still unassigned on top of what it has: for 10 pieces with 4 in another row and 2 here, left
    // is 4 and this row becomes 6.
    if (state.options.serial_numbers)
        row.quantity = add(row.quantity, Quantity(1, 0));
    else if (Header header = show_totals(rows); header.left.sign() > 0)
        row.quantity = add(row.quantity, header.left);
    // The cut measures the lot as the quantity check does: its stock less what the card takes.
    if (lot && unloading() && state.options.check_stock) {
        // The row goes into the working list first, or available_of would measure the lot without
        // the quantity just proposed. With 4 in stock, a proposed 6 gives -2 and the row is cut to
        // 4.
        store_row(row, state.working[index]);
        Quantity available = available_of(*lot);
        if (available.sign() < 0)
            row.quantity = add(row.quantity, available);
    }
    // With a scanner the step is a whole row, to the next lot code; otherwise it is one field.
    GRSetNextFieldStep(state.options.scanner ? LotEntryRows::fields_per_row : 1);
    return 0;
}

Result quantity_typed(const Rows& rows, size_t index)
{
    LotWindow& state = lot_window();
    const LotEntryRow& row = rows[index];
    if (!unloading() || !state.options.unload_lots || !state.options.check_stock ||
        blank(row.lot_code.view()))
        return 0;
    std::optional<Lot> lot;
    TRY(find_lot(row.lot_code.view(), lot));
    // A code not on file has no stock to measure and passes here; whether it may be used at all is
    // decided when the code is typed.
    if (!lot)
        return 0;
    // Stored before measuring, so that the lot's change includes the new quantity instead of the
    // previous one.
    store_row(row, state.working[index]);
    return available_of(*lot).sign() < 0 ? msg::lot_stock_short : Result{0};
}

// A stored lot keeps its dates: they are the lot card's to change.
Result date_typed(LotEntryRow& row, size_t index, Tag field)
{
    const LotWindow& state = lot_window();
    if (row.lot_id != 0) {
        // The working entry still holds the dates from before this typing, because rows_cell
        // stores the row only after the check. Both dates are put back, and the message comes only
        // if the field typed was really changed.
        const LotEntry& entry = state.working[index];
        bool changed = field == row_tags::production_date ? row.production_date != entry.production_date
                                                          : row.expiry_date != entry.expiry_date;
        row.production_date = entry.production_date;
        row.expiry_date = entry.expiry_date;
        if (changed)
            return msg::stored_lot_dates;
    }
    // From here only an expiry date typed while unloading matters. A missing date and a past one
    // get different messages, unlike in expired.
    if (field != row_tags::expiry_date || !unloading() || !state.options.unload_lots ||
        !state.options.check_expiry)
        return 0;
    if (row.expiry_date.is_null())
        return msg::lot_expiry_missing;
    return row.expiry_date < state.request.date ? msg::lot_expired : Result{0};
}

Result row_typed(Rows& rows, size_t index, Tag field)
{
    if (field == row_tags::lot_code)
        return lot_code_typed(rows, index);
    if (field == row_tags::quantity)
        return quantity_typed(rows, index);
    if (field == row_tags::production_date || field == row_tags::expiry_date)
        return date_typed(rows[index], index, field);
    return 0;
}

// ---- The page's checks, before "Accetta" and on leaving the rows

Result page_checks(const Rows& rows)
{
    const LotWindow& state = lot_window();
    // The expiry result is held back rather than returned at once, so that a quantity over the
    // limit, tested last, is told in its place. Among several failing rows the last one decides
    // the message.
    Result result = 0;
    if (unloading() && state.options.unload_lots && state.options.check_expiry)
        for (const LotEntryRow& row : rows)
            if (!blank(row.lot_code.view()) &&
                (row.expiry_date.is_null() || row.expiry_date < state.request.date))
                result = row.expiry_date.is_null() ? msg::lot_expiry_missing : msg::lot_expired;
    if (loading()) {
        // Only the first row has to satisfy the company's required fields; the rows below it are
        // not tested for them.
        const LotEntryRow& first = rows[0];
        if (state.options.code_required && blank(first.lot_code.view()))
            return msg::lot_code_required;
        if (state.options.expiry_required && first.expiry_date.is_null())
            return msg::lot_expiry_required;
        if (state.options.production_required && first.production_date.is_null())
            return msg::lot_production_required;
    }
    // Relies on the left quantity that show_totals last wrote to the header. Assigning too little
    // passes; only assigning too much is refused.
    Header header = read_grid_buffer<Header>(state.form, header_page);
    return header.left.sign() < 0 ? msg::lots_over_quantity : result;
}

// A stored lot's dates are its card's: the caret on one of them types nothing.
void lock_stored_dates(FieldGrid* grid, const Rows& rows, Tag field, int32_t cell)
{
    // Cells count from 1 across the rows, so cells 1 to fields_per_row belong to row 0 and the
    // next one opens row 1. The max keeps a cell of 0 from giving a negative index.
    auto index = static_cast<size_t>(std::max(0, cell - 1) / LotEntryRows::fields_per_row);
    bool stored_date = (field == row_tags::production_date || field == row_tags::expiry_date) &&
                       index < rows.size() && rows[index].lot_id != 0;
    (void)GRSetEditLock(grid, stored_date ? static_cast<int16_t>(msg::stored_lot_dates) : int16_t{0});
}

Result rows_cell(FieldGrid* grid, uint8_t* record, Tag field, int32_t operation, Param, int32_t length)
{
    RecordImage image{.length = sizeof(Rows), .data = record};
    std::optional<Rows> shown = read_page<Rows>(image);
    if (!shown)
        return 0;
    Rows& rows = *shown;
    // On entering a cell the number of the cell arrives in length, not in operation.
    if (operation == cell_entered) {
        lock_stored_dates(grid, rows, field, length);
        return 0;
    }
    if (operation == cell_leaving || operation == cell_final_check)
        return page_checks(rows);
    // The named operations are handled above; what remains is a typed cell, whose number from 1 is
    // the operation itself.
    if (operation < 1)
        return 0;
    auto index = static_cast<size_t>((operation - 1) / LotEntryRows::fields_per_row);
    if (index >= rows.size())
        return 0;
    // The check runs before the row is stored because date_typed compares with the entry's earlier
    // dates. The row is stored and written back even when refused, since the check may have
    // corrected it.
    Result result = row_typed(rows, index, field);
    store_row(rows[index], lot_window().working[index]);
    (void)write_page(image, rows);
    GRRefreshFields(grid);
    show_totals(rows);
    return result;
}

// ---- Opening and closing

void show_request(WindowId window, FormRecord* form)
{
    LotWindow& state = lot_window();
    state.window = window;
    state.form = form;
    // Read before the rows are filled and the callback is set, so that the checks find the
    // company's options in place.
    state.options = read_lot_options();
    FMSetGridCallback(form, rows_page, rows_cell);
    // The lots of a card's row show their quantities as the card shows the row's.
    for (Tag page : {header_page, rows_page})
        FMSetGridNumberFormat(form, page, company_quantity_format);
    Header header{};
    RLClearRecord(record_image(header));
    header.article_code.assign_cut(state.request.article_code);
    header.description.assign_cut(state.request.description);
    header.date = state.request.date;
    header.quantity = state.request.quantity;
    // Has to precede show_totals, which takes the quantity from this page to work out what is
    // left.
    write_grid_buffer(form, header_page, header);
    // A row with more lots than the window holds shows and hands back the first hundred.
    state.working.assign(lots_per_row,
                         LotEntry{.quantity = zero(), .stored_quantity = zero(), .current_quantity = zero()});
    Rows rows;
    rows.fill(cleared_row());
    for (size_t n = 0; n < state.request.lots.size() && n < lots_per_row; ++n) {
        // The whole entry is copied, its stored code and quantity included; lot_change needs those
        // to know what the lot's stock already reflects.
        state.working[n] = state.request.lots[n];
        rows[n] = grid_row(state.request.lots[n]);
    }
    write_grid_buffer(form, rows_page, rows);
    // A click in the scroller's trough moves the rows by as many as are in sight.
    if (const FieldGrid* grid = FMGetItemGrid(form, rows_page))
        if (std::optional<ScrollBarValues> bar = scroll_bar_values(form, items::vsfm)) {
            // At least 1, so that the page step is never zero even when the grid reports no
            // visible rows.
            bar->page = std::max<int32_t>(grid->layout->visible_rows, 1);
            keep_scroll_bar_at(form, items::vsfm, *bar);
        }
    show_totals(rows);
    (void)FMSetFormModified(form, 0);
    (void)FMSendItemMessage(window, form, items::buts, WEnableParts, 0, items::buts_all);
    (void)FMMoveFocus(window, form, rows_page, LotEntryRows::lot_code);
}

void beep(int times)
{
    // The desktop is asked for again at each turn, and the loop ends if there is none.
    for (int n = 0; n < times && host::desktop(); ++n)
        host::desktop()->beep();
}

// The first lot whose stock the rows overdraw, told with its code.
bool stock_short(const Rows& rows)
{
    const LotWindow& state = lot_window();
    if (!unloading() || !state.options.unload_lots || !state.options.check_stock)
        return false;
    // Each lot is measured with the whole card's change, so rows sharing a lot are taken together:
    // with 10 in stock, two rows of 6 give -2, though either alone would fit.
    for (const LotEntryRow& row : rows) {
        if (blank(row.lot_code.view()))
            continue;
        std::optional<Lot> lot;
        if (Result read = find_lot(row.lot_code.view(), lot); failed(read)) {
            report_read_failure(read, Lot::tag);
            return true; // the window stays open: the stock could not be measured
        }
        // A lot not on file is passed over, as it has no stock to overdraw.
        if (!lot || available_of(*lot).sign() >= 0)
            continue;
        std::string text = dictionary_text(text::lot_short_on_accept).value_or("%s");
        // Only the first mark is replaced by the code; a text without one is shown as it is.
        if (size_t at = text.find("%s"); at != std::string::npos)
            text.replace(at, 2, std::string(row.lot_code.view()));
        (void)run_message_box(text, 1, buttons::ok);
        (void)FMMoveFocus(state.window, state.form, rows_page, LotEntryRows::lot_code);
        return true;
    }
    return false;
}

// The card is where the user goes on, even after a message inside the window.
void back_to_card()
{
    activate_card_window(lot_window().request.card);
}

void closed(FormRecord* form, bool confirmed)
{
    LotWindow& state = lot_window();
    // The form is let go before the card is told, so the card's answer to the outcome finds no
    // form in the shared state.
    state.form = nullptr;
    form->close_request = -1;
    if (state.request.card)
        report_dialog_outcome(*state.request.card, lot_entry_tag, confirmed);
}

void accept(WindowId window, FormRecord* form)
{
    // If the form's data cannot be collected nothing is accepted and the window stays open.
    if (failed(FMGetFormData(window, form, nullptr)))
        return;
    LotWindow& state = lot_window();
    Rows rows = read_grid_buffer<Rows>(form, rows_page);
    // The entries are brought in line with the grid before stock_short, which measures them, and
    // before the accepted lots are copied from them.
    for (size_t n = 0; n < rows.size(); ++n)
        store_row(rows[n], state.working[n]);
    if (stock_short(rows))
        return;
    Header header = show_totals(rows);
    state.left = header.left;
    // Lots that miss the quantity are told, not refused: the row's mark shows it.
    if (!state.left.is_zero())
        beep(3);
    // Filled before closed reports to the card. Rows without a code are left out, so the accepted
    // lots may be fewer than the grid rows, and their positions need not match.
    state.accepted.clear();
    for (size_t n = 0; n < rows.size(); ++n)
        if (!blank(rows[n].lot_code.view()))
            state.accepted.push_back(state.working[n]);
    closed(form, true);
}

int32_t lot_entry_proc(WindowId window, FormRecord* form, FormItem*, Tag tag, int32_t event, Param p1,
                       Param p2)
{
    switch (event) {
    case form_event_opened:
        show_request(window, form);
        break;
    case form_event_closed:
        // Only the working list is dropped; the request is still needed to return to the card, and
        // the accepted lots to be read by it.
        lot_window().working.clear();
        back_to_card();
        break;
    // The rows follow their scroll bar; the bar follows the rows as the grid shows them.
    case form_event_changed:
        // A bar that moves while the window closes has no rows left to move.
        if (tag == items::vsfm && FMGetItemGrid(form, rows_page))
            (void)FMSendItemMessage(window, form, rows_page, WMFORM_MSG_VMOVE, p1 - p2, 0);
        else if (tag == rows_page)
            (void)FMSendItemMessage(window, form, items::vsfm, WSelect, 0, p1);
        break;
    case form_event_track_start:
    case form_event_track_end:
        if (tag == items::vsfm) {
            // Follow is 1 when the drag ends and 0 when it starts, so the grid is switched at both
            // ends of a drag.
            Param follow = event == form_event_track_end ? 1 : 0;
            if (FMGetItemGrid(form, rows_page))
                (void)FMSendItemMessage(window, form, rows_page, WMFORM_MSG_AUTO_B2V, follow, follow);
        }
        break;
    case form_event_action:
        if (tag != items::buts)
            break;
        // Cancelling closes without touching the accepted lots, and reports the dialog as not
        // confirmed.
        if (p2 == items::annu_button)
            closed(form, false);
        else if (p2 == items::acce_button)
            accept(window, form);
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

// The net quantity a list takes from one lot beyond what was stored. Going from 5 to 8 of lot A
// gives 3; moving a stored 5 from A to B gives -5 for A and 5 for B, so the two codes are tested
// separately.
Quantity lot_change(const LotList& lots, std::string_view code)
{
    Quantity change = zero();
    // Without this, entries with no code would match a blank one and be added together as if they
    // were one lot.
    if (blank(code))
        return change;
    // Stops at the number of lots the window can hold, even if the list is longer.
    for (size_t n = 0; n < lots.size() && n < lots_per_row; ++n) {
        if (lots[n].code.view() == code)
            change = add(change, lots[n].current_quantity);
        if (lots[n].stored_code.view() == code)
            change = change - lots[n].stored_quantity;
    }
    return change;
}

// Negative when the lots fall short of the quantity, zero when they match, positive when they
// exceed it: lots of 4 and 3 against 10 give a negative result. An empty list counts as zero.
int compare_lots_quantity(const Quantity& quantity, const LotList& lots)
{
    Quantity sum = zero();
    for (const LotEntry& entry : lots)
        sum = add(sum, entry.quantity);
    return (sum - quantity).sign();
}

void open_lot_entry(LotEntryRequest request)
{
    LotWindow& state = lot_window();
    // Clears the previous lots and remainder first, so a cancelled window cannot leave the answer
    // of an earlier one.
    state = LotWindow{};
    state.request = std::move(request);
    state.left = zero();
    if (state.request.card)
        dialog_card() = state.request.card;
    open_card_dialog(window::lot_entry);
}

// Refers to the shared state, so the contents change with the next opening; copy them to keep
// them. An empty list may mean a cancel or an acceptance without codes, which only the reported
// outcome tells apart.
const LotList& accepted_lots()
{
    return lot_window().accepted;
}

// What the accepted rows left unassigned; it stays zero until a window is accepted.
Quantity quantity_without_lots()
{
    return lot_window().left;
}

void register_lot_entry_window()
{
    set_form_proc(proc_slot::lot_entry, lot_entry_proc);
}

} // namespace velto
