/*
 * Checks the euro recalculation at two levels. The plain tests feed single lire and euro pairs to
 * the functions that name a pair's kind and recompute it, with no archive involved. The fixture
 * tests store records, set the currency of the company's two years, run the recalculation over a
 * mask of archives and read the records back. The counts in the outcome show which records
 * changed, so running it twice proves that settled pairs are left as they are.
 */
#include "database/euro_recalc.h"
#include "journal_fixture.h"
#include "records/open_item_row.h"

namespace velto::testing {
namespace {

AmountPair pair(std::string_view lire, std::string_view euro)
{
    // The euro text goes in without a second argument, so one helper serves amounts such as 516,46
    // and prices such as 1,2345.
    return {Amount::from_text(lire, 0), Amount::from_text(euro)};
}

// The euro rate is left at the settings' default; the figures expected below fit 1936,27 lire to
// the euro.
business::CompanySettings lire_company()
{
    business::CompanySettings company;
    company.decimals = {3, 0, 0, 4, 2};
    company.current_year = business::Currency::lire;
    company.previous_year = business::Currency::lire;
    return company;
}

TEST(EuroRecalc, PairKindsFollowTheFieldNames)
{
    EXPECT_EQ(db::pair_kind("total"), db::PairKind::amount);
    EXPECT_EQ(db::pair_kind("installments.amount"), db::PairKind::amount);
    EXPECT_EQ(db::pair_kind("unit_price"), db::PairKind::unit_price);
    EXPECT_EQ(db::pair_kind("promotional_sale_price"), db::PairKind::unit_price);
    EXPECT_EQ(db::pair_kind("reference_cost"), db::PairKind::unit_price);
    // The ending of a name does not decide: reference_cost is a unit price, transport_cost an
    // amount.
    EXPECT_EQ(db::pair_kind("transport_cost"), db::PairKind::amount);
    EXPECT_EQ(db::pair_kind("exchange_rate"), db::PairKind::rates);
}

TEST(EuroRecalc, TheEuroHalfComesFromTheLireWhereTheyDisagree)
{
    struct Case
    {
        AmountPair stored;
        db::PairKind kind;
        AmountPair expected;
    };
    // 1.000.000 / 1936,27 is 516,457, hence 516,46, and 1.220.000 gives 630,08, which replaces the
    // 999,00. A zero lire half has nothing to derive from, so its euro stays. As a price, 1,2345
    // makes 2390,3 lire, which agrees with 2390, while a zero euro half becomes 1,2343. A pair of
    // rates is not converted at all.
    const Case cases[] = {
        {pair("1000000", "0"), db::PairKind::amount, pair("1000000", "516,46")},
        {pair("-1000000", "0"), db::PairKind::amount, pair("-1000000", "-516,46")},
        {pair("1220000", "999,00"), db::PairKind::amount, pair("1220000", "630,08")},
        // 516,46 euro is 1.000.006 lire: the halves agree and stay.
        {pair("1000006", "516,46"), db::PairKind::amount, pair("1000006", "516,46")},
        {pair("0", "12,34"), db::PairKind::amount, pair("0", "12,34")},
        // A price typed in euro keeps its four decimals; one kept in lire gets them.
        {pair("2390", "1,2345"), db::PairKind::unit_price, pair("2390", "1,2345")},
        {pair("2390", "0"), db::PairKind::unit_price, pair("2390", "1,2343")},
        {pair("-1", "-1"), db::PairKind::unit_price, pair("-1", "-1")},
        {pair("1936", "1"), db::PairKind::rates, pair("1936", "1")},
    };
    for (const Case& c : cases) {
        AmountPair done = db::recalculated_pair(lire_company(), c.stored, c.kind);
        EXPECT_EQ(done.lire, c.expected.lire) << c.stored.lire.text();
        EXPECT_EQ(done.euro, c.expected.euro) << c.stored.lire.text() << " gave " << done.euro.text();
    }
    // The rate comes from the settings: at 2000 the same 516,46 no longer agrees with 1.000.000
    // lire and becomes 500,00.
    business::CompanySettings other_rate = lire_company();
    other_rate.euro_rate = Amount::from_text("2000", 2);
    EXPECT_EQ(db::recalculated_pair(other_rate, pair("1000000", "516,46"), db::PairKind::amount).euro,
              Amount::from_text("500,00"));
}

class EuroRecalcArchive : public JournalTest
{
protected:
    // Bits of the mask that chooses the archives; they may be combined.
    static constexpr uint32_t parties = 1u << 0, open_items = 1u << 2;
    static inline const Amount rate = Amount::from_text("1936,27", 2);

