/*
 * Converts the rows of a cost-centre movement between their stored form and the work rows the card
 * edits. work_row_of keeps the stored row whole beside an editable line, and stored_rows_of lays
 * that line over the stored row again, so fields without a place on the card survive the round
 * trip. A work row counts as used only if it has a centre; the others are dropped on the way back.
 */
#include "app/costs/movement_rows.h"

#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "business/amounts.h"
#include "records/cost_centre.h"
#include "records/ledger_account.h"
#include "storage/layout/record.h"

namespace velto {

void clear_movement_line(MovementLine& line)
{
    line = MovementLine{};
    // The record's own clearing comes after the plain zeroing and gives the fields their blank
    // form.
    RLClearRecord(record_image(line));
}

void clear_work_row(MovementWorkRow& row)
{
    clear_movement_line(row.line);
    row.stored = CostCentreMovementRow{};
    RLClearRecord(record_image(row.stored));
    // Set after the clearing, which would overwrite them.
    row.stored.out_of_budget = YesNo::no;
    row.stored.repeatable = YesNo::no;
}

MovementWorkRow work_row_of(const CostCentreMovementRow& stored)
{
    MovementWorkRow row{};
    // Leaves the descriptions blank when a centre or account is not found below.
    clear_work_row(row);
    row.stored = stored;
    row.line.cost_centre_code = stored.cost_centre_code;
    row.line.account_code = stored.account_code;
    row.line.amount = stored.amount;
    // What a stored row shows beside its codes; a read that failed is told as it happens.
    if (std::optional<CostCentre> centre = shown_record(CostCentre::by_code, stored.cost_centre_code.view()))
        row.line.centre_description.assign_cut(centre->description.view());
    if (std::optional<LedgerAccount> account =
            shown_record(LedgerAccount::by_code, stored.account_code.view()))
        row.line.account_description.assign_cut(account->description.view());
    return row;
}

std::vector<CostCentreMovementRow> stored_rows_of(std::span<const MovementWorkRow> rows, int32_t movement)
{
    std::vector<CostCentreMovementRow> stored;
    for (const MovementWorkRow& row : rows) {
        if (row.line.cost_centre_code.empty())
            continue;
        // Starts from the row as read, so its journal entry, row and side are written back
        // unchanged.
        CostCentreMovementRow kept = row.stored;
        kept.master_id = movement;
        // Counts kept rows only, which closes gaps: centres in work rows 0, 2 and 5 become rows 1,
        // 2 and 3.
        kept.row_number = static_cast<int16_t>(stored.size() + 1);
        kept.cost_centre_code = row.line.cost_centre_code;
        kept.account_code = row.line.account_code;
        kept.amount = row.line.amount;
        stored.push_back(kept);
    }
    return stored;
}

bool holds_data_without_centre(const MovementWorkRow& row)
{
    const CostCentreMovementRow& details = row.stored;
    // The two flags and the journal numbers do not count as something typed.
    bool typed = !row.line.account_code.empty() || !row.line.amount.is_zero() ||
                 !details.description.empty() || !details.valid_from.is_null() ||
                 !details.valid_to.is_null() || !details.job_code.empty() || !details.contract.empty() ||
                 !details.grouping.empty() || !details.project.empty() || details.share_count != 0;
    return row.line.cost_centre_code.empty() && typed;
}

void detach_from_journal(CostCentreMovementRow& row)
{
    // The side stays as it was read; only the two numbers are zeroed.
    row.journal_entry_number = 0;
    row.journal_row_number = 0;
}

Amount lines_total(std::span<const MovementLine> lines)
{
    business::CompanySettings company = company_settings();
    // No lines give a zero with two decimals.
    Amount total(0, 2);
    for (const MovementLine& line : lines)
        total = business::add_amount_to(company, total, line.amount);
    return total;
}

} // namespace velto
