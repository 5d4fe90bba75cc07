#pragma once
// The deferred VAT situation ("Situazione IVA Differita"): the documents
// whose VAT falls due when paid that still hold VAT not due, sales and then
// purchases; or a year's summary of the VAT carried to later years and of
// the earlier years' VAT that fell due in it.

#include "business/record_filter.h"
#include "platform/core/error.h"
#include "platform/dates/day_number.h"
#include "records/deferred_vat.h"

#include <vector>

namespace velto {

inline constexpr int32_t deferred_vat_situation_member = 269;

struct DeferredKinds
{
    bool deferred = true;
    bool cash_accounting = true;
};

struct SituationRequest
{
    DayNumber from, to; // a null end lists every date from the first on
    int32_t year = 0;   // of the summary
    DeferredKinds kinds;
    bool totals_only = false;
    const business::SelectionFilter* extra = nullptr;
};

struct SituationLine
{
    DeferredVat document;
    Amount collected;
};

// A side's documents with VAT not yet due, by VAT date.
Result open_deferred_documents(const SituationRequest& request, bool sales, std::vector<SituationLine>& out);

struct YearSummaryLine
{
    DeferredVat document;
    Amount taxable, vat;
};

struct YearSummary
{
    std::vector<YearSummaryLine> carried; // of the year, not all due within it
    Amount carried_taxable, carried_cash_taxable, carried_vat;
    std::vector<YearSummaryLine> earlier; // of earlier years, due in the year
    Amount earlier_taxable, earlier_vat;
    Result error = 0; // a read that failed: nothing of the summary may be printed
};

YearSummary summarise_deferred_year(const SituationRequest& request, bool sales);

Result print_deferred_vat_situation(const SituationRequest& request);
Result print_deferred_vat_summary(const SituationRequest& request);

void register_deferred_vat_situation_window();

} // namespace velto
