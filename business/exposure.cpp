/*
 * Decides from a single record's own fields what is still open; a delivery note drops out once its
 * invoice_number is non-zero.
 */
#include "business/exposure.h"

#include "resources/shell/lists.h"

namespace velto::business {

bool bill_in_exposure(const Bill& bill)
{
    return !bill.flags.has(Bill::Flags::paid);
}

bool document_in_exposure(const FiscalDocument& document)
{
    return document.kind == FiscalDocument::Kind::delivery_note && document.to_be_invoiced == YesNo::yes &&
           document.flags.has(FiscalDocument::Flags::confirmed) && document.invoice_number == 0;
}

} // namespace velto::business
