// The year end on the starter archive: the zeroing of the totals, the new
// fiscal year, and the closing and opening of the year in the journal. Each
// bulk run is whole or nothing: a write that fails half way leaves every
// archive as it was, and the run made again gives what it gives at once.
#include "app/print/print_run.h"
#include "app/procedures/balance_check.h"
#include "app/procedures/carry_forward.h"
#include "app/procedures/closing_balance.h"
#include "app/procedures/new_fiscal_year.h"
#include "app/procedures/zeroing.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "business/amounts.h"
#include "database/stored_records.h"
#include "procedures_fixture.h"
#include "records/article.h"
#include "records/company.h"
#include "records/document_type.h"
#include "records/fixed_codes.h"
#include "records/system_status.h"
#include "records/vat_register_summary.h"
#include "records/warehouse.h"
#include "resources/procedures/year_end.h"

#include <map>

namespace velto {
namespace {

using namespace velto::testing;

// The ledger accounts the tests post to and read back. They begin with a digit, which is how
// totals() tells them from customers and suppliers.
constexpr std::string_view cash = "03.01.001", revenue = "08.01.001", cost = "07.01.001",
                           closing_account = "09.01.001", profit_and_loss = "09.01.003", profit = "04.02.001";

// The record's raw memory, so a comparison also covers the fields no test names.
template <class Record>
std::string bytes_of(const Record& record)
{
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// The number in the key is the map's size so far, so it runs on from one archive to the next:
// after three ledger accounts the first party is "DBCF3". No two records share a key, and a record
// added or lost shifts the keys after it, so the comparison fails.
template <class Record>
void add_archive(std::map<std::string, std::string>& out, std::string_view prefix)
{
    for (const Record& record : testing::stored_records<Record>(1))
        out[std::string(prefix) + std::to_string(out.size())] = bytes_of(record);
}

// Most tests post a few entries, take archives() as a snapshot or note some balances, make a run
// and compare. In totals() and balance() year 0 is the current year and 1 the previous one.
// Closing runs need work_in_previous_year(true) first, and the checks on the new year come after
// switching back.
class YearEnd : public ProceduresTest
{
protected:
    // Every record a year-end run may write, as stored.
    std::map<std::string, std::string> archives()
    {
        std::map<std::string, std::string> out;
        add_archive<LedgerAccount>(out, "DBSK");
        add_archive<CustomerSupplier>(out, "DBCF");
        add_archive<JournalEntry>(out, "DBPN");
        add_archive<JournalRow>(out, "DBRN");
        add_archive<DocumentType>(out, "TBTD");
        // The company's record id is its index plus one.
        out["TBUT"] = bytes_of(*db::find_by_id<Company>(company_state().company_index + 1));
        out["SYST"] = bytes_of(status());
        return out;
    }

    // Revenue 1.000 in cash, a cost of 600 paid in cash, and a sale of 250 to a
    // customer who pays it: a profit of 650, all of it in cash.
    void post_the_year()
    {
        // Each row gives the debit code, the credit code and the amount. After the four entries
        // cash stands at 650, cost at 600, revenue at -1.250, and C00001 at zero with 250 on each
        // side.
        post(general_entry("GIRO", day(5, 3), {{cash, revenue, "1000"}}));
        post(general_entry("GIRO", day(20, 3), {{cost, cash, "600"}}));
        post(general_entry("GIRO", day(2, 4), {{"C00001", revenue, "250"}}));
        post(general_entry("GIRO", day(3, 4), {{cash, "C00001", "250"}}));
    }

    // This year's debit and credit totals by code.
    std::map<std::string, std::pair<Amount, Amount>> running_totals()
    {
        // Accounts and parties share one map, since their codes don't clash. Only debit and credit
        // are kept from each line, so two maps are equal when these figures are.
        std::map<std::string, std::pair<Amount, Amount>> out;
        auto add = [&](const std::string& code, const BalanceLine& line) {
            out[code] = {line.debit, line.credit};
        };
        for (const LedgerAccount& account : testing::stored_records<LedgerAccount>(1))
            add(account.code.str(), account.year_totals(0));
        for (const CustomerSupplier& party : testing::stored_records<CustomerSupplier>(1))
            add(party.code.str(), party.year_totals(0));
        return out;
    }

    // A code beginning with C or F is read as a customer or supplier, any other as a ledger
    // account. The code must not be empty, because its first character is read unchecked.
    BalanceLine totals(std::string_view code, int year)
    {
        return code.front() == 'C' || code.front() == 'F' ? record<CustomerSupplier>(code).year_totals(year)
                                                          : record<LedgerAccount>(code).year_totals(year);
    }
    // Debit less credit, so what stands in credit comes out negative: a profit of 650 reads as
    // -650.
    Amount balance(std::string_view code, int year)
    {
        BalanceLine line = totals(code, year);
        return line.debit - line.credit;
    }

    // The two years may keep different currencies, as in the changeover test, so the decimals are
    // set again after the flag is switched.
    void work_in_previous_year(bool previous)
    {
        company_state().previous_year = previous;
        (void)business::set_decimal_settings(company_settings());
    }

    // A write that fails after `writes` have gone through.
    static RecordPut failing_after(int writes, int& made)
    {
        // The count includes the refused write. With `writes` at 5 the first five reach the store,
        // the sixth gives -2014 without touching it, and so does any later one. The counter is
        // held by reference and must outlive the returned function.
        return [writes, &made](Tag tag, int32_t id, void* record, int32_t size) {
            return ++made > writes ? Result(-2014) : VDXPutRecordFromRecID(tag, id, record, size);
        };
    }

    // Rewrites whose record after the first `writes` fails its change, so that
    // the store's own call fails half way through its pass.
    static RecordRewrite rewrite_failing_after(int writes, int& made)
    {
        // The count is of records, not of calls, and runs on across archives because the counter
        // is shared. With `writes` at 3 the fourth record's change fails. Unlike failing_after,
        // only that one record fails, so a run that went on after the error would write the rest.
        return [writes, &made](Tag tag, const db::RecordChange& change) {
            return stored_rewrite(tag, [&](std::span<unsigned char> record) {
                return made++ == writes ? Result(-2014) : change(record);
            });
        };
    }

    // The closing falls on the last day of the year closed and the opening on the first day of the
    // next.
    static ClosingBalanceOptions definitive()
    {
        return {.definitive = true, .closing_date = day(31, 12), .opening_date = day(1, 1, 2027)};
    }

    // Works the figures out and posts them at once, stopping at the first failure. Tests that
    // alter the figures, or make the posting fail, call the two steps themselves.
    Result close_the_year()
    {
        ClosingFigures figures;
        TRY(work_out_closing_figures(definitive(), figures));
        return generate_closing_entries(definitive(), figures);
    }
};

// ---- Zeroing

TEST_F(YearEnd, ZeroedTotalsComeBackFromTheJournal)
{
    post_a_seeded_year();
    post_the_year();
    // Taken before the zeroing, so the totals rebuilt at the end can be compared code by code with
    // those the postings had built.
    auto before = running_totals();
    uint32_t all = 0x1 | 0x2 | 0x4;
    ASSERT_EQ(zero_progressive_totals(all), 0);
    EXPECT_EQ(totals(cash, 0).debit, Amount{});
    EXPECT_EQ(record<CustomerSupplier>("C00001").vat_totals[0].taxable, Amount{});
    for (const VatRegisterSummary& summary : testing::stored_records<VatRegisterSummary>(1))
        EXPECT_EQ(summary.taxable, AmountPair{});
    // The check must find differences now, or the correction that follows would prove nothing.
    EXPECT_FALSE(find_balance_differences(true).accounts.empty());

    // Only the accounts the check has just found are handed to the correction, which must bring
    // every total back from the journal alone.
    ASSERT_EQ(correct_balances(find_balance_differences(true).accounts), 0);
    EXPECT_TRUE(find_balance_differences(true).accounts.empty());
    EXPECT_EQ(running_totals(), before);
    EXPECT_EQ(messages(), std::vector<Result>{});
}

TEST_F(YearEnd, ZeroingChangesOnlyTheChosenArchivesOrNothingAtAll)
{
    post_the_year();
    auto before = archives();
    EXPECT_EQ(zero_progressive_totals(0), 0);
    EXPECT_EQ(archives(), before) << "nothing chosen, nothing changed";

    // This choice clears the customers' totals and leaves the ledger accounts alone, so cash keeps
    // its 650.
    ASSERT_EQ(zero_progressive_totals(0x2), 0);
    EXPECT_EQ(balance(cash, 0), eur("650")) << "the chart keeps its totals";
    EXPECT_EQ(balance("C00001", 0), Amount{});

    // The customers were zeroed a moment ago. This entry puts 10 back on one of them, so the
    // failing run has figures to clear in both archives and an incomplete undo would show.
    post(general_entry("GIRO", day(6, 4), {{"C00002", revenue, "10"}}));
    auto zeroed = archives();
    int made = 0;
    // Five writes go through and the sixth fails. The run must hand that error back unchanged and
    // undo the five.
    EXPECT_EQ(zero_progressive_totals(0x1 | 0x2, failing_after(5, made)), -2014);
    EXPECT_EQ(archives(), zeroed);
}

// ---- New fiscal year

TEST_F(YearEnd, TheNewYearMovesEveryFigureIntoThePreviousYear)
{
    post_a_seeded_year();
    post_the_year();
    // Kept by code before the run, because afterwards the current year's figures are zero.
    std::map<std::string, BalanceLine> current;
    for (const LedgerAccount& account : testing::stored_records<LedgerAccount>(1))
        current[account.code.str()] = account.year_totals(0);
    ASSERT_EQ(create_new_fiscal_year(), 0);

    // Read from the store, so the years checked are those written to the company's record.
    Company company = *db::find_by_id<Company>(company_state().company_index + 1);
    EXPECT_EQ(company.previous_year_start, day(1, 1));
    EXPECT_EQ(company.previous_year_end, day(31, 12));
    EXPECT_EQ(company.current_year_start, day(1, 1, 2027));
    EXPECT_EQ(company.current_year_end, day(31, 12, 2027));
    EXPECT_TRUE(status().flags.has(SystemStatus::Flags::two_years_open));
    for (const LedgerAccount& account : testing::stored_records<LedgerAccount>(1)) {
        EXPECT_EQ(account.year_totals(1).debit, current[account.code.str()].debit) << account.code.str();
        EXPECT_EQ(account.year_totals(0).debit, Amount{}) << account.code.str();
    }
    // The journal moves too: entries carry a flag for the previous year and rows a selector.
    // Without this the check below would find the moved totals at odds with the journal.
    for (const JournalEntry& entry : testing::stored_records<JournalEntry>(1))
        EXPECT_TRUE(entry.flags.has(JournalEntry::Flags::previous_year));
    for (const JournalRow& row : testing::stored_records<JournalRow>(1))
        EXPECT_EQ(row.year_selector, 1);
    EXPECT_TRUE(find_balance_differences(true).accounts.empty());
    EXPECT_EQ(messages(), std::vector<Result>{});
}

TEST_F(YearEnd, ANewYearThatFailsHalfWayLeavesBothYearsAsTheyWere)
{
    post_the_year();
    auto before = archives();
    // The failure falls on the very first record, a few records in, and well into the pass.
    for (int writes : {0, 3, 40}) {
        int made = 0;
        EXPECT_NE(create_new_fiscal_year(stored_put, rewrite_failing_after(writes, made)), 0);
        // Without this, a run with too few records to reach the failure could pass for one that
        // had been undone.
        EXPECT_GT(made, writes) << "the failing write was reached";
        EXPECT_EQ(archives(), before) << "after " << writes << " writes";
        EXPECT_FALSE(company_state().status.flags.has(SystemStatus::Flags::two_years_open));
    }
    int made = 0; // every archive rolled, and then the company's years fail to move
    EXPECT_NE(create_new_fiscal_year(failing_after(0, made)), 0);
    // With no previous year to keep, the company's record is the first and only write that goes
    // through this function. The archives are rolled through the rewrite instead.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(archives(), before) << "after every archive's roll";
    // The failures above must leave nothing that hinders or doubles the run made again.
    ASSERT_EQ(create_new_fiscal_year(), 0);
    EXPECT_EQ(balance(cash, 1), eur("650"));
    EXPECT_EQ(balance(cash, 0), Amount{});
    EXPECT_EQ(balance("C00001", 1), Amount{});
    // A zero balance would look the same had nothing moved, so the debit of 250 is checked as
    // well.
    EXPECT_EQ(totals("C00001", 1).debit, eur("250"));
    EXPECT_TRUE(find_balance_differences(true).accounts.empty());
}

// What the previous year still holds at a new year stays the previous year's;
// this year's entries join it.
TEST_F(YearEnd, ANewYearLeavesThePreviousYearsRowsWhereTheyAre)
{
    post_the_year();
    ASSERT_EQ(create_new_fiscal_year(), 0);
    // This entry falls in the new year, so the second run finds rows of both years: four already
    // moved and one to move.
    post(general_entry("GIRO", day(10, 1, 2027), {{cash, revenue, "30"}}));
    ASSERT_EQ(create_new_fiscal_year(), 0);
    std::vector<JournalRow> rows = testing::stored_records<JournalRow>(1);
    // Each of the five entries has a single row holding both its debit and its credit account.
    ASSERT_EQ(rows.size(), 5u);
    for (const JournalRow& row : rows) {
        EXPECT_EQ(row.year_selector, 1) << row.registration_date.date().year;
        EXPECT_TRUE(row.flags.has(JournalRow::Flags::previous_year));
    }
    for (const JournalEntry& entry : testing::stored_records<JournalEntry>(1)) {
        // The entry marks the previous year with 2, while the row's selector marks it with 1.
        EXPECT_EQ(entry.fiscal_year, 2) << entry.registration_date.date().year;
        EXPECT_TRUE(entry.flags.has(JournalEntry::Flags::previous_year));
    }
}

// A new year that fails once the store counts it, with the previous year's
// records written back, leaves the journal's years and the accounts' figures as they were.
TEST_F(YearEnd, ANewYearThatFailsAfterKeepingThePreviousYearLeavesBothYears)
{
    post_the_year();
    ASSERT_EQ(create_new_fiscal_year(), 0);
    post(general_entry("GIRO", day(10, 1, 2027), {{cash, revenue, "30"}}));
    auto before = archives();
    // Cash stands at 30 in the current year and at 650 in the previous one, so a figure moved or
    // added by mistake would show.
    Amount current = balance(cash, 0), previous = balance(cash, 1);
    // Four entries kept in the previous year, then their rows, then the company's years.
    for (int writes : {0, 2, 5, 8}) {
        // With 0 the first entry fails, with 2 the third, with 5 the second row. With 8 all four
        // entries and four rows are written, and the ninth write, the company's, fails.
        int made = 0;
        EXPECT_NE(create_new_fiscal_year(failing_after(writes, made)), 0);
        // The run must stop at the first refused write: one attempt more would make the count
        // larger.
        EXPECT_EQ(made, writes + 1);
        EXPECT_EQ(archives(), before) << "after " << writes << " writes";
        EXPECT_EQ(balance(cash, 0), current) << "after " << writes << " writes";
        EXPECT_EQ(balance(cash, 1), previous) << "after " << writes << " writes";
    }
}

TEST_F(YearEnd, TheDocumentNumbersStartAgainUnlessShared)
{
    std::vector<DocumentType> types;
    for (DocumentType type : testing::stored_records<DocumentType>(1)) {
        // The first type gets -1, the mark of a number that is shared, and the others get 41 as
        // their last number.
        type.last_number[0] = types.empty() ? -1 : 41;
        ASSERT_GT(db::put(type, type.header.id), 0);
        types.push_back(type);
    }
    // The checks below need one type of each sort.
    ASSERT_GE(types.size(), 2u);
    ASSERT_EQ(create_new_fiscal_year(), 0);
    auto shared = db::find_by_id<DocumentType>(types[0].header.id);
    auto own = db::find_by_id<DocumentType>(types[1].header.id);
    EXPECT_EQ(shared->last_number[0], -1);
    // The type's own numbering starts again from 0 and its 41 moves to the previous year's place,
    // while the shared -1 above stays as it was.
    EXPECT_EQ(own->last_number[0], 0);
    EXPECT_EQ(own->last_number[1], 41);
}

// Each warehouse's stock of a standard article becomes the previous year's;
// a kit keeps no stock and is left as it is.
TEST_F(YearEnd, TheNewYearRollsEachWarehousesStockOfTheStockedArticles)
{
    std::vector<Warehouse> warehouses = testing::stored_records<Warehouse>(1);
    ASSERT_GE(warehouses.size(), 2u) << "the starter company keeps two warehouses";
    auto article_of = [](std::string_view code, Article::Kind kind) {
        // Stock places 0 and 1 belong to the current year and 2 and 3 to the previous one, so the
        // roll moves 36 from place 0 to 2 and 12 from place 1 to 3. The rotation has one place a
        // year and moves from 0 to 1.
        Article article = testing::blank_record<Article>();
        article.code.assign_cut(code);
        article.kind = kind;
        article.stock[0].loads_quantity = Quantity(36, 0);
        article.stock[1].initial_quantity = Quantity(12, 0);
        article.rotation[0].date = day(30, 6);
        return article;
    };
    Article standard = article_of("VITE", Article::Kind::standard),
            kit_article = article_of("KIT", Article::Kind::kit);
    int32_t stocked = db::put(standard, 0);
    int32_t kit = db::put(kit_article, 0);
    ASSERT_GT(stocked, 0);
    ASSERT_GT(kit, 0);
    // A warehouse's stock is reached through its reference. The article was stored with the
    // working warehouse's figures, so the second warehouse's must be read and written on their
    // own.
    uint16_t elsewhere = warehouse_reference(warehouses[1].code.stored());
    Article there{};
    ASSERT_EQ(VDXGetArchFromREFRecID(Article::tag, stocked, elsewhere, &there, sizeof there), 0);
    // A quantity different from the 36 of the working warehouse, so stock rolled from the wrong
    // warehouse would show.
    there.stock[0].loads_quantity = Quantity(5, 0);
    // A write that succeeds may return something other than 0, so only failure is tested.
    ASSERT_FALSE(failed(VDXPutArchFromREFRecID(Article::tag, stocked, elsewhere, &there, sizeof there)));

    ASSERT_EQ(create_new_fiscal_year(), 0);
    auto read = [](int32_t id, uint16_t warehouse) {
        // The article starts out zeroed, so after a failed read the checks don't run on leftover
        // memory.
        Article article{};
        EXPECT_EQ(VDXGetArchFromREFRecID(Article::tag, id, warehouse, &article, sizeof article), 0);
        return article;
    };
    Article here = read(stocked, company_state().warehouse_ref);
    EXPECT_EQ(here.stock[2].loads_quantity, Quantity(36, 0));
    EXPECT_EQ(here.stock[3].initial_quantity, Quantity(12, 0));
    EXPECT_EQ(here.stock[0].loads_quantity, Quantity{});
    EXPECT_EQ(here.stock[1].initial_quantity, Quantity{});
    EXPECT_EQ(here.rotation[1].date, day(30, 6));
    EXPECT_TRUE(here.rotation[0].date.is_null());
    Article moved = read(stocked, elsewhere);
    EXPECT_EQ(moved.stock[2].loads_quantity, Quantity(5, 0));
    EXPECT_EQ(moved.stock[0].loads_quantity, Quantity{});
    // Both halves matter for the kit: its 36 stays in the current year, and nothing appears in the
    // previous one.
    Article kept = read(kit, company_state().warehouse_ref);
    EXPECT_EQ(kept.stock[0].loads_quantity, Quantity(36, 0));
    EXPECT_EQ(kept.stock[2].loads_quantity, Quantity{});
}

// ---- Closing and opening balance

// A definitive closing whose print is stopped in its dialog posts nothing.
TEST_F(YearEnd, AClosingStoppedInThePrintDialogPostsNothing)
{
    post_the_year();
    ASSERT_EQ(create_new_fiscal_year(), 0);
    work_in_previous_year(true);
    // Taken after the new year, so only the closing itself could make a difference.
    auto before = archives();
    set_destination_answer([](PrintJobState&) { return PrintDestination::none; });
    EXPECT_NE(close_open_balance(definitive()), 0);
    EXPECT_EQ(archives(), before);
}

TEST_F(YearEnd, TheClosingPostsTheResultAndTheNewYearOpensWithTheBalances)
{
    post_the_year();
    ASSERT_EQ(create_new_fiscal_year(), 0);
    work_in_previous_year(true);
    ClosingFigures figures;
    ASSERT_EQ(work_out_closing_figures(definitive(), figures), 0);
    // Cash holds 650 and the customer owes nothing, so the balance sheet gives 650. Revenue of
    // 1.250 less the cost of 600 gives 650 too. The closing is posted only when the two agree.
    EXPECT_EQ(figures.patrimonial, eur("650"));
    EXPECT_EQ(figures.economic, eur("650"));

    ASSERT_EQ(generate_closing_entries(definitive(), figures), 0);
    for (std::string_view code : {cash, revenue, cost, profit_and_loss, closing_account, profit})
        EXPECT_EQ(balance(code, 1), Amount{}) << code << " closed in the previous year";
    // The account's balance in the closed year is zero, so only its credit shows that the 650
    // passed through it.
    EXPECT_EQ(totals(profit, 1).credit, eur("650")) << "the result went to the profit account";
    EXPECT_EQ(balance(cash, 0), eur("650"));
    // The profit opens in credit, against the 650 that cash opens in debit, and so the closing
    // account ends at zero.
    EXPECT_EQ(balance(profit, 0), eur("-650"));
    EXPECT_EQ(balance(closing_account, 0), Amount{});
    EXPECT_EQ(balance(revenue, 0), Amount{}) << "revenues are not reopened";
    EXPECT_EQ(record<LedgerAccount>(cash).year_balances[0].prior_year_balance, eur("650"));
    EXPECT_EQ(record<CustomerSupplier>("C00001").turnover_1_year_ago.euro, eur("250"));
    // The check that follows is made from the current year, so the switch must come first.
    work_in_previous_year(false);
    EXPECT_TRUE(find_balance_differences(true).accounts.empty());
    EXPECT_EQ(messages(), std::vector<Result>{});
}

// However many lines come before them, the page's total and the result that
// evens it are printed on one page: a new one begins when both no longer fit.
TEST_F(YearEnd, TheClosingKeepsThePagesTotalWithItsResult)
{
    // A loss: the result evens the assets, each customer a line of their page.
    post(general_entry("GIRO", day(5, 3), {{cost, "F00001", "100000"}}));
    // Codes run from C10001 to C10070: 110001 as text has its first digit replaced by C. With 10
    // for each customer revenue is at most 700, far below the cost of 100.000, so the result stays
    // a loss. From 40 customers on the balance is printed at every count, which slides the total
    // down the page one line at a time and across its end.
    for (int customers = 1; customers <= 70; ++customers) {
        std::string code = std::to_string(110000 + customers).replace(0, 1, "C");
        add_party(code, 1);
        post(general_entry("GIRO", day(6, 3), {{code, revenue, "10"}}));
        if (customers < 40)
            continue; // the page is not full yet
        // Not definitive, so it only prints, and the next round can start from the same books with
        // one customer more.
        ASSERT_EQ(close_open_balance({.each_party = true}), 0);
        std::string all = printed();
        // The search text stops before the accented letter, so it doesn't depend on how the print
        // encodes it.
        size_t total = all.find("Totale attivit"), result = all.find("Perdita d'esercizio");
        ASSERT_NE(total, std::string::npos) << customers;
        ASSERT_NE(result, std::string::npos) << customers;
        // Two texts with the same next form feed are on the same page. On the last page neither
        // search finds one, and the two results are still equal.
        EXPECT_EQ(all.find('\f', total), all.find('\f', result)) << customers << " customers\n" << all;
        EXPECT_NE(all.find(code), std::string::npos) << "every customer printed";
    }
}

// The new year has already moved the history: the closing must not shift it again.
TEST_F(YearEnd, TheClosingKeepsTheBalanceOfTheYearBefore)
{
    post_the_year();
    LedgerAccount account = record<LedgerAccount>(cash);
    // Set before the new year, which moves the 123 from place 0 to place 1. The closing then
    // writes its 650 in place 0. A second shift would push the 123 out of place 1.
    account.year_balances[0].prior_year_balance = eur("123");
    ASSERT_GT(db::put(account, account.header.id), 0);
    ASSERT_EQ(create_new_fiscal_year(), 0);
    work_in_previous_year(true);
    ASSERT_EQ(close_the_year(), 0);
    LedgerAccount closed = record<LedgerAccount>(cash);
    EXPECT_EQ(closed.year_balances[0].prior_year_balance, eur("650"));
    EXPECT_EQ(closed.year_balances[1].prior_year_balance, eur("123"));
}

TEST_F(YearEnd, AClosingThatFailsHalfWayPostsNothing)
{
    post_the_year();
    ASSERT_EQ(create_new_fiscal_year(), 0);
    work_in_previous_year(true);
    // The figures are worked out after the snapshot, so it also proves that working them out
    // writes nothing.
    auto before = archives();
    ClosingFigures figures;
    ASSERT_EQ(work_out_closing_figures(definitive(), figures), 0);
    // Past every account, at the third party.
    int made = 0;
    // The posting rewrites every account first and then the parties. The number of accounts plus 2
    // lets two parties through and fails the third.
    auto accounts = int(testing::stored_records<LedgerAccount>(1).size());
    EXPECT_EQ(generate_closing_entries(definitive(), figures, rewrite_failing_after(accounts + 2, made)),
              -2014);
    EXPECT_EQ(archives(), before);
    // The same figures can be posted afterwards, because the failed run left the books they were
    // worked out from unchanged.
    ASSERT_EQ(generate_closing_entries(definitive(), figures), 0);
    EXPECT_EQ(balance(cash, 0), eur("650"));
}

TEST_F(YearEnd, TheClosingIsRefusedWhenTheFiguresDoNotAddUp)
{
    post_the_year();
    ASSERT_EQ(create_new_fiscal_year(), 0);
    work_in_previous_year(true);
    ClosingFigures figures;
    ASSERT_EQ(work_out_closing_figures(definitive(), figures), 0);
    // The balance sheet still says 650, so an economic result of 1 must be refused before anything
    // is posted.
    figures.economic = eur("1");
    EXPECT_EQ(generate_closing_entries(definitive(), figures), msg::closing_results_differ);
    // A debit of 5 on one account, with no credit to match it, unbalances the year. This is caught
    // earlier, when the figures are worked out.
    damage<LedgerAccount>(closing_account, [](LedgerAccount& a) { a.year_totals(1).debit = eur("5"); });
    EXPECT_EQ(work_out_closing_figures(definitive(), figures), msg::must_balance_unbalanced);
}

// The year closed kept lire and the new one keeps euro: each opening is
// converted on its own, and the cent they leave on the closing balance account
// goes through the transit account to the positive differences.
TEST_F(YearEnd, AtTheEuroChangeoverTheOpeningIsInEuroAndItsCentsGoToTheDifferences)
{
    constexpr std::string_view transit = "09.01.002", positive = "08.03.001", negative = "07.05.002";
    post(general_entry("GIRO", day(5, 3), {{cash, revenue, "1000"}}));
    post(general_entry("GIRO", day(6, 3), {{bank, revenue, "1000"}}));
    ASSERT_EQ(create_new_fiscal_year(), 0);
    // The entries were posted before, so their 1.000 each now count as lire of the year being
    // closed.
    change(company_state().status, [](SystemStatus& s) {
        s.previous_year_currency = static_cast<uint16_t>(business::Currency::lire);
        s.current_year_currency = static_cast<uint16_t>(business::Currency::euro);
    });
    work_in_previous_year(true);
    // The causals are checked before the accounts, so each refusal shows up in turn. Neither may
    // leave anything posted, or the last closing would start from altered books.
    EXPECT_EQ(close_the_year(), msg::closing_causals_missing) << "no causals of the differences yet";
    FixedCodes fixed = company_state().fixed;
    change(fixed, [&](FixedCodes& f) {
        f.negative_difference_causal_code.assign_cut("GIRO");
        f.positive_difference_causal_code.assign_cut("GIRO");
    });
    EXPECT_EQ(close_the_year(), msg::closing_accounts_missing) << "no transit account yet";
    change(fixed, [&](FixedCodes& f) {
        f.opening_transit_account.assign_cut(transit);
        f.negative_difference_account.assign_cut(negative);
        f.positive_difference_account.assign_cut(positive);
    });
    // Cash and bank open at 0,52 each, 1,04 together, against a profit of 1,03. The cent over ends
    // in credit on the positive differences, and the transit and closing accounts return to zero.
    ASSERT_EQ(close_the_year(), 0);
    // 1.000 lire are 0,52 euro, and the profit of 2.000 lire 1,03.
    EXPECT_EQ(balance(cash, 0), eur("0.52"));
    EXPECT_EQ(balance(bank, 0), eur("0.52"));
    EXPECT_EQ(balance(profit, 0), eur("-1.03"));
    EXPECT_EQ(balance(closing_account, 0), Amount{});
    EXPECT_EQ(balance(transit, 0), Amount{});
    EXPECT_EQ(balance(positive, 0), eur("-0.01"));
    EXPECT_EQ(balance(negative, 0), Amount{});
    EXPECT_EQ(balance(cash, 1), Amount{}) << "closed in lire in the year closed";
    EXPECT_EQ(messages(), std::vector<Result>{});
}

// ---- Closing the previous year

TEST_F(YearEnd, ThePreviousYearClosesOnceItsEntriesAreCarriedForward)
{
    post_the_year();
    ASSERT_EQ(create_new_fiscal_year(), 0);
    work_in_previous_year(true);
    ASSERT_EQ(close_the_year(), 0);
    work_in_previous_year(false);
    // The closing entries alone are not enough: while the previous year still holds entries it
    // can't be closed, and the refusal leaves both years open.
    EXPECT_EQ(close_previous_fiscal_year(), msg::previous_year_not_empty);
    EXPECT_TRUE(status().flags.has(SystemStatus::Flags::two_years_open));

    work_in_previous_year(true);
    // Carrying forward is done from the previous year and up to its last day, which empties it of
    // entries.
    ASSERT_EQ(carry_forward_balances(day(31, 12)), 0);
    work_in_previous_year(false);
    ASSERT_EQ(close_previous_fiscal_year(), 0);
    EXPECT_FALSE(status().flags.has(SystemStatus::Flags::two_years_open));
    // Still 650: the balance carried forward must not be added on top of the opening already
    // posted.
    EXPECT_EQ(balance(cash, 0), eur("650"));
    EXPECT_TRUE(find_balance_differences(true).accounts.empty());
}

} // namespace
} // namespace velto
