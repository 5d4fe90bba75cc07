/*
 * Payment terms decide everything here: they give the kind of bill, or none at all, and how the
 * total splits into maturities. The fields shared by every bill are set once in an image, then
 * each maturity adds its day and amount and is written either as a new bill or onto an open one.
 * Maturities stay in the document's currency until each is translated just before writing. No
 * transaction is opened here, so bills written before a failure stay unless the caller undoes
 * them.
 */
#include "app/documents/document_bills.h"

#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "business/amounts.h"
#include "business/instalments.h"
#include "database/db.h"
#include "records/accounting_causal.h"
#include "records/bill.h"
#include "records/payment_terms.h"

#include <optional>

namespace velto {

namespace {

// Marks the internal error recorded for each maturity that could not be written.
constexpr Tag bill_write("CREF");

// An empty result means the method makes no bill, which create_document_bills takes as nothing to
// do and not as a failure.
std::optional<BillKind> bill_kind_of(PaymentMethod method)
{
    switch (method) {
    case PaymentMethod::bank_receipt:
        return BillKind::bank_receipt;
    case PaymentMethod::draft:
        return BillKind::bill_of_exchange;
    case PaymentMethod::promissory_note:
        return BillKind::promissory_note;
    case PaymentMethod::rid:
        return BillKind::direct_debit;
    default:
        return std::nullopt;
    }
}

// An amount of the document in the company's currency, both halves.
AmountPair translated(const FiscalDocument& document, const AmountPair& amount)
{
    // A blank currency code means the amounts are already in the company's currency.
    if (document.currency_code.empty())
        return amount;
    business::CompanySettings company = company_settings();
    AmountPair out;
    // The halves use their rates in opposite directions. With a lire rate of 1800, 100 becomes
    // 180000 lire; with a euro rate of 1.25, 100 becomes 80 euro.
    out.lire = business::multiply_amount_by(company, amount.lire, document.exchange_rate.lire);
    // A zero rate cannot divide, so the euro half then passes through unchanged.
    out.euro = document.exchange_rate.euro.is_zero()
                   ? amount.euro
                   : business::divide_amount_by(company, amount.euro, document.exchange_rate.euro);
    return out;
}

// The slot a bill keeps for one document. The amount due is left unset, because it belongs to the
// maturity and add_maturity fills it in.
BillDocument document_entry(const FiscalDocument& document)
{
    BillDocument entry{};
    entry.document_number.assign_cut(document_number_text(document));
    entry.document_date = document.date;
    entry.document_total = translated(document, document.total);
    return entry;
}

// Holds what all the maturities have in common; the due date and the amounts are left for the
// callers.
Bill bill_image(const FiscalDocument& document, BillKind kind)
{
    Bill bill{};
    bill.documents[0] = document_entry(document);
    bill.kind = kind;
    bill.customer_code = document.customer_code;
    bill.bank_code = document.bank_code;
    bill.company_bank_code = document.company_bank_code;
    bill.traceability_reference = document.traceability_reference;
    return bill;
}

// The span points at the caller's day and copies nothing, so that day must outlive the search made
// with it.
std::span<const unsigned char> day_key(const DayNumber& day)
{
    return {reinterpret_cast<const unsigned char*>(&day), sizeof day};
}

// An open bill of the same day, customer, banks, kind and state with a free slot for one more document.
db::Found<Bill> bill_to_group_onto(const Bill& image)
{
    db::Found<Bill> found;
    found.error = db::each<Bill>(Bill::by_due_date.number, day_key(image.due_date), [&](const Bill& bill) {
        // The index runs by due date, so the first bill of another day ends the scan.
        if (bill.due_date != image.due_date)
            return false;
        bool free_slot = std::any_of(bill.documents.begin(), bill.documents.end(),
                                     [](const BillDocument& d) { return d.document_number.empty(); });
        // The image's flags are those of a newly made bill, so a bill whose flags have since
        // changed is not added to.
        if (free_slot && bill.customer_code == image.customer_code && bill.bank_code == image.bank_code &&
            bill.company_bank_code == image.company_bank_code && bill.kind == image.kind &&
            bill.flags == image.flags)
            found.record = bill;
        return !found;
    });
    return found;
}

Result write_bill(Bill& bill)
{
    // The request checks the card as it writes it: a refusal writes nothing.
    db::CardOf<Bill> card{bill};
    return bill.header.id == 0 ? db::add_card(card) : db::update_card(card, bill.header.id);
}

// The image comes in by const reference and is copied, so nothing set for one maturity leaks into
// the next.
Result add_maturity(const FiscalDocument& document, const Bill& image, const AmountPair& amount, bool grouped)
{
    Bill bill = image;
    // A new bill holds one document, so its total and that document's share start equal.
    bill.amount = bill.documents[0].amount_due = amount;
    if (grouped) {
        db::Found<Bill> open = bill_to_group_onto(bill);
        TRY(open.error); // not a bill of its own beside the one it belongs on
        if (open) {
            Bill& onto = *open.record;
            BillDocument entry = document_entry(document);
            entry.amount_due = amount;
            for (BillDocument& slot : onto.documents)
                if (slot.document_number.empty()) {
                    // Only the first free slot is taken; bill_to_group_onto has made sure there is
                    // one.
                    slot = entry;
                    break;
                }
            // The bill's total grows with its slots: 120 added to a bill of 300 makes 420, with
            // 120 in the new slot.
            onto.amount = business::add_amount_pair_to(company_settings(), onto.amount, amount);
            // The stored bill brings its own id along, which makes write_bill update it instead of
            // adding another.
            bill = onto;
        }
    }
    return write_bill(bill);
}

} // namespace

Result document_maturities(const FiscalDocument& document, std::vector<Installment>& out)
{
    // Cleared first, so a failure or missing terms never leave maturities from an earlier call.
    out.clear();
    db::Found<PaymentTerms> terms = find_by_code(PaymentTerms::by_code, document.payment_terms_code.view());
    if (!terms)
        return terms.error;
    if (terms->interval_kind == PaymentTerms::IntervalKind::custom) {
        for (const Installment& installment : document.installments) {
            // The first empty date ends the list; an instalment typed after a gap is not taken.
            if (installment.due_date.is_null())
                break;
            out.push_back(installment);
        }
        return 0;
    }
    AmountPair vat = document.vat_total;
    // A causal that is simply not found is no failure: the VAT then stays in the maturities.
    db::Found<AccountingCausal> causal =
        find_by_code(AccountingCausal::by_code, document.accounting_causal_code.view());
    if (failed(causal.error))
        return causal.error;
    // Under split payment the customer pays the taxable only.
    if (causal && causal->vat_management == AccountingCausal::VatManagement::split_payment)
        vat = AmountPair{};
    // The stamp duty is the customer's to pay with the goods, as the card spreads it.
    business::CompanySettings company = company_settings();
    // With a taxable of 1000, a duty of 2 and a VAT of 220, 1002 and 220 are spread; under split
    // payment, 1002 and 0.
    AmountPair taxable = business::add_amount_pair_to(company, document.taxable_total, document.stamp_duty);
    out = business::compute_installments(company, document.date, taxable, vat,
                                         business::instalment_terms(*terms));
    return 0;
}

Result create_document_bills(const FiscalDocument& document)
{
    db::Found<PaymentTerms> terms = find_by_code(PaymentTerms::by_code, document.payment_terms_code.view());
    if (!terms)
        return terms.error;
    std::optional<BillKind> kind = bill_kind_of(terms->payment_kind);
    if (!kind)
        return 0;
    std::vector<Installment> maturities;
    TRY(document_maturities(document, maturities));
    bool grouped = company_state().status.document_options.has(SystemStatus::DocumentOptions::group_bills);
    Bill image = bill_image(document, *kind);
    Result first_failure = 0;
    for (const Installment& maturity : maturities) {
        image.due_date = maturity.due_date;
        Result written = add_maturity(document, image, translated(document, maturity.amount), grouped);
        // One failed maturity does not stop the others, so each failure gets its own error record
        // while the first is kept for the caller.
        if (failed(written)) {
            (void)VDXAdd_Internal_Err(bill_write, written, document.header.id, nullptr);
            if (succeeded(first_failure))
                first_failure = written;
        }
    }
    return first_failure;
}

} // namespace velto
