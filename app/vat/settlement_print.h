#pragma once
// The print of a stored periodic settlement ("Stampa Liquidazione Periodica
// IVA"): the summaries it stored by register and VAT code, and the settlement
// itself rebuilt from its record, the takings ventilated again over the
// year's purchases up to it. Final, on paper, it marks the settlement printed
// and moves the register's last printed page on.

#include "app/vat/settlement.h"

namespace velto {

inline constexpr int32_t settlement_print_member = 240;

struct StoredSettlementPrint
{
    int32_t settlement = 0; // the stored settlement's number
    bool summaries = true;  // the register pages with the stored summaries
    bool figures = true;    // the settlement itself
    bool final_print = false;
    int register_number = 1; // position in the table's code order, from 1
};

// The settlement as it was stored: its registers from its summaries, the
// ventilation from the purchases of its year up to it, the figures from its record.
Result rebuild_stored_settlement(const VatSettlement& stored, int32_t settlement, SettlementResult& out);

// The final mark on the settlement as the server holds it now.
[[nodiscard]] Result mark_settlement_printed(int32_t settlement, DayNumber today);

Result print_stored_settlement(const StoredSettlementPrint& request);

void register_settlement_print_window();

} // namespace velto
