#pragma once
// What the final prints of the registers and the journal check before they
// print: that a VAT register's protocols follow one another, and that the
// journal's debits equal its credits over the period.
//
//     db::NumberingCheck checked = db::check_register_numbering("01", from, to, [] { return true; });
//     if (checked.verdict == db::Numbering::gap) ...

#include "platform/core/error.h"
#include "platform/dates/day_number.h"
#include "platform/numbers/decimal_value.h"

#include <functional>
#include <string_view>

namespace velto::db {

enum class Numbering
{
    in_order,
    gap,      // a protocol higher than the next expected: one is missing
    repeated, // a protocol not above the one before: repeated or out of order
};

struct NumberingCheck
{
    Numbering verdict = Numbering::in_order;
    int32_t checked = 0; // entries looked at, the irregular one included
    Result error = 0;    // a failed read: the verdict says nothing
};

// The register's entries between the dates in the register's order; `step`
// is called for each and answers false to stop (then in order as far as seen).
NumberingCheck check_register_numbering(std::string_view register_code, DayNumber from, DayNumber to,
                                        const std::function<bool()>& step);

struct JournalTotals
{
    Amount debit, credit;
    bool stopped = false;
    Result error = 0; // a failed read: the totals say nothing
};

// The debit and credit amounts of every row dated between the two days, both fiscal years.
JournalTotals journal_totals(DayNumber from, DayNumber to, const std::function<bool()>& step);

} // namespace velto::db
