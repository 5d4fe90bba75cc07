/*
 * Proposes the next document number, checks dates against the last one issued and decides whether
 * a party's credit allows a document. Number and date both go through the type that holds the
 * counter, in the slot of the year being worked on, so types that share a counter stay in one
 * sequence.
 */
#include "app/documents/document_state.h"

#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "business/amounts.h"
#include "resources/documents/documents.h"

namespace velto {

DocumentState& document_state()
{
    static DocumentState state;
    return state;
}

namespace {

int year_slot()
{
    return company_state().previous_year ? 1 : 0;
}

// The type whose counter a type uses: its own, or the one it shares.
db::Found<DocumentType> numbering_type(const DocumentType& type)
{
    // Minus one in this year's slot means the type has no counter of its own. Only one step is
    // followed: the shared type's own value is not tested again.
    if (type.last_number[year_slot()] != -1)
        return {type, 0};
    std::string_view shared = type.kind == DocumentType::Kind::delivery_note ? "01" : "02";
    return find_by_code(DocumentType::by_code, shared);
}

} // namespace

int32_t next_number_of_type(const DocumentType& type)
{
    db::Found<DocumentType> counting = numbering_type(type);
    // A counter that cannot be read proposes no number, never number 1 again.
    if (failed(counting.error)) {
        report_read_failure(counting.error, DocumentType::tag);
        return 0;
    }
    // A counter at 41 proposes 42; one at -1, or a shared type that does not exist, proposes 1.
    return counting ? std::max(counting->last_number[year_slot()], 0) + 1 : 1;
}

Result check_date_after_last_of_type(const std::optional<DocumentType>& type, DayNumber date)
{
    if (!type || date.is_null())
        return 0;
    db::Found<DocumentType> counting = numbering_type(*type);
    TRY(counting.error); // a date is not let through on a type that could not be read
    DayNumber last = counting ? counting->last_date[year_slot()] : DayNumber{};
    // The same day as the last document is allowed.
    return !last.is_null() && date < last ? msg::date_before_last_document : Result{0};
}

FiscalDocument::CreditStatus credit_status_of(const CustomerSupplier* party, const AmountPair& total,
                                              bool confirmed, const business::CompanySettings& company)
{
    using Status = FiscalDocument::CreditStatus;
    if (!party)
        return Status::within_credit;
    if (party->credit_rating == CustomerSupplier::CreditRating::blocked)
        return Status::to_authorise;
    AmountPair left = party->credit_limit;
    for (const AmountPair* exposure :
         {&party->open_items_exposure, &party->bills_exposure, &party->uninvoiced_exposure})
        left = business::subtract_amount_pair_from(company, left, *exposure);
    // An unconfirmed document's total is counted on top of the exposures. With a limit of 1000,
    // exposures of 900 and a total of 150, -50 is left and needs authorising; exactly zero does
    // not.
    if (!confirmed)
        left = business::subtract_amount_pair_from(company, left, total);
    Amount working = company.get_working_currency() == business::Currency::euro ? left.euro : left.lire;
    return working.sign() < 0 ? Status::to_authorise : Status::within_credit;
}

} // namespace velto
