// Balances worked out from the journal rows: an account's rows of a period
// added onto what the caller starts from, and a summary account's as the sum
// of its customers'.
#include "database/account_balances.h"
#include "journal_fixture.h"
#include "records/fixed_codes.h"

namespace velto::testing {
namespace {

class AccountBalances : public JournalTest
{
protected:
    // Cash takes a sale of 1.000 on the 5th, pays 600 on the 20th, and on the
    // 31st a transfer moves 50 from cash to cash.
    void SetUp() override
    {
        JournalTest::SetUp();
        post(general_entry("GIRO", jan(5), {{"03.01.001", "08.01.001", "1000"}}));
        post(general_entry("GIRO", jan(20), {{"07.01.001", "03.01.001", "600"}}));
        post(general_entry("GIRO", jan(31), {{"03.01.001", "03.01.001", "50"}}));
    }

    static Totals added(db::BalanceQuery query, BalanceLine start = {})
    {
        db::AccountRows rows;
        EXPECT_EQ(rows.error(), 0);
        query.totals = &start;
        EXPECT_TRUE(rows.add_balance(query));
        return {start.debit, start.credit};
    }

    business::SummaryAccounts summaries()
    {
        FixedCodes fixed{};
        EXPECT_EQ(VDXGetRecordFromRecID(FixedCodes::tag, 1, &fixed, sizeof fixed), 0);
        business::SummaryAccounts out;
        for (size_t i = 0; i < out.customers.size(); ++i) {
            out.customers[i] = fixed.customer_summary_accounts[i];
            out.suppliers[i] = fixed.supplier_summary_accounts[i];
        }
        return out;
    }
};

TEST_F(AccountBalances, RowsOfAPeriodAddUp)
{
    struct Case
    {
        const char* what;
        DayNumber from, to;
        Totals expected;
    };
    for (const Case& c : {
             Case{"the whole year", {}, DayNumber(DayNumber::last), {"1050", "650"}},
             Case{"up to a date, which leaves out the later rows", {}, jan(20), {"1000", "600"}},
             Case{"up to the day before a row", {}, jan(19), {"1000", "0"}},
             Case{"from a date on, that date's rows included", jan(20), jan(31), {"50", "650"}},
             Case{"a period without rows", jan(6), jan(19), {"0", "0"}},
         })
        EXPECT_EQ(added({.code = "03.01.001", .from = c.from, .to = c.to}), c.expected) << c.what;
}

TEST_F(AccountBalances, TheYearsRowsEqualTheKeptTotals)
{
    for (std::string_view code : {"03.01.001", "07.01.001", "08.01.001"})
        EXPECT_EQ(added({.code = code}), totals(code)) << code;
}

TEST_F(AccountBalances, RowsAddOntoWhatTheCallerStartsFrom)
{
    BalanceLine start;
    start.debit = eur("100");
    start.credit = eur("30");
    db::AccountRows rows;
    ASSERT_TRUE(rows.add_balance({.code = "03.01.001", .totals = &start, .to = jan(20)}));
    EXPECT_EQ(Totals(start.debit, start.credit), Totals("1100", "630"));
    EXPECT_EQ(start.last_date, jan(20)) << "the date of the last row added";
}

TEST_F(AccountBalances, AnAccountIsNotAPrefixOfAnother)
{
    LedgerAccount longer = account("03.01.001");
    longer.header = {};
    longer.code.assign_cut("03.01.0011");
    db::CardOf<LedgerAccount> card{longer};
    ASSERT_GT(db::add_card(card), 0);
    post(general_entry("GIRO", jan(7), {{"03.01.0011", "08.01.001", "5"}}));
    EXPECT_EQ(added({.code = "03.01.001"}), Totals("1050", "650"));
    EXPECT_EQ(added({.code = "03.01.001", .year = 1}), Totals("0", "0")) << "the previous year has no rows";
}

TEST_F(AccountBalances, RowsWithTheSpecialMarkCanBeLeftOut)
{
    int32_t marked = post(general_entry("GIRO", jan(25), {{"03.01.001", "08.01.001", "7"}}));
    JournalRow row = stored(marked).rows.at(0);
    row.flags.set(JournalRow::Flags::special_mark);
    int32_t row_id = VDXKey2RecID(JournalRow::tag, 1, &row, sizeof row.master_id + sizeof row.row_number);
    ASSERT_GT(row_id, 0);
    ASSERT_GE(VDXPutRecordFromRecID(JournalRow::tag, row_id, &row, sizeof row), 0);
    EXPECT_EQ(added({.code = "03.01.001"}), Totals("1057", "650"));
    EXPECT_EQ(added({.code = "03.01.001", .skip_special_rows = true}), Totals("1050", "650"));
}

TEST_F(AccountBalances, ASummaryAccountAddsItsCustomersRows)
{
    add_party("C00001", 1);
    add_party("C00002", 2);
    post(general_entry("GIRO", jan(8), {{"C00001", "08.01.001", "200"}}));
    post(general_entry("GIRO", jan(9), {{"C00002", "08.01.001", "70"}}));
    business::SummaryAccounts accounts = summaries();
    std::string first = accounts.customers[0].str();
    int walked = 0;
    Totals sum = added({.code = first, .summaries = &accounts, .party_walked = [&] { return ++walked > 0; }});
    EXPECT_EQ(sum, Totals("200", "0"));
    EXPECT_EQ(sum, totals(first)) << "the kept totals of the summary account";
    EXPECT_EQ(walked, 4) << "the three starter customers of position 1 and C00001, not C00002";
    EXPECT_EQ(added({.code = first}), Totals("0", "0")) << "no row names the summary account itself";

    db::AccountRows rows;
    BalanceLine stopped;
    EXPECT_FALSE(rows.add_balance(
        {.code = first, .totals = &stopped, .summaries = &accounts, .party_walked = [] { return false; }}));
}

} // namespace
} // namespace velto::testing
