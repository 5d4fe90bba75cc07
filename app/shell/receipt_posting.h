#pragma once
// Receipts that the cash register queued, turned into stock movements at the
// shell's idle pass: the receipt's lines rebuilt into sales and returns, sales
// unloaded and returns loaded, the receipt whole or not at all, and the last
// posted receipt number advanced only over receipts that were posted.

#include "business/receipt_rows.h"
#include "platform/core/error.h"
#include "records/receipt.h"

#include <functional>
#include <span>

namespace velto {

enum class StockSide
{
    unload, // the sales
    load,   // the returns
};

// The stock movements of a receipt's rows, made by the cash-register area,
// which installs it; without one no receipt can be posted.
using ReceiptRowsPoster =
    std::function<Result(std::span<const business::ReceiptRow> rows, const Receipt& receipt, StockSide side)>;
void set_receipt_rows_poster(ReceiptRowsPoster poster);

// Posts the receipt of that internal number in one transaction. 0 also when the
// receipt is gone; a failure is reported and nothing of the receipt stays posted.
[[nodiscard]] Result post_queued_receipt(int32_t receipt);

} // namespace velto
