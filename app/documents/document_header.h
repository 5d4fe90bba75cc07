#pragma once
// The header page of a fiscal document: the checks of its fields and the
// follow-ups that need only the page (the customer's destination, the
// expenses, who carries the goods, the advance invoices and the open items
// the document collects, the currency's rates), and the money that follows
// them. The follow-ups that keep the card's own state stay with the card.

#include "app/cards/archive_card.h"
#include "records/customer_supplier.h"
#include "records/document_type.h"
#include "records/fiscal_document.h"
#include "resources/documents/documents.h"

#include <span>

namespace velto {

std::span<const PageCheck<DocumentHeaderPageBuffer>> document_header_checks();

// The summary and the totals worked out again, the maturities spread from
// them and the first three shown; `editing` is the header page while one of
// its fields is being checked.
void follow_money(ArchiveDesc& desc, DocumentHeaderPageBuffer* editing = nullptr);

// What the page takes of the document's type: its causals, and what the
// warehouse causal gives (transport reason, warehouses, depots, to be invoiced).
[[nodiscard]] Result take_type_causals(DocumentHeaderPageBuffer& page, const DocumentType& type);
// What the page takes of its warehouse causal; a warehouse the causal leaves open is the one worked in.
[[nodiscard]] Result take_warehouse_causal(DocumentHeaderPageBuffer& page);
// What the page takes of its customer: names, address and tax ids, agent,
// terms, banks, price list, currency and, with none yet, the destination.
void take_customer(DocumentHeaderPageBuffer& page, const CustomerSupplier& party);

// The destination is a customer: its other address, or its own when it has none.
void take_destination(DocumentHeaderPageBuffer& page, const CustomerSupplier& party);
void blank_destination(DocumentHeaderPageBuffer& page);

void update_expenses_total(DocumentHeaderPageBuffer& page);
// The company's collection charges for the terms' maturities, when the customer is charged them.
[[nodiscard]] Result update_collection_charges(DocumentHeaderPageBuffer& page);
// The maturities window is offered for terms whose maturities are typed by hand.
void offer_maturities(ArchiveDesc& desc, const FixedText<8>& payment_terms_code);
// The reference to an earlier document is offered where the accounting causal uses one.
void offer_open_item_reference(ArchiveDesc& desc, const DocumentHeaderPageBuffer& page);

// Who carries the goods as the page shows it, and the marks of a stored document's.
FiscalDocument::TransportBy transport_shown(const DocumentHeaderPageBuffer& page);
void show_transport(DocumentHeaderPageBuffer& page, FiscalDocument::TransportBy by);

// Each advance invoice's total: its taxable amount and VAT.
void update_advance_totals(DocumentHeaderPageBuffer& page);
// A foreign currency's two rates; none for the company's own. A currency that cannot be read
// leaves none, and is answered: the document would be priced at no rate.
[[nodiscard]] Result take_exchange_rate(DocumentHeaderPageBuffer& page);
// The delivery terms' description beside their code; terms that cannot be read are answered.
[[nodiscard]] Result take_delivery_terms(DocumentHeaderPageBuffer& page);

} // namespace velto
