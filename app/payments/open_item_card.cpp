/*
 * Runs the card window of an open item: a header page, a second page with either the registration
 * or the instalments, and a page of movements. The kind, preset or computed, picks the page forms
 * and the way due dates are obtained. Loading spreads the stored record and its rows over the
 * pages, field checks recompute the calculated header fields, and collecting turns the pages back
 * into a record and rows. The handler's state carries what the pages do not give back: the
 * registration that opened the item and the rows that did not fit on the movements page.
 */
#include "app/cards/archive_card.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_locks.h"
#include "app/cards/card_registry.h"
#include "app/cards/rows_beyond_page.h"
#include "app/payments/bill_card.h"
#include "app/payments/open_items.h"
#include "app/shell/charges.h"
#include "app/shell/company_settings.h"
#include "app/shell/form_controls.h"
#include "app/shell/lookups.h"
#include "app/shell/window_openers.h"
#include "business/amounts.h"
#include "database/vdx.h"
#include "platform/dates/dates.h"
#include "platform/host/desktop.h"
#include "records/customer_supplier.h"
#include "records/journal_entry.h"
#include "records/open_item.h"
#include "records/open_item_row.h"
#include "resources/cards/cards.h"
#include "resources/cards/open_items.h"
#include "resources/payments/open_items.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"
#include "ui/grid/grid.h"
#include "ui/grid/grid_input.h"
#include "ui/grid/grid_item.h"

#include <string>
#include <vector>

