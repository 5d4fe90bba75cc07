#pragma once
// What the header and the body of an electronic invoice share while it is
// written: the parties, the document and the figures worked out once.

#include "app/einvoice/einvoice.h"
#include "app/einvoice/xml_writer.h"
#include "business/document_totals.h"
#include "records/company.h"
#include "records/customer_supplier.h"

namespace velto {

// A field counts as blank when it holds only blanks, or the NULs that an
// older program left in a field it never filled.
template <size_t N>
bool blank(const FixedText<N>& field)
{
    std::string_view stored = field.stored();
    return stored.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos;
}

struct EinvoiceFigures
{
    business::VatSummary summary; // its result: the line that took the expenses
    AmountPair expenses;
    Amount discount_total; // the general discount over the summary lines
    Amount document_total; // the summary lines' taxable and VAT
    AmountPair vat_total;  // as the document's totals give it
    AmountPair paid_total; // what the maturities spread: taxable and VAT
};

struct EinvoiceParts
{
    const Company& company;
    const CustomerSupplier& customer;
    const EinvoiceDocument& document;
    const EinvoiceFigures& figures;
    std::string payee; // who is paid: the company's name
};

// What stopped the body: a numbered message and the VAT code it names.
struct EinvoiceStop
{
    Result code = 0;
    std::string detail;
};

EinvoiceStop write_einvoice_body(XmlWriter& xml, const EinvoiceParts& parts);

} // namespace velto
