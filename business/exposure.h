#pragma once
// What counts in a customer's or supplier's exposure. The server keeps the
// totals on every write and the exposure check works them out again; both
// ask here, so that the two never disagree.

#include "records/bill.h"
#include "records/fiscal_document.h"

namespace velto::business {

// A bill counts until it is paid.
bool bill_in_exposure(const Bill& bill);
// A confirmed delivery note counts while it is still to invoice.
bool document_in_exposure(const FiscalDocument& document);

} // namespace velto::business
