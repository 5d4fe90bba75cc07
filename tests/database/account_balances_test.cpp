// Balances worked out from the journal rows: an account's rows of a period
// added onto what the caller starts from, and a summary account's as the sum
// of its customers'.
#include "database/account_balances.h"
#include "database/archive_file.h"
#include "database/entry_keys.h"
#include "database/key_entries.h"
#include "database/server.h"
#include "database/stored_records.h"
#include "journal_fixture.h"
#include "raw_sql.h"
#include "records/company.h"
#include "records/fixed_codes.h"

#include <functional>
#include <optional>
#include <sqlite3.h>

namespace velto::testing {
namespace {

// An entry's flags as a general entry's form carries them.
constexpr auto previous_year_flag = static_cast<uint32_t>(JournalEntry::Flags::previous_year);

// Each entry names the debit account, the credit account and the amount, so cash ends with 1000 +
// 50 = 1050 in debit and 600 + 50 = 650 in credit, the base for the tests' sums. The transfer is a
// single row that counts on both sides of the same account.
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

    // Two years open, the previous one from 1 January 2024.
    static void open_previous_year()
    {
        // The status flag opens the second year and the company record says when it began, so both
        // are written. Reading answers 0 on success, writing answers 1 here. A failed ASSERT
        // leaves just this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
        SystemStatus status{};
        ASSERT_EQ(VDXGetRecordFromRecID(SystemStatus::tag, 1, &status, sizeof status), 0);
        status.flags.set(SystemStatus::Flags::two_years_open);
        ASSERT_EQ(VDXPutRecordFromRecID(SystemStatus::tag, 1, &status, sizeof status), 1);
        Company company{};
        ASSERT_EQ(VDXGetRecordFromRecID(Company::tag, 1, &company, sizeof company), 0);
        company.previous_year_start = jan(1, 2024);
        ASSERT_EQ(VDXPutRecordFromRecID(Company::tag, 1, &company, sizeof company), 1);
    }

    // An account whose code begins with cash's, with a row of 5 on the 7th.
    void add_longer_account()
    {
        // Starts as a copy of cash's record. The header, which holds the record's id, is cleared
        // so that the card is filed as a new account instead of carrying cash's identity.
        LedgerAccount longer = account("03.01.001");
        longer.header = {};
        longer.code.assign_cut("03.01.0011");
        db::CardOf<LedgerAccount> card{longer};
        ASSERT_GT(db::add_card(card), 0);
        post(general_entry("GIRO", jan(7), {{"03.01.0011", "08.01.001", "5"}}));
    }

    // Runs the query on a fresh AccountRows, so nothing gathered earlier plays a part. The query
    // comes by value because its totals pointer is set to the local start line, whatever the
    // caller put there; the sums are added to that line in place.
    static Totals added(db::BalanceQuery query, BalanceLine start = {})
    {
        db::AccountRows rows;
        EXPECT_EQ(rows.error(), 0);
        query.totals = &start;
        EXPECT_TRUE(rows.add_account_balance(query));
        return {start.debit, start.credit};
    }

