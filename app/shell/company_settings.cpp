/*
 * Turns the open company's status record and fixed codes, with the program's euro rate, into one
 * business::CompanySettings value. The two-argument function works only from the states it is
 * given, using small helpers for currencies, decimals and charges; the other passes it the global
 * state. Nothing is cached, so a change to the records is seen only by calling again.
 */
#include "app/shell/company_settings.h"

namespace velto {

namespace {

// Lire unless the word says euro; an unset word is shown, and taken, as lire.
business::Currency currency_of(uint16_t word)
{
    return word == static_cast<uint16_t>(business::Currency::euro) ? business::Currency::euro
                                                                   : business::Currency::lire;
}

business::CompanyDecimals decimals_of(const SystemStatus& status)
{
    // Filled by position: quantity, then lire price and amount, then euro price and amount.
    // Swapping two would compile and give wrong decimals.
    return {status.quantity_decimals, status.lire_price_decimals, status.lire_amount_decimals,
            status.euro_price_decimals, status.euro_amount_decimals};
}

void take_charges(const FixedCodes& fixed, business::CompanySettings& settings)
{
    settings.collection_charges = {fixed.riba_collection_charge, fixed.draft_collection_charge,
                                   fixed.direct_debit_collection_charge};
    settings.bill_stamp_per_mille = fixed.draft_stamp_duty_per_mille;
    // The destination's size bounds the loop, so the fixed codes must hold at least as many
    // brackets.
    for (size_t i = 0; i < settings.stamp_brackets.size(); ++i)
        settings.stamp_brackets[i] = {fixed.stamp_duty_brackets[i].threshold,
                                      fixed.stamp_duty_brackets[i].duty};
    for (size_t i = 0; i < settings.transport_brackets.size(); ++i) {
        const auto& bracket = fixed.transport_brackets[i];
        settings.transport_brackets[i] = {bracket.threshold, bracket.percentage, bracket.fixed_charge};
    }
}

} // namespace

business::CompanySettings company_settings(const CompanyState& state, const ProgramState& program)
{
    const SystemStatus& status = state.status;
    business::CompanySettings settings;
    settings.decimals = decimals_of(status);
    settings.current_year = currency_of(status.current_year_currency);
    settings.previous_year = currency_of(status.previous_year_currency);
    settings.working_in_previous_year = state.previous_year;
    settings.euro_rate = program.exchange_rate;
    // One flag is taken out of a set of rounding options; the others do not reach the settings.
    settings.round_prices_to_steps =
        status.price_rounding_options.has(SystemStatus::PriceRoundingOptions::sale_price);
    settings.price_steps = status.price_rounding_step;
    // Only the value 1 turns this on; any other number counts as off.
    settings.markup_adds_formula = status.use_real_markup == 1;
    settings.day_after_skipped_month = status.excluded_month_due_day;
    take_charges(state.fixed, settings);
    return settings;
}

business::CompanySettings company_settings()
{
    return company_settings(company_state(), program_state());
}

} // namespace velto