    void keep_years_in(uint16_t current, uint16_t previous)
    {
        // Read, changed and put back under the same id, so the other fields keep their values.
        // Record 1 must exist, as the result is dereferenced unchecked.
        SystemStatus status = *db::find_by_id<SystemStatus>(1);
        status.current_year_currency = current;
        status.previous_year_currency = previous;
        status.lire_amount_decimals = 0;
        ASSERT_GT(db::put(status, 1), 0);
    }
    // Returns the new item's id, which payment rows need as their master_id.
    int32_t add_item(AmountPair total)
    {
        OpenItem item{};
        item.party_code.assign_cut("C00001");
        item.document_year.assign_cut("25");
        item.document_number.assign_cut("1");
        item.total = total;
        item.taxable = pair("0", "7,00"); // an amount kept in euro only
        Result id = db::put(item, 0);
        EXPECT_GT(id, 0);
        return id;
    }
    static db::EuroRecalcOutcome recalc(uint32_t mask)
    {
        // A fresh outcome for each run, so the counts are of that run alone.
        db::EuroRecalcOutcome outcome;
        EXPECT_EQ(db::recalc_euro(mask, -1, rate, 0, outcome), 0);
        return outcome;
    }
};

TEST_F(EuroRecalcArchive, ALireCompanyHasItsChosenArchivesRecalculatedOnce)
{
    keep_years_in(1, 1);
    int32_t party = add_party("C00001", 1);
    CustomerSupplier customer = *db::find_by_id<CustomerSupplier>(party);
    customer.credit_limit = pair("1000000", "0");
    ASSERT_GT(db::put(customer, party), 0);
    int32_t item = add_item(pair("1220000", "999,00"));
    OpenItemRow payment{};
    payment.master_id = item;
    payment.row_number = 1;
    payment.amount = pair("500000", "0");
    Result row = db::put(payment, 0);
    ASSERT_GT(row, 0);

    db::EuroRecalcOutcome outcome = recalc(open_items);
    EXPECT_EQ(outcome.companies, 1);
    // The item and its payment row count one each; the item's two pairs do not count apart.
    EXPECT_EQ(outcome.records, 2);
    OpenItem stored = *db::find_by_id<OpenItem>(item);
    EXPECT_EQ(stored.total, pair("1220000", "630,08"));
    EXPECT_EQ(stored.taxable, pair("0", "7,00"));
    EXPECT_EQ(db::find_by_id<OpenItemRow>(row)->amount, pair("500000", "258,23"));
    // The customers were not chosen.
    EXPECT_TRUE(db::find_by_id<CustomerSupplier>(party)->credit_limit.euro.is_zero());

    // Just the customer is left to change: the item and its row already hold the euro their lire
    // give.
    EXPECT_EQ(recalc(parties | open_items).records, 1);
    EXPECT_EQ(db::find_by_id<CustomerSupplier>(party)->credit_limit, pair("1000000", "516,46"));
    EXPECT_EQ(recalc(parties | open_items).records, 0);
}

TEST_F(EuroRecalcArchive, ACompanyAllInEuroIsLeftAlone)
{
    keep_years_in(2, 2);
    int32_t item = add_item(pair("1220000", "999,00"));
    // Every bit is set, so the item stays because of the company's currency and not because its
    // archive was left out. In a lire company its 999,00 would become 630,08.
    db::EuroRecalcOutcome outcome = recalc(~0u);
    EXPECT_EQ(outcome.euro_companies, 1);
    EXPECT_EQ(outcome.records, 0);
    EXPECT_EQ(db::find_by_id<OpenItem>(item)->total, pair("1220000", "999,00"));
}

} // namespace
} // namespace velto::testing
