#pragma once
// The ventilation table that the periodic and the annual settlement print alike:
// a line per VAT code of the purchases for resale, then the totals, each in its
// own report's sections.

#include "app/print/print_run.h"
#include "business/vat_settlement.h"
#include "resources/vat/settlement.h"

namespace velto {

// False when the print was stopped.
template <typename Sections>
bool print_ventilation(PrintRun& run, const business::Ventilation& ventilation, Amount progressive_vat)
{
    if (!run.print(Sections::ventilation_heading))
        return false;
    for (const business::VentilationRow& row : ventilation.rows) {
        VentilationShare line{};
        line.vat_code.assign_cut(row.vat_code);
        line.purchases = row.purchases;
        line.purchases_with_vat = row.purchases_with_vat;
        line.share = row.share;
        line.takings_part = row.takings_part;
        line.vat = row.vat;
        line.net = row.net;
        run.put(Sections::ventilation_line, line);
        if (!run.print(Sections::ventilation_line))
            return false;
    }
    VentilationTotals footer{.purchases = ventilation.purchases,
                             .purchases_with_vat = ventilation.purchases_with_vat,
                             .shares = ventilation.shares,
                             .takings = ventilation.takings,
                             .vat = ventilation.vat,
                             .net = ventilation.net,
                             .progressive_vat = progressive_vat};
    run.put(Sections::ventilation_footer, footer);
    return run.print(Sections::ventilation_footer);
}

} // namespace velto