    // Takes the customers' and suppliers' summary codes from the fixed codes record. Index 0
    // belongs to position 1 of a party, so customers[0] is the account that sums up customers
    // added with position 1.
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

// An empty from sets no lower bound, and both dates are included. Up to the 20th cash has 1000 and
// 600; from the 20th on the 600 stays in and the transfer adds 50 to each side, which gives 50 and
// 650.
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
    // The sums aren't reset: 100 + 1000 = 1100 in debit and 30 + 600 = 630 in credit. The date
    // follows the rows inside the period, so the transfer of the 31st doesn't move it.
    BalanceLine start;
    start.debit = eur("100");
    start.credit = eur("30");
    db::AccountRows rows;
    ASSERT_TRUE(rows.add_account_balance({.code = "03.01.001", .totals = &start, .to = jan(20)}));
    EXPECT_EQ(Totals(start.debit, start.credit), Totals("1100", "630"));
    EXPECT_EQ(start.last_date, jan(20)) << "the date of the last row added";
}

TEST_F(AccountBalances, AnAccountIsNotAPrefixOfAnother)
{
    // Looking for codes that begin with 03.01.001 would also find the row of 5 on 03.01.0011 and
    // give 1055.
    ASSERT_NO_FATAL_FAILURE(add_longer_account());
    EXPECT_EQ(added({.code = "03.01.001"}), Totals("1050", "650"));
    EXPECT_EQ(added({.code = "03.01.001", .year = 1}), Totals("0", "0")) << "the previous year has no rows";
}

TEST_F(AccountBalances, RowsWithTheSpecialMarkCanBeLeftOut)
{
    int32_t marked = post(general_entry("GIRO", jan(25), {{"03.01.001", "08.01.001", "7"}}));
    JournalRow row = stored(marked).rows.at(0);
    row.flags.set(JournalRow::Flags::special_mark);
    // Key 1 of the rows is made of master_id and row_number, so the two sizes added up are the
    // length of the key. The row is then written directly, without posting the entry again.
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
    // The callback is called once for a party, even one without rows, and its answer decides
    // whether the walk goes on. Here it counts and answers true. Without summaries the same code
    // is read as a plain account and finds nothing.
    Totals sum = added({.code = first, .summaries = &accounts, .party_walked = [&] { return ++walked > 0; }});
    EXPECT_EQ(sum, Totals("200", "0"));
    EXPECT_EQ(sum, totals(first)) << "the kept totals of the summary account";
    EXPECT_EQ(walked, 4) << "the three starter customers of position 1 and C00001, not C00002";
    EXPECT_EQ(added({.code = first}), Totals("0", "0")) << "no row names the summary account itself";

    db::AccountRows rows;
    BalanceLine stopped;
    // An answer of false makes the whole call return false, so a caller can tell a broken-off sum
    // from a finished one.
    EXPECT_FALSE(rows.add_account_balance(
        {.code = first, .totals = &stopped, .summaries = &accounts, .party_walked = [] { return false; }}));
}

// The parties are found by their key alone: what the open transaction filed
// or moved there counts, before any of it reaches the store.
TEST_F(AccountBalances, ASummaryAccountSeesThePartiesItsTransactionFiled)
{
    business::SummaryAccounts accounts = summaries();
    std::string first = accounts.customers[0].str();
    // From here to the rollback nothing is committed. C00001 is filed in position 1 with a row of
    // 200 and then moved to position 2, while C00002 stays in position 1 with 70. A search of the
    // stored archive alone would find neither, and one that missed the move would give 270.
    ASSERT_EQ(VDXBeginTransaction(), 0);
    int32_t moved = add_party("C00001", 1);
    add_party("C00002", 1);
    post(general_entry("GIRO", jan(8), {{"C00001", "08.01.001", "200"}}));
    post(general_entry("GIRO", jan(9), {{"C00002", "08.01.001", "70"}}));
    CustomerSupplier party{};
    ASSERT_EQ(VDXGetRecordFromRecID(CustomerSupplier::tag, moved, &party, sizeof party), 0);
    party.summary_account_position = 2;
    ASSERT_EQ(VDXPutRecordFromRecID(CustomerSupplier::tag, moved, &party, sizeof party), moved);
    db::AccountRows gathered;
    gathered.gather({});
    BalanceLine line;
    ASSERT_TRUE(gathered.add_account_balance({.code = first, .totals = &line, .summaries = &accounts}));
    EXPECT_EQ(Totals(line.debit, line.credit), Totals("70", "0")) << "C00002 only";
    EXPECT_EQ(gathered.error(), 0);
    ASSERT_EQ(VDXRollbackTransaction(), 0);
}

// The rows' entries of an archive made before its keys carried the rows: the
// walks read each row apart, with the same sums, until the index rebuild
// lists them again with the rows.
TEST_F(AccountBalances, AnOlderArchivesRowsAreCarriedOnceItsIndexesAreRebuilt)
{
    auto carrying = [&] {
        sqlite3* raw = nullptr;
        EXPECT_EQ(sqlite3_open((folder_ / "prova.vtqm").c_str(), &raw), SQLITE_OK);
        int carried = 0;
        {
            // The inner block ends the life of entries before sqlite3_close, which refuses to
            // close a connection while statements on it are still open.
            db::KeyEntries entries(raw, false);
            auto [from, end] = db::archive_entries(JournalRow::tag);
            EXPECT_EQ(entries.walk(from, end,
                                   [&](std::string_view, std::string_view data) {
                                       carried += !data.empty();
                                       return true;
                                   }),
                      0);
        }
        sqlite3_close(raw);
        return carried;
    };
    // Describes the rows' archive anew and then rebuilds its indexes, in this order, since the
    // rebuild follows the description. With false no key carries the rows; with true a key keeps
    // the setting of the stored description, so one that doesn't cover isn't made to.
    auto relist = [](bool covering) {
        db::ArchiveDesc rows = db::stored_archive_desc(JournalRow::archive);
        for (db::KeyDesc& key : rows.keys)
            key.covering = key.covering && covering;
        EXPECT_EQ(db::Server::instance().describe(rows), 0);
        EXPECT_EQ(db::Server::instance().rebuild_indexes({JournalRow::tag}, true), 0);
    };
    relist(false);
    EXPECT_EQ(carrying(), 0) << "as an older archive lists them";
    EXPECT_EQ(added({.code = "03.01.001"}), Totals("1050", "650"));
    db::AccountRows gathered;
    gathered.gather({});
    BalanceLine line;
    ASSERT_TRUE(gathered.add_account_balance({.code = "03.01.001", .totals = &line}));
    EXPECT_EQ(Totals(line.debit, line.credit), Totals("1050", "650"));

    relist(true);
    int rows = 0;
    // Rows with a master_id of zero aren't counted. The others have three entries with data
    // apiece: two in key 2, for the debit and the credit side, and one in key 3.
    for (const JournalRow& row : testing::stored_records<JournalRow>(1))
        rows += row.master_id != 0;
    EXPECT_GT(rows, 0);
    EXPECT_EQ(carrying(), 3 * rows) << "each row in key 2 twice, and in key 3";
    EXPECT_EQ(added({.code = "03.01.001"}), Totals("1050", "650"));
}

// What key 2 carries of each row's entry, as the ledgers read it: "id causal
// document" for each of the account's rows, or "-" for a row read without it.
std::vector<std::string> carried_entries(std::string_view code)
{
    // The walk covers year 0 without limits of date. A row that has the account on both sides
    // comes twice, once for a side. The texts are copied into seen inside the callback, and entry
    // is tested first because it may be null. Returning true keeps the walk going.
    std::vector<std::string> seen;
    db::AccountRows rows;
    EXPECT_EQ(rows.walk(code, 0, {}, DayNumber(DayNumber::last),
                        [&](const JournalRow& row, db::RowSide, const db::CarriedEntry* entry) {
                            if (!entry) {
                                seen.emplace_back("-");
                                return true;
                            }
                            EXPECT_EQ(entry->id, row.master_id);
                            seen.push_back(std::to_string(entry->id) + " " +
                                           std::string(entry->causal_code.view()) + " " +
                                           std::string(entry->document_number.view()));
                            return true;
                        }),
              0);
    return seen;
}

// The entry's parts that the ledgers print come with its rows, and follow
// every write of the entry: through its card, or of its header alone, and
// back with a transaction undone.
TEST_F(AccountBalances, KeyTwoCarriesTheEntrysPrintedPartsThroughEveryWriteOfTheEntry)
{
    // 08.01.001 has a single row, the sale of the 5th, so the first text tells the entry's id:
    // stoi reads the digits and stops at the blank. The document number is still empty, which
    // leaves a blank at the end.
    std::vector<std::string> first = carried_entries("08.01.001");
    ASSERT_EQ(first.size(), 1u);
    int32_t id = std::stoi(first[0]);
    EXPECT_EQ(first[0], std::to_string(id) + " GIRO ");

    JournalEntry header{};
    ASSERT_EQ(VDXGetRecordFromRecID(JournalEntry::tag, id, &header, sizeof header), 0);
    header.document_number.assign_cut("FT 12");
    ASSERT_EQ(VDXPutRecordFromRecID(JournalEntry::tag, id, &header, sizeof header), 1);
    EXPECT_EQ(carried_entries("08.01.001"), std::vector<std::string>{std::to_string(id) + " GIRO FT 12"});
    EXPECT_EQ(carried_entries("03.01.001")[0], std::to_string(id) + " GIRO FT 12") << "both sides of the row";

    // Inside the transaction the walk already reads FT 13, and the rollback has to bring back FT
    // 12 in the index as well as in the entry.
    ASSERT_EQ(VDXBeginTransaction(), 0);
    header.document_number.assign_cut("FT 13");
    ASSERT_EQ(VDXPutRecordFromRecID(JournalEntry::tag, id, &header, sizeof header), 1);
    EXPECT_EQ(carried_entries("08.01.001")[0], std::to_string(id) + " GIRO FT 13");
    ASSERT_EQ(VDXRollbackTransaction(), 0);
    EXPECT_EQ(carried_entries("08.01.001")[0], std::to_string(id) + " GIRO FT 12");

    // The third way of writing goes through the card, which also moves the entry to the 6th. The
    // row must be listed once with the new number, without a leftover under the old date.
    StoredCard card = stored(id);
    GeneralCard again = general_entry("GIRO", jan(6), {{"03.01.001", "08.01.001", "1000"}});
    again.master.document_number.assign_cut("FT 14");
    ASSERT_EQ(update(again, id), 0);
    EXPECT_EQ(carried_entries("08.01.001"), std::vector<std::string>{std::to_string(id) + " GIRO FT 14"});
    EXPECT_EQ(card.rows.size(), stored(id).rows.size());
}

// An archive of the layout before key 2 carried the entries: its walks read
// the rows without them, until the opening lists the key again and stamps the file.
TEST_F(AccountBalances, AnArchiveWhoseKeyCarriesNoEntriesIsListedAgainWhenOpened)
{
    db::ArchiveDesc described = db::stored_archive_desc(JournalRow::archive), uncarried = described;
    for (db::KeyDesc& key : uncarried.keys)
        key.master_parts.clear();
    ASSERT_EQ(db::Server::instance().describe(uncarried), 0);
    ASSERT_EQ(db::Server::instance().rebuild_indexes({JournalRow::tag}, true), 0);
    // Cash has four lines from three rows, because the transfer appears once in debit and once in
    // credit.
    EXPECT_EQ(carried_entries("03.01.001"), (std::vector<std::string>{"-", "-", "-", "-"}));
    // The server lets go of the file before its version is changed from outside. The version
    // number marks the archive as one to be listed again at the next opening.
    db::Server::instance().unload();
    std::string file = (folder_ / "prova.vtqm").string();
    run_raw(file, "PRAGMA user_version = " + std::to_string(db::uncarried_masters_version));

    // The server was last given the description without master parts, so the full one goes in
    // before the archive is loaded and listed again. The login and the current company have to be
    // set anew after the unload.
    ASSERT_EQ(db::Server::instance().describe(described), 0);
    ASSERT_EQ(VDXServerLoadCompanyEx(file.c_str(), 0, 0, 0), 0);
    int32_t client = 0;
    ASSERT_GT(VDXInternalLogin(0, 0, 0, &client), 0);
    ASSERT_EQ(VDXClientSetCurrentAzienda(1), 0);
    std::vector<std::string> seen = carried_entries("03.01.001");
    ASSERT_EQ(seen.size(), 4u);
    for (const std::string& entry : seen)
        EXPECT_NE(entry, "-");
    EXPECT_EQ(run_raw(file, "PRAGMA user_version"), std::to_string(db::schema_version));
}

// A report that wants every balance reads the rows once by date: its sums must
// be what the walk of each account adds, for every period, year and mark.
TEST_F(AccountBalances, RowsGatheredByDateAddUpAsEachAccountsWalk)
{
    ASSERT_NO_FATAL_FAILURE(open_previous_year());
    GeneralCard previous = general_entry("GIRO", jan(20, 2024), {{"03.01.001", "08.01.001", "40"}});
    previous.master.flags = previous_year_flag;
    post(previous);
    add_party("C00001", 1);
    post(general_entry("GIRO", jan(8), {{"C00001", "08.01.001", "200"}}));
    int32_t marked = post(general_entry("GIRO", jan(25), {{"03.01.001", "07.01.001", "7"}}));
    JournalRow row = stored(marked).rows.at(0);
    row.flags.set(JournalRow::Flags::special_mark);
    int32_t row_id = VDXKey2RecID(JournalRow::tag, 1, &row, sizeof row.master_id + sizeof row.row_number);
    ASSERT_GE(VDXPutRecordFromRecID(JournalRow::tag, row_id, &row, sizeof row), 0);
    ASSERT_NO_FATAL_FAILURE(add_longer_account());
    business::SummaryAccounts accounts = summaries();
    std::string summary = accounts.customers[0].str();
    // What the caller starts from, as a report's starting balance.
    BalanceLine start;
    start.debit = eur("100");
    start.credit = eur("30");
    // The starting date matters where no row falls in the period: both readings must then leave 1
    // January as it is.
    start.last_date = jan(1);

    struct Case
    {
        const char* what;
        db::BalanceQuery period;
    };
    for (const Case& c : {
             Case{"the whole year", {}},
             Case{"up to a date", {.to = jan(20)}},
             Case{"a period", {.from = jan(8), .to = jan(25)}},
             Case{"without the marked rows", {.skip_special_rows = true}},
             Case{"the previous year", {.year = 1}},
             Case{"the previous year before its row", {.to = jan(19, 2024), .year = 1}},
             Case{"a date before the year", {.to = DayNumber::from_date(31, 12, 2024).value()}},
         }) {
        db::AccountRows gathered;
        gathered.gather(c.period);
        for (std::string_view code :
             {std::string_view("03.01.001"), std::string_view("03.01.0011"), std::string_view("03.01.002"),
              std::string_view("07.01.001"), std::string_view("08.01.001"), std::string_view("C00001"),
              std::string_view(summary)}) {
            db::BalanceQuery query = c.period;
            query.code = code;
            query.summaries = &accounts;
            // Two copies of the same starting line, as the sums are added in place and the second
            // reading must not start from the first one's result.
            BalanceLine by_date = start, walked = start;
            query.totals = &by_date;
            ASSERT_TRUE(gathered.add_account_balance(query));
            query.totals = &walked;
            db::AccountRows each;
            ASSERT_TRUE(each.add_account_balance(query));
            EXPECT_EQ(Totals(by_date.debit, by_date.credit), Totals(walked.debit, walked.credit))
                << c.what << ": " << query.code;
            EXPECT_EQ(by_date.last_date, walked.last_date) << c.what << ": " << query.code;
        }
        EXPECT_EQ(gathered.error(), 0);
    }

    db::AccountRows gathered;
    // Gathered up to the 20th but asked up to the 31st: the gathered sums, 1000 and 600 for cash,
    // don't answer the question, so the rows have to be read again. 1057 is 1000 + 50 + 7.
    gathered.gather({.to = jan(20)});
    EXPECT_EQ(added({.code = "03.01.001", .to = jan(31)}), Totals("1057", "650"))
        << "another period is walked";
    BalanceLine line;
    ASSERT_TRUE(gathered.add_account_balance({.code = "03.01.001", .totals = &line, .to = jan(31)}));
    EXPECT_EQ(Totals(line.debit, line.credit), Totals("1057", "650"));
}

// The date a posting keeps as an account's latest, whether it worked it out
// from the rows it added or asked the journal, is the journal's: the starting
// line's date, or its latest row's in that fiscal year.
TEST_F(AccountBalances, TheKeptLastDateIsTheLatestRowsDate)
{
    constexpr std::string_view cash = "03.01.001", bank = "03.02.001", costs = "07.01.001";
    auto feb = [](int day, int year = 2025) { return DayNumber::from_date(day, 2, year).value(); };
    auto general = [](DayNumber date, std::string_view debit, std::string_view credit,
                      bool previous = false) {
        GeneralCard card = general_entry("GIRO", date, {{debit, credit, "10"}});
        card.master.flags = previous ? previous_year_flag : 0;
        return card;
    };
    auto type_date = [&](std::string_view code, DayNumber date, std::optional<DayNumber> start = {}) {
        db::CardOf<LedgerAccount> card{account(code)};
        card.master.year_totals(0).last_date = date;
        if (start)
            card.master.year_start(0).last_date = *start;
        ASSERT_EQ(db::update_card(card, card.master.header.id), 0);
    };
    ASSERT_NO_FATAL_FAILURE(open_previous_year());

    // Ids that one step stores and a later one uses: the steps build on one another, so their
    // order can't be changed.
    int32_t later = 0, same_day = 0;
    struct Step
    {
        const char* what;
        std::function<void()> act;
    };
    // For cash the kept date goes from 31 January to 10 February, stays there through the next
    // three steps, and returns to the 31st when the last row moves to 2 January.
    for (const Step& step : {
             Step{"a row after the kept date", [&] { later = post(general(feb(10), bank, cash)); }},
             Step{"a row before it", [&] { post(general(jan(15), cash, costs)); }},
             Step{"a row on it", [&] { same_day = post(general(feb(10), cash, bank)); }},
             Step{"the delete of one of the last rows",
                  [&] { ASSERT_EQ(VDXDeleteArc(JournalEntry::tag, same_day), 0); }},
             Step{"the last row moved earlier",
                  [&] { ASSERT_EQ(update(general(jan(2), bank, cash), later), 0); }},
             Step{"an earlier date typed over, then a row after it",
                  [&] {
                      // After the typed 1 January and a row on the 3rd, the later of the two would
                      // be wrong: the transfer of 31 January is still there.
                      type_date(cash, jan(1));
                      post(general(jan(3), bank, cash));
                  }},
             Step{"both dates typed over, the running one past the rows, then a row before it",
                  [&] {
                      type_date(bank, feb(25), jan(2));
                      post(general(jan(5), bank, costs));
                  }},
             Step{"the previous fiscal year's first row",
                  [&] { post(general(jan(20, 2024), cash, bank, true)); }},
             Step{"a later one of that year", [&] { post(general(feb(1, 2024), bank, cash, true)); }},
             Step{"an earlier one of that year", [&] { post(general(jan(10, 2024), costs, cash, true)); }},
         }) {
        step.act();
        for (std::string_view code : {cash, bank, costs})
            for (int16_t year : {0, 1}) {
                LedgerAccount kept = account(code);
                // The walk begins from the year's starting line, so read ends with that line's
                // date or with the latest row's. For an account without rows in that year it stays
                // the starting date.
                BalanceLine read = kept.year_start(year);
                db::AccountRows rows;
                ASSERT_TRUE(rows.add_account_balance({.code = code, .totals = &read, .year = year}));
                EXPECT_EQ(kept.year_totals(year).last_date, read.last_date)
                    << step.what << ": " << code << ", year " << year;
            }
    }
    EXPECT_EQ(account(cash).year_totals(0).last_date, jan(31)) << "the typed date is no row's";
    EXPECT_EQ(account(cash).year_totals(1).last_date, feb(1, 2024));
}

} // namespace
} // namespace velto::testing
