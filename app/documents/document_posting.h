#pragma once
// A confirmed sales document into the journal, through the journal's own
// requests: one sales registration with a row for each pair of VAT code and
// revenue account, its totals by code made equal to the document's VAT
// summary, and, when the company posts payments with the invoice, the
// payment registration. Both or neither are written.

#include "app/documents/document_figures.h"
#include "platform/core/error.h"
#include "platform/numbers/decimal_value.h"

#include <vector>

namespace velto {

// One row of the sales registration.
struct PostingItem
{
    FixedText<4> vat_code;
    FixedText<10> account;
    Amount taxable, vat;
    bool stamp_duty = false; // outside the balancing against the summary
};

// The rows the registration will carry, balanced against the summary; a
// summary code with taxable or VAT but no row to carry it is refused.
[[nodiscard]] Result posting_items(const StoredDocument& document, std::vector<PostingItem>& items);

// The registration's number (> 0), 0 when the company keeps no accounts
// from its documents, or the failure, with nothing written. Runs in its own
// transaction, inside the caller's when there is one; shows nothing.
[[nodiscard]] Result post_document(const StoredDocument& document);

} // namespace velto
