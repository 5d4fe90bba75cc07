#pragma once
// Confirming an order: it takes its type's next number and is stored as
// confirmed, the counter moving on in the same transaction, so that a
// failure leaves the order as it was and the number free. "Conferma" asks
// first; "Stampa" prints the order with the number reserved for it and then
// offers the confirmation, releasing the number when the user declines. A
// confirmed order is only printed again. The kinds of order differ by the
// steps they hand in.

#include "platform/core/error.h"
#include "platform/dates/day_number.h"
#include "records/texts.h"

#include <functional>
#include <string>

namespace velto {

struct OrderConfirmationSteps
{
    Tag archive;         // whose record is locked while the number is taken
    Tag right;           // the user's right to confirm
    TextKey question;    // asked before "Conferma"
    TextKey after_print; // asked after "Stampa"
    // Reads the stored order afresh: 0, or why it cannot be read.
    std::function<Result()> read;
    std::function<bool()> confirmed;
    std::function<std::string()> type_code;
    std::function<DayNumber()> date;
    std::function<int32_t()> own_number; // a confirmed order's
    // Prints the order read, showing `number` (0: none).
    std::function<Result(int32_t number)> print;
    // Writes the order read as confirmed with `number`, in the caller's transaction.
    std::function<Result(int32_t number)> store_confirmed;
};

enum class OrderConfirmation
{
    refused,   // nothing printed or changed; the user was told why
    printed,   // printed, not confirmed
    reprinted, // already confirmed, printed again
    confirmed, // numbered and stored
    failed,    // the store failed: nothing changed, the user told
};

OrderConfirmation confirm_order(int32_t id, const OrderConfirmationSteps& steps);
OrderConfirmation print_and_confirm_order(int32_t id, const OrderConfirmationSteps& steps);

} // namespace velto
