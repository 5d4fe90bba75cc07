#pragma once
// What the business calculations read of the open company: its decimals, the
// currency of the years, rounding steps and charges. The shell fills it from
// the system status and the fixed data; the calculations never read a record.

#include "platform/numbers/decimal_value.h"

#include <array>
#include <cstdint>

namespace velto::business {

enum class Currency : int16_t
{
    lire = 1,
    euro = 2,
};

struct CompanyDecimals
{
    int quantities = 3;
    int lire_prices = 0;
    int lire_amounts = 0;
    int euro_prices = 4;
    int euro_amounts = 2;
};

// One stamp-duty bracket: the duty of an amount up to the threshold.
struct StampBracket
{
    AmountPair threshold;
    AmountPair duty;
};

// One transport-charge bracket: a fixed charge, else a percentage of the amount.
struct TransportBracket
{
    AmountPair threshold;
    Percent percentage;
    AmountPair fixed_charge;
};

struct CollectionCharges
{
    AmountPair bank_receipt;
    AmountPair bill;
    AmountPair direct_debit;
};

struct CompanySettings
{
    CompanyDecimals decimals;
    Currency current_year = Currency::euro;
    Currency previous_year = Currency::euro;
    // The user works in the previous fiscal year.
    bool working_in_previous_year = false;
    // Lire for one euro; the currency table's row "EU" replaces it when an archive opens.
    Amount euro_rate{193627, 2};
    bool round_prices_to_steps = false;
    AmountPair price_steps;
    // A selling price from a cost adds the formula's value instead of grossing up.
    bool markup_adds_formula = false;
    // Day of the month of a due date moved out of a month without due dates (0 counts as 1).
    int day_after_skipped_month = 0;
    CollectionCharges collection_charges;
    Percent bill_stamp_per_mille;
    std::array<StampBracket, 5> stamp_brackets{};
    std::array<TransportBracket, 4> transport_brackets{};

    Currency get_working_currency() const { return working_in_previous_year ? previous_year : current_year; }
    int amount_decimals(Currency c) const
    {
        return c == Currency::euro ? decimals.euro_amounts : decimals.lire_amounts;
    }
    int price_decimals(Currency c) const
    {
        return c == Currency::euro ? decimals.euro_prices : decimals.lire_prices;
    }
    int working_amount_decimals() const { return amount_decimals(get_working_currency()); }
    int working_price_decimals() const { return price_decimals(get_working_currency()); }
};

} // namespace velto::business
