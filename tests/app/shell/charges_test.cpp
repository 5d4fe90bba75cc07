/*
 * Checks the figures a document is charged with: instalments, non-deductible VAT, withholding, fee
 * shares and the VAT period. Each function tested takes a code, looks its record up in a table and
 * works on the amounts with it. A code the table doesn't hold is no error and gives a neutral
 * figure, while a table that can't be read must return a failure and leave the caller's figures
 * alone. The fee tests use a fixture of their own, because the fee tables must be described to the
 * database and filled before use.
 */
#include "app/shell/charges.h"
#include "app/shell/lookups.h"
#include "damaged_record.h"
#include "records/customer_supplier.h"
#include "records/vat_code.h"
#include "records/withholding_rate.h"
#include "resources/shell/messages.h"
#include "starter_fixture.h"

#include <functional>

namespace velto::testing {
namespace {

using Charges = StarterTest;

Amount euro(std::string_view text)
{
    return Amount::from_text(text);
}

// Only the euro half is filled; the other stays at zero.
AmountPair euro_pair(std::string_view text)
{
    return {Amount{}, euro(text)};
}

TEST_F(Charges, PaymentTermsFromTheTableGiveDatedInstalmentsThatAddUpToTheTotal)
{
    db::Found<PaymentTerms> terms = get_tbpg_record("RB369FM");
    ASSERT_TRUE(terms);
    // The taxable 100 and the VAT of 22 are split together: 122 over three instalments is 40,67
    // twice and 40,66, which adds up to 122 again. Each date falls on the last day of its month.
    std::vector<Installment> list =
        compute_installments(day(15, 1), euro_pair("100"), euro_pair("22"), *terms);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].due_date, day(28, 2));
    EXPECT_EQ(list[1].due_date, day(31, 3));
    EXPECT_EQ(list[2].due_date, day(30, 4));
    EXPECT_EQ(list[0].amount.euro, euro("40,67"));
    EXPECT_EQ(list[1].amount.euro, euro("40,67"));
    EXPECT_EQ(list[2].amount.euro, euro("40,66")) << "the last takes what rounding left";

    // The table form must give the same number of instalments once its filled places are
    // collected.
    auto table = compute_installment_table(day(15, 1), euro_pair("100"), euro_pair("22"), *terms);
    EXPECT_EQ(business::collect_installments(table).size(), 3u);
    // An unknown code gives an empty result that tests false, so callers must check it before
    // using the terms.
    EXPECT_FALSE(get_tbpg_record("NESSUNA"));
}

TEST_F(Charges, DirectDebitTermsNeedACustomerEnabledForThem)
{
    CustomerSupplier enabled = blank_record<CustomerSupplier>();
    enabled.code.assign_cut("C00001");
    enabled.direct_debit_allowed = YesNo::yes;
    add(enabled);
    // Copied from the first customer, so the code and the permission are the only differences that
    // can explain the results.
    CustomerSupplier not_enabled = enabled;
    not_enabled.code.assign_cut("C00002");
    not_enabled.direct_debit_allowed = YesNo::no;
    add(not_enabled);

    EXPECT_EQ(check_rid_payment("RID30FM", "C00001"), 0);
    EXPECT_EQ(check_rid_payment("RID30FM", "C00002"), msg::direct_debit_not_enabled);
    EXPECT_EQ(check_rid_payment("RB30FM", "C00002"), 0) << "not a direct debit";
    EXPECT_EQ(check_rid_payment("RID30FM", "C09999"), 0) << "an unknown customer is not refused here";
    // Terms that don't exist aren't refused here either, even for a customer who may not pay by
    // direct debit.
    EXPECT_EQ(check_rid_payment("NESSUNA", "C00002"), 0);
}

Amount non_deductible(std::string_view code, std::string_view vat)
{
    // Starts at -1, so an expected zero must have been written by the call and can't be just the
    // starting value.
    Amount part = euro("-1");
    EXPECT_EQ(compute_vat_amount(code, euro(vat), part), 0);
    return part;
}

TEST_F(Charges, TheNonDeductibleVatFollowsTheCode)
{
    EXPECT_EQ(non_deductible("22A", "22"), euro("13,20")) << "60% of the VAT";
    EXPECT_EQ(non_deductible("22I", "22"), euro("22"));
    EXPECT_TRUE(non_deductible("22", "22").is_zero());
    // A code missing from the table succeeds with zero, the same figure as a code whose VAT is
    // wholly deductible.
    EXPECT_TRUE(non_deductible("ZZZ", "22").is_zero());
}

class FeeTables : public Charges
{
protected:
    void SetUp() override
    {
        // The base set-up must come first: the two fee archives are then described to the server,
        // and only after that can records be added to them.
        Charges::SetUp();
        for (const ArchiveLayout& layout : {WithholdingRate::archive, FeeCausal::archive})
            EXPECT_EQ(db::Server::instance().describe(db::archive_desc(layout)), 0);
        WithholdingRate rate = blank_record<WithholdingRate>();
        rate.code.assign_cut("20");
        rate.rate = Percent(20, 0);
        add(rate);
        FeeCausal causal = blank_record<FeeCausal>();
        causal.code.assign_cut("A");
        // Half of the fee is taxable, and the payee bears a quarter of the contribution.
        causal.taxable_percentage = Percent(50, 0);
        causal.inps_payee_percentage = Percent(25, 0);
        add(causal);
    }
};

