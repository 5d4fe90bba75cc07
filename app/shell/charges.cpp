/*
 * Takes the terms of a calculation from a table record or from the company and leaves the sum to
 * the function of the same name in `business`. Where a code is looked up, a failed read returns
 * its error before `out` is written, while a code without a record goes on to a fallback. Nothing
 * is kept here between calls.
 */
#include "app/shell/charges.h"

#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "records/customer_supplier.h"
#include "records/vat_code.h"
#include "records/withholding_rate.h"

namespace velto {

db::Found<PaymentTerms> get_tbpg_record(std::string_view code)
{
    return find_by_code(PaymentTerms::by_code, code);
}

std::vector<Installment> compute_installments(DayNumber document_date, const AmountPair& taxable,
                                              const AmountPair& vat, const PaymentTerms& terms)
{
    return business::compute_installments(company_settings(), document_date, taxable, vat,
                                          instalment_terms(terms));
}

std::array<Installment, business::max_instalments> compute_installment_table(DayNumber date,
                                                                             const AmountPair& taxable,
                                                                             const AmountPair& vat,
                                                                             const PaymentTerms& terms)
{
    return business::compute_installment_table(company_settings(), date, taxable, vat,
                                               instalment_terms(terms));
}

Result check_rid_payment(std::string_view terms_code, std::string_view customer_code)
{
    db::Found<PaymentTerms> terms = get_tbpg_record(terms_code);
    // Absent terms and a failed read both leave here: `error_or(0)` answers the read's error, or 0
    // when there was merely no such record.
    if (!terms)
        return terms.error_or(0);
    db::Found<CustomerSupplier> customer = find_by_code(CustomerSupplier::by_code, customer_code);
    TRY(customer.error);
    // Stays empty for an unknown customer, which the rule must tell apart from a customer whose
    // flag is 0: the first passes, the second may be refused.
    std::optional<int> direct_debit;
    if (customer)
        direct_debit = static_cast<int>(customer->direct_debit_allowed);
    return business::check_rid_payment(static_cast<int>(terms->payment_kind), direct_debit);
}

Result compute_vat_amount(std::string_view vat_code, const Amount& vat, Amount& out)
{
    business::CompanySettings company = company_settings();
    db::Found<VatCode> code = find_by_code(VatCode::by_code, vat_code);
    TRY(code.error);
    // The fallback zero carries the company's working decimals, so it has the scale of a working
    // amount rather than a bare 0.
    out = code ? business::compute_vat_amount(company, code->non_deductible_percentage, vat)
               : Amount(0, company.working_amount_decimals());
    return 0;
}

Result compute_withholding(std::string_view rate_code, const AmountPair& taxable, AmountPair& out)
{
    db::Found<WithholdingRate> rate = find_by_code(WithholdingRate::by_code, rate_code);
    TRY(rate.error);
    out = rate ? business::compute_withholding(company_settings(), rate->rate, taxable) : AmountPair{};
    return 0;
}

Result split_fee_by_causal(std::string_view causal_code, const AmountPair& fee, business::FeeSplit& out)
{
    db::Found<FeeCausal> causal = find_by_code(FeeCausal::by_code, causal_code);
    TRY(causal.error);
    // Empty is not the same as 0 percent: without a causal the whole fee is taxable, while a
    // causal at 0 percent must reach the split as a real percentage.
    std::optional<Percent> taxable;
    if (causal)
        taxable = causal->taxable_percentage;
    out = business::split_fee_by_causal(company_settings(), taxable, fee);
    return 0;
}

Result split_fee_contribution_by_causal(const Percent& rate, std::string_view causal_code,
                                        const AmountPair& base, business::Contribution& out)
{
    db::Found<FeeCausal> causal = find_by_code(FeeCausal::by_code, causal_code);
    TRY(causal.error);
    // Empty when the causal is unknown, which gives a contribution of all zeros; the rate alone
    // does not decide the figures.
    std::optional<Percent> payee_share;
    if (causal)
        payee_share = causal->inps_payee_percentage;
    out = business::split_fee_contribution_by_causal(company_settings(), rate, payee_share, base);
    return 0;
}

business::VatPeriod get_vat_period(DayNumber date)
{
    // The calculation knows only monthly or not, so a periodicity with any other value is treated
    // as the other kind of period.
    bool monthly = company_state().company.vat_periodicity == Company::VatPeriodicity::monthly;
    return business::get_vat_period(date, monthly);
}

} // namespace velto
