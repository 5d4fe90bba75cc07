#pragma once
// The money that follows from a document or a registration, read from the
// tables that hold its terms: payment terms into instalments, a VAT code's
// non-deductible part, withholding and fee causals, direct-debit terms against
// the customer, and the VAT period by the company's periodicity. The sums
// themselves are in business/.

#include "business/charges.h"
#include "business/instalments.h"
#include "database/db.h"
#include "records/fee_causal.h"
#include "records/payment_terms.h"

#include <array>
#include <string_view>
#include <vector>

namespace velto {

db::Found<PaymentTerms> get_tbpg_record(std::string_view code);
using business::instalment_terms;

std::vector<Installment> compute_installments(DayNumber document_date, const AmountPair& taxable,
                                              const AmountPair& vat, const PaymentTerms& terms);
// Into a table of twelve, the unused entries empty.
std::array<Installment, business::max_instalments> compute_installment_table(DayNumber date,
                                                                             const AmountPair& taxable,
                                                                             const AmountPair& vat,
                                                                             const PaymentTerms& terms);

// msg::direct_debit_not_enabled when direct-debit terms meet a customer not enabled
// for them; unknown terms or an unknown customer pass, and a failed read is the answer.
[[nodiscard]] Result check_rid_payment(std::string_view terms_code, std::string_view customer_code);

// Each figure below is worked out from a table read by its code: a code that
// names nothing gives the figure its rule says, and a read that failed is the
// answer, with `out` left as it was, so that no figure is stored from it.

// The non-deductible part of a VAT amount by its code; zero for an unknown code.
[[nodiscard]] Result compute_vat_amount(std::string_view vat_code, const Amount& vat, Amount& out);
// The taxable amount at the rate of a withholding code; zero for an unknown code.
[[nodiscard]] Result compute_withholding(std::string_view rate_code, const AmountPair& taxable,
                                         AmountPair& out);
// By the causal's taxable percentage; without the causal the whole fee is taxable.
[[nodiscard]] Result split_fee_by_causal(std::string_view causal_code, const AmountPair& fee,
                                         business::FeeSplit& out);
// The payee's share from the causal; all zero without it.
[[nodiscard]] Result split_fee_contribution_by_causal(const Percent& rate, std::string_view causal_code,
                                                      const AmountPair& base, business::Contribution& out);

// The settlement period of a date by the company's periodicity.
business::VatPeriod get_vat_period(DayNumber date);

} // namespace velto
