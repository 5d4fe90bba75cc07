#pragma once
// The VAT summaries table printed by year: its rows, with totals by VAT code
// and register (by register and settlement in the settlements' order).

#include "app/print/print_run.h"
#include "app/shell/archive_desc.h"
#include "records/vat_register_summary.h"

#include <span>

namespace velto {

struct VatSummaryChoice
{
    bool synthetic = false; // totals only
    bool this_year_only = false;
    bool progressives = false; // the running progressives in place of the settlements
};

// Asks whether to print totals only and only the VAT year in progress, then prints.
Result print_vat_summary_table(ArchiveDesc& table);
// The year's rows, in the order given: by register and VAT code (`by_code`)
// or by settlement; false once stopped.
bool print_vat_summaries(PrintRun& run, std::span<const VatRegisterSummary> rows, bool by_code, int16_t year,
                         const VatSummaryChoice& choice);

} // namespace velto
