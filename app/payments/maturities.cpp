/*
 * Turns a stored open item into its maturity records: the due-date schedule goes with the item's
 * total and balance to the business layer, and each record that comes back is stamped with the
 * item's document number, its party and the caller's bank.
 */
#include "app/payments/maturities.h"

#include "app/shell/charges.h"
#include "app/shell/company_settings.h"

namespace velto {

namespace {

std::optional<std::vector<Installment>> schedule_of(const OpenItem& item, Reads& reads)
{
    if (item.due_date_kind == OpenItem::DueDateKind::preset)
        return business::collect_installments(item.installments);
    db::Found<PaymentTerms> terms = get_tbpg_record(item.payment_terms_code.view());
    // Kept before the early return, so that a caller with an empty list can tell terms that could
    // not be read from an item with nothing open.
    reads.keep_failure(terms.error);
    if (failed(terms.error))
        return std::nullopt;
    return compute_installments(item.document_date, item.taxable, item.vat, terms ? *terms : PaymentTerms{});
}

} // namespace

std::vector<business::MaturityRecord> open_item_maturities(const OpenItem& item, Reads& reads,
                                                           std::string_view bank)
{
    std::optional<std::vector<Installment>> schedule = schedule_of(item, reads);
    if (!schedule)
        return {};
    std::vector<business::MaturityRecord> records =
        business::open_instalments(company_settings(), *schedule, item.total, item.balance);
    for (business::MaturityRecord& record : records) {
        record.document_number = item.document_number.str();
        record.party = item.party_code.str();
        record.bank = std::string(bank);
    }
    return records;
}

} // namespace velto
