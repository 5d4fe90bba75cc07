#pragma once
// A confirmed customer order taken into the fiscal document the card shows:
// found by the number typed, its header copied into a document that has no
// customer yet or compared with the one it has, and its open rows made into
// document rows, each with the quantity it takes.

#include "app/orders/order_fulfilment_window.h"
#include "business/company_settings.h"
#include "records/customer_order.h"
#include "records/fiscal_document.h"
#include "records/fiscal_document_row.h"
#include "resources/documents/documents.h"

#include <optional>
#include <span>
#include <vector>

namespace velto {

// The confirmed order `number` names, as the company recalls its orders:
// -2014 none, -2250 not confirmed, -2276 delivered whole.
[[nodiscard]] Result find_order_for_document(int32_t number, CustomerOrder& order);

// The order's header onto the header page of a document without customer.
void copy_order_header(const CustomerOrder& order, DocumentHeaderPageBuffer& page);

// What of the order's header the document keeps beside its pages: its
// volume, Intrastat mode and EU mark, the variation note, the additional
// references and the carriage text of its delivery terms; in the customer
// edition its expected delivery date too.
[[nodiscard]] Result carry_order_header(const CustomerOrder& order, FiscalDocument& document);

// Whether to go on with an order whose header the document's differs from:
// the user is shown the fields that differ. True when none does.
// `carriage_text` is the document's, which no page shows.
bool accept_order_header(const CustomerOrder& order, const DocumentHeaderPageBuffer& page,
                         std::string_view carriage_text);

struct OrderRowsTaken
{
    std::vector<FiscalDocumentRow> rows; // the reference rows first, when written
    std::vector<OrderRowWanted> taken;   // each order row taken and its quantity
};

// The order's rows for the document: every open row, or only those `wanted`.
// `in_document` are the rows the document holds already (the stock they take
// counts when the company limits fulfilment to what is there); the reference
// rows come first unless the order is the one `last_referenced` names, which
// then becomes this one.
[[nodiscard]] Result order_rows_for_document(const business::CompanySettings& company,
                                             const CustomerOrder& order,
                                             const std::optional<std::vector<OrderRowWanted>>& wanted,
                                             std::span<const FiscalDocumentRow> in_document,
                                             int32_t& last_referenced, OrderRowsTaken& out);

} // namespace velto
