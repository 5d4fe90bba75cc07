#pragma once
// The periodic settlement from the VAT progressives ("Stampa della
// Liquidazione Periodica"): final, each register's VAT as its final prints
// added it up; as a trial, the same figures from the journal. It prints the
// settlement into a VAT register or the periodic declaration, may keep the
// declaration among the VAT models, and final on paper moves the status on
// and turns the period's progressives into the year's.

#include "app/vat/settlement.h"
#include "records/vat_return.h"

namespace velto {

inline constexpr int32_t progressive_settlement_member = 73;

struct ProgressiveSettlementOptions
{
    SettlementOptions settlement;
    bool declaration = false; // the periodic declaration in place of the settlement
    bool store_model = false;
    int register_number = 1; // the register the settlement prints into
};

// The date to which every VAT register is printed in final; a message when they differ.
Result common_printed_date(DayNumber& out);

// The registers' VAT of the period as their progressives hold it.
Result progressive_period_vat(PeriodVat& out);

// The figures: from the progressives when final (the period then ends on the
// registers' common printed date), else from the journal.
Result work_out_progressive_settlement(ProgressiveSettlementOptions& options, SettlementResult& out,
                                       const std::function<bool(int32_t)>& step = {});

// The periodic declaration of the settlement, as the VAT models keep it.
VatReturn declaration_of(const SettlementOptions& options, const SettlementResult& result);

// The final update: the status moved on, on its copy as the server holds it
// now, and every progressive's period amounts added to the year's and cleared.
[[nodiscard]] Result turn_over_period(const ProgressiveSettlementOptions& options,
                                      const SettlementResult& result);

Result run_progressive_settlement(ProgressiveSettlementOptions options);

void register_progressive_settlement_window();

} // namespace velto
