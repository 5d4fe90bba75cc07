// The demonstration archive holds a believable year: it balances, its
// customers and suppliers have moved, the bank never ends the year overdrawn,
// and a second run never overwrites it.

#include "../database/stored_records.h"
#include "database/db.h"
#include "database/order_check.h"
#include "database/rules/journal_entries.h"
#include "database/server.h"
#include "database/stock_check.h"
#include "database/vdx.h"
#include "records/customer_supplier.h"
#include "records/journal_entry.h"
#include "records/ledger_account.h"
#include "records/lot.h"
#include "records/stock_movement.h"
#include "records/stock_movement_row.h"
#include "records/supplier_order.h"
#include "records/system_status.h"
#include "tools/demo/demo_company.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

namespace velto {
namespace {

class DemoArchive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() / ("velto-demo-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        path_ = (folder_ / "demo.vtqm").string();
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    void open()
    {
        ASSERT_EQ(VDXServerLoadCompanyEx(path_.c_str(), 0, 0, 0), 0);
        int32_t client = 0;
        ASSERT_GT(VDXInternalLogin(0, 0, 0, &client), 0);
        ASSERT_EQ(VDXClientSetCurrentAzienda(1), 0);
    }
    void close()
    {
        (void)VDXLogout();
        db::Server::instance().unload();
    }

    std::filesystem::path folder_;
    std::string path_;
};

TEST_F(DemoArchive, AYearOfBusinessThatBalances)
{
    DayNumber year_end = DayNumber::from_date(31, 12, 2025).value();
    ASSERT_EQ(demo::make_demo_archive(path_, 2025, year_end), 0);
    open();
    int entries = 0;
    for (const JournalEntry& entry : testing::stored_records<JournalEntry>(1)) {
        EXPECT_LE(entry.registration_date, year_end);
        ++entries;
    }
    EXPECT_GT(entries, 400) << "a year of a small wholesaler";

    Amount debit, credit;
    for (const LedgerAccount& account : testing::stored_records<LedgerAccount>(1))
        if (account.level == LedgerAccount::Level::sub_account) {
            debit = debit + account.year_totals(0).debit;
            credit = credit + account.year_totals(0).credit;
        }
    EXPECT_EQ(debit, credit) << debit.text() << " / " << credit.text();
    auto bank =
        db::find<LedgerAccount>(1, std::span(reinterpret_cast<const unsigned char*>("03.02.001 "), 10));
    ASSERT_TRUE(bank);
    EXPECT_GT(bank->year_totals(0).debit, bank->year_totals(0).credit) << "the bank ends the year in credit";

    int moved = 0;
    for (const CustomerSupplier& party : testing::stored_records<CustomerSupplier>(1))
        moved += party.year_totals(0).debit != Amount() || party.year_totals(0).credit != Amount();
    EXPECT_EQ(moved, 18) << "every customer and supplier of the demo, and no mirror party";
    close();
}

TEST_F(DemoArchive, TheWarehouseYearAgreesWithTheStockAndLotVerifications)
{
    DayNumber year_end = DayNumber::from_date(31, 12, 2025).value();
    ASSERT_EQ(demo::make_demo_archive(path_, 2025, year_end), 0);
    open();
    int movements = 0;
    for (const StockMovement& movement : testing::stored_records<StockMovement>(1)) {
        (void)movement;
        ++movements;
    }
    EXPECT_GT(movements, 150) << "a load for each purchase of goods, an unload for each sale";

    // Each load is worth its purchase invoice, each unload its sale, each return its credit note.
    Amount loaded, sold;
    for (const StockMovement& movement : testing::stored_records<StockMovement>(1)) {
        std::string_view causal = movement.causal_code.view();
        if (causal != "CAF" && causal != "VEN" && causal != "RCL")
            continue;
        db::FoundCard<StockMovement, StockMovementRow> card =
            db::read_card<StockMovement, StockMovementRow>(movement.header.id);
        ASSERT_TRUE(card);
        for (const StockMovementRow& row : card.card->rows) {
            std::string quantity = row.quantity.text();
            for (long long n = std::stoll(quantity.substr(0, quantity.find(','))); n > 0; --n) {
                Amount& total = causal == "CAF" ? loaded : sold;
                total = causal == "RCL" ? total - row.unit_price.euro : total + row.unit_price.euro;
            }
        }
    }
    auto account = [](const char* code) {
        std::string key(code);
        key.resize(10, ' ');
        return db::find<LedgerAccount>(1, std::span(reinterpret_cast<const unsigned char*>(key.data()), 10));
    };
    auto bought = account("07.01.001");
    auto goods_sold = account("08.01.001");
    ASSERT_TRUE(bought && goods_sold);
    EXPECT_EQ(loaded, bought->year_totals(0).debit - bought->year_totals(0).credit) << loaded.text();
    EXPECT_EQ(sold, goods_sold->year_totals(0).credit - goods_sold->year_totals(0).debit) << sold.text();
    SystemStatus status = *db::find_by_id<SystemStatus>(1);
    business::CompanySettings settings;
    db::status_settings_of(status, settings);
    db::StockCheckResult stock;
    ASSERT_EQ(db::verify_stocks({settings}, stock), 0);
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
        lots_sold_from += lot.unloaded_quantity > Quantity{};
    }
    EXPECT_EQ(lots_of_paint.size(), 24u) << "every paint, and nothing else";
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
    ASSERT_EQ(db::verify_orders(settings, check), 0);
    EXPECT_TRUE(check.orders.empty()) << check.orders.size() << " orders differ";
    EXPECT_TRUE(check.articles.empty()) << check.articles.size() << " articles differ";
    close();
}

TEST_F(DemoArchive, StopsAtTheDayGivenAndNeverOverwrites)
{
    DayNumber spring = DayNumber::from_date(31, 3, 2025).value();
    ASSERT_EQ(demo::make_demo_archive(path_, 2025, spring), 0);
    auto size = std::filesystem::file_size(path_);
    EXPECT_NE(demo::make_demo_archive(path_, 2025, spring), 0);
    EXPECT_EQ(std::filesystem::file_size(path_), size);
    open();
    for (const JournalEntry& entry : testing::stored_records<JournalEntry>(1))
        EXPECT_LE(entry.registration_date, spring);
    close();
}

} // namespace
} // namespace velto
