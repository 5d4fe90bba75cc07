#pragma once
// What the periodic and the annual settlement print alike, each in its own
// report's sections: a register's line, a line of text and amount, and the
// ventilation table, a line per VAT code of the purchases for resale, then the totals.

#include "app/print/print_run.h"
#include "app/vat/period_vat.h"
#include "business/vat_settlement.h"
#include "resources/vat/settlement.h"

#include <string_view>

namespace velto {

// False when the print was stopped.
template <typename Sections>
bool print_register_line(PrintRun& run, const RegisterVat& reg)
{
    SettlementRegisterLine line{};
    line.code.assign_cut(reg.record.code.view());
    line.description.assign_cut(reg.record.description.view());
    line.taxable = reg.taxable + reg.eu_taxable;
    line.vat = reg.vat;
    return run.print(Sections::register_line, line);
}

template <typename Sections>
bool print_detail_line(PrintRun& run, std::string_view text, const Amount& amount)
{
    SettlementDetailLine line{};
    line.text.assign_cut(text);
    line.amount = amount;
    return run.print(Sections::detail, line);
}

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
        if (!run.print(Sections::ventilation_line, line))
            return false;
    }
    VentilationTotals footer{.purchases = ventilation.purchases,
                             .purchases_with_vat = ventilation.purchases_with_vat,
                             .shares = ventilation.shares,
                             .takings = ventilation.takings,
                             .vat = ventilation.vat,
                             .net = ventilation.net,
                             .progressive_vat = progressive_vat};
    return run.print(Sections::ventilation_footer, footer);
}

} // namespace velto
