#pragma once
// The receipt-collection task: while a register is active it answers the
// register's PLU requests from the articles and turns the rows the register
// reports into receipts of the archive. It runs on the tick list beside the
// windows, one short step a pass: every database request is sent and then
// polled on later passes, so a window never waits for it.

#include "app/cashreg/front_end.h"

namespace velto::cashreg {

[[nodiscard]] Result start_receipt_collection(CashRegisterFrontEnd& front);
Result stop_receipt_collection(CashRegisterFrontEnd& front);

// The tick task: runs from where it stopped to its next wait.
void receipt_collection_task(TickTask* task, Param front, int32_t event_mask);

// One row into the receipt being collected; 1 when an end row completed a receipt with items.
int32_t add_receipt_row(CashRegisterFrontEnd& front, const ReceiptRow& row);
// Whole receipts from the driver until one is complete: 1 then, 0 when nothing waits,
// or the driver's error.
[[nodiscard]] Result collect_receipt_batch(CashRegisterFrontEnd& front, ReceiptBatch& batch);

// Every waiting receipt collected and stored at once, from the PLU jobs window.
Result collect_receipts_job(CashRegisterFrontEnd& front);

// The ids of stored receipts waiting to become stock movements.
inline constexpr size_t most_pending_receipts = 32;
std::vector<int32_t>& pending_receipt_list();

} // namespace velto::cashreg
