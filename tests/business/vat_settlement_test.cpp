#include "business/fixtures.h"
#include "business/vat_settlement.h"

#include <gtest/gtest.h>

namespace velto::business {
namespace {

using namespace testing;

TEST(VatSettlement, RoundsToWholeEurosOrThousandsOfLire)
{
    struct Case
    {
        CompanySettings company;
        const char* amount;
        const char* rounded;
        const char* restored;
    };
    const Case cases[] = {
        {euro_company(), "12,50", "13", "13,00"}, {euro_company(), "-12,50", "-13", "-13,00"},
        {euro_company(), "12,49", "12", "12,00"}, {lire_company(), "12500", "13", "13000"},
        {lire_company(), "12499", "12", "12000"},
    };
    for (const Case& c : cases) {
        Amount rounded = round_vat_amount(c.company, money(c.amount));
        EXPECT_EQ(rounded.text(), c.rounded) << c.amount;
        EXPECT_EQ(restore_vat_amount(c.company, rounded).text(), c.restored) << c.amount;
    }
}

TEST(VatSettlement, AccumulatesRowsByRegime)
{
    CompanySettings company = euro_company();
    VatRowTotals totals{};
    // 100,00 at 22% with 60% not deductible: the row's amount carries 7,92 of the VAT.
    accumulate_vat_row(
        company, totals,
        {.taxable = money("100,00"), .vat = money("22,00"), .amount = money("113,20"), .regime = 2});
    accumulate_vat_row(
        company, totals,
        {.taxable = money("50,00"), .vat = money("11,00"), .amount = money("50,00"), .regime = 10});
    accumulate_vat_row(
        company, totals,
        {.taxable = money("200,00"), .vat = money("44,00"), .amount = money("200,00"), .regime = 5});
    EXPECT_EQ(totals.taxable.text(), "350,00");
    EXPECT_EQ(totals.non_deductible.text(), "13,20");
    EXPECT_EQ(totals.vat.text(), "52,80"); // 8,80 + 44,00: the split-payment VAT is apart
    EXPECT_EQ(totals.split_payment_taxable.text(), "50,00");
    EXPECT_EQ(totals.split_payment_vat.text(), "11,00");
    EXPECT_EQ(totals.reverse_charge_taxable.text(), "200,00");
    EXPECT_EQ(totals.reverse_charge_vat.text(), "44,00");

    // The mirror of an EU purchase leaves the taxable amount for the self-invoice's.
    VatRowTotals eu{};
    accumulate_vat_row(company, eu,
                       {.taxable = money("300,00"),
                        .vat = money("66,00"),
                        .amount = money("300,00"),
                        .regime = 2,
                        .intra_eu_row = true,
                        .eu_self_invoice = true});
    EXPECT_TRUE(eu.taxable.is_zero());
    EXPECT_EQ(eu.eu_self_invoice_taxable.text(), "300,00");
}

SettlementInput monthly(const char* due, const char* deducted)
{
    return {.sales_taxable = money("0,00"),
            .sales_eu_taxable = money("0,00"),
            .purchase_taxable = money("0,00"),
            .purchase_eu_taxable = money("0,00"),
            .vat_due = money(due),
            .vat_deducted = money(deducted),
            .split_payment_vat = money("0,00"),
            .credit_used_for_taxes = money("0,00"),
            .period_credit = money("0,00"),
            .december_advance = money("0,00"),
            .quarterly_interest = pct("0"),
            .minimum_payment = money("25,82"),
            .offset_credit = money("0,00"),
            .offset_used_for_taxes = money("0,00"),
            .offset_used_in_settlements = money("0,00")};
}

TEST(VatSettlement, PeriodBalanceAndWhatIsCarried)
{
    CompanySettings company = euro_company();
    // 220,00 due on sales less 110,00 on purchases: 110,00 to pay, nothing carried.
    SettlementFigures f = settle_period(company, monthly("220,00", "110,00"));
    EXPECT_EQ(f.vat_debit.text(), "110,00");
    EXPECT_EQ(f.total_due.text(), "110,00");
    EXPECT_EQ(f.paid.text(), "110,00");
    EXPECT_TRUE(f.carried_credit.is_zero());

    // A credit is carried as a credit.
    f = settle_period(company, monthly("100,00", "160,00"));
    EXPECT_EQ(f.vat_credit.text(), "60,00");
    EXPECT_EQ(f.total_credit.text(), "60,00");
    EXPECT_TRUE(f.paid.is_zero());
    EXPECT_EQ(f.carried_credit.text(), "60,00");

    // A debt below the minimum is not paid, so it is carried as a debt.
    f = settle_period(company, monthly("120,00", "100,00"));
    EXPECT_EQ(f.to_pay.text(), "20,00");
    EXPECT_TRUE(f.paid.is_zero());
    EXPECT_EQ(f.carried_credit.text(), "-20,00");

    // ... and the next period shows it as the previous period's debt.
    SettlementInput next = monthly("100,00", "100,00");
    next.period_credit = f.carried_credit;
    f = settle_period(company, next);
    EXPECT_EQ(f.previous_debit.text(), "20,00");
    EXPECT_TRUE(f.paid.is_zero());
    EXPECT_EQ(f.carried_credit.text(), "-20,00");
}

TEST(VatSettlement, InterestPaidOnceWhenItLiftsTheBalanceOverTheMinimum)
{
    CompanySettings company = euro_company();
    // 25,60 due plus 1% interest is 25,86, over the minimum of 25,82: paid, and not carried too.
    SettlementInput input = monthly("125,60", "100,00");
    input.quarterly_interest = pct("1");
    SettlementFigures f = settle_period(company, input);
    EXPECT_EQ(f.interest.text(), "0,26");
    EXPECT_EQ(f.paid.text(), "25,86");
    EXPECT_TRUE(f.carried_credit.is_zero());

    // A quarterly balance of 1.000,00 due gets 10,00; a credit none.
    input = monthly("1100,00", "100,00");
    input.quarterly_interest = pct("1");
    EXPECT_EQ(settle_period(company, input).interest.text(), "10,00");
    input = monthly("100,00", "1100,00");
    input.quarterly_interest = pct("1");
    EXPECT_TRUE(settle_period(company, input).interest.is_zero());
}

TEST(VatSettlement, PreviousCreditAndRounding)
{
    CompanySettings company = euro_company();
    SettlementInput input = monthly("300,00", "100,00");
    input.period_credit = money("50,00");
    SettlementFigures later = settle_period(company, input);
    EXPECT_EQ(later.previous_credit.text(), "50,00");
    EXPECT_EQ(later.paid.text(), "150,00");
    // In the first period of the year the credit is the previous year's.
    input.first_period = true;
    SettlementFigures first = settle_period(company, input);
    EXPECT_TRUE(first.previous_credit.is_zero());
    EXPECT_EQ(first.previous_year_credit.text(), "50,00");

    // Rounded to whole euros, printed at the working scale.
    input = monthly("220,50", "110,20");
    input.keep_decimals = false;
    SettlementFigures rounded = settle_period(company, input);
    EXPECT_EQ(rounded.vat_due.text(), "221,00");
    EXPECT_EQ(rounded.vat_deducted.text(), "110,00");
    EXPECT_EQ(rounded.paid.text(), "111,00");
}

TEST(VatSettlement, VentilationSpreadsTakingsOverThePurchases)
{
    CompanySettings company = euro_company();
    // Equal purchases with VAT: 50,000 each, the first takes the rounding.
    Ventilation equal = ventilate_takings(
        company,
        {{"22", money("1000,00"), pct("22"), money("0")}, {"22B", money("1000,00"), pct("22"), money("0")}},
        money("1000,01"));
    ASSERT_EQ(equal.rows.size(), 2u);
    EXPECT_EQ(equal.rows[0].share.text(), "50,000");
    EXPECT_EQ(equal.rows[1].share.text(), "50,000");
    // Each half rounds up to 500,01, and the first gives back the cent over.
    EXPECT_EQ(equal.rows[0].takings_part.text(), "500,00");
    EXPECT_EQ(equal.rows[1].takings_part.text(), "500,01");
    EXPECT_EQ(equal.rows[1].vat.text(), "90,17");

    // Three equal thirds round to 33,333: the largest share takes the 0,001 left.
    Ventilation thirds = ventilate_takings(company,
                                           {{"10", money("100,00"), pct("10"), money("0")},
                                            {"10B", money("100,00"), pct("10"), money("0")},
                                            {"10C", money("100,00"), pct("10"), money("0")},
                                            {"4", money("0"), pct("4"), money("0")}},
                                           money("1000,00"));
    EXPECT_EQ(thirds.rows[0].share.text(), "33,334");
    EXPECT_EQ(thirds.shares.text(), "100,000");
    EXPECT_EQ(thirds.rows[3].share.text(), "0,000");
    EXPECT_TRUE(thirds.rows[3].takings_part.is_zero());
    Amount parts = thirds.rows[0].takings_part + thirds.rows[1].takings_part + thirds.rows[2].takings_part;
    EXPECT_EQ(parts.text(), "1000,00");
    EXPECT_EQ((thirds.vat + thirds.net).text(), "1000,00");

    // No purchases: nothing is ventilated.
    Ventilation none =
        ventilate_takings(company, {{"22", money("0"), pct("22"), money("0")}}, money("500,00"));
    EXPECT_TRUE(none.vat.is_zero());
    EXPECT_TRUE(none.rows[0].takings_part.is_zero());
}

} // namespace
} // namespace velto::business
