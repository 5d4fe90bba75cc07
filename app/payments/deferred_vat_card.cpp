/*
 * Keeps a deferred VAT record and its rows in step with a card of two pages: a header with the VAT
 * and its open balance, and a grid of the parts that fell due. Showing or duplicating a record
 * fills the handler's state through load_pages, and the field checks then work out the balance
 * from the page together with the rows the page has no room for. On a save, check_before_save
 * reads the causal's VAT register into that state and form_collected moves it into the record, so
 * the check has to come before the collection. A record made by a journal entry has its first page
 * locked, and its linked rows as well unless the program's settings let them be edited.
 */
#include "app/payments/deferred_vat_card.h"

#include "app/cards/archive_card.h"
#include "app/cards/card_locks.h"
#include "app/cards/card_registry.h"
#include "app/cards/rows_beyond_page.h"
#include "app/payments/bill_card.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/form_controls.h"
#include "app/shell/lookups.h"
#include "app/shell/settings.h"
#include "business/amounts.h"
#include "database/vdx.h"
#include "records/accounting_causal.h"
#include "records/deferred_vat.h"
#include "records/deferred_vat_row.h"
#include "records/program_config.h"
#include "records/vat_register.h"
#include "resources/cards/cards.h"
#include "resources/payments/deferred_vat.h"
#include "resources/shell/accounting_messages.h"
#include "ui/forms/item_dispatch.h"
#include "ui/grid/grid.h"
#include "ui/grid/grid_input.h"
#include "ui/grid/grid_item.h"

#include <algorithm>
#include <string>
#include <vector>

