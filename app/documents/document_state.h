#pragma once
// What the one open document window keeps between its events, and the small
// rules of its header that do not need the window: the number a type would
// give, the date order of a type, the customer's credit state.

#include "business/company_settings.h"
#include "business/instalments.h"
#include "records/customer_order.h"
#include "records/customer_supplier.h"
#include "records/document_type.h"
#include "records/fiscal_document.h"

#include <optional>

namespace velto {

// The maturities the document falls due in, and the total and VAT they were
// spread from: while those stay, the table stays as worked out or typed.
struct DocumentMaturities
{
    FixedText<8> terms_code;
    DayNumber date;
    AmountPair total; // the taxable total with the stamp duty
    AmountPair vat;
    std::array<Installment, business::max_instalments> table{};
    // The terms could not be read when the table was to be spread: it is not
    // known, and the document is not saved until it is.
    Result terms_failure = 0;
};

struct DocumentState
{
    std::optional<DocumentType> type; // of the document shown
    FlagSet<FiscalDocument::Flags> flags;
    FixedText<4> forced_vat_code;      // the customer's, used in place of the article's
    FixedText<2> zone_code;            // the customer's, kept with the document
    FixedText<4> customer_group_code;  // likewise
    bool second_description = false;   // rows take the article's second description
    bool vat_only = false;             // the warehouse causal gives the goods away: only their VAT is due
    int32_t discount_class_id = -1;    // the customer's discount class the rows are priced in; -1 none
    int32_t last_referenced_order = 0; // the customer order whose reference rows the rows hold last
    DocumentMaturities maturities;
    // The stamp duty shown was worked out by the card, not typed: it goes back
    // to zero when it no longer applies.
    bool stamp_duty_worked_out = false;
    // The customer order whose header the document took, for what of it no page shows.
    std::optional<CustomerOrder> header_order;
};
DocumentState& document_state();

// The number confirmation would give a document of the type in the year worked
// in: its counter + 1, or that of "01" (delivery notes) or "02" when the type shares it.
int32_t next_number_of_type(const DocumentType& type);

// A date before the latest numbered document of the type; a date of 0 passes.
[[nodiscard]] Result check_date_after_last_of_type(const std::optional<DocumentType>& type, DayNumber date);

// Within the customer's credit, or over it (or the customer blocked). A
// confirmed document is already in the customer's exposure, so its total is
// not taken off again.
FiscalDocument::CreditStatus credit_status_of(const CustomerSupplier* party, const AmountPair& total,
                                              bool confirmed, const business::CompanySettings& company);

} // namespace velto
