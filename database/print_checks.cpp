/*
 * Both functions walk one key's order from a start date and hand each record to a callback that
 * ends the walk by answering false. The numbering walk stops at the first protocol that does not
 * follow the one before; the totals walk only sums, leaving the caller to compare debit with
 * credit.
 */
#include "database/print_checks.h"

#include "database/db.h"
#include "records/journal_entry.h"
#include "records/journal_row.h"

namespace velto::db {

NumberingCheck check_register_numbering(std::string_view register_code, DayNumber from, DayNumber to,
                                        const std::function<bool()>& step)
{
    // Where the register's entries begin from the date.
    JournalEntry::keys::by_vat_register_code_registration_date_vat_protocol start;
    start.vat_register_code.assign_cut(register_code);
    start.registration_date = from;
    NumberingCheck out;
    int32_t expected = 0;
    const auto& key = JournalEntry::by_vat_register_code_registration_date_vat_protocol;
    out.error = each<JournalEntry>(key.number, start.first(2), [&](const JournalEntry& entry) {
        if (entry.vat_register_code != start.vat_register_code || entry.registration_date > to || !step())
            return false;
        ++out.checked;
        // The first entry only sets the expectation, so a period may begin at any protocol. After
        // 7, an 8 passes, a 9 is a gap, and a 7 or lower is repeated.
        if (out.checked > 1 && entry.vat_protocol != expected) {
            out.verdict = entry.vat_protocol > expected ? Numbering::gap : Numbering::repeated;
            return false;
        }
        expected = entry.vat_protocol + 1;
        return true;
    });
    return out;
}

JournalTotals journal_totals(DayNumber from, DayNumber to, const std::function<bool()>& step)
{
    JournalTotals out;
    JournalRow::keys::by_registration_date start;
    start.registration_date = from;
    out.error =
        each<JournalRow>(JournalRow::by_registration_date.number, start.bytes(), [&](const JournalRow& row) {
            if (row.registration_date > to)
                return false;
            // Only a refusal by step sets this; passing the last day ends the walk with it still
            // false.
            out.stopped = !step();
            if (out.stopped)
                return false;
            out.debit += row.debit_amount;
            out.credit += row.credit_amount;
            return true;
        });
    return out;
}

} // namespace velto::db