TEST_F(FeeTables, WithholdingAndContributionsComeFromTheFeeTables)
{
    AmountPair withheld;
    ASSERT_EQ(compute_withholding("20", euro_pair("1000"), withheld), 0);
    EXPECT_EQ(withheld.euro, euro("200"));
    // The pair still holds the 200 of the call before, so an unknown code must clear it and not
    // just leave it.
    ASSERT_EQ(compute_withholding("99", euro_pair("1000"), withheld), 0);
    EXPECT_EQ(withheld, AmountPair{});

    business::FeeSplit split;
    ASSERT_EQ(split_fee_by_causal("A", euro_pair("1000"), split), 0);
    EXPECT_EQ(split.taxable.euro, euro("500"));
    EXPECT_EQ(split.non_taxable.euro, euro("500"));
    ASSERT_EQ(split_fee_by_causal("Z", euro_pair("1000"), split), 0);
    EXPECT_EQ(split.taxable.euro, euro("1000")) << "without its causal the whole fee is taxable";
    EXPECT_TRUE(split.non_taxable.euro.is_zero());

    business::Contribution inps;
    // 4% of 1.000 is 40. The payee's quarter is 10 and the firm bears the other 30.
    ASSERT_EQ(split_fee_contribution_by_causal(Percent(4, 0), "A", euro_pair("1000"), inps), 0);
    EXPECT_EQ(inps.total.euro, euro("40"));
    EXPECT_EQ(inps.payee.euro, euro("10"));
    EXPECT_EQ(inps.firm.euro, euro("30"));
    // Without its causal there is no contribution at all, whereas the fee split above falls back
    // to the whole fee.
    ASSERT_EQ(split_fee_contribution_by_causal(Percent(4, 0), "Z", euro_pair("1000"), inps), 0);
    EXPECT_TRUE(inps.total.euro.is_zero());
}

// A table that cannot be read gives no figure: not the zero of a code that
// names nothing, nor a direct debit let through.
TEST_F(FeeTables, AFigureFromATableThatCannotBeReadIsTheFailure)
{
    // No calculation below gives 7, so a figure still at 7 afterwards was not written by the
    // failed call.
    const Amount untouched = euro("7");
    const AmountPair untouched_pair = euro_pair("7");
    Amount vat_part = untouched;
    AmountPair withheld = untouched_pair;
    business::FeeSplit split{untouched_pair, untouched_pair};
    business::Contribution inps{untouched_pair, untouched_pair, untouched_pair};
    struct Case
    {
        const char* figure;
        Tag archive;
        std::string code; // the damaged record's
        std::function<Result(std::string_view)> work;
    };
    // Each code must be that of the damaged record, or the lookup could succeed. Where the starter
    // archive has its own records the first one's code is used; the fee tables hold just the one
    // added in the set-up.
    const Case cases[] = {
        {"non-deductible VAT", VatCode::tag, std::string(first_record<VatCode>().code.view()),
         [&](std::string_view code) { return compute_vat_amount(code, euro("22"), vat_part); }},
        {"withholding", WithholdingRate::tag, "20",
         [&](std::string_view code) { return compute_withholding(code, euro_pair("1000"), withheld); }},
        {"fee split", FeeCausal::tag, "A",
         [&](std::string_view code) { return split_fee_by_causal(code, euro_pair("1000"), split); }},
        {"contribution", FeeCausal::tag, "A",
         [&](std::string_view code) {
             return split_fee_contribution_by_causal(Percent(4, 0), code, euro_pair("1000"), inps);
         }},
        {"direct debit's terms", PaymentTerms::tag, std::string(first_record<PaymentTerms>().code.view()),
         [](std::string_view code) { return check_rid_payment(code, "C99901"); }},
        {"direct debit's customer", CustomerSupplier::tag,
         std::string(first_record<CustomerSupplier>().code.view()),
         [](std::string_view code) { return check_rid_payment("RID30FM", code); }},
    };
    for (const Case& c : cases) {
        // Made anew for each case and gone at the end of the round, so only one table is damaged
        // at a time.
        DamagedRecord damaged(archive_path, c.archive);
        Result result = c.work(c.code);
        // A refused direct debit is a failure as well, so it is ruled out by name: it would mean
        // that the customer had been read and judged.
        EXPECT_TRUE(failed(result) && result != msg::direct_debit_not_enabled) << c.figure << ": " << result;
    }
    EXPECT_EQ(vat_part, untouched);
    EXPECT_EQ(withheld, untouched_pair);
    EXPECT_EQ(split.taxable, untouched_pair);
    EXPECT_EQ(inps.total, untouched_pair);
}

TEST_F(Charges, TheVatPeriodFollowsTheCompanysPeriodicity)
{
    company_state().company.vat_periodicity = Company::VatPeriodicity::monthly;
    EXPECT_EQ(get_vat_period(day(15, 2)).month, 2);
    company_state().company.vat_periodicity = Company::VatPeriodicity::quarterly;
    business::VatPeriod period = get_vat_period(day(15, 2));
    EXPECT_EQ(period.quarter, 1);
    // With quarterly periods the month stays zero, so only one of the two is filled: 15 February
    // gives quarter 1 and no month.
    EXPECT_FALSE(period.month);
    EXPECT_TRUE(period.first_period);
}

} // namespace
} // namespace velto::testing
