/*
 * Does the company's arithmetic on amounts, prices, quantities and percentages, rounding results
 * to the decimals that fit the kind of value and its currency. Single amounts follow the working
 * currency or that of a chosen year, while pairs carry lire and euro side by side and compute each
 * half by itself. The public functions are thin: they choose decimals, currency and flags, then
 * pass the work to private helpers such as combine, by_rate and to_multiple. Percentages of a
 * value go through compute_percent_value, and price changes add the old price and the step
 * rounding afterwards.
 */
#include "business/amounts.h"

#include "business/exact.h"
#include "platform/text/intl.h"

#include <algorithm>

namespace velto::business {

namespace {

const Amount hundred{100, 0};

Amount sum_at(const Amount& a, const Amount& b, int scale)
{
    return at(a + b, scale);
}

Amount difference_at(const Amount& a, const Amount& b, int scale)
{
    return at(a - b, scale);
}

Quantity quantity_at(const Quantity& q, const CompanySettings& company)
{
    return at(q, company.decimals.quantities);
}

// Both settings hold the currency of their year, so a total for the previous year can round as
// lire while the current one rounds as euro.
Currency year_currency(const CompanySettings& company, bool previous_year)
{
    return previous_year ? company.previous_year : company.current_year;
}

// The rate counts lire for one euro, so going to euro divides and going to lire multiplies. At
// 1936.27, 19362.70 lire give 10.00 euro.
Amount by_rate(const CompanySettings& company, const Amount& value, bool to_euro, int scale)
{
    return to_euro ? over(value, company.euro_rate, scale, Rounding::half_up)
                   : times(value, company.euro_rate, scale, Rounding::half_up);
}

int decimals_for(const CompanySettings& company, bool euro, bool unit_prices)
{
    Currency currency = euro ? Currency::euro : Currency::lire;
    return unit_prices ? company.price_decimals(currency) : company.amount_decimals(currency);
}

} // namespace

// Both halves are tested because a small lire figure can convert to zero: at 1936.27, 1 lira is
// about 0.0005 euro, which is 0.00 at two decimals.
bool is_amount_pair_nonzero(const AmountPair& pair)
{
    return !pair.lire.is_zero() || !pair.euro.is_zero();
}

bool is_amount_pair_different(const AmountPair& a, const AmountPair& b)
{
    return a.lire != b.lire || a.euro != b.euro;
}

AmountPair negate_amount_pair(const AmountPair& pair)
{
    return {-pair.lire, -pair.euro};
}

// Fixed at two decimals whatever the company sets, unlike add_amount_to.
Amount add_amount_2d(const Amount& a, const Amount& b)
{
    return sum_at(a, b, 2);
}

Amount add_amount_to(const CompanySettings& company, const Amount& total, const Amount& amount)
{
    return sum_at(total, amount, company.working_amount_decimals());
}

Amount subtract_amount_from(const CompanySettings& company, const Amount& total, const Amount& amount)
{
    return difference_at(total, amount, company.working_amount_decimals());
}

Amount multiply_amount_by(const CompanySettings& company, const Amount& a, const Amount& b)
{
    return times(a, b, company.working_amount_decimals(), Rounding::half_up);
}

Amount divide_amount_by(const CompanySettings& company, const Amount& dividend, const Amount& divisor)
{
    return over(dividend, divisor, company.working_amount_decimals(), Rounding::half_up);
}

// Rounds by the currency of the chosen year, where add_amount_to follows the working currency.
Amount add_amount_for_year(const CompanySettings& company, const Amount& total, const Amount& amount,
                           bool previous_year)
{
    return sum_at(total, amount, company.amount_decimals(year_currency(company, previous_year)));
}

Amount subtract_amount_for_year(const CompanySettings& company, const Amount& total, const Amount& amount,
                                bool previous_year)
{
    return difference_at(total, amount, company.amount_decimals(year_currency(company, previous_year)));
}

namespace {

enum class Kind
{
    amounts,
    prices,
};

// a + b or a - b, each currency at its own decimals of that kind.
AmountPair combine(const CompanySettings& company, const AmountPair& a, const AmountPair& b, Kind kind,
                   bool subtract)
{
    // The halves are summed apart and neither is converted again, so a total can differ from a
    // fresh conversion. At 1936.27, 10 lire are 0.01 euro and two of them add up to 0.02, while 20
    // lire convert to 0.01.
    bool prices = kind == Kind::prices;
    int lire = prices ? company.decimals.lire_prices : company.decimals.lire_amounts;
    int euro = prices ? company.decimals.euro_prices : company.decimals.euro_amounts;
    if (subtract)
        return {difference_at(a.lire, b.lire, lire), difference_at(a.euro, b.euro, euro)};
    return {sum_at(a.lire, b.lire, lire), sum_at(a.euro, b.euro, euro)};
}

} // namespace

AmountPair add_amount_pair_to(const CompanySettings& company, const AmountPair& total,
                              const AmountPair& amount)
{
    return combine(company, total, amount, Kind::amounts, false);
}

AmountPair subtract_amount_pair_from(const CompanySettings& company, const AmountPair& total,
                                     const AmountPair& amount)
{
    return combine(company, total, amount, Kind::amounts, true);
}

AmountPair add_price_pair_to(const CompanySettings& company, const AmountPair& total, const AmountPair& price)
{
    return combine(company, total, price, Kind::prices, false);
}

AmountPair subtract_price_pair_from(const CompanySettings& company, const AmountPair& total,
                                    const AmountPair& price)
{
    return combine(company, total, price, Kind::prices, true);
}

// Takes unit prices but rounds to amount decimals, since the result is a row total: 0.333 times 3
// is 0.999, which is 1.00 at two decimals.
AmountPair multiply_amount_pair_by_quantity(const CompanySettings& company, const AmountPair& prices,
                                            const Quantity& quantity)
{
    return {times(prices.lire, quantity, company.decimals.lire_amounts, Rounding::half_up),
            times(prices.euro, quantity, company.decimals.euro_amounts, Rounding::half_up)};
}

// Rounds to price decimals, so multiplying back need not return the same amount: at two decimals
// 10.00 over 3 gives 3.33, and 3.33 times 3 gives 9.99.
AmountPair divide_price_pair_by_quantity(const CompanySettings& company, const AmountPair& amounts,
                                         const Quantity& quantity)
{
    return {over(amounts.lire, quantity, company.decimals.lire_prices, Rounding::half_up),
            over(amounts.euro, quantity, company.decimals.euro_prices, Rounding::half_up)};
}

Amount multiply_amount_by_quantity(const CompanySettings& company, const Amount& amount,
                                   const Quantity& quantity)
{
    return times(amount, quantity, company.working_amount_decimals(), Rounding::half_up);
}

Quantity add_quantity_to(const CompanySettings& company, const Quantity& total, const Quantity& q)
{
    return quantity_at(total + q, company);
}

Quantity subtract_quantity_from(const CompanySettings& company, const Quantity& total, const Quantity& q)
{
    return quantity_at(total - q, company);
}

Quantity multiply_quantity_by(const CompanySettings& company, const Quantity& a, const Quantity& b)
{
    return times(a, b, company.decimals.quantities, Rounding::half_up);
}

Quantity divide_quantity_by(const CompanySettings& company, const Quantity& dividend, const Quantity& divisor)
{
    return over(dividend, divisor, company.decimals.quantities, Rounding::half_up);
}

Percent add_percent(const Percent& a, const Percent& b)
{
    return at(a + b, 2);
}

Percent subtract_percent(const Percent& a, const Percent& b)
{
    return at(a - b, 2);
}

// A plain product, with no division by 100: 10.00 times 0.50 gives 5.00.
Percent multiply_percent(const Percent& a, const Percent& b)
{
    return times(a, b, 2, Rounding::half_up);
}

PercentPair add_percent_pair(const PercentPair& a, const PercentPair& b)
{
    return {add_percent(a.lire, b.lire), add_percent(a.euro, b.euro)};
}

Amount convert_amount_to_euro(const CompanySettings& company, const Amount& lire)
{
    return by_rate(company, lire, true, company.decimals.euro_amounts);
}

Amount convert_price_to_euro(const CompanySettings& company, const Amount& lire)
{
    return by_rate(company, lire, true, company.decimals.euro_prices);
}

Amount convert_amount_to_lire(const CompanySettings& company, const Amount& euro)
{
    return by_rate(company, euro, false, company.decimals.lire_amounts);
}

Amount convert_price_to_lire(const CompanySettings& company, const Amount& euro)
{
    return by_rate(company, euro, false, company.decimals.lire_prices);
}

bool is_euro_changeover_year(const CompanySettings& company)
{
    return company.current_year == Currency::euro && company.previous_year == Currency::lire;
}

namespace {

// The given amount goes in as it is, without rounding, and only the other half is computed. The
// figure passed in therefore survives exactly, whatever the conversion loses.
AmountPair pair_in(const CompanySettings& company, const Amount& amount, Currency currency)
{
    if (currency == Currency::euro)
        return {convert_amount_to_lire(company, amount), amount};
    return {amount, convert_amount_to_euro(company, amount)};
}

} // namespace

// Returns a reference into `pair`, so the pair must outlive it; a reference kept from a temporary
// pair would dangle.
const Amount& working_half(const CompanySettings& company, const AmountPair& pair)
{
    return company.get_working_currency() == Currency::lire ? pair.lire : pair.euro;
}

AmountPair set_amount_pair(const CompanySettings& company, const Amount& amount)
{
    return pair_in(company, amount, company.get_working_currency());
}

// In a changeover year the amount is taken as lire and the euro half is converted from it.
AmountPair set_amount_pair_prev_year(const CompanySettings& company, const Amount& amount)
{
    return pair_in(company, amount, company.previous_year);
}

Result set_decimal_settings(const CompanySettings& company)
{
    const CompanyDecimals& d = company.decimals;
    bool euro_year = company.get_working_currency() == Currency::euro;
    // Only pcl1 depends on the year: it takes the euro amount decimals when the working currency
    // is euro and the lire price decimals otherwise.
    const std::pair<Tag, int> settings[] = {
        {Tag("pcl1"), euro_year ? d.euro_amounts : d.lire_prices},
        {Tag("pcl2"), d.quantities},
        {Tag("pcl3"), d.lire_amounts},
        {Tag("pcl4"), d.euro_prices},
        {Tag("pcl5"), d.euro_amounts},
        {Tag("pcl6"), d.lire_prices},
    };
    // The first negative result ends the loop and is returned, and the settings made before it are
    // not undone. Positive results count as success.
    for (const auto& [tag, decimals] : settings)
        if (Result result = UTSetIntlSetting(tag, decimals); result < 0)
            return result;
    return 0;
}

namespace {

// The unit a lire figure is rounded up to. In a euro year the lire decimals
// still name the finest unit that the converted lire figures keep.
Amount lire_unit(const CompanySettings& company, bool unit_prices)
{
    // In a euro year, lire decimals of 2 give a unit of 0.01. Decimals of 0 or above 4, or a year
    // in lire, give one whole lira.
    int d = unit_prices ? company.decimals.lire_prices : company.decimals.lire_amounts;
    if (company.current_year == Currency::euro && d >= 1 && d <= 4)
        return Amount(1, d);
    return Amount(1, 0);
}

} // namespace

Amount compute_percent_value(const CompanySettings& company, const WidePercent& percent, const Amount& value,
                             PercentFlags flags)
{
    // The product is rounded to the working decimals before the division by 100, which keeps at
    // least four. At two decimals, 4.5% of 10.05 makes 45.225, then 45.23, then 0.4523, and ends
    // as 0.45.
    Amount out = times(value, percent, company.working_amount_decimals(), Rounding::half_up);
    out = over(out, hundred, std::max(out.scale(), 4), Rounding::half_up);
    // Must come before the final rounding, which could drop the fraction that pushes the figure
    // up. With a unit of one lira, 1% of 12340 is 123.4 and becomes 124, where rounding first
    // could leave 123.
    if (flags.unit_rounding)
        out = round_amount_to_step(StepRounding::up, out, lire_unit(company, flags.unit_prices));
    return at(out, decimals_for(company, flags.euro, flags.unit_prices));
}

namespace {

Amount percent_at(const CompanySettings& company, const Percent& percent, const Amount& amount,
                  PercentFlags flags)
{
    return compute_percent_value(company, resize<8>(percent), amount, flags);
}

} // namespace

Amount compute_percent_lire(const CompanySettings& company, const Percent& percent, const Amount& amount)
{
    return percent_at(company, percent, amount, {});
}

Amount compute_percent_euro(const CompanySettings& company, const Percent& percent, const Amount& amount)
{
    return percent_at(company, percent, amount, {.euro = true});
}

// The result is rounded up to the unit even when `prices` is false, as that flag only selects the
// decimals. compute_percent_lire is the variant without this step.
Amount compute_price_percent_lire(const CompanySettings& company, const Percent& percent,
                                  const Amount& amount, bool prices)
{
    return percent_at(company, percent, amount, {.unit_rounding = true, .unit_prices = prices});
}

Amount compute_price_percent_euro(const CompanySettings& company, const Percent& percent,
                                  const Amount& amount, bool prices)
{
    return percent_at(company, percent, amount, {.euro = true, .unit_prices = prices});
}

// The two currencies differ in more than decimals: a lire result is rounded up to its unit, while
// a euro result is only brought to the euro decimals.
Amount compute_percent_of_price(const CompanySettings& company, const Percent& percent, const Amount& amount,
                                bool prices)
{
    if (company.get_working_currency() == Currency::euro)
        return compute_price_percent_euro(company, percent, amount, prices);
    return compute_price_percent_lire(company, percent, amount, prices);
}

Amount compute_percent_of_amount(const CompanySettings& company, const Percent& percent, const Amount& amount)
{
    if (company.get_working_currency() == Currency::euro)
        return compute_percent_euro(company, percent, amount);
    return compute_percent_lire(company, percent, amount);
}

Amount compute_vat_from_gross(const CompanySettings& company, const Percent& rate, const Amount& gross,
                              bool euro, bool unit_prices)
{
    // The tax inside a gross figure is gross times rate over 100 plus rate: 122.00 at 22% gives
    // 2684 over 122, so 22.00. The product is held at price decimals even when the result is an
    // amount.
    Amount product = times(gross, rate, decimals_for(company, euro, true), Rounding::half_up);
    Amount divisor = resize<8>(rate) + hundred;
    // Lire keep no fractions of their unit, so a part of one counts whole.
    Rounding rounding = euro ? Rounding::half_up : Rounding::away_from_zero;
    // With no lire decimals, 1000 at 20% is 20000 over 120, about 166.67, and becomes 167. In euro
    // at two decimals, 100.00 at 22% gives 18.03.
    return over(product, divisor, decimals_for(company, euro, unit_prices), rounding);
}

AmountPair compute_price_pair_percent(const CompanySettings& company, const AmountPair& prices,
                                      const Percent& percent, int flags, const AmountPair& steps)
{
    AmountPair out{compute_price_percent_lire(company, percent, prices.lire, true),
                   compute_price_percent_euro(company, percent, prices.euro, true)};
    // The old price is added before the steps, so the final price lands on a step and not just the
    // increase. 9.90 plus 10% is 10.89, and a step of 0.50 makes it 11.00; stepping the 0.99 first
    // would give 10.90.
    if (flags & price_plus_percent)
        out = add_price_pair_to(company, out, prices);
    if (flags & price_to_steps) {
        out.lire = round_amount_to_step(StepRounding::up, out.lire, steps.lire);
        out.euro = round_amount_to_step(StepRounding::up, out.euro, steps.euro);
    }
    return out;
}

AmountPair apply_percent_to_price_pair(const CompanySettings& company, const AmountPair& prices,
                                       const Percent& percent, int flags)
{
    // The company setting can only switch the steps on. A caller that passes price_to_steps itself
    // gets the company's steps even when the setting is off.
    if (company.round_prices_to_steps)
        flags |= price_to_steps;
    return compute_price_pair_percent(company, prices, percent, flags, company.price_steps);
}

namespace {

// 100 x |a| / |b| at four decimals, the quotient the two percentages below share.
Amount hundred_times_ratio(const Amount& a, const Amount& b)
{
    // Signs are dropped, so -80 against 100 gives 80 just as 80 does. Both callers deal with a
    // zero `b` before they get here.
    Amount scaled = times(magnitude(a), hundred, 4, Rounding::half_up);
    return over(scaled, magnitude(b), 4, Rounding::half_up);
}

Percent two_decimals(const Amount& value)
{
    // Rounds to two decimals first, then narrows to the four bytes of a Percent.
    return resize<4>(at(value, 2));
}

} // namespace

// 80 against 100 gives 20.00, and 120 against 100 gives -20.00, a rise shown as a negative
// discount. A zero reference allows no ratio, so two zeros count as no discount and another price
// gets the fixed limit.
Percent compute_discount_percent(const Amount& price, const Amount& reference)
{
    if (reference.is_zero())
        return price.is_zero() ? Percent(0, 2) : Percent(-99999, 2);
    return two_decimals(hundred - hundred_times_ratio(price, reference));
}

// Here the cost is the base: a cost of 80 and a price of 100 give 125 less 100, so 25.00.
Percent compute_markup_percent(const Amount& cost, const Amount& price)
{
    if (cost.is_zero())
        return price.is_zero() ? Percent(0, 2) : Percent(99999, 2);
    return two_decimals(hundred_times_ratio(price, cost) - hundred);
}

Percent compute_share_percent(const Amount& whole, const Amount& part)
{
    if (whole.is_zero())
        return Percent(0, 2);
    // Both steps cut, so the shares of positive parts that make up a whole never add up to more
    // than 100: 1 of 3 gives 33.33 and 2 of 3 gives 66.66. Signs are kept, unlike in the two
    // percentages above.
    Amount scaled = times(part, hundred, 2, Rounding::toward_zero);
    return resize<4>(over(scaled, whole, 2, Rounding::toward_zero));
}

namespace {

Amount to_multiple(Rounding rounding, const Amount& value, const Amount& step)
{
    Amount out = value;
    // The result is written over the first number passed, which is why the call works on a copy.
    DNRoundToMultiple(Amount::size, rounding, out.data(), step.data());
    return out;
}

} // namespace

Amount round_amount_to_step(StepRounding mode, const Amount& value, const Amount& step)
{
    if (mode == StepRounding::down)
        return to_multiple(Rounding::toward_zero, value, step);
    if (mode == StepRounding::up)
        return to_multiple(Rounding::away_from_zero, value, step);
    return to_multiple(Rounding::half_up, value, step);
}

} // namespace velto::business
