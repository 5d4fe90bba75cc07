#pragma once
// The bills of a confirmed document paid by bank receipts, drafts,
// promissory notes or direct debit: one for each maturity or, when the
// company groups its bills, the maturity added to an open bill of the same
// day, customer, banks and kind.

#include "app/documents/document_figures.h"
#include "platform/core/error.h"

#include <vector>

namespace velto {

// The maturities the bills are made of: the document's own when its terms
// say they are typed by hand, else computed from its totals and terms.
[[nodiscard]] Result document_maturities(const FiscalDocument& document, std::vector<Installment>& out);

// 0 when the terms make no bills or there is none to make; otherwise the
// first failure, after trying every bill, or 0. The caller's transaction
// decides what stays.
[[nodiscard]] Result create_document_bills(const FiscalDocument& document);

} // namespace velto
