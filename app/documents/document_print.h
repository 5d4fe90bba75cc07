#pragma once
// The printed fiscal document: the firm and the customer with their VAT
// numbers, the rows, the VAT summary, the totals, the maturities and the
// bank, over as many pages as it takes, each page carrying its running total
// to the next. One copy after another, as the document's type asks; where the
// company asks it, the lots its rows took follow on a sheet of their own.

#include "app/documents/document_figures.h"
#include "platform/core/error.h"

#include <string>

namespace velto {

// Who carries the goods: the sender, the recipient, or the carrier the
// document names; empty when it says nobody.
std::string shipping_party_text(const FiscalDocument& document);

// 0 once every copy printed to its end; print_stopped, or why nothing printed.
// `number` is the number to show (a document not yet confirmed has none of its own).
[[nodiscard]] Result print_fiscal_document(const StoredDocument& document, int32_t number);

} // namespace velto
