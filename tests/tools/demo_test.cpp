// The demonstration archive holds a believable year: it balances, its
// customers and suppliers have moved, the bank never ends the year overdrawn,
// its sales are documents whose stock, books and orders agree with them, and a
// second run never overwrites it.

#include "../database/stored_records.h"
#include "app/procedures/balance_check.h"
#include "app/procedures/exposure_check.h"
#include "app/procedures/open_item_check.h"
#include "app/procedures/reconciliation.h"
#include "app/shell/company.h"
#include "app/shell/dictionary.h"
#include "database/archive_desc.h"
#include "database/db.h"
#include "database/order_check.h"
#include "database/rules/journal_entries.h"
#include "database/server.h"
#include "database/stock_check.h"
#include "database/vdx.h"
#include "platform/files/file_access.h"
#include "records/archive_catalog.h"
#include "records/customer_order.h"
#include "records/customer_supplier.h"
#include "records/fiscal_document.h"
#include "records/fiscal_document_row.h"
#include "records/journal_entry.h"
#include "records/ledger_account.h"
#include "records/lot.h"
#include "records/stock_movement.h"
#include "records/stock_movement_row.h"
#include "records/supplier_order.h"
#include "records/system_status.h"
#include "tools/demo/demo_company.h"
#include "tools/demo/demo_vat.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <unistd.h>

