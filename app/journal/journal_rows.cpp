/*
 * Adds up the rows of an entry for its header and ranks the results of its final checks. The
 * totals are built from one column sum, with the company's settings passed to each addition, so
 * the kinds of entry differ just in the columns they name. Nothing here keeps state or touches a
 * window: callers pass the rows in and store the totals themselves.
 */
#include "app/journal/journal_rows.h"

#include "app/shell/messages.h"
#include "business/amounts.h"

namespace velto {

namespace {

template <class Row, class Field>
Amount column_sum(const business::CompanySettings& company, std::span<const Row> rows, Field field)
{
    // With no rows the sum is a zero amount.
    Amount sum{};
    for (const Row& row : rows)
        sum = business::add_amount_to(company, sum, row.*field);
    return sum;
}

template <class Row>
DocumentTotals vat_totals(const business::CompanySettings& company, std::span<const Row> rows)
{
    DocumentTotals totals;
    totals.taxable = column_sum(company, rows, &Row::taxable);
    totals.vat = column_sum(company, rows, &Row::vat);
    // The total comes from the two column sums: taxables of 100 and 50 with VAT of 22 and 11 give
    // 150, 33 and 183.
    totals.total = business::add_amount_to(company, totals.taxable, totals.vat);
    return totals;
}

} // namespace

GeneralTotals general_totals(const business::CompanySettings& company, std::span<const GeneralPageRow> rows)
{
    GeneralTotals totals;
    totals.debit = column_sum(company, rows, &GeneralPageRow::debit_amount);
    totals.credit = column_sum(company, rows, &GeneralPageRow::credit_amount);
    totals.imbalance = business::subtract_amount_from(company, totals.debit, totals.credit);
    return totals;
}

DocumentTotals document_totals(const business::CompanySettings& company, std::span<const VatPageRow> rows)
{
    return vat_totals(company, rows);
}

DocumentTotals document_totals(const business::CompanySettings& company, std::span<const EuPageRow> rows)
{
    DocumentTotals totals = vat_totals(company, rows);
    totals.foreign = column_sum(company, rows, &EuPageRow::foreign_taxable);
    return totals;
}

Amount takings_total(const business::CompanySettings& company, std::span<const TakingsPageRow> rows)
{
    return column_sum(company, rows, &TakingsPageRow::takings);
}

Result control_total_matches(const Amount& control, const Amount& total)
{
    // Zero means that no control total was typed, so it matches whatever the document adds up to.
    return !control.is_zero() && control != total ? msg::control_total_differs : Result{0};
}

Result worst_of(std::span<const Result> findings)
{
    Result warning = 0;
    for (Result found : findings) {
        // An error ends the search, while a warning is held back because an error may still
        // follow. Warning A, error B, warning C gives B; without B it gives A. An empty list gives
        // 0.
        if (is_error_code(found) != 0)
            return found;
        if (found != 0 && warning == 0)
            warning = found;
    }
    return warning;
}

} // namespace velto
