// The cost centres of the entry's rows as the window keeps them: allocated as
// accounts and amounts are typed, edited in their dialog, written as the
// entry's movement after a save, read back with a stored entry and deleted
// with it.
#include "app/costs/allocation_dialog.h"
#include "app/journal/journal_costs.h"
#include "app/journal/journal_window.h"
#include "app/shell/prompts.h"
#include "database/db.h"
#include "platform/core/text.h"
#include "platform/host/desktop.h"
#include "ui/grid/grid.h"

namespace velto::journal {

using namespace literals;

namespace {

inline constexpr Tag rows_grid{"FM02"};

template <class Row>
auto& marks_of(Row& row)
{
    if constexpr (requires { row.cost_marks; })
        return row.cost_marks;
    else
        return row.cost_mark;
}

bool blank(std::string_view text)
{
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// What a VAT row costs: its taxable, and on a purchase the VAT that cannot be deducted. A VAT code
// that could not be read stays in `reads`, whose caller uses none of these figures.
template <class Row>
Amount cost_amount(const Row& row, bool purchase, Reads& reads)
{
    std::optional<VatCode> code =
        purchase ? reads.named(VatCode::by_code, row.vat_code.view()) : std::nullopt;
    if (!purchase || !code || code->non_deductible_percentage.is_zero())
        return row.taxable;
    Amount kept =
        business::compute_percent_of_amount(company_settings(), code->non_deductible_percentage, row.vat);
    return business::add_amount_2d(row.taxable, kept);
}

Amount net_takings(const TakingsPageRow& row, Reads& reads)
{
    std::optional<VatCode> code = reads.named(VatCode::by_code, row.vat_code.view());
    if (!code)
        return row.takings;
    Amount vat = business::compute_vat_from_gross(company_settings(), code->rate, row.takings, true, false);
    return business::add_amount_2d(row.takings, -vat);
}

std::vector<SideFigures> sides_of(const GeneralPageRow& row, bool, Reads&)
{
    return {{row.debit_account.view(), row.debit_amount}, {row.credit_account.view(), row.credit_amount}};
}
std::vector<SideFigures> sides_of(const VatPageRow& row, bool purchase, Reads& reads)
{
    return {{row.account.view(), cost_amount(row, purchase, reads)}};
}
std::vector<SideFigures> sides_of(const EuPageRow& row, bool purchase, Reads& reads)
{
    return {{row.account.view(), cost_amount(row, purchase, reads)}};
}
std::vector<SideFigures> sides_of(const TakingsPageRow& row, bool, Reads& reads)
{
    return {{row.account.view(), net_takings(row, reads)}};
}

// The sides of a row for what the window shows: a VAT code that could not be read is reported, and
// gives none.
template <class Row>
std::optional<std::vector<SideFigures>> shown_sides(const Row& row, bool purchase)
{
    Reads reads;
    std::vector<SideFigures> sides = sides_of(row, purchase, reads);
    if (failed(reads.error())) {
        report_read_failure(reads.error(), VatCode::tag);
        return std::nullopt;
    }
    return sides;
}

// `use(rows, sides)` with the page's rows and the sides of the one at `slot`, when there is such a row and
// its sides could be read.
template <class Use>
void with_shown_sides(ArchiveDesc& desc, size_t slot, bool purchase, Use use)
{
    with_kind(kind_of(desc), [&](auto types) {
        using PageRow = typename decltype(types)::PageRow;
        std::vector<PageRow> rows = PagedRows<PageRow>(desc).all();
        if (slot >= rows.size())
            return;
        if (std::optional<std::vector<SideFigures>> sides = shown_sides(rows[slot], purchase))
            use(rows, *sides);
    });
}

// The cell that names a side's account, and the cells that change its amount.
Tag account_cell(EntryKind kind, int side)
{
    if (kind == EntryKind::general)
        return side == 0 ? GeneralRowTags::debit_account : GeneralRowTags::credit_account;
    return DocumentRowTags::account;
}

bool amount_cell(EntryKind kind, int side, Tag field)
{
    if (kind == EntryKind::general)
        return field == GeneralRowTags::debit_amount || (side == 1 && field == GeneralRowTags::credit_amount);
    return field == DocumentRowTags::taxable || field == DocumentRowTags::vat_code ||
           field == DocumentRowTags::vat || field == DocumentRowTags::foreign_taxable ||
           field == TakingsRowsPage::tags::takings;
}

// The side of the row that the grid's caret is on: a general row's debit or credit cells.
std::optional<int> side_of_cell(EntryKind kind, int32_t cell_in_row)
{
    if (kind != EntryKind::general)
        return 0;
    if (cell_in_row == 0 || cell_in_row == 3)
        return 0;
    if (cell_in_row == 1 || cell_in_row == 4)
        return 1;
    return std::nullopt;
}

MovementSide movement_side(int side)
{
    return side == 0 ? MovementSide::debit : MovementSide::credit;
}

} // namespace

bool JournalCard::purchase() const
{
    return business::classify_tbcc_kind(static_cast<int>(state_.causal.kind)) == 0;
}

DayNumber JournalCard::registration_date(ArchiveDesc& desc)
{
    DayNumber date{};
    CardView* view = card_view_of(desc);
    if (view && view->has_page(1))
        with_header(kind_of(desc), view->page_image(1), [&](auto& page) { date = page.date; });
    return date;
}

// The date that allocation rows take: the document's, the registration's for takings.
DayNumber JournalCard::allocation_date(ArchiveDesc& desc)
{
    DayNumber date = registration_date(desc);
    CardView* view = card_view_of(desc);
    if (view && view->has_page(1))
        with_header(kind_of(desc), view->page_image(1), [&](auto& page) {
            if constexpr (requires { page.document_date; })
                if (!page.document_date.is_null() && kind_of(desc) != EntryKind::takings)
                    date = page.document_date;
        });
    return date;
}

// The date new allocation rows take, remembered so that they can follow a change of it.
DayNumber JournalCard::dated(ArchiveDesc& desc)
{
    state_.costs.allocation_date = allocation_date(desc);
    return state_.costs.allocation_date;
}

template <class Row>
Result JournalCard::row_costs(ArchiveDesc& desc, Row& row, size_t slot, Tag field)
{
    EntryKind kind = kind_of(desc);
    state_.costs.date = registration_date(desc);
    bool applies = cost_centres_apply(state_.costs.date);
    Reads reads;
    std::vector<SideFigures> sides = sides_of(row, purchase(), reads);
    TRY(reads.error());
    Result result = 0;
    for (int side = 0; side < static_cast<int>(sides.size()); ++side) {
        const SideFigures& figures = sides[static_cast<size_t>(side)];
        SideCosts& kept = state_.costs.row(slot).sides[static_cast<size_t>(side)];
        // An account the causal proposed was never typed: it takes its centres with the first cell of its
        // row.
        bool unallocated = false;
        if (applies && !blank(figures.account) && kept.kind == CostKind::none) {
            CostKindFound found = cost_kind_of(figures.account);
            TRY(found.error);
            unallocated = found.kind != CostKind::none;
        }
        if (field == account_cell(kind, side) || unallocated) {
            if (blank(figures.account) || !applies)
                drop_side(state_.costs, slot, side);
            else if (Result allocated = allocate_side(state_.costs, slot, side, figures, dated(desc));
                     failed(allocated))
                result = allocated;
        } else if (amount_cell(kind, side, field)) {
            reallocate_side(state_.costs, slot, side, figures.amount);
        }
    }
    marks_of(row).assign_cut(applies ? cost_marks(state_.costs.row(slot), sides) : std::string());
    // Keeping the allocation the side had is the user's answer, not a refusal of the cell.
    return result == -1 ? Result{0} : result;
}

Result JournalCard::costs_after_cell(ArchiveDesc& desc, const RecordImage& record, Tag field, int32_t row)
{
    if (!cost_centres_managed())
        return 0;
    Result result = 0;
    size_t slot = static_cast<size_t>(desc.page) * rows_per_page + static_cast<size_t>(row);
    with_rows_page(kind_of(desc), record, [&](auto& page, auto) {
        if (row >= 0 && static_cast<size_t>(row) < page.size())
            result = row_costs(desc, page[static_cast<size_t>(row)], slot, field);
    });
    keep_detail_page(desc, record);
    return result;
}

// A stored entry's rows get back the allocations its movement keeps.
void JournalCard::rebuild_costs(ArchiveDesc& desc, int32_t entry_number, DayNumber date)
{
    state_.costs = {};
    Result movement = movement_of_entry(entry_number);
    if (failed(movement)) {
        // Without its movement the allocations cannot be read back: the entry is only shown.
        report_read_failure(movement, CostCentreMovement::tag);
        state_.unread = movement;
        return;
    }
    state_.costs.movement = movement;
    state_.costs.date = date;
    GeneralEntryHeader entry = master(desc);
    bool documented = kind_of(desc) != EntryKind::takings && !entry.document_date.is_null();
    state_.costs.allocation_date = documented ? entry.document_date : date;
    if (!cost_centres_apply(date))
        return;
    with_kind(kind_of(desc), [&](auto types) {
        using PageRow = typename decltype(types)::PageRow;
        std::vector<PageRow> rows = PagedRows<PageRow>(desc).all();
        for (size_t slot = 0; slot < rows.size() && !row_is_blank(rows[slot]); ++slot)
            rebuild_row_costs(desc, rows[slot], slot, entry_number);
        PagedRows<PageRow>(desc).put_all(rows);
    });
}

template <class Row>
void JournalCard::rebuild_row_costs(ArchiveDesc& desc, Row& row, size_t slot, int32_t entry_number)
{
    Reads reads;
    std::vector<SideFigures> sides = sides_of(row, purchase(), reads);
    // The amounts the allocation is read back for cannot be told: the entry is only shown.
    if (failed(reads.error())) {
        report_read_failure(reads.error(), VatCode::tag);
        state_.unread = reads.error();
        return;
    }
    for (int side = 0; side < static_cast<int>(sides.size()); ++side) {
        const SideFigures& figures = sides[static_cast<size_t>(side)];
        SideCosts& costs = state_.costs.row(slot).sides[static_cast<size_t>(side)];
        CostKindFound found = blank(figures.account) ? CostKindFound{} : cost_kind_of(figures.account);
        // A stored allocation that cannot be told is not to be replaced by a save: the entry is only shown.
        if (failed(found.error)) {
            report_read_failure(found.error, LedgerAccount::tag);
            state_.unread = found.error;
        }
        costs.kind = found.kind;
        if (costs.kind == CostKind::none)
            continue;
        costs.account = std::string(figures.account);
        bool reversed = movement_amount_reversed(static_cast<int>(kind_of(desc)), side,
                                                 static_cast<int>(state_.causal.kind));
        if (Result read =
                read_side_allocation(entry_number, static_cast<int16_t>(slot + 1), movement_side(side),
                                     figures.amount, reversed, costs.allocation);
            failed(read)) {
            report_read_failure(read, CostCentreMovementRow::tag);
            state_.unread = read;
        }
    }
    marks_of(row).assign_cut(cost_marks(state_.costs.row(slot), sides));
}

Result JournalCard::costs_final_check(ArchiveDesc& desc, DayNumber date)
{
    if (!cost_centres_apply(date))
        return 0;
    std::vector<std::string> marks;
    Reads reads;
    with_kind(kind_of(desc), [&](auto types) {
        using PageRow = typename decltype(types)::PageRow;
        std::vector<PageRow> rows = PagedRows<PageRow>(desc).all();
        for (size_t slot = 0; slot < rows.size(); ++slot)
            if (!row_is_blank(rows[slot]))
                marks.push_back(cost_marks(state_.costs.row(slot), sides_of(rows[slot], purchase(), reads)));
    });
    TRY(reads.error());
    return check_cost_marks(marks, state_.costs.edited_by_hand);
}

// The movement follows the entry as saved: its rows are numbered as the entry's rows were sent.
void JournalCard::write_costs(ArchiveDesc& desc)
{
    if (!cost_centres_managed())
        return;
    GeneralEntryHeader entry = master(desc);
    CostCentreMovement header{};
    if (Result read = movement_header(desc, entry, header); failed(read))
        return show_write_failure(read, Tag("PUTR"),
                                  "Il movimento dei centri di costo non è stato scritto."_w);
    if (header.journal_entry_number == 0)
        return;
    std::vector<EntrySideAllocation> sides;
    Reads reads;
    bool applies = cost_centres_apply(entry.registration_date);
    with_kind(kind_of(desc), [&](auto types) {
        using PageRow = typename decltype(types)::PageRow;
        std::vector<PageRow> rows = PagedRows<PageRow>(desc).all();
        int16_t sent = 0;
        for (size_t slot = 0; applies && slot < rows.size() && slot < state_.costs.rows.size(); ++slot) {
            if (row_is_blank(rows[slot]))
                continue;
            ++sent;
            std::vector<SideFigures> figures = sides_of(rows[slot], purchase(), reads);
            for (int side = 0; side < static_cast<int>(figures.size()); ++side) {
                const SideCosts& costs = state_.costs.rows[slot].sides[static_cast<size_t>(side)];
                if (costs.kind == CostKind::none)
                    continue;
                sides.push_back({sent, movement_side(side), figures[static_cast<size_t>(side)].account,
                                 rows[slot].description.view(),
                                 movement_amount_reversed(static_cast<int>(kind_of(desc)), side,
                                                          static_cast<int>(state_.causal.kind)),
                                 &costs.allocation});
            }
        }
        // The views above point into the rows: write while they live.
        Result written = failed(reads.error()) ? reads.error() : write_entry_movement(header, sides);
        if (failed(written))
            show_write_failure(written, Tag("PUTR"),
                               "Il movimento dei centri di costo non è stato scritto."_w);
    });
}

Result JournalCard::movement_header(ArchiveDesc& desc, const GeneralEntryHeader& entry,
                                    CostCentreMovement& header)
{
    header = {};
    RLClearRecord(record_image(header));
    header.registration_date = entry.registration_date;
    db::Found<JournalEntry> stored = db::find_by_id<JournalEntry>(desc.record_id);
    TRY(stored.error);
    header.journal_entry_number = stored ? stored->header.id : 0;
    header.causal_code.assign_cut(entry.causal_code.view());
    if (kind_of(desc) == EntryKind::takings) {
        TakingsEntryHeader takings = card_master<TakingsEntryHeader>(desc);
        header.vat_protocol = takings.vat_protocol;
        header.party_code.assign_cut(takings.party_code.view());
        return 0;
    }
    header.document_date = entry.document_date;
    header.document_number = entry.document_number;
    if (kind_of(desc) == EntryKind::vat_document || kind_of(desc) == EntryKind::eu_document) {
        VatEntryHeader document = card_master<VatEntryHeader>(desc);
        header.vat_protocol = document.vat_protocol;
        header.party_code.assign_cut(document.party_code.view());
    }
    return 0;
}

Result JournalCard::remember_movement(int32_t entry_id)
{
    db::Found<JournalEntry> entry = db::find_by_id<JournalEntry>(entry_id);
    Result movement = entry ? movement_of_entry(entry->header.id) : entry.error;
    state_.costs.movement = std::max<int32_t>(movement, 0);
    return failed(movement) ? movement : Result{0};
}

void JournalCard::delete_remembered_movement()
{
    if (Result deleted = delete_movement(state_.costs.movement); failed(deleted))
        show_write_failure(deleted, Tag("DLMC"),
                           "Il movimento dei centri di costo non è stato cancellato."_w);
    state_.costs.movement = 0;
}

// "C. Costo": the allocation of the side the caret is on, in its dialog.
void JournalCard::open_costs_dialog(ArchiveDesc& desc)
{
    std::optional<std::pair<size_t, int>> caret = caret_cost_side(desc);
    if (!caret)
        return host::desktop()->beep();
    keep_shown_rows(desc);
    auto [slot, side] = *caret;
    std::optional<AllocationSubject> subject = costs_subject(desc, slot, side);
    if (!subject)
        return host::desktop()->beep();
    state_.costs.dialog_row = slot;
    state_.costs.dialog_side = side;
    state_.costs.edited_by_hand = true;
    open_allocation_dialog(desc, *subject,
                           state_.costs.row(slot).sides[static_cast<size_t>(side)].allocation);
}

std::optional<std::pair<size_t, int>> JournalCard::caret_cost_side(ArchiveDesc& desc)
{
    Member* member = card_window_member(desc);
    FieldGrid* grid = member ? FMGetItemGrid(member->form, rows_grid) : nullptr;
    EntryKind kind = kind_of(desc);
    // Only an entry being typed, or a stored one this user holds and may change, takes a new split.
    bool editable = desc.takes_changes();
    if (!grid || !editable || kind == EntryKind::daily_takings || !cost_centres_managed() ||
        !cost_centres_apply(registration_date(desc)))
        return std::nullopt;
    int32_t cell = std::max(GRGetCurrentFieldIndex(grid), 0);
    int16_t per_row = fields_per_row_of[static_cast<size_t>(kind)];
    std::optional<int> side = side_of_cell(kind, cell % per_row);
    size_t slot = static_cast<size_t>(desc.page) * rows_per_page + static_cast<size_t>(cell / per_row);
    if (!side || state_.costs.row(slot).sides[static_cast<size_t>(*side)].kind == CostKind::none)
        return std::nullopt;
    return std::pair{slot, *side};
}

std::optional<AllocationSubject> JournalCard::costs_subject(ArchiveDesc& desc, size_t slot, int side)
{
    std::optional<AllocationSubject> subject;
    with_shown_sides(desc, slot, purchase(), [&](const auto&, const std::vector<SideFigures>& sides) {
        SideFigures figures = sides[static_cast<size_t>(side)];
        // The dialog opens only on what could be read.
        db::Found<LedgerAccount> account = find_by_code(LedgerAccount::by_code, figures.account);
        Result master = failed(account.error) ? account.error : get_mastro_type(figures.account);
        if (failed(master)) {
            report_read_failure(master, LedgerAccount::tag);
            return;
        }
        subject = AllocationSubject{std::string(figures.account),
                                    account ? std::string(account->description.view()) : std::string(),
                                    master, figures.amount, allocation_date(desc)};
    });
    return subject;
}

// The dialog accepted: its allocation becomes the side's, and the row shows its marks again.
void JournalCard::take_dialog_costs(ArchiveDesc& desc)
{
    size_t slot = state_.costs.dialog_row;
    state_.costs.row(slot).sides[static_cast<size_t>(state_.costs.dialog_side)].allocation =
        accepted_allocation();
    free_allocation_dialog();
    with_shown_sides(desc, slot, purchase(), [&](auto& rows, const std::vector<SideFigures>& sides) {
        using PageRow = typename std::decay_t<decltype(rows)>::value_type;
        marks_of(rows[slot]).assign_cut(cost_marks(state_.costs.row(slot), sides));
        PagedRows<PageRow>(desc).put_all(rows);
    });
    show_paged_rows(desc);
}

// The page shown takes the rows as they are kept now.
void JournalCard::show_paged_rows(ArchiveDesc& desc)
{
    CardView* view = card_view_of(desc);
    if (!view || !view->has_page(2))
        return;
    put_detail_page(desc, view->page_image(2));
    refresh_page(desc, 2);
}

// The rows a causal proposed take their centres at once, as if their accounts had been typed.
void JournalCard::allocate_proposed_rows(ArchiveDesc& desc)
{
    DayNumber date = registration_date(desc);
    if (!cost_centres_apply(date))
        return;
    with_kind(kind_of(desc), [&](auto types) {
        using PageRow = typename decltype(types)::PageRow;
        std::vector<PageRow> rows = PagedRows<PageRow>(desc).all();
        for (size_t slot = 0; slot < rows.size(); ++slot) {
            if (row_is_blank(rows[slot]))
                continue;
            std::optional<std::vector<SideFigures>> shown = shown_sides(rows[slot], purchase());
            if (!shown)
                break;
            const std::vector<SideFigures>& sides = *shown;
            for (int side = 0; side < static_cast<int>(sides.size()); ++side) {
                const SideFigures& figures = sides[static_cast<size_t>(side)];
                if (!blank(figures.account) &&
                    state_.costs.row(slot).sides[static_cast<size_t>(side)].kind == CostKind::none)
                    (void)allocate_side(state_.costs, slot, side, figures, dated(desc));
            }
            marks_of(rows[slot]).assign_cut(cost_marks(state_.costs.row(slot), sides));
        }
        PagedRows<PageRow>(desc).put_all(rows);
    });
    show_paged_rows(desc);
}

// The registration date moved across the start of cost centres: every row's sides are allocated
// afresh, or lose their allocations.
void JournalCard::costs_date_changed(ArchiveDesc& desc, DayNumber before, DayNumber after)
{
    if (!cost_centres_managed() || cost_centres_apply(before) == cost_centres_apply(after))
        return;
    bool applies = cost_centres_apply(after);
    keep_shown_rows(desc);
    with_kind(kind_of(desc), [&](auto types) {
        using PageRow = typename decltype(types)::PageRow;
        std::vector<PageRow> rows = PagedRows<PageRow>(desc).all();
        for (size_t slot = 0; slot < rows.size(); ++slot) {
            std::optional<std::vector<SideFigures>> figured = shown_sides(rows[slot], purchase());
            if (!figured)
                break;
            const std::vector<SideFigures>& sides = *figured;
            state_.costs.row(slot) = {};
            for (int side = 0; applies && side < static_cast<int>(sides.size()); ++side)
                if (!blank(sides[static_cast<size_t>(side)].account))
                    (void)allocate_side(state_.costs, slot, side, sides[static_cast<size_t>(side)], after);
            bool shown = applies && !row_is_blank(rows[slot]);
            marks_of(rows[slot])
                .assign_cut(shown ? cost_marks(state_.costs.row(slot), sides) : std::string());
        }
        PagedRows<PageRow>(desc).put_all(rows);
    });
    show_paged_rows(desc);
}

} // namespace velto::journal

namespace velto::journal {

// "PCC": the centres of every marked side proposed from what it is posted against.
void JournalCard::propose_costs(ArchiveDesc& desc)
{
    if (kind_of(desc) != EntryKind::general || !flag_mode() || !cost_centres_apply(registration_date(desc)))
        return;
    keep_shown_rows(desc);
    std::vector<GeneralPageRow> rows = PagedRows<GeneralPageRow>(desc).all();
    // A read that fails leaves every row as it was.
    CostStates proposed = state_.costs;
    if (Result read = propose_cost_centres(proposed, rows, dated(desc)); failed(read)) {
        report_read_failure(read, LedgerAccount::tag);
        return;
    }
    state_.costs = std::move(proposed);
    PagedRows<GeneralPageRow>(desc).put_all(rows);
    show_paged_rows(desc);
}

} // namespace velto::journal