namespace velto {

namespace {

using Header = DeferredVatPageBuffer;
using Parts = DeferredVatParts::Buffer;
using Management = AccountingCausal::VatManagement;

constexpr int header_page = 1, parts_page = 2;
constexpr Tag from_journal_mark = item::deferred_vat_card::auto_;

// What the card keeps of the record it shows.
struct CausalRegister
{
    FixedText<2> code;
    DeferredVat::VatRegisterKind kind{};
};

// Outlives the single event: new and cleared cards replace it whole, and load_pages refills the
// entry and the rows. The register is filled by the check before a save, not by a load.
struct DeferredVatCardState
{
    int32_t journal_entry = 0;      // the entry that made the record, 0 none
    CausalRegister causal_register; // read as the save is checked, before the record is collected
    // The stored rows behind the page's, so that a save gives back what the page does not show.
    std::vector<DeferredVatRow> stored_rows;
    RowsBeyondPage<DeferredVatRow> beyond;
};

// ---- The causal and the balance

bool fits_kind(Management management, DeferredVat::Kind kind)
{
    // Cash accounting takes the two cash managements; whatever other kind comes in falls through
    // to the two deferred ones, so a kind added to the enum would be treated as deferred
    // payability.
    if (kind == DeferredVat::Kind::cash_accounting)
        return management == Management::cash_vat || management == Management::cash_vat_due;
    return management == Management::deferred_vat || management == Management::deferred_vat_due;
}

// The rows beyond the page are counted too.
AmountPair balance_of(const DeferredVatCardState& state, const AmountPair& vat, const Parts& parts)
{
    business::CompanySettings company = company_settings();
    // Starts from the whole VAT and takes off each part that has a payable date. With VAT of 100,
    // one dated part of 30 and one undated part of 20, the balance is 70.
    AmountPair balance = vat;
    for (const DeferredVatPart& part : parts)
        if (!part.payable_date.is_null())
            balance = business::subtract_amount_pair_from(company, balance, part.vat);
    for (const DeferredVatRow& row : state.beyond.rows)
        if (!row.payable_date.is_null())
            balance = business::subtract_amount_pair_from(company, balance, row.vat);
    return balance;
}

// May answer null, and each caller tests for it before touching a page.
CardView* view_of(const ArchiveDesc& desc)
{
    return card_view_of(desc);
}

// A page that is absent or too short for the buffer reads as blank parts, not as an error.
Parts parts_of(CardView& view)
{
    return read_page<Parts>(view, parts_page).value_or(Parts{});
}

// The caller passes the parts because a check or a preset already holds them in the record it was
// given. In the header only the balance changes; a header that cannot be read is left alone.
void show_balance(const DeferredVatCardState& state, CardView& view, const Parts& parts)
{
    if (std::optional<Header> header = read_page<Header>(view, header_page)) {
        header->balance = balance_of(state, header->vat, parts);
        write_page(view, header_page, *header);
    }
}

void show_from_journal(const ArchiveDesc& desc, bool from_journal)
{
    // Without a window form there is no control to set, and the call does nothing.
    if (CardView* view = view_of(desc); view && view->window_form())
        set_control_value(view->window_id(), view->window_form(), from_journal_mark,
                          from_journal ? item::deferred_vat_card::auto_bit : 0);
}

// ---- Rows between the record and the page

DeferredVatPart part_of(const DeferredVatRow& row)
{
    // Takes only what the page has a field for. What else a row holds comes back at the save, when
    // row_of starts from the stored row.
    DeferredVatPart part{};
    part.journal_entry_number = row.journal_entry_number;
    part.payable_date = row.payable_date;
    part.document_date = row.document_date;
    part.document_number = row.document_number;
    part.causal_code = row.causal_code;
    part.vat = row.vat;
    return part;
}

// The page's part over the stored row it stands for, if any.
DeferredVatRow row_of(const DeferredVatPart& part, const DeferredVatRow* stored)
{
    // A part with no stored row behind it starts from a blank one; otherwise the fields that the
    // page does not carry keep their stored values.
    DeferredVatRow row = stored ? *stored : DeferredVatRow{};
    row.journal_entry_number = part.journal_entry_number;
    row.payable_date = part.payable_date;
    row.document_date = part.document_date;
    row.document_number = part.document_number;
    row.causal_code = part.causal_code;
    row.vat = part.vat;
    return row;
}

void load_rows(DeferredVatCardState& state, std::vector<DeferredVatRow> rows, bool copy, CardView& view)
{
    // The page has to be built before the move below, which leaves `rows` without its contents.
    Parts parts = state.beyond.page_of<Parts>(rows, copy, part_of);
    state.stored_rows = std::move(rows);
    write_page(view, parts_page, parts);
}

void load_pages(DeferredVatCardState& state, ArchiveDesc& desc, bool copy)
{
    DeferredVat record = card_master<DeferredVat>(desc);
    if (copy) {
        // No journal entry made the copy. The number is cleared before the state, the mark and the
        // lock are derived from it, so the copy comes out unmarked and with its first page open.
        record.journal_entry_number = 0;
        set_card_master(desc, record);
    }
    // form_collected writes this number back into the record, so a save does not lose the link to
    // the entry.
    state.journal_entry = record.journal_entry_number;
    show_from_journal(desc, state.journal_entry != 0);
    // Besides locking the first page, a code other than zero makes causal_fits_kind skip its
    // check. Zero has to be set too, or the lock of the record shown before would remain.
    desc.page1_lock_code = state.journal_entry != 0 ? msg::master_page_read_only : Result{0};
    CardView* view = view_of(desc);
    if (!view)
        return;
    load_rows(state, card_rows<DeferredVatRow>(desc), copy, *view);
    if (copy)
        if (std::optional<Header> header = read_page<Header>(*view, header_page)) {
            // The copied header still carries the number of the record it came from.
            header->number = next_number<DeferredVat>();
            write_page(*view, header_page, *header);
        }
}

// Rows without a payability date are dropped.
std::vector<DeferredVatRow> collected_rows(const DeferredVatCardState& state, int32_t number,
                                           const Parts& parts)
{
    std::vector<DeferredVatRow> rows;
    // Parts and stored rows are paired by their place on the page, whatever has been dropped
    // before them. With three stored rows and the second part's date cleared, parts 0 and 2 still
    // start from stored rows 0 and 2, and two rows are collected.
    for (size_t i = 0; i < parts.size(); ++i)
        if (!parts[i].payable_date.is_null())
            rows.push_back(row_of(parts[i], i < state.stored_rows.size() ? &state.stored_rows[i] : nullptr));
    return state.beyond.after(std::move(rows), number);
}

// The causal's VAT register and that register's kind, which go with the record: blank for a
// causal or register that names nothing, or the read that failed.
Result read_register(std::string_view causal_code, CausalRegister& taken)
{
    // Blanked first, so that an early return cannot leave the register of a causal read earlier.
    taken = {};
    AccountingCausal causal{};
    // Only a failed read is passed on. A code that names no causal gives 0 here and leaves the
    // register blank; refusing such a code is up to check_deferred_causal.
    if (Result kind = get_tbcc_kind(causal_code, &causal); kind <= 0)
        return failed(kind) ? kind : Result{0};
    // Taken before the register is looked up, so the code stays even if no register answers to it;
    // the kind then keeps its zero value.
    taken.code = causal.vat_register_code;
    db::Found<VatRegister> reg = find_by_code(VatRegister::by_code, causal.vat_register_code.view());
    if (reg)
        taken.kind = static_cast<DeferredVat::VatRegisterKind>(static_cast<uint16_t>(reg->kind));
    return reg.error;
}

bool holds_data(const DeferredVatPart& part)
{
    // An amount in either currency is enough. The journal entry number is not among the fields
    // looked at.
    return !part.document_date.is_null() || !part.document_number.empty() || !part.causal_code.empty() ||
           !part.vat.euro.is_zero() || !part.vat.lire.is_zero();
}

// ---- Checks

Result check_header(const DeferredVatCardState& state, CardView& view, Header& header, Tag field)
{
    using tags = DeferredVatPage::tags;
    Result result = 0;
    if (field == tags::causal_code)
        result = check_deferred_causal(header.causal_code.view(),
                                       static_cast<DeferredVat::Kind>(static_cast<uint16_t>(header.kind)));
    else if (field == tags::document_date)
        header.document_year.assign_cut(two_digit_year(header.document_date));
    // Runs after a refused causal too, because the refusal is only returned at the end. The parts
    // come from the other page, as this one holds just the header.
    if (field == tags::vat || field == tags::causal_code || field == tags::document_date)
        header.balance = balance_of(state, header.vat, parts_of(view));
    return result;
}

FieldGrid* parts_grid(const ArchiveDesc& desc)
{
    // Null until the window has its form, so caret_moved tests it before asking the grid anything.
    CardView* view = view_of(desc);
    return view && view->window_form() ? FMGetItemGrid(view->window_form(), card_page_tag(parts_page))
                                       : nullptr;
}

bool automatic_rows_locked()
{
    return !program_config().flags.has(ProgramConfig::Flags::automatic_rows_editable);
}

// The showing events fill state_, the checks read it and form_collected spends it. An event that
// puts another record on the card must therefore refill or clear state_, or the next save would
// write values of the previous record.
class DeferredVatCard : public ArchiveCard<DeferredVat, Header, DeferredVatRow>
{
public:
    CardDescription description() const override { return card_of_archive(DeferredVat::tag); }

