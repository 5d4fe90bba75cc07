/*
 * Checks the arithmetic of VAT, withholding, fees, collection, transport and stamp charges,
 * depreciation shares, customer VAT totals, VAT periods and rounding. Many of the functions take
 * the company settings and amounts held in lire and euro side by side, and results are compared as
 * texts or as pairs. Collection and transport charges that do not apply come back empty instead of
 * zero.
 */
#include "business/charges.h"
#include "business/fixtures.h"
#include "resources/shell/messages.h"

#include <gtest/gtest.h>

namespace velto::business {
namespace {

using namespace testing;

TEST(Charges, VatWithholdingAndFees)
{
    CompanySettings company = euro_company();
    EXPECT_EQ(compute_vat_amount(company, pct("40"), money("220,00")).text(), "88,00");
    EXPECT_EQ(compute_vat_amount(company, pct("40"), money("0")).text(), "0,00");
    EXPECT_EQ(compute_withholding(company, pct("20"), pair("1936270", "1000,00")), pair("387254", "200,00"));

    FeeSplit fee = split_fee_by_causal(company, pct("80"), pair("0", "1000,00"));
    EXPECT_EQ(fee.taxable.euro.text(), "800,00");
    EXPECT_EQ(fee.non_taxable.euro.text(), "200,00");
    // No causal percentage makes the whole fee taxable; for the contribution further down the same
    // absence makes it zero.
    fee = split_fee_by_causal(company, std::nullopt, pair("0", "1000,00"));
    EXPECT_EQ(fee.taxable.euro.text(), "1000,00");
    EXPECT_TRUE(fee.non_taxable.euro.is_zero());

    // 4% of 1.000,00 = 40,00, a third of it paid by the payee.
    Contribution c = split_fee_contribution(company, pct("4"), pct("33,33"), pair("0", "1000,00"));
    // 33,33 % of 40,00 is 13,332, rounded to 13,33; the firm's 26,67 completes the total.
    EXPECT_EQ(c.payee.euro.text(), "13,33");
    EXPECT_EQ(c.firm.euro.text(), "26,67");
    EXPECT_EQ(c.total.euro.text(), "40,00");
    EXPECT_TRUE(split_fee_contribution_by_causal(company, pct("4"), std::nullopt, pair("0", "1000,00"))
                    .total.euro.is_zero());
}

TEST(Charges, CollectionChargesAndTransportBrackets)
{
    CompanySettings company = euro_company();
    company.collection_charges.bank_receipt = pair("5000", "2,50");
    // Three charges of 5000 lire and 2,50 euro. Changing the last argument from 2 to 1 leaves no
    // charge, and so does a 5 as the kind.
    EXPECT_EQ(compute_collection_charges(company, 2, 3, 2), pair("15000", "7,50"));
    EXPECT_FALSE(compute_collection_charges(company, 2, 3, 1));
    EXPECT_FALSE(compute_collection_charges(company, 5, 3, 2));

    // The first bracket charges a percentage, the second a fixed sum. The upper bound belongs to
    // its bracket: 500,00 still pays 3 %, 15,00. Above the last bound no bracket applies and the
    // result is empty.
    company.transport_brackets[0] = {pair("0", "500,00"), pct("3"), {}};
    company.transport_brackets[1] = {pair("0", "2000,00"), {}, pair("0", "25,00")};
    EXPECT_EQ(compute_bracket_charge(company, pair("0", "400,00"))->euro.text(), "12,00");
    EXPECT_EQ(compute_bracket_charge(company, pair("0", "500,00"))->euro.text(), "15,00");
    EXPECT_EQ(compute_bracket_charge(company, pair("0", "1500,00"))->euro.text(), "25,00");
    EXPECT_FALSE(compute_bracket_charge(company, pair("0", "3000,00")));
}

TEST(Charges, StampDutyIsDueOnTheInstalmentWithItsDuty)
{
    CompanySettings company = euro_company();
    company.stamp_brackets[0] = {pair("0", "100,00"), pair("0", "1,00")};
    company.stamp_brackets[1] = {pair("0", "999999,99"), pair("0", "2,00")};
    // 99,50 + 1,00 passes 100,00 and takes the next bracket's 2,00.
    Installment instalments[] = {{{}, pair("0", "99,50")}, {{}, pair("0", "50,00")}};
    // 50,00 + 1,00 stays within 100,00 and pays 1,00, so the total is 2,00 + 1,00.
    EXPECT_EQ(compute_stamp_duty(company, 2, instalments).euro.text(), "3,00");

    company.bill_stamp_per_mille = pct("12");
    // 1.080,00: 12,96 cut to 12; on 1.092,00 it is 13,104, cut to 13. Lire go by hundreds.
    Installment bill[] = {{{}, pair("2000000", "1080,00")}};
    // In lire, 12 per mille of 2000000 is 24000; on 2024000 it is 24288, cut to 24200. The bracket
    // duty set above is not added.
    EXPECT_EQ(compute_stamp_duty(company, 1, bill), pair("24200", "13,00"));
}

TEST(Charges, DepreciationPartsAddUpToTheAmount)
{
    CompanySettings company = euro_company();
    // The percentages act as weights: 7 of 21 gives a third, kept to four decimals. The last part
    // is 33,3334, or the sum would be 99,9999.
    DepreciationSplit split =
        split_depreciation_amount(company, {pct("7"), pct("7"), pct("7"), pair("0", "100,00")});
    EXPECT_EQ(split.total_percentage.text(), "21");
    EXPECT_EQ(split.normal.euro.text(), "33,3333");
    EXPECT_EQ(split.anticipated.euro.text(), "33,3333");
    EXPECT_EQ(split.accelerated.euro.text(), "33,3334");

    // With the third share at zero the amount is halved, and 50,005 needs the extra decimals.
    split = split_depreciation_amount(company, {pct("7"), pct("7"), pct("0"), pair("0", "100,01")});
    EXPECT_EQ(split.normal.euro.text(), "50,0050");
    EXPECT_EQ(split.anticipated.euro.text(), "50,0050");

    split = split_depreciation_amount(company, {pct("10"), pct("0"), pct("0"), pair("0", "100,00")});
    EXPECT_EQ(split.normal.euro.text(), "100,00");
    EXPECT_TRUE(split.anticipated.euro.is_zero());
}

TEST(Charges, CustomerVatTotals)
{
    CompanySettings company = euro_company();
    CfVatTotals totals{};
    CfVatEntry sale{
        money("100,00"), money("22,00"), day(10, 3, 2026), 2, cf_vat_counts | cf_vat_counts_document, 2, 1};
    update_cf_vat_data(company, totals, sale, 2026);
    CfVatEntry included = sale;
    included.vat_list_kind = 6; // counts as taxable
    update_cf_vat_data(company, totals, included, 2026);
    CfVatEntry exempt = sale;
    exempt.vat_list_kind = 7; // counts as exempt
    // A date outside the year passed in sends amounts and document to the other year's totals.
    exempt.date = day(10, 3, 2025);
    update_cf_vat_data(company, totals, exempt, 2026);
    CfVatEntry credit = sale;
    credit.sign = -1;
    credit.taxable = money("30,00");
    credit.vat = money("6,60");
    update_cf_vat_data(company, totals, credit, 2026);
    CfVatEntry excluded = sale;
    excluded.flags |= cf_vat_excluded;
    update_cf_vat_data(company, totals, excluded, 2026);

    // 100 + 100 - 30 = 170; the excluded entry would have made it 270. VAT goes the same way: 22 +
    // 22 - 6,60 = 37,40.
    EXPECT_EQ(totals.slots[0].given_year.text(), "170,00");
    EXPECT_EQ(totals.slots[1].other_year.text(), "100,00");
    EXPECT_EQ(totals.slots[3].given_year.text(), "37,40");
    EXPECT_EQ(totals.slots[3].other_year.text(), "22,00");
    // Three documents in the given year (the excluded one still counts), less the credit note.
    EXPECT_EQ(totals.documents_given_year, 2);
    EXPECT_EQ(totals.documents_other_year, 1);
}

TEST(Charges, PeriodsRoundingAndDirectDebit)
{
    // The second argument picks monthly periods when true, quarterly when false; the field of the
    // other kind stays empty.
    VatPeriod january = get_vat_period(day(15, 1, 2026), true);
    EXPECT_EQ(january.month, 1);
    EXPECT_FALSE(january.quarter);
    EXPECT_TRUE(january.first_period);
    VatPeriod may = get_vat_period(day(15, 5, 2026), false);
    EXPECT_EQ(may.quarter, 2);
    EXPECT_FALSE(may.month);
    EXPECT_FALSE(may.first_period);
    EXPECT_TRUE(get_vat_period(day(31, 3, 2026), false).first_period);

    EXPECT_EQ(round_amount_to_units(money("12,50")).text(), "13");
    // Halves go away from zero on both sides.
    EXPECT_EQ(round_amount_to_units(money("-12,50")).text(), "-13");
    EXPECT_EQ(round_amount_to_units(money("12,49")).text(), "12");
    EXPECT_EQ(scale_percentage(pct("33,33"), pct("22")).text(), "7,33");

    // Of the calls tried, 8 with 1 alone is refused; an absent second value passes.
    EXPECT_EQ(check_rid_payment(8, 2), 0);
    EXPECT_EQ(check_rid_payment(8, 1), msg::direct_debit_not_enabled);
    EXPECT_EQ(check_rid_payment(8, std::nullopt), 0);
    EXPECT_EQ(check_rid_payment(2, 1), 0);
}

} // namespace
} // namespace velto::business