namespace velto {

namespace {

using Header = OpenItemComputedPageBuffer;
using Instalments = OpenItemInstallmentRows::Buffer;
using Movements = OpenItemMovementRows::Buffer;
using Registration = OpenItemRegistrationPageBuffer;
using Kind = OpenItem::DueDateKind;

// Page 2 holds instalments for a preset item only; a computed item shows its registration there.
// Code that reads or writes page 2 as instalments has to test the kind first.
constexpr int header_page = 1, instalments_page = 2, movements_page = 3;
constexpr Tag kind_popup = item::open_item_card::tipo, from_journal_mark = item::open_item_card::auto_;
constexpr Tag instalments_scroller = item::open_item_card::vsfm;

// What the card keeps of the item it shows.
struct OpenItemCard
{
    int32_t journal_entry = 0;          // the registration that opened the item, 0 none
    RowsBeyondPage<OpenItemRow> beyond; // of the movements page
};

// Asks the card, not the record: desc.kind follows the popup while the user works, and
// form_collected copies it into the record's due_date_kind.
bool preset_kind(const ArchiveDesc& desc)
{
    return desc.kind == static_cast<int32_t>(Kind::preset);
}

// ---- Signs and totals

bool subtracts(const OpenItemMovement& row)
{
    return row.sign.view().starts_with('-');
}

bool adds(const OpenItemMovement& row)
{
    return row.sign.view().starts_with('+');
}

// The tests above look at the first character only. Sign 0 empties the field, and a row with an
// empty sign neither subtracts nor adds, so the balance passes over it.
void set_sign(OpenItemMovement& row, int sign)
{
    row.sign.assign_cut(sign < 0 ? "--" : sign > 0 ? "++" : "");
}

// Total = taxable + VAT; balance = total less the subtracting rows plus the adding ones.
// The rows beyond the page count in the balance too.
void update_totals(const OpenItemCard& state, Header& header, const Movements& movements)
{
    business::CompanySettings company = company_settings();
    header.total = business::add_amount_pair_to(company, header.taxable, header.vat);
    // With taxable 100, VAT 22, a "--" row of 50 and a "++" row of 10, the total is 122 and the
    // balance goes 122, 72, 82.
    header.balance = header.total;
    // Minus is tested first, which lets the loop over the stored rows pass plus as a plain true.
    auto apply = [&](bool minus, bool plus, const AmountPair& amount) {
        if (minus)
            header.balance = business::subtract_amount_pair_from(company, header.balance, amount);
        else if (plus)
            header.balance = business::add_amount_pair_to(company, header.balance, amount);
    };
    // A row without a date counts as blank; collected_rows skips it as well, so the balance shown
    // matches the rows handed over for saving.
    for (const OpenItemMovement& row : movements)
        if (!row.date.is_null())
            apply(subtracts(row), adds(row), row.amount);
    // These are stored rows, which carry a flag where the page has a sign: set means subtract,
    // clear means add.
    for (const OpenItemRow& row : state.beyond.rows)
        apply(row.flags.has(OpenItemRow::Flags::subtracts), true, row.amount);
}

// The part of the total that the instalments with a due date leave uncovered.
void update_imbalance(Header& header, const Instalments& instalments)
{
    business::CompanySettings company = company_settings();
    // Starts from header.total, so update_totals must have run on this header first. With a total
    // of 122 and dated instalments of 61 and 40, the imbalance is 21; it reaches zero when they
    // cover the total exactly.
    header.imbalance = header.total;
    for (const Installment& instalment : instalments)
        if (!instalment.due_date.is_null())
            header.imbalance =
                business::subtract_amount_pair_from(company, header.imbalance, instalment.amount);
}

// The instalments the terms of the code give; unknown terms give none, and
// terms that could not be read the failure.
Result instalments_by_terms(const Header& header, std::array<Installment, business::max_instalments>& table)
{
    db::Found<PaymentTerms> terms = get_tbpg_record(header.payment_terms_code.view());
    // Leaves before the table is written. Both callers pass the failure on at once, so neither the
    // due dates nor the instalments page is overwritten with blanks.
    TRY(terms.error);
    table = compute_installment_table(header.document_date, header.taxable, header.vat,
                                      terms ? *terms : PaymentTerms{});
    return 0;
}

// The first three due dates the terms give, for items whose due dates are computed;
// terms that could not be read leave them as they were.
Result update_due_dates(const ArchiveDesc& desc, Header& header)
{
    if (preset_kind(desc))
        return 0;
    // Without a terms code or a document date the table stays blank, and copying it below clears
    // due dates that belonged to earlier values.
    std::array<Installment, business::max_instalments> table{};
    if (!header.payment_terms_code.empty() && !header.document_date.is_null())
        TRY(instalments_by_terms(header, table));
    header.due_date_1 = table[0].due_date;
    header.due_amount_1 = table[0].amount;
    header.due_date_2 = table[1].due_date;
    header.due_amount_2 = table[1].amount;
    header.due_date_3 = table[2].due_date;
    header.due_amount_3 = table[2].amount;
    return 0;
}

// ---- The pages of the card window

CardView* view_of(const ArchiveDesc& desc)
{
    return card_view_of(desc);
}

Movements movements_of(CardView& view)
{
    // With nothing to read, the caller gets a value-initialised page and needs no case of its own.
    return read_page<Movements>(view, movements_page).value_or(Movements{});
}

Instalments instalments_of(CardView& view)
{
    return read_page<Instalments>(view, instalments_page).value_or(Instalments{});
}

// Totals, imbalance and due dates of a header page, with the other pages as they stand.
Result refresh_header(const OpenItemCard& state, ArchiveDesc& desc, CardView& view, Header& header)
{
    // Totals come first because the imbalance is worked out from the total. The due dates come
    // last, being the one step that can fail: by then the other calculated fields are already up
    // to date.
    update_totals(state, header, movements_of(view));
    if (preset_kind(desc))
        update_imbalance(header, instalments_of(view));
    return update_due_dates(desc, header);
}

void show_from_journal(const ArchiveDesc& desc, int32_t journal_entry)
{
    if (CardView* view = view_of(desc); view && view->window_form())
        set_control_value(view->window_id(), view->window_form(), from_journal_mark,
                          journal_entry != 0 ? item::open_item_card::auto_bit : 0);
}

void enable_kind_popup(const ArchiveDesc& desc, bool enabled)
{
    if (CardView* view = view_of(desc); view && view->window_form())
        (void)FMSendItemMessage(view->window_id(), view->window_form(), kind_popup, WEnable | WFlagUpdate, 0,
                                enabled ? 1 : 0);
}

// The kind's number is used directly as the control's value, so the numbers of Kind and those of
// the popup must stay in step.
void show_kind(const ArchiveDesc& desc, int32_t kind)
{
    if (CardView* view = view_of(desc); view && view->window_form())
        set_control_value(view->window_id(), view->window_form(), kind_popup, static_cast<uint32_t>(kind));
}

// Only the instalments of a preset item scroll; shown while the pages are open, since it moves them.
void show_instalments_scroller(const ArchiveDesc& desc)
{
    if (CardView* view = view_of(desc); view && view->window_form())
        (void)FMSendItemMessage(view->window_id(), view->window_form(), instalments_scroller,
                                preset_kind(desc) ? WShow : WHide, 0, 0);
}

// ---- Rows between the record and the page

OpenItemMovement movement_of(const OpenItemRow& row)
{
    OpenItemMovement movement{};
    movement.journal_entry_number = row.journal_entry_number;
    movement.date = row.date;
    movement.document_number = row.document_number;
    movement.causal_code = row.causal_code;
    movement.amount = row.amount;
    movement.description = row.description;
    set_sign(movement, row.flags.has(OpenItemRow::Flags::subtracts) ? -1 : 1);
    return movement;
}

// The reverse of movement_of. A field added to one of the two has to be added to the other, or it
// is lost between loading and saving.
OpenItemRow row_of(const OpenItemMovement& movement)
{
    OpenItemRow row{};
    row.journal_entry_number = movement.journal_entry_number;
    row.date = movement.date;
    row.document_number = movement.document_number;
    row.causal_code = movement.causal_code;
    row.amount = movement.amount;
    row.description = movement.description;
    row.flags.set(OpenItemRow::Flags::subtracts, subtracts(movement));
    return row;
}

// The page takes the rows that fit and state.beyond keeps the others, which update_totals and
// collected_rows need later.
void load_rows(OpenItemCard& state, std::vector<OpenItemRow> rows, bool copy, CardView& view)
{
    write_page(view, movements_page, state.beyond.page_of<Movements>(rows, copy, movement_of));
}

void load_pages(OpenItemCard& state, ArchiveDesc& desc, bool copy)
{
    OpenItem item = card_master<OpenItem>(desc);
    // A duplicate is a new item that no registration opened. Clearing the number in the master
    // before the state is filled also unticks the journal mark and leaves the first page unlocked,
    // since both follow from state.journal_entry below.
    if (copy) {
        item.journal_entry_number = 0;
        set_card_master(desc, item);
    }
    state.journal_entry = item.journal_entry_number;
    show_from_journal(desc, state.journal_entry);
    // A header that came from a registration is read-only here; the code 0 lifts the lock left by
    // an item shown earlier.
    desc.page1_lock_code = state.journal_entry != 0 ? msg::master_page_read_only : Result{0};
    CardView* view = view_of(desc);
    if (!view)
        return;
    // The kind decides what page 2 is, so the buffer written must be the one for the form that
    // pages_ready chose.
    if (preset_kind(desc))
        write_page(*view, instalments_page, item.installments);
    else
        write_page(*view, instalments_page, Registration{.registration = state.journal_entry});
    load_rows(state, card_rows<OpenItemRow>(desc), copy, *view);
}

// The dated rows of the page go through state.beyond together with the item's number, so that rows
// the page never showed are part of what is saved.
std::vector<OpenItemRow> collected_rows(const OpenItemCard& state, int32_t item_number,
                                        const Movements& movements)
{
    std::vector<OpenItemRow> rows;
    for (const OpenItemMovement& movement : movements)
        if (!movement.date.is_null())
            rows.push_back(row_of(movement));
    return state.beyond.after(std::move(rows), item_number);
}

// The instalments with a due date, packed to the front.
std::array<Installment, 12> packed_instalments(const Instalments& page)
{
    // Dates in the first and third rows of the page end up in slots 0 and 1, and the slots after
    // them stay blank. The index has no check of its own, so the page must not have more rows than
    // the 12 slots.
    std::array<Installment, 12> packed{};
    size_t next = 0;
    for (const Installment& instalment : page)
        if (!instalment.due_date.is_null())
            packed[next++] = instalment;
    return packed;
}

// ---- Header checks

Result causal_changed(Header& header)
{
    return check_pa_causal(header.causal_code.view(), true);
}

Result party_changed(const ArchiveDesc& desc, Header& header)
{
    CustomerSupplier party{};
    // When the look-up gives no party, the agent and the terms already in the header stay.
    if (!get_cf_payment_code(header.party_code.view(), &party))
        return 0;
    header.agent_code = party.agent_code;
    db::Found<PaymentTerms> terms = get_tbpg_record(party.payment_terms_code.view());
    TRY(terms.error);
    // The party's terms are taken over only if their interval kind equals the item's kind, because
    // terms_changed would refuse them otherwise. Terms that are not on file count as the default
    // interval kind. The agent is copied whatever the terms are.
    if (static_cast<int32_t>(terms ? terms->interval_kind : PaymentTerms::IntervalKind{}) == desc.kind)
        header.payment_terms_code = party.payment_terms_code;
    return 0;
}

Result terms_changed(const ArchiveDesc& desc, const Header& header)
{
    if (header.payment_terms_code.empty())
        return 0;
    db::Found<PaymentTerms> terms = get_tbpg_record(header.payment_terms_code.view());
    TRY(terms.error);
    // Terms of the other kind are refused, while a code that is not on file passes, as an empty
    // one does. The comparison relies on interval_kind and the card's kind using the same numbers.
    if (terms && static_cast<int32_t>(terms->interval_kind) != desc.kind)
        return msg::terms_kind_differs;
    return 0;
}

// A preset item's instalments follow its amounts while it has a document date.
Result amounts_changed(ArchiveDesc& desc, CardView& view, const Header& header)
{
    if (!preset_kind(desc) || header.document_date.is_null())
        return 0;
    std::array<Installment, business::max_instalments> table{};
    TRY(instalments_by_terms(header, table));
    // Replaces the whole page, including instalments changed by hand. It has to be written here,
    // since refresh_header runs next in check_header and reads the page back for the imbalance.
    write_page(view, instalments_page, table);
    return 0;
}

Result check_header(const OpenItemCard& state, ArchiveDesc& desc, CardView& view, Header& header, Tag field)
{
    using tags = OpenItemComputedPage::tags;
    Result result = 0;
    if (field == tags::causal_code)
        result = causal_changed(header);
    else if (field == tags::party_code)
        result = party_changed(desc, header);
    else if (field == tags::document_date)
        header.document_year.assign_cut(two_digit_year(header.document_date));
    else if (field == tags::payment_terms_code)
        result = terms_changed(desc, header);
    else if (field == tags::taxable || field == tags::vat)
        result = amounts_changed(desc, view, header);
    // Runs even when the field's own check failed, so that the calculated fields match what the
    // header now holds. The failure of the check is the one reported; that of the refresh shows
    // only if the check passed.
    Result refreshed = refresh_header(state, desc, view, header);
    return failed(result) ? result : refreshed;
}

// ---- Movement checks

FieldGrid* movements_grid(const ArchiveDesc& desc)
{
    CardView* view = view_of(desc);
    return view && view->window_form() ? FMGetItemGrid(view->window_form(), card_page_tag(movements_page))
                                       : nullptr;
}

// The row of the caret, from 0; -1 outside the rows.
int current_row(const ArchiveDesc& desc)
{
    FieldGrid* grid = movements_grid(desc);
    // Callers test for a negative row before they use it as an index into the movements.
    return grid && GRGetCurrentFieldIndex(grid) >= 0 ? GRGetCurrentRow(grid) : -1;
}

Result causal_of_row(Movements& movements, int row)
{
    // With the caret outside the rows there is no causal to look at, and the check passes.
    if (row < 0 || row >= static_cast<int>(movements.size()))
        return 0;
    OpenItemMovement& movement = movements[static_cast<size_t>(row)];
    int sign = 0;
    // The causal code supplies the row's sign. A failed check returns here and leaves the old sign
    // in place, whereas an empty code goes on with 0 and clears it.
    if (!movement.causal_code.empty())
        TRY(check_pa_causal(movement.causal_code.view(), false, &sign));
    set_sign(movement, sign);
    return 0;
}

Result check_movement(const OpenItemCard& state, ArchiveDesc& desc, CardView& view, Movements& movements,
                      Tag field)
{
    using tags = OpenItemMovementRows::tags;
    Result result = 0;
    if (field == tags::causal_code)
        result = causal_of_row(movements, current_row(desc));
    // Only these fields move the balance: the causal through its sign, the date by deciding
    // whether the row counts, and the amount itself. The imbalance and the due dates do not depend
    // on movements and are left alone.
    if (field == tags::causal_code || field == tags::date || field == tags::amount) {
        if (std::optional<Header> header = read_page<Header>(view, header_page)) {
            // Uses the rows under edit, which already have the sign just set, instead of reading
            // the page again through movements_of.
            update_totals(state, *header, movements);
            write_page(view, header_page, *header);
        }
    }
    return result;
}

// The date is left out because final_check asks this about rows that have none. The sign is left
// out too, as it only follows from the causal. An amount in either currency is enough.
bool holds_data(const OpenItemMovement& row)
{
    return !row.document_number.empty() || !row.causal_code.empty() || !row.amount.euro.is_zero() ||
           !row.amount.lire.is_zero() || !row.description.empty();
}

// ---- The handler

class OpenItemCardHandler : public ArchiveCard<OpenItem, Header, OpenItemRow>
{
public:
    CardDescription description() const override { return card_of_archive(OpenItem::tag); }

