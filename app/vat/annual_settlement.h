#pragma once
// The annual VAT settlement ("Liquidazione Annuale IVA"): the VAT year's VAT
// by register from the year's stored settlements, the takings ventilated over
// the year's purchases for resale, the deferred VAT still pending and the
// annual credit. Final, on paper, it closes the VAT year: the status rolls
// over to the next year, the parties and registers with it, and the year's
// settlement details are deleted.

#include "app/vat/period_vat.h"

namespace velto {

inline constexpr int32_t annual_settlement_member = 74;

struct AnnualSettlementOptions
{
    FixedText<30> description;
    int register_number = 1;
};

struct AnnualSettlementResult
{
    int16_t year = 0;
    std::vector<RegisterVat> registers; // in the table's order
    business::Ventilation ventilation;
    Amount takings, ventilated_vat;
    Amount sales_deferred_pending, purchase_deferred_pending, annual_credit;
};

// `progressive` takes the year from the register print's progressives
// (settlement number 0) in place of the year's stored settlements.
Result work_out_annual_settlement(AnnualSettlementResult& out, bool progressive = false);

// The final update: the VAT year closed and the next one opened.
[[nodiscard]] Result close_vat_year(const AnnualSettlementResult& result);

Result run_annual_settlement(const AnnualSettlementOptions& options);

void register_annual_settlement_window();

} // namespace velto
