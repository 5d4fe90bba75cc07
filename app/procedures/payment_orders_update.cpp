/*
 * Shows the open instalments of a payment run a page at a time, lets the user set each to be paid
 * or suspended, and writes the changed states back. Opening the window collects the instalments
 * into one static UpdateWindow, which the paging, the grid callback and the totals share. Editing
 * the grid touches only an entry's `pending`, while `stored` keeps the state that was read.
 * Accepting compares the two and writes those that differ through apply_payment_states. A page has
 * to be collected from the grid before another is shown, since its rows are matched to the entries
 * by position.
 */
#include "app/procedures/payment_orders_update.h"

#include "app/procedures/procedure_support.h"
#include "app/shell/company_settings.h"
#include "app/shell/form_controls.h"
#include "app/shell/grid_fields.h"
#include "app/shell/lookups.h"
#include "app/shell/member_procs.h"
#include "app/shell/messages.h"
#include "app/shell/progress.h"
#include "app/shell/prompts.h"
#include "app/shell/window_routines.h"
#include "business/amounts.h"
#include "database/db.h"
#include "platform/core/text.h"
#include "platform/host/desktop.h"
#include "records/bank.h"
#include "records/customer_supplier.h"
#include "records/journal_entry.h"
#include "resources/payments/payment_orders.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"
#include "ui/grid/grid.h"

#include <algorithm>
#include <cstdio>