    // A card starts as computed, and the byte in the form data is set along with desc.kind so that
    // the two agree from the beginning.
    void created(ArchiveDesc& desc, Param form_data) override
    {
        desc.kind = static_cast<int32_t>(Kind::computed);
        set_form_kind(form_data, desc.kind);
    }
    void kind_changed(ArchiveDesc& desc, int32_t kind) override
    {
        desc.kind = kind;
        show_kind(desc, kind);
    }
    int32_t kind_of_record(ArchiveDesc& desc) override
    {
        return static_cast<int32_t>(master(desc).due_date_kind);
    }
    int32_t kind_in_form(ArchiveDesc& desc, Param) override
    {
        // Without a choice to read, the current kind stays; a choice other than tipo_pkn2 means
        // computed.
        std::optional<uint32_t> chosen = card_popup_choice(desc, kind_popup);
        if (!chosen)
            return desc.kind;
        return static_cast<int32_t>(*chosen == item::open_item_card::tipo_pkn2 ? Kind::preset
                                                                               : Kind::computed);
    }
    // Each kind has its header, its second page (the registration or the instalments) and its movements.
    void pages_ready(ArchiveDesc& desc) override
    {
        // The ids stand in the order of the page constants: header, second page, movements. The
        // last slot is 0, as the card has no fourth page.
        if (preset_kind(desc))
            desc.page_form_ids = {grid::open_item_preset_page, grid::open_item_installment_rows,
                                  grid::open_item_preset_movement_rows, 0};
        else
            desc.page_form_ids = {grid::open_item_computed_page, grid::open_item_registration_page,
                                  grid::open_item_movement_rows, 0};
    }
    void new_record(ArchiveDesc& desc, Param) override
    {
        show_instalments_scroller(desc);
        // The kind can be chosen until the item is stored. After that record_shown disables the
        // popup, because the page forms and the stored instalments depend on it.
        enable_kind_popup(desc, true);
        // Forgets the item shown before. Its rows beyond the page would otherwise count in the new
        // item's balance, and its registration would be written into the new record.
        state_ = {};
    }
    void record_shown(ArchiveDesc& desc) override
    {
        show_instalments_scroller(desc);
        enable_kind_popup(desc, false);
        load_pages(state_, desc, false);
    }
    void duplicated(ArchiveDesc& desc) override { load_pages(state_, desc, true); }
    // Undoes what load_pages left on the card: the journal mark, the lock code of the first page
    // and the state, and then the lock message in the window.
    void cleared(ArchiveDesc& desc) override
    {
        show_from_journal(desc, 0);
        desc.page1_lock_code = 0;
        state_ = {};
        if (CardView* view = view_of(desc))
            set_card_lock_message(desc, *view, 0);
    }
    // An item with more rows than its page is only consulted, so that no save can lose them.
    void locked(ArchiveDesc& desc) override { state_.beyond.lock(desc, msg::too_many_item_rows); }
    void form_collected(ArchiveDesc& desc) override;
    void key(ArchiveDesc& desc, int32_t modifiers, int32_t character) override;
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        OpenItem item = master(desc);
        // Party "C012", year "24" and number "15" give "C012-24-15"; the record id goes beside it
        // as a separate text.
        std::string described =
            item.party_code.str() + "-" + item.document_year.str() + "-" + item.document_number.str();
        set_notes_title(title, std::to_string(item.header.id), described);
    }
    Result check_field(ArchiveDesc& desc, int page, const RecordImage& record, Tag field) override;
    void page_preset(ArchiveDesc& desc, int page, const RecordImage& record) override;
    void caret_moved(ArchiveDesc& desc, int page, const RecordImage& record) override;
    Result final_check(ArchiveDesc& desc, int page, const RecordImage& record) override;

private:
    static void set_form_kind(Param form_data, int32_t kind)
    {
        // Writes a single byte at the popup's place in the form data, so the kind must fit in one.
        // Null form data is passed over.
        if (form_data)
            reinterpret_cast<uint8_t*>(form_data)[item::open_item_card::tipo_offset] =
                static_cast<uint8_t>(kind);
    }