namespace velto {
namespace {

// Cuts the text at the decimal comma, so "12,5" gives 12. Text without a comma is taken whole.
long long whole(const Quantity& quantity)
{
    std::string text = quantity.text();
    return std::stoll(text.substr(0, text.find(',')));
}

// A whole year, made once as the demo command makes it: its business, its
// sales through documents, its VAT books and its month at the bank.
class DemoArchive : public ::testing::Test
{
protected:
    // Runs once for the suite, and the tests share the archive it makes. The outcome is kept in
    // made_, which SetUp checks, so a failed build stops each test at its start.
    static void SetUpTestSuite()
    {
        // The process number keeps runs at the same time apart, and remove_all clears what an
        // earlier process with the same number may have left.
        folder_ = std::filesystem::temp_directory_path() / ("velto-demo-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "home");
        // Set before the archive is made, so code that reads the variable along the way finds the
        // test folder. setenv copies the text, so the temporary string may end with the statement.
        setenv("VELTO_HOME", (folder_ / "home").string().append("/").c_str(), 1);
        path_ = (folder_ / "demo.vtqm").string();
        made_ = demo::make_demo_archive(path_, 2025, year_end());
        // The VAT is settled only on an archive that was made, and made_ is 0 only when both steps
        // succeed.
        if (succeeded(made_))
            made_ = demo::settle_demo_vat(path_, year_end(), VELTO_DICTIONARY, folder_.string());
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }
    void SetUp() override { ASSERT_EQ(made_, 0); }

    static DayNumber year_end() { return DayNumber::from_date(31, 12, 2025).value(); }

    void open()
    {
        // The order matters: the company archive is loaded, a client logs in, and then the client
        // picks company 1, whose records the tests read.
        ASSERT_EQ(VDXServerLoadCompanyEx(path_.c_str(), 0, 0, 0), 0);
        int32_t client = 0;
        ASSERT_GT(VDXInternalLogin(0, 0, 0, &client), 0);
        ASSERT_EQ(VDXClientSetCurrentAzienda(1), 0);
    }
    void close()
    {
        (void)VDXLogout();
        // The server is one object for the whole process, so an archive left loaded would still be
        // there for the next test.
        db::Server::instance().unload();
    }
    // The archive as the program opens it, for the checks that need the company's state.
    void open_in_program()
    {
        FileSpec dictionary, archive;
        // The dictionary opens first, then the server learns the layout of each stored archive,
        // and only then is the company archive opened.
        ASSERT_EQ(FAPathToFileSpec(&dictionary, VELTO_DICTIONARY, true), 0);
        ASSERT_EQ(open_data_dictionary_at(dictionary), 0);
        for (const ArchiveLayout* layout : stored_archives())
            ASSERT_EQ(db::Server::instance().describe(db::stored_archive_desc(*layout)), 0);
        ASSERT_EQ(FAPathToFileSpec(&archive, path_, true), 0);
        ASSERT_EQ(open_archive(false, &archive), 0);
    }
    void close_in_program()
    {
        // Closes in the opposite order to open_in_program(), with the dictionary last.
        EXPECT_EQ(unload_archive(), 0);
        db::Server::instance().unload();
        close_data_dictionary();
    }

    static inline std::filesystem::path folder_;
    static inline std::string path_;
    static inline Result made_ = 0;
};

TEST_F(DemoArchive, AYearOfBusinessThatBalances)
{
    // The local variable hides the function of the same name, hence the qualified call.
    DayNumber year_end = DemoArchive::year_end();
    open();
    int entries = 0;
    for (const JournalEntry& entry : testing::stored_records<JournalEntry>(1)) {
        EXPECT_LE(entry.registration_date, year_end);
        ++entries;
    }
    EXPECT_GT(entries, 400) << "a year of a small wholesaler";

    Amount debit, credit;
    // Adds up sub-accounts alone, so that debit and credit are compared on a single level of the
    // chart.
    for (const LedgerAccount& account : testing::stored_records<LedgerAccount>(1))
        if (account.level == LedgerAccount::Level::sub_account) {
            debit = debit + account.year_totals(0).debit;
            credit = credit + account.year_totals(0).credit;
        }
    EXPECT_EQ(debit, credit) << debit.text() << " / " << credit.text();
    auto bank =
        db::find<LedgerAccount>(1, std::span(reinterpret_cast<const unsigned char*>("03.02.001 "), 10));
    // The key is ten bytes: the nine characters of the code and one space. The span leaves out the
    // terminating zero.
    ASSERT_TRUE(bank);
    // Money in the bank is a debit in the company's own books, so a positive balance means more
    // debit than credit.
    EXPECT_GT(bank->year_totals(0).debit, bank->year_totals(0).credit) << "the bank ends the year in credit";

    int moved = 0;
    // Each party adds 1 when either total is not zero. Testing both keeps a party whose debit and
    // credit cancel out among those that moved.
    for (const CustomerSupplier& party : testing::stored_records<CustomerSupplier>(1))
        moved += party.year_totals(0).debit != Amount() || party.year_totals(0).credit != Amount();
    EXPECT_EQ(moved, 18) << "every customer and supplier of the demo, and no mirror party";
    close();
}

TEST_F(DemoArchive, TheSalesAreDocumentsWhoseStockAndBooksAgree)
{
    // The records are read in stages that build on each other: movements are gathered by document,
    // the documents are compared with them, and the sums of both are held against the ledger.
    // Orders, stock and lots follow on the same open archive.
    open();
    // Each document moved its goods, row by row; each purchase load is worth its invoice.
    std::map<int32_t, std::vector<std::string>> moved_by_document;
    Amount loaded;
    int movements = 0;
    for (const StockMovement& movement : testing::stored_records<StockMovement>(1)) {
        ++movements;
        // The loop gives the movement itself; its rows come with the card read by id.
        db::FoundCard<StockMovement, StockMovementRow> card =
            db::read_card<StockMovement, StockMovementRow>(movement.header.id);
        ASSERT_TRUE(card);
        // A movement with a document is kept as lines of article and quantity, to be compared with
        // that document. One without a document counts towards `loaded` if its causal is CAF, and
        // is otherwise passed over.
        for (const StockMovementRow& row : card.card->rows) {
            if (movement.document_id != 0)
                moved_by_document[movement.document_id].push_back(row.article_code.str() + " " +
                                                                  row.quantity.text());
            else if (movement.causal_code.view() == "CAF")
                for (long long n = whole(row.quantity); n > 0; --n)
                    loaded = loaded + row.unit_price.euro;
        }
    }
    EXPECT_GT(movements, 150) << "a load for each purchase of goods, a movement for each sale";

    std::map<FiscalDocument::Kind, int> documents, confirmed;
    Amount goods_posted;
    int to_invoice = 0;
    for (const FiscalDocument& document : testing::stored_records<FiscalDocument>(1)) {
        ++documents[document.kind];
        bool is_confirmed = document.flags.has(FiscalDocument::Flags::confirmed);
        // A missing map entry starts at 0 and the bool adds 0 or 1, so each kind seen gets an
        // entry even if none of its documents is confirmed.
        confirmed[document.kind] += is_confirmed;
        // The whole condition is worked out before the addition: the count grows by 1 when the
        // document is a confirmed delivery note that is to be invoiced.
        to_invoice += document.kind == FiscalDocument::Kind::delivery_note &&
                      document.to_be_invoiced == YesNo::yes && is_confirmed;
        db::FoundCard<FiscalDocument, FiscalDocumentRow> card =
            db::read_card<FiscalDocument, FiscalDocumentRow>(document.header.id);
        ASSERT_TRUE(card);
        std::vector<std::string> rows;
        for (const FiscalDocumentRow& row : card.card->rows) {
            rows.push_back(row.article_code.str() + " " + row.quantity.text());
            // Leaves out of goods_posted what the sales account is not compared with: unconfirmed
            // documents, rows on other accounts and delivery notes. The row has already been kept
            // for the stock comparison above.
            if (!is_confirmed || row.account_code.view() != "08.01.001" ||
                document.kind == FiscalDocument::Kind::delivery_note)
                continue;
            // Adds the unit price once for each whole piece: 3 pieces at 10 euro add 30, and a
            // credit note takes the same 30 away. A quantity of zero adds nothing.
            for (long long n = whole(row.fiscal_quantity); n > 0; --n)
                goods_posted = document.kind == FiscalDocument::Kind::credit_note
                                   ? goods_posted - row.fiscal_unit_price.euro
                                   : goods_posted + row.fiscal_unit_price.euro;
        }
        // Compared in order, so the rows must match the movement one by one, with equal quantity
        // text. For a document without a movement the map gives an empty list, and the document
        // must then have no rows. Unconfirmed documents are checked as well.
        EXPECT_EQ(moved_by_document[document.header.id], rows) << document.header.id;
    }
    EXPECT_GT(confirmed[FiscalDocument::Kind::invoice], 100);
    // All invoices less the confirmed ones leaves those still waiting.
    EXPECT_EQ(documents[FiscalDocument::Kind::invoice] - confirmed[FiscalDocument::Kind::invoice], 2)
        << "the last two invoices wait for their confirmation";
    EXPECT_GT(confirmed[FiscalDocument::Kind::credit_note], 3);
    EXPECT_GT(to_invoice, 1) << "notes still to invoice at the year's end";

    // Pads the code with spaces to the ten bytes of the key. The string lives until the lookup has
    // returned, which the span needs.
    auto account = [](const char* code) {
        std::string key(code);
        key.resize(10, ' ');
        return db::find<LedgerAccount>(1, std::span(reinterpret_cast<const unsigned char*>(key.data()), 10));
    };
    auto bought = account("07.01.001");
    auto goods_sold = account("08.01.001");
    ASSERT_TRUE(bought && goods_sold);
    // Purchases grow on the debit side, so the account's balance is debit less credit; the sales
    // account below is taken the other way round.
    EXPECT_EQ(loaded, bought->year_totals(0).debit - bought->year_totals(0).credit) << loaded.text();
    EXPECT_EQ(goods_posted, goods_sold->year_totals(0).credit - goods_sold->year_totals(0).debit)
        << goods_posted.text();

    // The invoices and credit notes reached the sales register, each under a protocol of its own.
    std::set<int32_t> protocols;
    int sales_entries = 0;
    for (const JournalEntry& entry : testing::stored_records<JournalEntry>(1)) {
        // A view into the entry's own field, valid for this turn of the loop.
        std::string_view causal = entry.causal_code.view();
        if (causal != "FV" && causal != "NCV")
            continue;
        ++sales_entries;
        EXPECT_EQ(entry.vat_register_code.view(), "01") << entry.header.id;
        // insert() reports false for a number already in the set, so two entries under one
        // protocol fail here, and the message gives the id of the second.
        EXPECT_TRUE(protocols.insert(entry.vat_protocol).second) << entry.header.id;
    }
    // One register entry for each confirmed invoice or credit note; an entry made for an
    // unconfirmed one would upset the count.
    EXPECT_EQ(sales_entries,
              confirmed[FiscalDocument::Kind::invoice] + confirmed[FiscalDocument::Kind::credit_note]);

    // The customers' orders went out through the documents: most whole, some in part, two not at all.
    std::map<CustomerOrder::OrderStatus, int> customer_orders;
    for (const CustomerOrder& order : testing::stored_records<CustomerOrder>(1))
        ++customer_orders[order.order_status];
    EXPECT_GT(customer_orders[CustomerOrder::OrderStatus::fulfilled], 60);
    EXPECT_GT(customer_orders[CustomerOrder::OrderStatus::partly_fulfilled], 15);
    EXPECT_EQ(customer_orders[CustomerOrder::OrderStatus::open], 2);
    SystemStatus status = *db::find_by_id<SystemStatus>(1);
    business::CompanySettings settings;
    db::status_settings_of(status, settings);
    db::StockCheckResult stock;
    // A return of 0 says that the check ran, not that the stock agrees; the differences are tested
    // on their own.
    ASSERT_EQ(db::verify_stocks({settings}, stock), 0);
    // Guards against an empty list of differences that comes from having compared next to nothing.
    EXPECT_GT(stock.articles, 200);
    EXPECT_TRUE(stock.differences.empty()) << stock.differences.size() << " articles differ";
    db::LotCheckResult lots;
    ASSERT_EQ(db::verify_lots(false, lots), 0);
    EXPECT_TRUE(lots.differences.empty());
    // The paints are kept by lot: bought in new lots, sold from the oldest.
    std::map<std::string, int> lots_of_paint;
    int lots_sold_from = 0;
    for (const Lot& lot : testing::stored_records<Lot>(1)) {
        ++lots_of_paint[std::string(lot.article_code.view())];
        // Counts a lot once if anything was unloaded from it, however much that was.
        lots_sold_from += lot.unloaded_quantity > Quantity{};
    }
    // The map has one entry per article with a lot, so an article of another sort kept by lot
    // would raise the 24.
    EXPECT_EQ(lots_of_paint.size(), 24u) << "every paint, and nothing else";
    // At least one paint must have been bought in a second lot, or selling from the oldest would
    // have nothing to choose between.
    EXPECT_TRUE(std::any_of(lots_of_paint.begin(), lots_of_paint.end(),
                            [](const auto& paint) { return paint.second > 1; }));
    EXPECT_GT(lots_sold_from, 5);

    // The suppliers' orders: most came whole, some in part, the last not yet.
    std::map<SupplierOrder::OrderStatus, int> orders;
    for (const SupplierOrder& order : testing::stored_records<SupplierOrder>(1))
        ++orders[order.order_status];
    EXPECT_GT(orders[SupplierOrder::OrderStatus::fulfilled], 20);
    EXPECT_GT(orders[SupplierOrder::OrderStatus::partly_fulfilled], 5);
    EXPECT_EQ(orders[SupplierOrder::OrderStatus::open], 2);
    db::OrderCheckResult check;
    // Uses the settings read from the status record for the stock check, so both checks work under
    // the same company rules.
    ASSERT_EQ(db::verify_orders(settings, check), 0);
    EXPECT_TRUE(check.orders.empty()) << check.orders.size() << " orders differ";
    EXPECT_TRUE(check.articles.empty()) << check.articles.size() << " articles differ";
    close();
}

// VERS, RICC, CKPA and VREC, as the program runs them, find nothing to say.
TEST_F(DemoArchive, TheBooksAgreeWithTheirChecks)
{
    open_in_program();
    BalanceDifferences balances = find_balance_differences(false);
    EXPECT_EQ(balances.error, 0);
    EXPECT_TRUE(balances.accounts.empty()) << balances.accounts.size() << " accounts differ";
    // The two searches return their findings and put failures here. A failed search could also
    // come back empty, so the error is tested beside each list.
    Result error = 0;
    EXPECT_TRUE(find_reconciliation_differences(&error).empty());
    EXPECT_EQ(error, 0);
    std::vector<std::string> missing = find_missing_open_items(&error);
    // front() is safe to call in the message, because the message is built only when the list is
    // not empty.
    EXPECT_TRUE(missing.empty()) << missing.front();
    EXPECT_EQ(error, 0);
    ExposureCheck exposure = correct_customer_exposure();
    EXPECT_EQ(exposure.error, 0);
    // The call counts what it had to correct, so 0 means that the stored exposure already agreed.
    EXPECT_EQ(exposure.corrected, 0) << exposure.log;
    close_in_program();
}

TEST_F(DemoArchive, StopsAtTheDayGivenAndNeverOverwrites)
{
    // A file of its own, so the full year shared by the other tests is left alone; it goes with
    // the folder when the suite ends.
    std::string path = (folder_ / "spring.vtqm").string();
    DayNumber spring = DayNumber::from_date(31, 3, 2025).value();
    ASSERT_EQ(demo::make_demo_archive(path, 2025, spring), 0);
    auto size = std::filesystem::file_size(path);
    // The second run must fail, and the size noted before it shows that the first archive was not
    // replaced by one of another length.
    EXPECT_NE(demo::make_demo_archive(path, 2025, spring), 0);
    EXPECT_EQ(std::filesystem::file_size(path), size);
    // The same steps as open(), which cannot serve here because it loads path_. close() fits both,
    // as it acts on whatever the server has loaded.
    ASSERT_EQ(VDXServerLoadCompanyEx(path.c_str(), 0, 0, 0), 0);
    int32_t client = 0;
    ASSERT_GT(VDXInternalLogin(0, 0, 0, &client), 0);
    ASSERT_EQ(VDXClientSetCurrentAzienda(1), 0);
    // The year was stopped at 31 March, so a movement dated later would mean that the given day
    // was not respected.
    for (const StockMovement& movement : testing::stored_records<StockMovement>(1))
        EXPECT_LE(movement.date, spring);
    close();
}

} // namespace
} // namespace velto
