#pragma once
// Instalments of a payment term: the taxable amount and the VAT of a document
// spread over due dates. The last instalment takes whatever rounding left, so
// that the instalments always add up to taxable + VAT in both currencies.

#include "business/company_settings.h"
#include "business/due_dates.h"
#include "records/installment.h"
#include "records/payment_terms.h"

#include <array>
#include <span>
#include <vector>

namespace velto::business {

inline constexpr int max_instalments = 12;

// How the VAT and the taxable amount are spread.
enum class VatSpread : int
{
    with_taxable = 0,            // the total split evenly (and any code not below)
    first_all_even = 2,          // VAT in the first; taxable evenly over all
    first_half_even = 3,         // VAT half in the first, the rest in the second; taxable evenly
    first_all_even_after = 4,    // VAT in the first; taxable evenly over the others
    first_half_even_after = 5,   // VAT half and half; taxable evenly over the others
    first_all_by_percent = 6,    // VAT in the first; taxable by each instalment's percentage
    first_half_by_percent = 7,   // VAT half and half; taxable by percentage
    with_taxable_by_percent = 8, // the total by percentage
};

// What the instalments read of a payment term.
struct PaymentTerms
{
    int instalments = 1; // 0 counts as 1; at most twelve
    // 2: each instalment waits its own days; otherwise the first waits days[0]
    // and each later one days[1] more.
    int interval_kind = 0;
    DueDay due_day = DueDay::as_computed;
    int fixed_day = 0;
    int skipped_months[2]{};
    VatSpread vat_spread = VatSpread::with_taxable;
    std::array<int, max_instalments> days{};
    std::array<Percent, max_instalments> percentages{};
};

// What the instalments read of a stored payment term.
PaymentTerms instalment_terms(const velto::PaymentTerms& terms);

std::vector<Installment> compute_installment_list(const CompanySettings& company, DayNumber start,
                                                  const AmountPair& taxable, const AmountPair& vat,
                                                  const PaymentTerms& terms, int day_after_skip);
// The same with the company's day for due dates moved out of a skipped month.
std::vector<Installment> compute_installments(const CompanySettings& company, DayNumber document_date,
                                              const AmountPair& taxable, const AmountPair& vat,
                                              const PaymentTerms& terms);
// Into a table of twelve, the unused entries empty.
std::array<Installment, max_instalments> compute_installment_table(const CompanySettings& company,
                                                                   DayNumber date, const AmountPair& taxable,
                                                                   const AmountPair& vat,
                                                                   const PaymentTerms& terms);
// The dated entries of a table, which keeps them first and without gaps.
std::vector<Installment> collect_installments(std::span<const Installment, max_instalments> table);

} // namespace velto::business