    // Filled by load_pages and emptied by new_record and cleared, so it belongs to the item now on
    // the card.
    OpenItemCard state_;
};

void OpenItemCardHandler::form_collected(ArchiveDesc& desc)
{
    OpenItem item = master(desc);
    // The kind and the opening registration are held outside the pages, so they are put back into
    // the record here.
    item.due_date_kind = static_cast<Kind>(desc.kind);
    item.journal_entry_number = state_.journal_entry;
    CardView* view = view_of(desc);
    // Up to set_master the item is a local copy, so returning here leaves the record and its rows
    // as they were.
    if (!view)
        return;
    // Page 2 of a computed item has no instalments to collect; such an item keeps the ones its
    // record already had.
    if (preset_kind(desc))
        item.installments = packed_instalments(instalments_of(*view));
    set_master(desc, item);
    std::vector<OpenItemRow> rows = collected_rows(state_, item.header.id, movements_of(*view));
    (void)set_rows(desc, rows);
}

void OpenItemCardHandler::key(ArchiveDesc& desc, int32_t modifiers, int32_t character)
{
    CardKey pressed{static_cast<uint8_t>(character), static_cast<uint16_t>(modifiers)};
    CardView* view = view_of(desc);
    if (!view)
        return;
    // The keyboard's counterpart of the popup, with the same limit: the kind changes only while
    // the record has no id.
    if (desc.record_id == 0 && (pressed.alt_with('1') || pressed.alt_with('2'))) {
        // Both the control and the form data take the new kind before change_card_kind is called,
        // so neither still gives the old one while the pages change.
        set_control_value(view->window_id(), view->window_form(), kind_popup,
                          pressed.character == '2' ? 2u : 1u);
        set_form_kind(view->form_data(), pressed.character == '2' ? 2 : 1);
        change_card_kind(desc, *view);
        return;
    }
    bool up = pressed.alt_with(static_cast<char>(char_up)),
         down = pressed.alt_with(static_cast<char>(char_down));
    if (!up && !down)
        return;
    // Alt with the up arrow goes to the registration that opened the item, and with the down arrow
    // to that of the movement under the caret. Outside the rows the entry is 0, as it is for a row
    // entered by hand, and the last argument of the call below then says there is nothing to open.
    int32_t entry = state_.journal_entry;
    if (down) {
        int row = current_row(desc);
        Movements movements = movements_of(*view);
        entry = row >= 0 && row < static_cast<int>(movements.size())
                    ? movements[static_cast<size_t>(row)].journal_entry_number
                    : 0;
    }
    open_archive_at_record_or_beep(JournalEntry::tag, 1, &entry, sizeof entry, entry != 0);
}

Result OpenItemCardHandler::check_field(ArchiveDesc& desc, int page, const RecordImage& record, Tag field)
{
    CardView* view = view_of(desc);
    if (!view)
        return 0;
    if (page == header_page) {
        Result result = edit_page<Header>(
            record, [&](Header& header) { return check_header(state_, desc, *view, header, field); });
        // Redrawn after a failed check too, since check_header may have changed calculated fields
        // other than the one being left.
        view->redisplay_page(header_page);
        return result;
    }
    if (page == movements_page) {
        Result result = edit_page<Movements>(record, [&](Movements& movements) {
            return check_movement(state_, desc, *view, movements, field);
        });
        view->redisplay_page(movements_page);
        return result;
    }
    // Instalments do not affect the total or the balance, so only the imbalance is worked out
    // again, from the rows in the record under check. For a computed item page 2 needs no check.
    if (page == instalments_page && preset_kind(desc)) {
        Instalments instalments = read_page<Instalments>(record).value_or(Instalments{});
        if (std::optional<Header> header = read_page<Header>(*view, header_page)) {
            update_imbalance(*header, instalments);
            write_page(*view, header_page, *header);
        }
    }
    return 0;
}

void OpenItemCardHandler::page_preset(ArchiveDesc& desc, int page, const RecordImage& record)
{
    CardView* view = view_of(desc);
    if (!view)
        return;
    // Emptied rows leave the totals of the record before them behind.
    if (page == movements_page && get_card_state(desc) != card_state_stored) {
        if (std::optional<Header> header = read_page<Header>(*view, header_page)) {
            update_totals(state_, *header, read_page<Movements>(record).value_or(Movements{}));
            write_page(*view, header_page, *header);
        }
    }
    if (page != header_page)
        return;
    CardState state = get_card_state(desc);
    (void)edit_page<Header>(record, [&](Header& header) {
        // A stored item keeps its number; in the other card states the next free one is proposed.
        if (state != card_state_stored)
            header.number = next_number<OpenItem>();
        // Narrower than the test above: a card that is neither new nor stored keeps the payment
        // state already in its header.
        if (state == card_state_new)
            header.payment_state = PaymentState::normal;
        // A stored item whose terms cannot be read keeps the due dates it was stored with.
        (void)refresh_header(state_, desc, *view, header);
        return Result{0};
    });
}

// Rows that a registration recorded change only with it.
void OpenItemCardHandler::caret_moved(ArchiveDesc& desc, int page, const RecordImage& record)
{
    FieldGrid* grid = movements_grid(desc);
    if (page != movements_page || !grid)
        return;
    // The lock belongs to the grid and not to a row, so it is set again at each move of the caret:
    // code 0 frees the grid when the caret reaches a row without a registration, or leaves the
    // rows.
    int row = current_row(desc);
    Movements movements = read_page<Movements>(record).value_or(Movements{});
    bool linked = row >= 0 && row < static_cast<int>(movements.size()) &&
                  movements[static_cast<size_t>(row)].journal_entry_number != 0;
    (void)GRSetEditLock(grid, static_cast<int16_t>(linked ? msg::row_from_registration : Result{0}));
}

Result OpenItemCardHandler::final_check(ArchiveDesc& desc, int page, const RecordImage& record)
{
    if (page != movements_page)
        return 0;
    Movements movements = read_page<Movements>(record).value_or(Movements{});
    // collected_rows drops rows without a date, so a row with data but no date would disappear on
    // saving without a word. Rows that are blank throughout pass.
    for (const OpenItemMovement& row : movements)
        if (row.date.is_null() && holds_data(row))
            return msg::row_without_date;
    // The general check comes last, once no row of the page has been refused.
    return CardHandler::final_check(desc, page, record);
}

} // namespace

const CardMaker declared_card::open_item_card = made_card<OpenItemCardHandler>;

} // namespace velto
