#pragma once
// Amount arithmetic at the company's decimals. Copies, zeroing, signs and
// comparisons are the value types' own (`=`, `Amount{}`, `sign()`, `<=>`); what
// lives here rounds to the decimals that the company sets for each kind of
// value, in the currency of the year being worked in. Every rounding works on
// the magnitude, so a negative amount rounds as its positive counterpart.

#include "business/company_settings.h"
#include "platform/core/error.h"

namespace velto::business {

struct PercentPair
{
    Percent lire;
    Percent euro;
    friend bool operator==(const PercentPair&, const PercentPair&) = default;
};

// The percentages that discount formulas yield: eight bytes, four decimals.
using WidePercent = Decimal<8>;

bool is_amount_pair_nonzero(const AmountPair& pair);
bool is_amount_pair_different(const AmountPair& a, const AmountPair& b);
AmountPair negate_amount_pair(const AmountPair& pair);

Amount add_amount_2d(const Amount& a, const Amount& b);
Amount add_amount_to(const CompanySettings& company, const Amount& total, const Amount& amount);
Amount subtract_amount_from(const CompanySettings& company, const Amount& total, const Amount& amount);
Amount multiply_amount_by(const CompanySettings& company, const Amount& a, const Amount& b);
// Zero for a zero divisor.
Amount divide_amount_by(const CompanySettings& company, const Amount& dividend, const Amount& divisor);
Amount add_amount_for_year(const CompanySettings& company, const Amount& total, const Amount& amount,
                           bool previous_year);
Amount subtract_amount_for_year(const CompanySettings& company, const Amount& total, const Amount& amount,
                                bool previous_year);

AmountPair add_amount_pair_to(const CompanySettings& company, const AmountPair& total,
                              const AmountPair& amount);
AmountPair subtract_amount_pair_from(const CompanySettings& company, const AmountPair& total,
                                     const AmountPair& amount);
AmountPair add_price_pair_to(const CompanySettings& company, const AmountPair& total,
                             const AmountPair& price);
AmountPair subtract_price_pair_from(const CompanySettings& company, const AmountPair& total,
                                    const AmountPair& price);
AmountPair multiply_amount_pair_by_quantity(const CompanySettings& company, const AmountPair& prices,
                                            const Quantity& quantity);
// Unit prices of a row amount; zero for a zero quantity.
AmountPair divide_price_pair_by_quantity(const CompanySettings& company, const AmountPair& amounts,
                                         const Quantity& quantity);
Amount multiply_amount_by_quantity(const CompanySettings& company, const Amount& amount,
                                   const Quantity& quantity);

Quantity add_quantity_to(const CompanySettings& company, const Quantity& total, const Quantity& q);
Quantity subtract_quantity_from(const CompanySettings& company, const Quantity& total, const Quantity& q);
Quantity multiply_quantity_by(const CompanySettings& company, const Quantity& a, const Quantity& b);
// Zero for a zero divisor.
Quantity divide_quantity_by(const CompanySettings& company, const Quantity& dividend,
                            const Quantity& divisor);

Percent add_percent(const Percent& a, const Percent& b);
Percent subtract_percent(const Percent& a, const Percent& b);
Percent multiply_percent(const Percent& a, const Percent& b);
PercentPair add_percent_pair(const PercentPair& a, const PercentPair& b);

Amount convert_amount_to_euro(const CompanySettings& company, const Amount& lire);
Amount convert_price_to_euro(const CompanySettings& company, const Amount& lire);
Amount convert_amount_to_lire(const CompanySettings& company, const Amount& euro);
Amount convert_price_to_lire(const CompanySettings& company, const Amount& euro);

// The current year is in euro and the previous one in lire.
bool is_euro_changeover_year(const CompanySettings& company);
// The half of a pair in the working currency.
const Amount& working_half(const CompanySettings& company, const AmountPair& pair);
// The amount in the working currency's half, the other half converted from it.
AmountPair set_amount_pair(const CompanySettings& company, const Amount& amount);
AmountPair set_amount_pair_prev_year(const CompanySettings& company, const Amount& amount);
// The decimal places that the formatter shows for each kind of value.
[[nodiscard]] Result set_decimal_settings(const CompanySettings& company);

struct PercentFlags
{
    bool unit_rounding = false; // rounded up to the currency's unit first
    bool euro = false;
    bool unit_prices = false; // unit-price decimals, not amount decimals
};
Amount compute_percent_value(const CompanySettings& company, const WidePercent& percent, const Amount& value,
                             PercentFlags flags);
Amount compute_percent_lire(const CompanySettings& company, const Percent& percent, const Amount& amount);
Amount compute_percent_euro(const CompanySettings& company, const Percent& percent, const Amount& amount);
Amount compute_price_percent_lire(const CompanySettings& company, const Percent& percent,
                                  const Amount& amount, bool prices);
Amount compute_price_percent_euro(const CompanySettings& company, const Percent& percent,
                                  const Amount& amount, bool prices);
Amount compute_percent_of_price(const CompanySettings& company, const Percent& percent, const Amount& amount,
                                bool prices);
Amount compute_percent_of_amount(const CompanySettings& company, const Percent& percent,
                                 const Amount& amount);

// The VAT contained in a gross amount.
Amount compute_vat_from_gross(const CompanySettings& company, const Percent& rate, const Amount& gross,
                              bool euro, bool unit_prices);

enum PricePercentFlags : int
{
    price_plus_percent = 1, // the price increased by the percentage, not the percentage alone
    price_to_steps = 4,     // each half rounded up to its step
};
AmountPair compute_price_pair_percent(const CompanySettings& company, const AmountPair& prices,
                                      const Percent& percent, int flags, const AmountPair& steps);
// With the company's steps, when the company rounds prices to them.
AmountPair apply_percent_to_price_pair(const CompanySettings& company, const AmountPair& prices,
                                       const Percent& percent, int flags);

// Two decimals; -999,99 when only the reference is zero.
Percent compute_discount_percent(const Amount& price, const Amount& reference);
// Two decimals; 999,99 when only the cost is zero.
Percent compute_markup_percent(const Amount& cost, const Amount& price);
// Part of a whole, truncated; 0 when the whole is zero.
Percent compute_share_percent(const Amount& whole, const Amount& part);

enum class StepRounding : int
{
    down = 0,
    nearest = 1,
    up = 2,
};
// A multiple of the step; the value as it is for a zero step.
Amount round_amount_to_step(StepRounding mode, const Amount& value, const Amount& step);

} // namespace velto::business
