/*
 * Keeps the cost-centre movement of a journal entry in step with the allocations on the entry's
 * sides. Writing turns the allocations into rows, looks up the stored movement by entry number,
 * and then adds, updates or deletes it. Reading goes the other way and rebuilds one side's
 * allocation from its rows. Both directions must be given the same reversal for a side, or the
 * amounts come back with the wrong sign. A few further functions answer from the company's status
 * whether cost centres are in use and how signs are chosen.
 */
#include "app/costs/entry_movements.h"

#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "business/amounts.h"
#include "business/codes.h"
#include "database/cards.h"
#include "records/cost_centre.h"
#include "records/system_status.h"
#include "storage/layout/record.h"

#include <algorithm>

namespace velto {

namespace {

// A movement keeps at most this many rows for each allocated side.
inline constexpr size_t rows_per_side = 100;

// Empty text counts as blank too.
bool blank(std::string_view text)
{
    return text.find_first_not_of(' ') == std::string_view::npos;
}

YesNo yes_no(int16_t flag)
{
    // Any stored number other than that of yes becomes no.
    return flag == static_cast<int16_t>(YesNo::yes) ? YesNo::yes : YesNo::no;
}

CostCentreMovementRow movement_row(const CostCentreMovement& header, const EntrySideAllocation& side,
                                   const AllocationRow& allocated)
{
    CostCentreMovementRow row{};
    // Must come before the assignments, which clearing would undo.
    RLClearRecord(record_image(row));
    row.cost_centre_code = allocated.cost_centre_code;
    // An account given on the allocated row wins over the account of the side.
    row.account_code.assign_cut(blank(allocated.account_code.view()) ? side.account
                                                                     : allocated.account_code.view());
    // On a reversed side 100.00 is stored as -100.00; read_side_allocation negates it again.
    row.amount = side.reversed ? -allocated.value : allocated.value;
    row.description.assign_cut(side.description);
    // The entry number, journal row and side are what read_side_allocation later searches by.
    row.journal_entry_number = header.journal_entry_number;
    row.journal_row_number = side.journal_row;
    row.side = side.side;
    row.registration_date = header.registration_date;
    row.valid_from = allocated.valid_from;
    row.valid_to = allocated.valid_to;
    row.out_of_budget = yes_no(allocated.out_of_budget);
    row.repeatable = yes_no(allocated.repeatable);
    row.job_code = allocated.asset_code;
    return row;
}

std::vector<CostCentreMovementRow> movement_rows(const CostCentreMovement& header,
                                                 std::span<const EntrySideAllocation> sides)
{
    std::vector<CostCentreMovementRow> rows;
    for (const EntrySideAllocation& side : sides) {
        if (!side.allocation)
            continue;
        size_t taken = 0;
        for (const AllocationRow& allocated : *side.allocation)
            if (!blank(allocated.cost_centre_code.view()) && taken++ < rows_per_side)
                rows.push_back(movement_row(header, side, allocated));
    }
    return rows;
}

db::Found<CostCentreMovement> stored_movement(int32_t entry_number)
{
    // Zero means no entry. Searching for it could find a movement that belongs to no entry at all.
    if (entry_number == 0)
        return {};
    CostCentreMovement probe{};
    probe.journal_entry_number = entry_number;
    return db::find<CostCentreMovement>(CostCentreMovement::by_journal_entry_number.number,
                                        key_prefix(CostCentreMovement::by_journal_entry_number, probe, 1));
}

int32_t movement_number(const CostCentreMovement& movement)
{
    return movement.header.id;
}

Result record_id_of(int32_t number)
{
    return VDXKey2RecID(CostCentreMovement::tag, 1, &number, sizeof number);
}

// What rounding left of the shares goes to the largest one, when the values
// do not make up the amount either.
void complete_shares(Allocation& allocation, const Amount& amount)
{
    Percent shares(0, 2);
    Amount values(0, 2);
    for (const AllocationRow& row : allocation) {
        shares = business::add_percent(shares, row.share);
        values = business::add_amount_2d(values, row.value);
    }
    // Among equal shares the first is taken.
    auto largest = std::max_element(allocation.begin(), allocation.end(),
                                    [](const auto& a, const auto& b) { return a.share < b.share; });
    // Three shares of 33.33 add up to 99.99; if the values also miss the amount, the first becomes
    // 33.34. Only the share changes, not the row's value.
    if (largest != allocation.end() && values != amount && shares != Percent(10000, 2))
        largest->share = business::add_percent(largest->share, Percent(10000, 2) - shares);
}

} // namespace

bool cost_centres_managed()
{
    constexpr uint16_t on = 0x1;
    // Only the lowest bit is tested, so other bits in the field do not matter.
    return (company_state().status.use_cost_centres & on) != 0;
}

bool cost_centres_apply(DayNumber registration_date)
{
    DayNumber start = company_state().status.cost_centres_start_date;
    // The start date itself is included. Without a start date, or without a registration date,
    // cost centres do not apply.
    return cost_centres_managed() && !start.is_null() && !registration_date.is_null() &&
           registration_date >= start;
}

bool cost_centres_by_mark()
{
    return company_state().status.cost_centre_mode.has(SystemStatus::CostCentreMode::custom);
}

// Costs are kept negative on a general entry's debit side, unless centres follow the accounts' own
// mark, where the credit side is; documents by their causal; takings never.
bool movement_amount_reversed(int entry_kind, int side, int causal_kind)
{
    // Kind 1 looks only at the side, kinds 2 and 3 only at the causal's kind.
    switch (entry_kind) {
    case 1:
        return cost_centres_by_mark() ? side == 1 : side == 0;
    case 2:
    case 3:
        return business::is_tbcc_kind_reversed(causal_kind) != 0;
    default:
        return false;
    }
}

// Replaces whatever the entry had before, so it can be called again after each change to the
// entry. Lookup errors return before anything is written.
Result write_entry_movement(const CostCentreMovement& header, std::span<const EntrySideAllocation> sides)
{
    db::Found<CostCentreMovement> stored = stored_movement(header.journal_entry_number);
    if (stored.error)
        return stored.error;
    db::CardOf<CostCentreMovement, CostCentreMovementRow> card{header, movement_rows(header, sides)};
    // No rows left means no movement: a stored one is deleted rather than kept empty.
    if (card.rows.empty())
        return stored ? delete_movement(movement_number(*stored)) : Result{0};
    if (!stored) {
        // A new card starts without a number, whatever the caller's header held.
        card.master.header.id = 0;
        TRY(db::check_card(card, db::CheckFor::new_card));
        Result added = db::add_card(card);
        return failed(added) ? added : Result{0};
    }
    // The stored header part keeps the movement's number, while the other fields come from the
    // caller.
    card.master.header = stored->header;
    // The update works on a record id, which is not the movement number and has to be looked up.
    Result id = record_id_of(movement_number(*stored));
    if (failed(id))
        return id;
    TRY(db::check_card(card, db::CheckFor::stored_card, id));
    return db::update_card(card, id);
}

Result movement_of_entry(int32_t entry_number)
{
    db::Found<CostCentreMovement> stored = stored_movement(entry_number);
    return stored ? Result{movement_number(*stored)} : stored.error;
}

// A movement that is already gone counts as deleted, both when its id is looked up and when it is
// removed, so a repeated call succeeds.
Result delete_movement(int32_t movement_number)
{
    if (movement_number == 0)
        return 0;
    Result id = record_id_of(movement_number);
    if (id == db::no_record)
        return 0;
    if (failed(id))
        return id;
    Result killed = VDXKillArchFromRecID(CostCentreMovement::tag, id);
    return killed == db::no_record ? Result{0} : killed;
}

Result read_side_allocation(int32_t entry_number, int16_t journal_row, MovementSide side,
                            const Amount& amount, bool reversed, Allocation& allocation)
{
    CostCentreMovementRow probe{};
    probe.journal_entry_number = entry_number;
    probe.journal_row_number = journal_row;
    probe.side = side;
    const auto& key = CostCentreMovementRow::by_journal_entry_number_journal_row_number_side_master_id;
    // Emptied first, so a side without rows gives an empty allocation. If a read fails later, the
    // rows gathered so far remain in it.
    allocation.clear();
    TRY(db::each<CostCentreMovementRow>(
        key.number, key_prefix(key, probe, 3), [&](const CostCentreMovementRow& row) -> Result {
            // The key only sets where the scan starts; the first row of another entry, journal row
            // or side ends it.
            if (row.journal_entry_number != entry_number || row.journal_row_number != journal_row ||
                row.side != side)
                return db::end_of_scan;
            AllocationRow allocated = cleared_allocation_row();
            allocated.cost_centre_code = row.cost_centre_code;
            db::Found<CostCentre> centre = find_by_code(CostCentre::by_code, row.cost_centre_code.view());
            TRY(centre.error);
            // A centre that no longer exists leaves the description blank, and only a read error
            // stops the work.
            if (centre)
                allocated.cost_centre_description.assign_cut(centre->description.view());
            allocated.account_code = row.account_code;
            allocated.value = reversed ? -row.amount : row.amount;
            // The share is not taken from the row but worked out again: 50.00 of an amount of
            // 200.00 gives 25%.
            allocated.share = business::compute_share_percent(amount, allocated.value);
            allocated.valid_from = allocated.kept_from = allocated.edited_from = row.valid_from;
            allocated.valid_to = allocated.kept_to = allocated.edited_to = row.valid_to;
            allocated.out_of_budget = allocated.edited_out_of_budget =
                static_cast<int16_t>(row.out_of_budget);
            allocated.repeatable = allocated.edited_repeatable = static_cast<int16_t>(row.repeatable);
            allocated.asset_code = row.job_code;
            allocation.push_back(allocated);
            return 0;
        }));
    // Has to wait for the whole scan, as it needs the sum of all the shares.
    complete_shares(allocation, amount);
    return 0;
}

} // namespace velto
