/*
 * Checks how figures typed by a user are reconciled with the stored record before it is written.
 * Records travel as raw bytes: a test builds the stored and the sent record, take_typed_figures
 * changes the sent bytes in place, and the result is copied back into a record to be read. The
 * figures come in pairs, running and starting, whose difference is what was posted in between.
 */
#include "database/typed_figures.h"
#include "records/article.h"
#include "records/ledger_account.h"

#include <cstring>
#include <gtest/gtest.h>

namespace velto::db {
namespace {

template <typename R>
Bytes bytes_of(const R& record)
{
    // The length is given because a record's bytes may contain zeros.
    return Bytes(reinterpret_cast<const char*>(&record), sizeof record);
}

template <typename R>
R record_of(const Bytes& bytes)
{
    R record;
    // Needs at least sizeof(R) bytes in the buffer. The cast to void* tells the compiler that
    // overwriting the object's raw bytes is intended.
    std::memcpy(static_cast<void*>(&record), bytes.data(), sizeof record);
    return record;
}

Amount euros(int64_t units)
{
    // Units are hundredths: euros(4000) is 40,00.
    return Amount(units, 2);
}

// The card's running line is year_totals(0), its starting line year_start(0).
LedgerAccount typed(LedgerAccount stored, Amount running_debit, Amount starting_debit)
{
    stored.year_totals(0).debit = running_debit;
    stored.year_start(0).debit = starting_debit;
    return stored;
}

// The postings, 100,00 - 40,00 = 60,00, must survive each case. Running typed as 130,00 gives a
// start of 130,00 - 60,00 = 70,00; starting typed as 50,00 gives a running figure of 50,00 + 60,00
// = 110,00, even when a running figure of 999,00 was sent with it.
TEST(TypedFigures, ARunningOrStartingFigureTypedOverKeepsThePostingsInBetween)
{
    LedgerAccount stored{};
    stored.year_totals(0).debit = euros(10000); // 100,00: 40,00 brought forward and 60,00 posted
    stored.year_start(0).debit = euros(4000);
    struct Case
    {
        const char* what;
        int64_t running, starting;           // as sent
        int64_t want_running, want_starting; // as written
    } cases[] = {
        {"running typed over", 13000, 4000, 13000, 7000},
        {"starting typed over", 10000, 5000, 11000, 5000},
        {"both typed: the starting figure wins", 99900, 5000, 11000, 5000},
        {"nothing typed", 10000, 4000, 10000, 4000},
    };
    for (const Case& c : cases) {
        Bytes record = bytes_of(typed(stored, euros(c.running), euros(c.starting)));
        take_typed_figures(LedgerAccount::tag, bytes_of(stored), record);
        auto written = record_of<LedgerAccount>(record);
        EXPECT_EQ(written.year_totals(0).debit.text(), euros(c.want_running).text()) << c.what;
        EXPECT_EQ(written.year_start(0).debit.text(), euros(c.want_starting).text()) << c.what;
    }
}

TEST(TypedFigures, AnAddComparesWithZeroAndFiguresWithoutAStartCannotBeTyped)
{
    LedgerAccount sent{};
    sent.year_totals(1).credit = euros(2500); // the previous year's running line
    sent.year_totals(0).last_date = DayNumber(45000);
    sent.year_balances[0].opening_balance = euros(777);
    Bytes record = bytes_of(sent);
    // An added record has no stored version, so an empty one stands in: the postings are 0 and the
    // typed 25,00 becomes the start as well. The opening balance has no starting partner and falls
    // back to the stored zero.
    take_typed_figures(LedgerAccount::tag, bytes_of(LedgerAccount{}), record);
    auto written = record_of<LedgerAccount>(record);
    EXPECT_EQ(written.year_start(1).credit.text(), euros(2500).text()) << "the starting line follows";
    EXPECT_EQ(written.year_totals(1).credit.text(), euros(2500).text());
    EXPECT_EQ(written.year_start(0).last_date, DayNumber(45000)) << "a date is copied";
    EXPECT_TRUE(written.year_balances[0].opening_balance.is_zero());
}

// Here stock[0] is the running block and stock[1] the starting one. Unlike a price, a depot count
// must not be carried into the start.
TEST(TypedFigures, AnInventoryCountStaysInTheRunningBlock)
{
    Article stored{};
    Article sent = stored;
    sent.stock[0].depot_counted[3] = Quantity(5, 0);
    sent.stock[0].last_cost.euro = euros(150);
    Bytes record = bytes_of(sent);
    take_typed_figures(Article::tag, bytes_of(stored), record);
    auto written = record_of<Article>(record);
    EXPECT_TRUE(written.stock[1].depot_counted[3].is_zero());
    EXPECT_EQ(written.stock[0].depot_counted[3].text(), Quantity(5, 0).text());
    EXPECT_EQ(written.stock[1].last_cost.euro.text(), euros(150).text()) << "a price is copied";
}

} // namespace
} // namespace velto::db