namespace velto {

using namespace literals;

namespace {

constexpr Tag update_tag("ADPA");
constexpr Tag rows_grid("FM01"), totals_grid("FM02"), page_text("PAGS"), buttons_item("buts");
constexpr int32_t not_written = -20108;

PaymentState state_of(OpenItem::PaymentState state)
{
    // Any value other than suspended reads as normal. The caller puts the answer in both `stored`
    // and `pending`, so such an item is not rewritten until the user changes it.
    return state == OpenItem::PaymentState::suspended ? PaymentState::suspended : PaymentState::normal;
}

// Logged for the support's eyes, and shown: the user believes it done.
void report_state_failure(Tag archive, Result failure, const PaymentStateEntry& entry)
{
    (void)VDXAdd_Internal_Err(archive, failure, not_written, nullptr);
    show_write_failure(failure, update_tag,
                       "Lo stato della partita " + entry.supplier + " " + entry.document_number +
                           std::string(" non è stato aggiornato."_w));
}

// The entry that opened the item first; an entry that is gone leaves the item alone to change.
Result apply_one(const PaymentStateEntry& entry)
{
    // The item is read afresh, not rebuilt from the list, so that its other fields go back as they
    // stand now.
    db::Found<OpenItem> found = db::find_by_id<OpenItem>(entry.item_id);
    if (!found) {
        if (failed(found.error))
            report_read_failure(found.error, OpenItem::tag);
        return found.error; // 0 for one gone since it was listed
    }
    OpenItem item = *found;
    // With entry number 0 there is nothing to look up, and only the item is changed.
    db::Found<JournalEntry> posted = item.journal_entry_number != 0
                                         ? db::find_by_id<JournalEntry>(item.journal_entry_number)
                                         : db::Found<JournalEntry>{};
    // A read that fails stops here with neither record written, unlike an entry that is merely
    // absent.
    if (failed(posted.error)) {
        report_read_failure(posted.error, JournalEntry::tag);
        return posted.error;
    }
    if (posted) {
        JournalEntry changed = *posted;
        // The cast carries the bare number over, here and for the item below, so the enumerators
        // of the three PaymentState types must keep the same values.
        changed.payment_state = static_cast<JournalEntry::PaymentState>(entry.pending);
        if (Result written = db::put(changed, changed.header.id); failed(written)) {
            report_state_failure(JournalEntry::tag, written, entry);
            return written;
        }
    }
    item.payment_state = static_cast<OpenItem::PaymentState>(entry.pending);
    if (Result written = db::put(item, item.header.id); failed(written)) {
        report_state_failure(OpenItem::tag, written, entry);
        return written;
    }
    return 0;
}

} // namespace

std::vector<PaymentStateEntry> collect_payment_order_items(const PaymentOrderRun& run, Result* error)
{
    std::vector<PaymentStateEntry> out;
    // An item with several instalments in the range can give several entries with the same
    // item_id. The state belongs to the item, so changing one of those rows changes it for the
    // whole item.
    for (const PayableInstalment& p : payable_instalments(run, error)) {
        PaymentState state = state_of(p.item.payment_state);
        // The values follow the order in which PaymentStateEntry declares its fields, ending with
        // `stored` and `pending`. Neighbours of the same type, such as the two at the end, could
        // be swapped without the compiler noticing.
        out.push_back({p.item.header.id, p.maturity.due_date, p.item.party_code.str(),
                       p.item.document_number.str(), p.item.document_date, p.item.vat_protocol,
                       p.item.payment_terms_code.str(), p.maturity.open, state, state});
    }
    return out;
}

PaymentStateTotals payment_state_totals(std::span<const PaymentStateEntry> entries)
{
    const business::CompanySettings company = company_settings();
    PaymentStateTotals totals;
    for (const PaymentStateEntry& e : entries) {
        // Every entry lands on exactly one side and in the total: residuals of 100 and 50 with the
        // second suspended give 100 to pay, 50 suspended, 150 in all.
        AmountPair& side = e.pending == PaymentState::suspended ? totals.suspended : totals.to_pay;
        side = business::add_amount_pair_to(company, side, e.residual);
        totals.total = business::add_amount_pair_to(company, totals.total, e.residual);
    }
    return totals;
}

Result apply_payment_states(std::span<const PaymentStateEntry> entries)
{
    db::Transaction transaction;
    Result first_failure = 0;
    int32_t position = 0;
    for (const PaymentStateEntry& entry : entries) {
        // Stepped before the unchanged entries are skipped, so the count ends at the number of
        // entries, which is the length accept() gives the status box.
        step_status_box(++position);
        if (entry.pending == entry.stored)
            continue;
        // A failure does not end the loop. Only the first one is kept for the answer, as apply_one
        // has already shown each of them.
        if (Result applied = apply_one(entry); failed(applied) && succeeded(first_failure))
            first_failure = applied;
    }
    // Committed even when some entries failed, so that the others stand. If the commit itself
    // fails, its code is answered in place of any entry's.
    Result committed = transaction.commit();
    if (failed(committed)) {
        show_write_failure(committed, update_tag, "Gli stati delle partite non sono stati aggiornati."_w);
        return committed;
    }
    return first_failure;
}

// ---- The window

namespace {

// Has to equal the number of rows in Rows: first_of_page() steps by this constant, while the loops
// run to rows.size(). With a shorter buffer some entries would never be shown, with a longer one
// pages would overlap.
constexpr int rows_per_page = 55;
// Turns a cell number into a row in rows_cell, so it has to follow the columns of the grid.
constexpr size_t cells_per_row = 10;
using Rows = PaymentStateRows::Buffer;

// What the window's callbacks share between events. An entry's index is its place in the list: row
// n of the page shows entries[first_of_page() + n], so the vector must not be reordered while the
// window is open.
struct UpdateWindow
{
    std::vector<PaymentStateEntry> entries;
    int page = 1;
    WindowId opener = no_window;
    WindowId window = no_window;
    // Set by opened() and cleared on closing; the functions that draw use it without a test, so
    // they may run only between the two.
    FormRecord* form = nullptr;
};

// One instance for the whole program, so one such window at a time; opening it again starts the
// state over.
UpdateWindow& update_window()
{
    static UpdateWindow state;
    return state;
}

// Rounds up, and never answers less than 1: 55 entries give 109 / 55 = 1, 56 give 110 / 55 = 2,
// and an empty list still shows as page 1/1.
int page_count()
{
    int entries = int(update_window().entries.size());
    return std::max(1, (entries + rows_per_page - 1) / rows_per_page);
}

// Pages count from 1 and entries from 0, so page 3 starts at entry 110.
size_t first_of_page()
{
    return size_t(update_window().page - 1) * rows_per_page;
}

void show_totals()
{
    UpdateWindow& w = update_window();
    // Read before it is written because the same page also holds the bank details, which must
    // survive a change of the totals.
    PaymentStateTotalsPageBuffer page = read_grid_buffer<PaymentStateTotalsPageBuffer>(w.form, totals_grid);
    PaymentStateTotals totals = payment_state_totals(w.entries);
    page.to_pay = totals.to_pay;
    page.suspended = totals.suspended;
    page.total = totals.total;
    write_grid_buffer(w.form, totals_grid, page);
}

// The bank details of the supplier on the caret's row; blank beyond the last entry.
void show_bank_of(size_t index)
{
    UpdateWindow& w = update_window();
    PaymentStateTotalsPageBuffer page = read_grid_buffer<PaymentStateTotalsPageBuffer>(w.form, totals_grid);
    // Blanked first, so that a supplier or a bank that is not found leaves no details of the
    // previous row. The account and the CIN come from the supplier and show even without the bank.
    page.bank_name = {};
    page.abi = {};
    page.cab = {};
    page.account = {};
    page.cin = {};
    if (index < w.entries.size())
        if (std::optional<CustomerSupplier> party =
                shown_record(CustomerSupplier::by_code, w.entries[index].supplier)) {
            if (std::optional<Bank> bank = shown_record(Bank::by_code, party->bank_code.view())) {
                page.bank_name = bank->description;
                page.abi.assign_cut(bank->abi.view());
                page.cab.assign_cut(bank->cab.view());
            }
            page.account = party->bank_account;
            page.cin.assign_cut(party->cin.view());
        }
    write_grid_buffer(w.form, totals_grid, page);
}

void show_page()
{
    UpdateWindow& w = update_window();
    // Zeroed so that a short last page ends in blank rows: with 60 entries, page 2 fills 5 rows
    // and leaves 50 empty.
    Rows rows{};
    size_t first = first_of_page();
    for (size_t n = 0; n < rows.size() && first + n < w.entries.size(); ++n) {
        const PaymentStateEntry& e = w.entries[first + n];
        PaymentStateRow& row = rows[n];
        row.due_date = e.due_date;
        row.supplier_code.assign_cut(e.supplier);
        if (std::optional<CustomerSupplier> party = shown_record(CustomerSupplier::by_code, e.supplier))
            row.name.assign_cut(party->name.view());
        row.document_number.assign_cut(e.document_number);
        row.document_date = e.document_date;
        row.item_number = e.item_id;
        row.protocol = e.protocol;
        row.terms_code.assign_cut(e.terms_code);
        row.amount = e.residual;
        // The enumerator's own number goes to the grid, and rows_cell casts the same number back.
        row.state = int16_t(e.pending);
    }
    write_grid_buffer(w.form, rows_grid, rows);
    char text[24];
    std::snprintf(text, sizeof text, "%d/%d", w.page, page_count());
    (void)FMSendItemMessage(w.window, w.form, page_text, WSet, 0, param_of(text));
    show_totals();
}

// The states typed on the page become the entries' pending states; a state
// other than 1 or 2 is refused where it was typed.
Result rows_cell(FieldGrid* grid, uint8_t* record, Tag field, int32_t operation, Param, int32_t length)
{
    UpdateWindow& w = update_window();
    size_t first = first_of_page();
    if (operation == cell_entered) {
        // On entering a cell, `length` is its number on the page, from 1: cell 23 gives 22 / 10 =
        // 2, the third row. The max keeps a 0 from becoming -1, which would wrap to a huge index.
        show_bank_of(first + size_t(std::max(0, length - 1)) / cells_per_row);
        return 0;
    }
    if (operation < 0)
        return 0;
    RecordImage image;
    GRGetImage(grid, &image);
    // The image describes the grid's layout; pointing it at `record` makes read_page take the
    // values handed to this call. If they cannot be read, the blank rows have state 0, which is
    // never copied to an entry.
    image.data = record;
    Rows rows = read_page<Rows>(image).value_or(Rows{});
    for (size_t n = 0; n < rows.size() && first + n < w.entries.size(); ++n) {
        int16_t state = rows[n].state;
        if (state != 1 && state != 2) {
            // The refusal is limited to the state column and to positive operations. In other
            // cases a row with an invalid state is passed over and its entry keeps its pending
            // state.
            if (operation > 0 && field == Tag("PAST"))
                return msg::payment_state_invalid;
            continue;
        }
        w.entries[first + n].pending = static_cast<PaymentState>(state);
    }
    show_totals();
    return 0;
}

void turn_page(int by)
{
    UpdateWindow& w = update_window();
    int page = w.page + by;
    if (page < 1 || page > page_count())
        return;
    // Collected while w.page still names the old page, because rows_cell places the rows by it;
    // turned first, the old page's states would fall on the new page's entries.
    if (FMGetFormData(w.window, w.form, nullptr) != 0)
        return; // a refused state stays to be mended
    w.page = page;
    show_page();
    (void)FMMoveFocus(w.window, w.form, rows_grid, 1);
}

void opened(WindowId window, FormRecord* form)
{
    UpdateWindow& w = update_window();
    w.window = window;
    w.form = form;
    FMSetGridCallback(form, rows_grid, rows_cell);
    // Needs the window and form stored above. The modified flag is cleared after this fill, so
    // that the accept button stays disabled until something is edited.
    show_page();
    (void)FMSetFormModified(form, 0);
    (void)FMMoveFocus(window, form, rows_grid, 1);
}

void accept(FormRecord* form)
{
    UpdateWindow& w = update_window();
    if (FMGetFormData(w.window, form, nullptr) != 0)
        return;
    show_status_box(procedure_text(text::updating_items), int32_t(w.entries.size()));
    (void)apply_payment_states(w.entries); // each failure shown
    close_default_status_box();
    // Closes even when some states could not be written.
    form->close_request = -1;
}

int32_t update_proc(WindowId window, FormRecord* form, FormItem*, Tag tag, int32_t event, Param, Param value)
{
    switch (event) {
    case form_event_opened:
        opened(window, form);
        break;
    case form_event_idle:
        // Worked out anew at each idle event: on page 1 of 2 with nothing edited, only cancel and
        // next are enabled.
        enable_buttons(window, form, buttons_item,
                       (FMGetFormModified(form) != 0 ? item::payment_orders_update::acce_bit : 0) |
                           item::payment_orders_update::annu_bit |
                           (update_window().page < page_count() ? item::payment_orders_update::next_bit : 0) |
                           (update_window().page > 1 ? item::payment_orders_update::prev_bit : 0));
        break;
    case form_event_action:
        if (tag != buttons_item)
            break;
        if (value == item::payment_orders_update::acce_button)
            accept(form);
        else if (value == item::payment_orders_update::annu_button)
            form->close_request = -1;
        else if (value == item::payment_orders_update::next_button)
            turn_page(1);
        else if (value == item::payment_orders_update::prev_button)
            turn_page(-1);
        break;
    case form_event_closed:
        update_window().form = nullptr;
        if (update_window().opener != no_window)
            host::desktop()->activate_window(update_window().opener);
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

void open_payment_orders_update(const PaymentOrderRun& run, WindowId opener)
{
    UpdateWindow& w = update_window();
    // Clears what an earlier opening left, the page number included.
    w = {};
    w.opener = opener;
    show_status_box(procedure_text(text::collecting_items), archive_records(OpenItem::tag));
    Result read = 0;
    // The list has to be complete before the dialog opens, since opened() draws the first page at
    // once. After a failed read no window opens on a partial list.
    w.entries = collect_payment_order_items(run, &read);
    close_default_status_box();
    if (failed(read))
        return; // shown
    (void)open_dialog_window(window::payment_orders_update);
}

void register_payment_orders_update()
{
    set_form_proc(proc_slot::payment_orders_update, update_proc);
}

} // namespace velto