    void new_record(ArchiveDesc&, Param) override { state_ = {}; }
    void record_shown(ArchiveDesc& desc) override { load_pages(state_, desc, false); }
    void duplicated(ArchiveDesc& desc) override { load_pages(state_, desc, true); }
    void cleared(ArchiveDesc& desc) override
    {
        // Undoes what a shown record left on the card: the mark, the first page's lock, the state
        // and the lock message.
        show_from_journal(desc, false);
        desc.page1_lock_code = 0;
        state_ = {};
        if (CardView* view = view_of(desc))
            set_card_lock_message(desc, *view, 0);
    }
    // A record with more rows than its page is only consulted, so that no save can lose them.
    void locked(ArchiveDesc& desc) override { state_.beyond.lock(desc, msg::too_many_deferred_rows); }
    void form_collected(ArchiveDesc& desc) override
    {
        // The entry number and the register are taken from state_, whatever the collected record
        // holds for them. Without a view the record is still completed, but its rows are not
        // replaced.
        DeferredVat record = master(desc);
        record.journal_entry_number = state_.journal_entry;
        record.vat_register_code = state_.causal_register.code;
        record.vat_register_kind = state_.causal_register.kind;
        set_master(desc, record);
        if (CardView* view = view_of(desc))
            (void)set_rows(desc, collected_rows(state_, record.header.id, parts_of(*view)));
    }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        DeferredVat record = master(desc);
        set_notes_title(title, std::to_string(record.header.id), record.document_number.view());
    }
    Result check_field(ArchiveDesc& desc, int page, const RecordImage& record, Tag field) override
    {
        CardView* view = view_of(desc);
        if (!view)
            return 0;
        if (page == header_page) {
            Result result = edit_page<Header>(
                record, [&](Header& header) { return check_header(state_, *view, header, field); });
            // Needed after a refusal as well, since check_header may have changed the balance or
            // the year by then.
            view->redisplay_page(header_page);
            return result;
        }
        using tags = DeferredVatParts::tags;
        // Only a part's date and VAT enter the balance, so the other columns need no work. The
        // parts are read from the record being checked.
        if (page == parts_page && (field == tags::payable_date || field == tags::vat))
            if (std::optional<Parts> parts = read_page<Parts>(record))
                show_balance(state_, *view, *parts);
        return 0;
    }
    void put_defaults(ArchiveDesc&, int page, const RecordImage& record) override
    {
        if (page == header_page)
            (void)edit_page<Header>(record, [](Header& header) {
                header.number = next_number<DeferredVat>();
                header.kind = DeferredVatPage::Buffer::Kind::deferred_payability;
                return Result{0};
            });
    }
    void page_preset(ArchiveDesc& desc, int page, const RecordImage& record) override
    {
        CardView* view = view_of(desc);
        // The balance is worked out anew when the parts page is preset, so it agrees with the rows
        // then shown.
        if (page == parts_page && view)
            show_balance(state_, *view, read_page<Parts>(record).value_or(Parts{}));
    }
    // Rows that an entry made change only with it, unless the program's settings allow it.
    void caret_moved(ArchiveDesc& desc, int page, const RecordImage& record) override
    {
        FieldGrid* grid = parts_grid(desc);
        // A negative field index means that the caret is in no cell, so there is no row to judge.
        if (page != parts_page || !grid || !automatic_rows_locked() || GRGetCurrentFieldIndex(grid) < 0)
            return;
        auto row = static_cast<size_t>(GRGetCurrentRow(grid));
        Parts parts = read_page<Parts>(record).value_or(Parts{});
        // The lock belongs to the whole grid, not to a row, so it is set at each move: the message
        // code on a linked row, and 0 to open the grid again on a free one.
        bool linked = row < parts.size() && parts[row].journal_entry_number != 0;
        (void)GRSetEditLock(grid, static_cast<int16_t>(linked ? msg::row_from_registration : Result{0}));
    }
    // The header's final check is the rows'.
    Result final_check(ArchiveDesc& desc, int page, const RecordImage& record) override
    {
        return page == parts_page ? CardHandler::final_check(desc, page, record) : Result{0};
    }
    // The kind may have changed after the causal was accepted; a row that will be dropped is pointed out.
    Result check_before_save(ArchiveDesc& desc) override
    {
        CardView* view = view_of(desc);
        std::optional<Header> header = read_page<Header>(desc, header_page);
        if (!view || !header)
            return 0;
        // The order matters: an unfit causal stops the save before its register is read, and the
        // undated parts are looked at only when both steps have passed.
        TRY(causal_fits_kind(desc, *header));
        TRY(read_register(header->causal_code.view(), state_.causal_register));
        return drops_typed_parts(parts_of(*view)) ? msg::part_without_date : Result{0};
    }

private:
    static Result causal_fits_kind(const ArchiveDesc& desc, const Header& header)
    {
        // A record may have no causal. On a locked first page the user could not correct the
        // causal, so it is not checked again there.
        if (header.causal_code.empty() || desc.page1_lock_code != 0)
            return 0;
        return check_deferred_causal(header.causal_code.view(),
                                     static_cast<DeferredVat::Kind>(static_cast<uint16_t>(header.kind)));
    }
    static bool drops_typed_parts(const Parts& parts)
    {
        return std::any_of(parts.begin(), parts.end(), [](const DeferredVatPart& part) {
            return part.payable_date.is_null() && holds_data(part);
        });
    }

    DeferredVatCardState state_;
};

} // namespace

Result check_deferred_causal(std::string_view code, DeferredVat::Kind kind)
{
    AccountingCausal causal{};
    Result found = get_tbcc_kind(code, &causal);
    if (failed(found))
        return found;
    // A code that names no causal gets the same message as a general one, while a failed read has
    // already been returned as its own error.
    if (found == 0 || causal.kind == AccountingCausal::Kind::general)
        return msg::causal_unfit;
    return fits_kind(causal.vat_management, kind) ? Result{0} : msg::causal_unfit;
}

const CardMaker declared_card::deferred_vat_card = made_card<DeferredVatCard>;

} // namespace velto
