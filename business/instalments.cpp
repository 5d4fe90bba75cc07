/*
 * Splits a document's taxable amount and VAT into dated instalments, in lire and euro side by
 * side. shares_of first works out the parts that the spread calls for, then
 * compute_installment_list dates each instalment, adds its parts and lets the last one take up any
 * difference. The fixed-size table holds the same list with unused places at the end, and
 * collect_installments turns it back into a list.
 */
#include "business/instalments.h"

#include "business/amounts.h"
#include "business/exact.h"

#include <algorithm>

namespace velto::business {

namespace {

bool vat_apart(VatSpread spread)
{
    // This range test, like the one in by_percent, depends on the order in which VatSpread
    // declares its values; a value inserted between them changes the result.
    return spread >= VatSpread::first_all_even && spread <= VatSpread::first_half_by_percent;
}

bool vat_halved(VatSpread spread)
{
    return spread == VatSpread::first_half_even || spread == VatSpread::first_half_even_after ||
           spread == VatSpread::first_half_by_percent;
}

bool first_without_taxable(VatSpread spread)
{
    return spread == VatSpread::first_all_even_after || spread == VatSpread::first_half_even_after;
}

bool by_percent(VatSpread spread)
{
    return spread >= VatSpread::first_all_by_percent && spread <= VatSpread::with_taxable_by_percent;
}

// Each currency at its own amount decimals.
AmountPair pair_over(const CompanySettings& company, const AmountPair& a, int n)
{
    // Lire and euro are each divided and rounded on their own; neither is converted from the
    // other.
    Amount divisor(n, 0);
    return {over(a.lire, divisor, company.decimals.lire_amounts, Rounding::half_up),
            over(a.euro, divisor, company.decimals.euro_amounts, Rounding::half_up)};
}

// vat_first and vat_second belong to the first two instalments. base is what gets divided, even is
// the equal share of it, and first is the share of instalment one.
struct Shares
{
    AmountPair vat_first, vat_second;
    AmountPair base, even, first;
};

Shares shares_of(const CompanySettings& company, const AmountPair& taxable, const AmountPair& vat,
                 VatSpread spread, int n)
{
    Shares s;
    if (vat_apart(spread)) {
        s.vat_first = vat_halved(spread) ? pair_over(company, vat, 2) : vat;
        // The second part is what the first leaves, so rounding loses nothing: at two decimals,
        // VAT of 10.01 gives 5.01 and 5.00. When the first takes all the VAT, this is zero.
        s.vat_second = subtract_amount_pair_from(company, vat, s.vat_first);
        s.base = taxable;
    } else {
        s.base = add_amount_pair_to(company, taxable, vat);
    }
    // With a single instalment n - 1 would divide by zero. The first share is then still zero, and
    // the correction at the end of compute_installment_list brings the taxable amount back.
    bool after_first = first_without_taxable(spread) && n > 1;
    s.even = pair_over(company, s.base, after_first ? n - 1 : n);
    s.first = first_without_taxable(spread) ? AmountPair{} : s.even;
    return s;
}

AmountPair percent_share(const CompanySettings& company, const AmountPair& base, const Percent& percentage)
{
    return {compute_percent_lire(company, percentage, base.lire),
            compute_percent_euro(company, percentage, base.euro)};
}

int days_of(const PaymentTerms& terms, int i)
{
    // Interval kind 2 gives every instalment its own days. Otherwise days[0] leads to the first
    // and days[1] repeats: 30 and 60 give 30, 90 and 150 days from the start.
    if (terms.interval_kind == 2 || i == 0)
        return terms.days[i];
    return terms.days[1];
}

} // namespace

PaymentTerms instalment_terms(const velto::PaymentTerms& terms)
{
    PaymentTerms out;
    out.instalments = get_member(terms, &velto::PaymentTerms::installment_count);
    out.interval_kind = static_cast<int>(get_member(terms, &velto::PaymentTerms::interval_kind));
    out.due_day = static_cast<DueDay>(get_member(terms, &velto::PaymentTerms::due_day_rule));
    out.fixed_day = get_member(terms, &velto::PaymentTerms::fixed_day);
    out.skipped_months[0] = static_cast<int>(get_member(terms, &velto::PaymentTerms::skipped_month_1));
    out.skipped_months[1] = get_member(terms, &velto::PaymentTerms::skipped_month_2);
    out.vat_spread = static_cast<VatSpread>(get_member(terms, &velto::PaymentTerms::split_kind));
    const auto days = get_member(terms, &velto::PaymentTerms::days);
    std::copy(days.begin(), days.end(), out.days.begin());
    out.percentages = get_member(terms, &velto::PaymentTerms::percentages);
    return out;
}

std::vector<Installment> compute_installment_list(const CompanySettings& company, DayNumber start,
                                                  const AmountPair& taxable, const AmountPair& vat,
                                                  const PaymentTerms& terms, int day_after_skip)
{
    // A count of zero or less becomes one, so the division has a divisor and list.back() an
    // element.
    int n = std::clamp(terms.instalments, 1, max_instalments);
    Shares s = shares_of(company, taxable, vat, terms.vat_spread, n);
    DueDateRule rule{
        terms.due_day, terms.fixed_day, {terms.skipped_months[0], terms.skipped_months[1]}, day_after_skip};
    std::vector<Installment> list(n);
    AmountPair sum;
    int total_days = 0;
    for (int i = 0; i < n; ++i) {
        total_days += days_of(terms, i);
        // Each date is worked out from the start with the days summed so far, not from the
        // previous due date, so a shift made by the rule does not carry over to the next
        // instalment.
        list[i].due_date = compute_due_date(start, total_days, rule);
        AmountPair share = by_percent(terms.vat_spread) ? percent_share(company, s.base, terms.percentages[i])
                           : i == 0                     ? s.first
                                                        : s.even;
        AmountPair vat_part = i == 0 ? s.vat_first : i == 1 ? s.vat_second : AmountPair{};
        list[i].amount = add_amount_pair_to(company, vat_part, share);
        sum = add_amount_pair_to(company, sum, list[i].amount);
    }
    AmountPair total = add_amount_pair_to(company, taxable, vat);
    AmountPair rest = subtract_amount_pair_from(company, total, sum);
    // The last instalment takes what rounding or the percentages left over: 100.00 in three gives
    // 33.33, 33.33 and 33.34. The same step restores VAT whose second half had no second
    // instalment to go to.
    list.back().amount = add_amount_pair_to(company, list.back().amount, rest);
    return list;
}

std::vector<Installment> compute_installments(const CompanySettings& company, DayNumber document_date,
                                              const AmountPair& taxable, const AmountPair& vat,
                                              const PaymentTerms& terms)
{
    return compute_installment_list(company, document_date, taxable, vat, terms,
                                    company.day_after_skipped_month);
}

std::array<Installment, max_instalments> compute_installment_table(const CompanySettings& company,
                                                                   DayNumber date, const AmountPair& taxable,
                                                                   const AmountPair& vat,
                                                                   const PaymentTerms& terms)
{
    std::array<Installment, max_instalments> table{};
    std::vector<Installment> list = compute_installments(company, date, taxable, vat, terms);
    std::copy_n(list.begin(), std::min<size_t>(list.size(), table.size()), table.begin());
    return table;
}

std::vector<Installment> collect_installments(std::span<const Installment, max_instalments> table)
{
    // The count of dated places is used as a length from the front, so the dated ones must stand
    // first without gaps, as compute_installment_table lays them.
    auto dated =
        std::count_if(table.begin(), table.end(), [](const Installment& i) { return !i.due_date.is_null(); });
    return {table.begin(), table.begin() + dated};
}

} // namespace velto::business
