#pragma once
// The money of a fiscal document worked out from its header and rows, as the
// card and the procedures over stored documents need it: the VAT summary,
// the totals, and the maturities the payment terms give them. The card shows
// them on its summary and totals pages and keeps them in the document.

#include "app/shell/lookups.h"
#include "business/document_totals.h"
#include "records/fiscal_document.h"
#include "records/fiscal_document_row.h"
#include "resources/documents/document_totals.h"

#include <span>
#include <string_view>

namespace velto {

// What the payment terms of the code say; no terms for a blank or unknown code.
business::DocumentTerms document_terms(std::string_view payment_terms_code);

// The summary settings of the open company and program for a document whose
// warehouse causal only moves VAT (or not).
business::SummarySettings summary_settings(bool vat_only);

// Goods given away move only their VAT: the document's warehouse causal says
// so. A causal that could not be read stays in `reads`.
bool causal_moves_vat_only(std::string_view warehouse_causal_code, Reads& reads);

struct DocumentMoney
{
    business::VatSummary summary;
    business::DocumentTotals totals;
};

// The summary and the totals of a document. Its expenses are the packing,
// transport, collection and other expenses; its stamp duty is the one it
// holds, worked out again when `stamp_duty_worked_out` says the card made it.
DocumentMoney compute_document_money(const FiscalDocument& document, std::span<const FiscalDocumentRow> rows,
                                     bool stamp_duty_worked_out, bool vat_only = false);

// The same over rows the card has already priced.
DocumentMoney compute_document_money(const FiscalDocument& document,
                                     std::span<const business::SummaryRow> rows, bool stamp_duty_worked_out,
                                     bool vat_only = false);

// The pages: eight summary lines, and the totals.
void show_vat_summary(DocumentVatSummary::Buffer& lines, const business::VatSummary& summary);
void show_document_totals(DocumentTotalsPageBuffer& page, const business::DocumentTotals& totals);

// What the document keeps of its money: the totals, the stamp duty, the first
// summary line (read when the document is deducted as an advance) and the
// maturities of its payment terms.
void store_document_money(FiscalDocument& document, const DocumentMoney& money);

} // namespace velto
