#pragma once
// The periodic VAT settlement ("Calcolo Liquidazione Periodica IVA"): the
// period from the day after the last settlement to the date chosen, every
// register's VAT, the ventilated takings, the balance with what the previous
// period carried, and what is to pay. Final and on paper it stores the
// settlement with its summaries and moves the status on to the next period.

#include "app/print/print_run.h"
#include "app/vat/period_vat.h"
#include "records/vat_settlement.h"

namespace velto {

inline constexpr int32_t vat_settlement_member = 239;

struct SettlementOptions
{
    bool one_activity = false;
    bool keep_decimals = true; // "Senza arrotondamenti"
    bool final_settlement = false;
    bool deduct_advance = false; // the December advance
    FixedText<30> description;
    DayNumber last_settlement, to;
    int activity = 1; // 1 to 4
    Amount credit_used;
    // The registers' VAT from their running progressives: no pro-rata and no twelve-month rule.
    bool from_progressives = false;
};

// What a settlement worked out, before it is printed or stored.
struct SettlementResult
{
    PeriodVat period;
    business::Ventilation ventilation;
    business::SettlementFigures figures;
    Amount ventilated_vat;
    // The deferred and cash-accounting VAT of sales and purchases, registered and falling due.
    Amount sales_deferred, sales_deferred_due, purchase_deferred, purchase_deferred_due;
    Amount sales_cash, sales_cash_due, purchase_cash, purchase_cash_due;
    VatSettlement record{};
};

DayNumber settlement_from(const SettlementOptions& options);
// The annual credit still there to offset other taxes or settlements, as the status holds it.
Amount residual_offset_credit();
// The whole settlement with no print: the figures the print shows and the record a final one stores.
// `step` moves the progress by register and answers false to stop.
Result work_out_settlement(const SettlementOptions& options, SettlementResult& out,
                           const std::function<bool(int32_t)>& step = {});
// The takings spread over the purchases for resale, the registers in their
// activities' order and the purchase registers' VAT under the pro-rata.
void spread_takings_and_pro_rata(const SettlementOptions& options, SettlementResult& out);
// The rest of a settlement once its registers are read: the ventilation, the
// pro-rata and the figures; the deferred amounts already in `out` are kept.
void finish_settlement(const SettlementOptions& options, SettlementResult& out);
// The settlement's pages: the ventilation, the registers, the deferred VAT and the block.
// On a register's pages (`printed_on`) the pages carry the register's heading.
bool print_settlement_pages(PrintRun& run, const SettlementOptions& options, const SettlementResult& result,
                            const VatRegister* printed_on = nullptr);
// A settlement printed on a register: wide sheets unless the settings ask for upright ones.
int32_t register_settlement_layout();
// Runs the command as the window's "Accetta" does.
Result run_vat_settlement(const SettlementOptions& options);
// A final settlement's writes: the settlement, the status and the summaries.
[[nodiscard]] Result store_settlement(const SettlementOptions& options, SettlementResult& result);

void register_vat_settlement_window();

} // namespace velto
