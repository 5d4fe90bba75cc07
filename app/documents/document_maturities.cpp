/*
 * Keeps a document's installments together with the basis they were spread from, and spreads them
 * again only when that basis changes. stored_maturities rebuilds the basis of a stored document,
 * so that follow_maturities leaves its table alone while nothing has changed. Typed installments
 * replace the table but not the basis, and so last until the basis moves.
 */
#include "app/documents/document_maturities.h"

#include "app/shell/charges.h"
#include "app/shell/company_settings.h"
#include "business/amounts.h"

#include <algorithm>

namespace velto {

namespace {

// Lire are not compared: a difference in lire alone does not spread the maturities again.
bool same_euro(const AmountPair& a, const AmountPair& b)
{
    return a.euro == b.euro;
}

bool made_for(const DocumentMaturities& maturities, const MaturitiesBasis& basis)
{
    // After a failed read of the terms nothing matches, so the next call tries again.
    return succeeded(maturities.terms_failure) && maturities.terms_code == basis.payment_terms_code &&
           maturities.date == basis.date && same_euro(maturities.total, basis.total) &&
           same_euro(maturities.vat, basis.vat);
}

} // namespace

// Also false when the terms are unknown or could not be read.
bool maturities_typed_by_hand(const FixedText<8>& payment_terms_code)
{
    if (payment_terms_code.empty())
        return false;
    db::Found<PaymentTerms> terms = get_tbpg_record(payment_terms_code.view());
    return terms && terms->interval_kind == PaymentTerms::IntervalKind::custom;
}

DocumentMaturities stored_maturities(const FiscalDocument& document)
{
    DocumentMaturities maturities;
    std::copy(document.installments.begin(), document.installments.end(), maturities.table.begin());
    // A document stored without its maturities gets them spread at once.
    if (maturities.table[0].due_date.is_null())
        return maturities;
    maturities.terms_code = document.payment_terms_code;
    maturities.date = document.date;
    // Must be summed as MaturitiesBasis::total is, or opening a document would overwrite its typed
    // installments.
    maturities.total =
        business::add_amount_pair_to(company_settings(), document.taxable_total, document.stamp_duty);
    maturities.vat = document.vat_total;
    return maturities;
}

void follow_maturities(DocumentMaturities& maturities, const MaturitiesBasis& basis)
{
    if (made_for(maturities, basis))
        return;
    maturities = {};
    // Recorded before the early return and the lookup, so blank or unknown terms also count as
    // done and are not looked up each time.
    maturities.terms_code = basis.payment_terms_code;
    maturities.date = basis.date;
    maturities.total = basis.total;
    maturities.vat = basis.vat;
    if (basis.payment_terms_code.empty())
        return;
    db::Found<PaymentTerms> terms = get_tbpg_record(basis.payment_terms_code.view());
    maturities.terms_failure = terms.error;
    if (terms)
        maturities.table = compute_installment_table(basis.date, basis.total, basis.vat, *terms);
}

void take_typed_maturities(DocumentMaturities& maturities, const std::array<Installment, 12>& table)
{
    maturities.table = table;
}

void show_first_maturities(DocumentHeaderPageBuffer& page, const DocumentMaturities& maturities)
{
    page.first_due_date_1 = maturities.table[0].due_date;
    page.first_amount_1 = maturities.table[0].amount;
    page.first_due_date_2 = maturities.table[1].due_date;
    page.first_amount_2 = maturities.table[1].amount;
    page.first_due_date_3 = maturities.table[2].due_date;
    page.first_amount_3 = maturities.table[2].amount;
}

} // namespace velto
