/*
 * Reads the whole journal and gathers one text for each side of a row that should have a
 * cost-centre movement and has none. Each row goes through Check, which first decides from the
 * account whether a side needs a movement, then looks the movements up by entry and row number.
 * Failed reads do not stop the pass: the first one is kept in the Check and handed back with the
 * list. The printed check finishes its search before it prints a line, and returns a read failure
 * ahead of the print's own result.
 */
#include "app/procedures/cost_movement_check.h"

#include "app/print/print_run.h"
#include "app/procedures/procedure_support.h"
#include "app/shell/lookups.h"
#include "business/codes.h"
#include "database/db.h"
#include "platform/dates/dates.h"
#include "records/cost_centre_movement_row.h"
#include "records/journal_row.h"
#include "records/ledger_account.h"

#include <array>
#include <cstring>
#include <map>

namespace velto {

namespace {

using Side = CostCentreMovementRow::Side;

constexpr Tag busy_tag("JOUR"), check_tag("VMCF");

class Check
{
public:
    void row(const JournalRow& row)
    {
        // The accounts are tested first, so that a row with no cost-centre account costs no scan
        // of the movements.
        bool debit = needs_movement(row.debit_account.view());
        bool credit = needs_movement(row.credit_account.view());
        if (!debit && !credit)
            return;
        auto [debit_found, credit_found] = movement_sides(row);
        if (debit && !debit_found)
            missing.push_back(
                procedure_text(text::cost_movement_missing_debit, row.master_id, int32_t{row.row_number}));
        if (credit && !credit_found)
            missing.push_back(
                procedure_text(text::cost_movement_missing_credit, row.master_id, int32_t{row.row_number}));
    }

    void keep_error(Result read)
    {
        // The first failure stays: a later one does not replace it, and a read that went well does
        // not clear it.
        if (failed(read) && succeeded(error))
            error = read;
    }

    std::vector<std::string> missing;
    Result error = 0;

private:
    // Only sub-accounts (group, account and sub-account) are given to cost centres.
    bool needs_movement(std::string_view account)
    {
        if (business::classify_account_code(account) != business::AccountKind::three_level)
            return false;
        // The answer is kept by account code, so an account met in many rows is looked up once.
        // The entry starts as false and stays so when the lookup fails or finds nothing; a failure
        // then shows only through the error.
        auto [known, added] = accounts_.emplace(std::string(account), false);
        if (added) {
            db::Found<LedgerAccount> found = find_by_code(LedgerAccount::by_code, account);
            keep_error(found.error);
            known->second = found && found->uses_cost_centres == YesNo::yes;
        }
        return known->second;
    }

    // A stored document or takings entry begins with the party's or the cash
    // row, and its movement names the rows as they were sent, all on the debit side.
    std::pair<bool, bool> movement_sides(const JournalRow& row)
    {
        if (row.flags.has(JournalRow::Flags::general_entry))
            return movement_sides(row.master_id, row.row_number);
        // Journal row 3 of such an entry is looked up as movement row 2, and a movement on either
        // side there answers for both sides.
        auto [debit, credit] = movement_sides(row.master_id, static_cast<int16_t>(row.row_number - 1));
        bool any = debit || credit;
        return {any, any};
    }

    std::pair<bool, bool> movement_sides(int32_t entry, int16_t row_number)
    {
        // The key holds the entry number in its first four bytes and the row number in the next
        // two, the leading parts of the index.
        std::array<unsigned char, 12> key{};
        std::memcpy(key.data(), &entry, sizeof entry);
        std::memcpy(key.data() + sizeof entry, &row_number, sizeof row_number);
        bool debit = false, credit = false;
        auto movements = db::scan<CostCentreMovementRow>(
            CostCentreMovementRow::by_journal_entry_number_journal_row_number_side_master_id.number, key);
        for (const CostCentreMovementRow& movement : movements.records()) {
            // The scan does not end with this row's movements, so the first one of another entry
            // or row must stop it.
            if (movement.journal_entry_number != entry || movement.journal_row_number != row_number)
                break;
            debit = debit || movement.side == Side::debit;
            credit = credit || movement.side == Side::credit;
        }
        keep_error(movements.error());
        return {debit, credit};
    }

    std::map<std::string, bool, std::less<>> accounts_;
};

} // namespace

std::vector<std::string> find_missing_cost_movements(Result* error)
{
    Check check;
    auto rows = db::scan<JournalRow>(1);
    for (const JournalRow& row : rows.records())
        check.row(row);
    check.keep_error(rows.error());
    if (error)
        *error = check.error;
    // A member is not moved out by a plain return: without the move the whole list would be
    // copied.
    return std::move(check.missing);
}

Result check_missing_cost_movements()
{
    PrintRun run({.busy = busy_tag,
                  .report = check_tag,
                  .layout = CostMovementCheck::id,
                  .count = archive_records(JournalRow::tag)});
    if (!run)
        return run.result();
    (void)run.heading(CostMovementCheck::sections::heading);
    Result read = 0;
    std::vector<std::string> missing = find_missing_cost_movements(&read);
    // A check that could not read everything must not say that nothing is missing.
    if (failed(read))
        report_generic_error(read);
    for (int32_t line = 1; line <= std::ssize(missing); ++line) {
        run.step(line);
        CostMovementCheck::Rows row{};
        row.line_number = line;
        row.day = DTGetToday();
        row.at_time = TimeOfDay(DTGetTimeOfDay());
        // Lines count from 1 and the vector from 0; a text longer than the field is cut.
        row.text.assign_cut(missing[size_t(line - 1)]);
        if (!run.print(CostMovementCheck::sections::rows, row))
            break;
    }
    if (missing.empty() && succeeded(read))
        (void)run.print(CostMovementCheck::sections::none);
    Result finished = run.finish();
    return failed(read) ? read : finished;
}

} // namespace velto
