#pragma once
// A payment of the tax withheld on fees: its rows name the fees it pays, its
// summary adds them up by tribute code, and its confirmation marks the fees
// as paid once the payment itself is stored.

#include "platform/core/error.h"
#include "records/fee_or_payment.h"
#include "resources/payments/fees.h"

#include <string>

namespace velto {

struct ArchiveDesc;
class CardView;

using PaymentFees = PaymentFeeRows::Buffer;

// The withholding agent as forms name it: a natural person by surname and
// name, else the company's name.
std::string withholding_agent_name();

// The flags word of the payment the card shows, which its save writes.
FlagSet<FeeOrPayment::Flags>& shown_payment_flags();

// The six lines by tribute code and the total. Lines recomputed from the rows
// round their lire to the thousand; false when a row found no free line.
bool summarize_payment(PaymentPageBuffer& payment, const PaymentFees& rows, bool round_lire);

// The fee typed in a row (from 0), taken or refused; `payment_number` is the
// payment's own, whose fees it may hold again.
[[nodiscard]] Result fee_typed_in_row(const PaymentPageBuffer& payment, PaymentFees& rows, size_t row,
                                      int32_t payment_number);

struct FillOutcome
{
    int taken = 0;
    bool lines_full = false; // a seventh tribute code stopped the filling
    Result error = 0;        // a failed read of the fees, shown: the payment and rows are as they were
};
// The fees paid in the payment's month and year that no payment holds, into the free rows.
FillOutcome fill_payment_from_fees(PaymentPageBuffer& payment, PaymentFees& rows);

// Prints the payment, asks, stores it as confirmed and then marks its fees.
[[nodiscard]] Result confirm_payment(ArchiveDesc& desc, CardView& view);

[[nodiscard]] Result print_withholding_payment(const PaymentPageBuffer& payment);

} // namespace velto
