/*
 * Fills a company state and a program state by hand and checks that company_settings carries their
 * values into the settings the calculations use. No archive is opened, since the function works
 * from the two states it is given. The last step switches the same state to the previous year and
 * converts again, which changes the currency that the amount decimals follow.
 */
#include "app/shell/company_settings.h"
#include "shell_fixture.h"

namespace velto {
namespace {

TEST(CompanySettings, TheCalculationsReadTheOpenCompanysStatusAndCodes)
{
    CompanyState state;
    state.status.quantity_decimals = 2;
    state.status.euro_price_decimals = 5;
    state.status.euro_amount_decimals = 2;
    state.status.lire_amount_decimals = 0;
    state.status.current_year_currency = 2;
    state.status.previous_year_currency = 0;
    state.status.use_real_markup = 1;
    state.status.excluded_month_due_day = 10;
    state.status.price_rounding_options.set(SystemStatus::PriceRoundingOptions::sale_price);
    // The second argument is the number of decimals: the steps are 50 lire and 0,05 euro.
    state.status.price_rounding_step = {Amount(50, 0), Amount(5, 2)};
    state.fixed.riba_collection_charge = {Amount(2000, 0), Amount(150, 2)};
    state.fixed.stamp_duty_brackets[4].duty = {Amount(0, 0), Amount(200, 2)};
    state.fixed.transport_brackets[1].percentage = Percent(350, 2);
    ProgramState program;
    // This is 1936,2800, deliberately different from the usual 1936,27, so a rate that did not
    // come from the program state would be noticed.
    program.exchange_rate = Decimal<8>(19362800, 4);

    business::CompanySettings settings = company_settings(state, program);
    EXPECT_EQ(+settings.decimals.quantities, 2);
    EXPECT_EQ(+settings.decimals.euro_prices, 5);
    EXPECT_EQ(settings.current_year, business::Currency::euro);
    EXPECT_EQ(settings.previous_year, business::Currency::lire) << "an unset currency is lire";
    EXPECT_EQ(settings.working_amount_decimals(), 2);
    EXPECT_TRUE(settings.markup_adds_formula);
    EXPECT_TRUE(settings.round_prices_to_steps);
    EXPECT_EQ(settings.price_steps.euro, Amount(5, 2));
    EXPECT_EQ(+settings.day_after_skipped_month, 10);
    EXPECT_EQ(settings.euro_rate, (Decimal<8>(19362800, 4)));
    EXPECT_EQ(settings.collection_charges.bank_receipt.euro, Amount(150, 2));
    EXPECT_EQ(settings.stamp_brackets[4].duty.euro, Amount(200, 2));
    EXPECT_EQ(settings.transport_brackets[1].percentage, Percent(350, 2));

    // The working year is now the one in lire, so the amount decimals go from the 2 of the euro to
    // the 0 of the lira.
    state.previous_year = true;
    EXPECT_EQ(company_settings(state, program).working_amount_decimals(), 0)
        << "the previous year was in lire";
}

} // namespace
} // namespace velto
