#pragma once
// Confirming a stored fiscal document: it gets its type's next number, is
// printed, and, once the user says yes, is posted to the journal with its
// bills and stored as confirmed, while the type's counter moves on. From the
// number through the posting, the bills and the store, everything is written
// in one transaction with the counter: a failure leaves the document as it
// was, nothing posted, and the number free for the next one. A confirmed
// document is only printed again.
//
// The document card saves the document, then calls
//
//     ConfirmationOutcome outcome = confirm_fiscal_document({id, figures});
//
// and reads the document again unless the outcome is `refused`.

#include "app/documents/document_figures.h"
#include "platform/core/error.h"

#include <functional>

namespace velto {

struct ConfirmationRequest
{
    int32_t document_id = 0; // the stored document; the card saves its changes first
    DocumentFigures figures; // as the card worked them out for it
};

enum class ConfirmationOutcome
{
    refused,   // nothing printed or changed; the user was told why
    printed,   // printed, not confirmed: answered no, no right, or the print did not end
    reprinted, // already confirmed, printed again
    confirmed, // numbered, posted, billed and stored
    failed,    // printed, then the posting, the bills or the store failed: all undone, the user told
};

ConfirmationOutcome confirm_fiscal_document(const ConfirmationRequest& request);

// The same confirmation for work that makes its documents by itself: what a
// yes writes, with no print and no question. 0 once confirmed, or when the
// document already was; otherwise the refusal or the failure, with nothing
// written and the number free (a failure has its line in the activity journal).
[[nodiscard]] Result confirm_fiscal_document_unattended(const ConfirmationRequest& request);

// The print of the confirmation: 0 once the document printed to its end.
// The program's prints the document's layout; tests put their own.
using ConfirmationPrint = std::function<Result(const StoredDocument& document, int32_t number)>;
void set_confirmation_print(ConfirmationPrint print);

} // namespace velto
