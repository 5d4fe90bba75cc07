/*
 * Converts payment terms between the page's separate choices and the packed record, and locks the
 * fields that the current choices leave without use. Typed fields reach the functions in
 * terms_checks, except the computation, which PaymentTermsCard handles itself because it compares
 * it with the value last seen. preset_page applies the same locks when a page is set up. The pack
 * and unpack functions mirror each other, as do the encode and decode functions they call, so a
 * change to one side needs the other.
 */
#include "app/tables/payment_terms_page.h"

#include <algorithm>

namespace velto {

namespace {

using Page = PaymentTermsPageBuffer;
using Tags = PaymentTermsPage::tags;
using Edit = PageEdit<Page>;

// The split kinds: evenly, VAT apart (from 2 to 7), and the total by percentages.
constexpr int split_even = 1, split_by_percentages = 8;

// An unset spread of 0 counts as choice 1, which keeps a VAT-apart kind at 2 or more, clear of
// split_even.
int at_least_one(int value)
{
    return value == 0 ? 1 : value;
}

constexpr Tag day_tags[] = {Tags::days_0, Tags::days_1, Tags::days_2,  Tags::days_3,
                            Tags::days_4, Tags::days_5, Tags::days_6,  Tags::days_7,
                            Tags::days_8, Tags::days_9, Tags::days_10, Tags::days_11};
constexpr Tag percent_tags[] = {Tags::percentages_0, Tags::percentages_1,  Tags::percentages_2,
                                Tags::percentages_3, Tags::percentages_4,  Tags::percentages_5,
                                Tags::percentages_6, Tags::percentages_7,  Tags::percentages_8,
                                Tags::percentages_9, Tags::percentages_10, Tags::percentages_11};

void lock_fixed_day(const Edit& edit)
{
    edit.lock(Tags::fixed_day, edit.page.due_day_rule != TermsDueDay::fixed_day);
}

// Either first_days and interval are open, or the separate days. Each call sets both sides, so
// switching back reopens what was locked.
void lock_instalment_fields(const Edit& edit)
{
    bool periodic = edit.page.interval_kind != TermsInterval::custom;
    edit.lock(Tags::first_days, !periodic);
    edit.lock(Tags::interval, !periodic);
    for (Tag day : day_tags)
        edit.lock(day, periodic);
}

void lock_percentages(const Edit& edit, bool open)
{
    for (Tag percentage : percent_tags)
        edit.lock(percentage, !open);
}

// Percentages count for the total by percentages, or the taxable by percentages with VAT apart.
void lock_computation_fields(const Edit& edit, bool changed)
{
    auto computation = edit.page.computation;
    bool vat_apart = computation == TermsComputation::vat_apart;
    // Only a fresh switch to VAT apart resets the spreads; preset_page passes false, so a stored
    // record keeps its own. The reset must come before by_percentages is read, or the old spread
    // would decide the percentage locks.
    if (vat_apart && changed) {
        edit.page.vat_spread = TermsVatSpread::first;
        edit.page.taxable_spread = TermsTaxableSpread::even;
    }
    edit.lock(Tags::vat_spread, !vat_apart);
    edit.lock(Tags::taxable_spread, !vat_apart);
    bool by_percentages = edit.page.taxable_spread == TermsTaxableSpread::by_percentages;
    lock_percentages(edit, computation == TermsComputation::by_percentages || (vat_apart && by_percentages));
}

Result code_typed(const Edit& edit)
{
    return page_code_free<PaymentTerms>(edit);
}

Result due_day_rule_chosen(const Edit& edit)
{
    lock_fixed_day(edit);
    return 0;
}

Result interval_kind_chosen(const Edit& edit)
{
    lock_instalment_fields(edit);
    return 0;
}

Result taxable_spread_chosen(const Edit& edit)
{
    lock_percentages(edit, edit.page.taxable_spread == TermsTaxableSpread::by_percentages);
    return 0;
}

Result discount_typed(const Edit& edit)
{
    return discount_formula_typed(edit.page.discount_formula);
}

constexpr PageCheck<Page> terms_checks[] = {
    {Tags::code, code_typed},
    {Tags::due_day_rule, due_day_rule_chosen},
    {Tags::interval_kind, interval_kind_chosen},
    {Tags::taxable_spread, taxable_spread_chosen},
    {Tags::discount_formula, discount_typed},
};

void terms_defaults(const Edit& edit)
{
    edit.page.due_day_rule = TermsDueDay::document_date;
    edit.page.skipped_month_1 = Month::none;
    edit.page.skipped_month_2 = Month::none;
    edit.page.interval_kind = TermsInterval::periodic;
    edit.page.computation = TermsComputation::even;
}

void preset_page(const Edit& edit)
{
    lock_fixed_day(edit);
    lock_instalment_fields(edit);
    lock_computation_fields(edit, false);
}

} // namespace

int encode_split_kind(const SplitChoice& choice)
{
    switch (choice.computation) {
    case 1:
        return split_even;
    case 3:
        return split_by_percentages;
    case 2:
        // The VAT spread gives the parity and the taxable spread the half. VAT spread 2 with
        // taxable spread 3 makes 2 + 6 - 1 = 7; 1 with 1 makes 2.
        return at_least_one(choice.vat_spread) + 2 * at_least_one(choice.taxable_spread) - 1;
    default:
        return 0;
    }
}

// Undoes encode_split_kind: 7 is odd, so the VAT spread is 2, and 7 / 2 gives taxable spread 3.
// The 0 stored for an unknown computation reads as evenly. Outside VAT apart the spreads aren't
// kept and come back as 1.
SplitChoice decode_split_kind(int kind)
{
    if (kind == split_by_percentages)
        return {.computation = 3};
    if (kind >= 0 && kind < 2)
        return {.computation = 1};
    return {.computation = 2, .vat_spread = kind % 2 != 0 ? 2 : 1, .taxable_spread = kind / 2};
}

void pack_payment_terms(const PaymentTermsPageBuffer& page, PaymentTerms& terms)
{
    SplitChoice split{static_cast<int>(page.computation), static_cast<int>(page.vat_spread),
                      static_cast<int>(page.taxable_spread)};
    terms.split_kind = static_cast<uint16_t>(encode_split_kind(split));
    std::array<int16_t, 12> days{};
    std::array<Percent, 12> percentages{};
    if (page.interval_kind == TermsInterval::custom) {
        // Zeros are squeezed out and the tail stays zero: 30, 0, 60 is kept as 30, 60. A periodic
        // schedule puts its two numbers in the first slots instead, so the days can't be read
        // without the interval kind.
        std::array<int16_t, 12> typed = page.days;
        std::ranges::copy_if(typed, days.begin(), [](int16_t day) { return day != 0; });
    } else {
        days[0] = page.first_days;
        days[1] = page.interval;
    }
    std::array<Percent, 12> typed_percentages = page.percentages;
    std::ranges::copy_if(typed_percentages, percentages.begin(),
                         [](const Percent& p) { return !p.is_zero(); });
    terms.days = days;
    terms.percentages = percentages;
}

void unpack_payment_terms(const PaymentTerms& terms, PaymentTermsPageBuffer& page)
{
    SplitChoice split = decode_split_kind(terms.split_kind);
    page.computation = static_cast<TermsComputation>(split.computation);
    page.vat_spread = static_cast<TermsVatSpread>(split.vat_spread);
    page.taxable_spread = static_cast<TermsTaxableSpread>(split.taxable_spread);
    std::array<int16_t, 12> days = terms.days;
    std::array<int16_t, 12> shown{};
    // The kind is read from the record here but from the page when packing. If the two disagreed,
    // the first two custom days would be shown as first_days and interval.
    if (terms.interval_kind == PaymentTerms::IntervalKind::custom) {
        shown = days;
    } else {
        page.first_days = days[0];
        page.interval = days[1];
    }
    page.days = shown;
    page.percentages = terms.percentages;
}

PaymentTermsCard::PaymentTermsCard()
    : TableCard(table_spec<PaymentTermsPage>(8),
                TableRules<PaymentTerms, Page>{.checks = terms_checks,
                                               .defaults = terms_defaults,
                                               .preset = preset_page,
                                               .collected = pack_payment_terms,
                                               .shown = unpack_payment_terms})
{}

Result PaymentTermsCard::check_field(ArchiveDesc& desc, int page, const RecordImage& image, Tag field)
{
    if (page != 1 || field != Tags::computation)
        return TableCard::check_field(desc, page, image, field);
    return edit_page<Page>(desc, image, [this](const Edit& edit) {
        // The comparison must come before computation_ is overwritten, or no choice would ever
        // count as changed.
        bool changed = edit.page.computation != computation_;
        computation_ = edit.page.computation;
        lock_computation_fields(edit, changed);
        return Result{0};
    });
}

void PaymentTermsCard::preset(const Edit& edit)
{
    // Takes the computation from the page just set up, so the first check isn't compared with that
    // of a record shown earlier.
    computation_ = edit.page.computation;
    TableCard::preset(edit);
}

} // namespace velto
