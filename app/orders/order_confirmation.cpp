/*
 * Takes an order through confirmation by one of two paths, asking first or printing first, which
 * meet in store. The caller's steps read, print and write the kind of order at hand, while the
 * lock, the reserved number and the transaction are handled here. The record is locked before
 * steps.read and stays locked until the path returns, so the order that is tested with
 * steps.confirmed is still the one being stored.
 */
#include "app/orders/order_confirmation.h"

#include "app/documents/document_numbers.h"
#include "app/shell/message_boxes.h"
#include "app/shell/prompts.h"
#include "app/shell/record_lock.h"
#include "app/shell/text_questions.h"
#include "app/shell/users.h"
#include "database/db.h"
#include "platform/core/text.h"
#include "resources/shell/messages.h"

namespace velto {

using namespace literals;

namespace {

bool answered_yes(TextKey question)
{
    return ask_user(question, buttons::no_yes) == 0;
}

// The number, the order and the counter, all or nothing.
OrderConfirmation store(const OrderConfirmationSteps& steps, DocumentNumber& number)
{
    // The transaction's own status starts the chain: if it could not begin, both writes and the
    // commit are skipped, and written keeps the first failure for the message.
    db::Transaction transaction;
    Result written = transaction.status();
    if (succeeded(written))
        written = steps.store_confirmed(number.next());
    if (succeeded(written))
        written = number.store(number.next(), steps.date());
    if (succeeded(written))
        written = transaction.commit();
    if (failed(written)) {
        number.release(0);
        show_write_failure(written, steps.archive,
                           "L'ordine non è stato confermato: niente è stato registrato."_w);
        return OrderConfirmation::failed;
    }
    // Released with the number itself once the commit has succeeded; the failure path above
    // releases with 0.
    number.release(number.next());
    return OrderConfirmation::confirmed;
}

// The order locked and read, or why not (already told).
bool read_locked(const OrderConfirmationSteps& steps, const RecordLock& lock)
{
    if (!lock) {
        show_message(msg::record_in_use);
        return false;
    }
    if (Result read = steps.read(); failed(read)) {
        show_write_failure(read, steps.archive, "L'ordine non si può leggere."_w);
        return false;
    }
    return true;
}

} // namespace

OrderConfirmation confirm_order(int32_t id, const OrderConfirmationSteps& steps)
{
    if (check_user_right(steps.right, 1) == 0 || !answered_yes(steps.question))
        return OrderConfirmation::refused;
    RecordLock lock(steps.archive, id);
    // Tested after the read under the lock, as someone else may have confirmed the order while the
    // question stood open.
    if (!read_locked(steps, lock) || steps.confirmed())
        return OrderConfirmation::refused;
    DocumentNumber number = DocumentNumber::reserve(steps.type_code());
    if (!number)
        return OrderConfirmation::refused;
    return store(steps, number);
}

OrderConfirmation print_and_confirm_order(int32_t id, const OrderConfirmationSteps& steps)
{
    RecordLock lock(steps.archive, id);
    if (!read_locked(steps, lock))
        return OrderConfirmation::refused;
    if (steps.confirmed()) {
        (void)steps.print(steps.own_number());
        return OrderConfirmation::reprinted;
    }
    DocumentNumber number = DocumentNumber::reserve(steps.type_code());
    if (!number)
        return OrderConfirmation::refused;
    if (failed(steps.print(number.next())))
        return OrderConfirmation::printed;
    // The right is looked at after the print, so a user without it still gets the printed order
    // and is not asked.
    if (get_user_right(steps.right, 1) == 0 || !answered_yes(steps.after_print))
        return OrderConfirmation::printed;
    return store(steps, number);
}

} // namespace velto
