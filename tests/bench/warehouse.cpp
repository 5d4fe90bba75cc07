// Stock movements on an archive of 20,000 articles and 200,000 movement rows
// in two warehouses, beside bare SQLite in the same run: the stock verification
// against a bare scan of as many records, on a tenth and on the whole; a 10-row movement
// saved durably against bare commits, and a back-dated one, which replays the
// year of the articles it touches, against one dated after all the others;
// and a new price list, which makes a price for each article in one pass and
// one transaction, against bare SQLite scanning as many rows and adding one
// keyed row for each.

#include "app/warehouse/price_lists.h"
#include "bench/archive.h"
#include "bench/bench.h"
#include "database/db.h"
#include "database/new_archive.h"
#include "database/stock_check.h"
#include "platform/core/report.h"
#include "records/archive_catalog.h"
#include "records/article.h"
#include "records/kit_component.h"
#include "records/list_price.h"
#include "records/stock_movement.h"
#include "records/stock_movement_row.h"

#include <cstdio>
#include <filesystem>
#include <sqlite3.h>
#include <string>

using namespace velto;
using velto::bench::seconds_since;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int articles = 20000;
constexpr int rows_per_movement = 10;
constexpr int movements = 20000; // 200,000 rows
// A turn of ten merges of the rows' log, which a commit makes every 356
// movements or so, and of fifty of the key entries' log, every seventy: a
// short turn would meet one or none by chance, and the median of five would
// leave them out.
constexpr int timed_movements = 3560;

using MovementCard = db::CardOf<StockMovement, StockMovementRow>;

std::string article_code(int n, int among = articles)
{
    char code[8];
    std::snprintf(code, sizeof code, "A%05d", n % among);
    return code;
}

Quantity qty(int units)
{
    return Quantity(units * 1000, 3);
}

// Movement n: loads into 01, every fifth a transfer to 02; its rows name ten of the first
// `among` articles, apart.
MovementCard movement(int n, DayNumber date, int among = articles)
{
    MovementCard card;
    bool transfer = n % 5 == 4;
    card.master.causal_code.assign_cut(transfer ? "TRM" : "CAF");
    card.master.date = date;
    if (transfer) {
        card.master.exit_warehouse_code.assign_cut("01");
        card.master.entry_warehouse_code.assign_cut("02");
    }
    for (int r = 0; r < rows_per_movement; ++r) {
        StockMovementRow row{};
        row.article_code.assign_cut(article_code(n * 7 + r * (among / rows_per_movement), among));
        row.quantity = row.fiscal_quantity = qty(transfer ? 1 : 3);
        row.unit_price.euro = row.fiscal_unit_price.euro = Amount(200 + n % 100, 2);
        card.rows.push_back(row);
    }
    return card;
}

DayNumber day_of_year(int day)
{
    return DayNumber::from_date(1, 1, 2025).value().plus_days(day);
}

// Articles [first, last) and movements [first, last) over them, in one transaction: a tenth
// of the archive first, then the rest, so that the stock verification is timed on both.
bool fill(int first, int last)
{
    db::Transaction transaction;
    for (int n = first; n < last; ++n) {
        db::CardOf<Article, KitComponent> card;
        card.master.code.assign_cut(article_code(n));
        card.master.description.assign_cut("Articolo " + article_code(n));
        card.master.unit.assign_cut("PZ");
        card.master.unit_factor = qty(1);
        if (failed(db::add_card(card)))
            return false;
    }
    for (int n = first; n < last; ++n) {
        MovementCard card = movement(n, day_of_year(5 + n * 320 / movements), last);
        if (failed(db::add_card(card)))
            return false;
    }
    return succeeded(transaction.commit());
}

// Seconds for a stock verification that finds nothing; negative when it fails or finds.
double timed_stock_check(int expected_articles)
{
    business::CompanySettings company{};
    db::StockCheckResult found;
    auto start = Clock::now();
    Result checked = db::verify_stocks({company, false, nullptr}, found);
    double seconds = seconds_since(start);
    return failed(checked) || !found.differences.empty() || found.articles < expected_articles ? -1 : seconds;
}

// The counterpart: the same number of article and movement-row records, read once in key order.
struct BareScan
{
    explicit BareScan(const std::string& path)
    {
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(
            db,
            "PRAGMA journal_mode=WAL; CREATE TABLE articles(code TEXT PRIMARY KEY, data BLOB);"
            "CREATE TABLE rows(article TEXT, movement INTEGER, data BLOB, PRIMARY KEY(article, movement))",
            nullptr, nullptr, nullptr);
    }
    ~BareScan() { sqlite3_close(db); }

    void fill(int first, int last)
    {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* article = nullptr;
        sqlite3_stmt* row = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO articles VALUES(?, ?)", -1, &article, nullptr);
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO rows VALUES(?, ?, ?)", -1, &row, nullptr);
        std::string article_bytes(sizeof(Article), 'a'), row_bytes(sizeof(StockMovementRow), 'r');
        for (int n = first; n < last; ++n) {
            std::string code = article_code(n);
            sqlite3_bind_text(article, 1, code.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_blob(article, 2, article_bytes.data(), int(article_bytes.size()), SQLITE_STATIC);
            sqlite3_step(article);
            sqlite3_reset(article);
            for (int r = 0; r < rows_per_movement; ++r) {
                std::string of = article_code(n * 7 + r * (last / rows_per_movement), last);
                sqlite3_bind_text(row, 1, of.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int(row, 2, n * rows_per_movement + r);
                sqlite3_bind_blob(row, 3, row_bytes.data(), int(row_bytes.size()), SQLITE_STATIC);
                sqlite3_step(row);
                sqlite3_reset(row);
            }
        }
        sqlite3_finalize(article);
        sqlite3_finalize(row);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }

    // Each article, then its rows, as the verification walks them.
    double timed_scan(int expected_rows)
    {
        auto start = Clock::now();
        sqlite3_stmt* articles_walk = nullptr;
        sqlite3_stmt* rows_walk = nullptr;
        sqlite3_prepare_v2(db, "SELECT code, data FROM articles ORDER BY code", -1, &articles_walk, nullptr);
        sqlite3_prepare_v2(db, "SELECT data FROM rows WHERE article = ? ORDER BY movement", -1, &rows_walk,
                           nullptr);
        int read = 0;
        size_t bytes = 0;
        while (sqlite3_step(articles_walk) == SQLITE_ROW) {
            bytes += size_t(sqlite3_column_bytes(articles_walk, 1));
            sqlite3_bind_text(rows_walk, 1,
                              reinterpret_cast<const char*>(sqlite3_column_text(articles_walk, 0)), -1,
                              SQLITE_TRANSIENT);
            while (sqlite3_step(rows_walk) == SQLITE_ROW) {
                bytes += size_t(sqlite3_column_bytes(rows_walk, 0));
                ++read;
            }
            sqlite3_reset(rows_walk);
        }
        sqlite3_finalize(articles_walk);
        sqlite3_finalize(rows_walk);
        return read >= expected_rows && bytes > 0 ? seconds_since(start) : -1;
    }

    sqlite3* db = nullptr;
};

// Milliseconds for one movement saved on its own, each committed; negative when one fails.
double durable_movement_ms(int first, DayNumber date)
{
    auto start = Clock::now();
    for (int n = first; n < first + timed_movements; ++n) {
        MovementCard card = movement(n, date);
        if (failed(db::add_card(card)))
            return -1;
    }
    return seconds_since(start) * 1000 / timed_movements;
}

// The same number of commits of a movement's bytes into a bare SQLite file.
double bare_commit_ms(sqlite3* db)
{
    sqlite3_stmt* put = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(data) VALUES(?)", -1, &put, nullptr);
    std::string record(sizeof(StockMovement) + rows_per_movement * sizeof(StockMovementRow), 'x');
    auto start = Clock::now();
    for (int n = 0; n < timed_movements; ++n) {
        sqlite3_bind_blob(put, 1, record.data(), int(record.size()), SQLITE_STATIC);
        sqlite3_step(put);
        sqlite3_reset(put);
    }
    double ms = seconds_since(start) * 1000 / timed_movements;
    sqlite3_finalize(put);
    return ms;
}

double timed_price_list(int16_t number)
{
    auto start = Clock::now();
    ListPricesOutcome made = make_list_prices(number, "EU");
    double seconds = bench::seconds_since(start);
    return failed(made.error) || made.failed != 0 || made.done != articles ? -1 : seconds;
}

// The counterpart: a table of the articles' ids, walked once, and a row with
// a unique key of list and article added for each, in one transaction.
struct BarePrices
{
    explicit BarePrices(const std::string& path)
    {
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(
            db,
            "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
            "CREATE TABLE articles(id INTEGER PRIMARY KEY, code TEXT UNIQUE);"
            "CREATE TABLE prices(list INTEGER, article INTEGER, data BLOB, PRIMARY KEY(list, article))",
            nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* put = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO articles(code) VALUES(?)", -1, &put, nullptr);
        for (int n = 1; n <= articles; ++n) {
            std::string code = "ART" + std::to_string(1000000 + n);
            sqlite3_bind_text(put, 1, code.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(put);
            sqlite3_reset(put);
        }
        sqlite3_finalize(put);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    ~BarePrices() { sqlite3_close(db); }

    double timed_list(int number)
    {
        auto start = Clock::now();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* walk = nullptr;
        sqlite3_stmt* put = nullptr;
        sqlite3_prepare_v2(db, "SELECT id FROM articles ORDER BY code", -1, &walk, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO prices VALUES(?, ?, ?)", -1, &put, nullptr);
        std::vector<sqlite3_int64> ids;
        while (sqlite3_step(walk) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int64(walk, 0));
        char price[24] = {};
        for (sqlite3_int64 id : ids) {
            sqlite3_bind_int(put, 1, number);
            sqlite3_bind_int64(put, 2, id);
            sqlite3_bind_blob(put, 3, price, sizeof price, SQLITE_STATIC);
            sqlite3_step(put);
            sqlite3_reset(put);
        }
        sqlite3_finalize(walk);
        sqlite3_finalize(put);
        bool done = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        return done && ids.size() == articles ? bench::seconds_since(start) : -1;
    }

    sqlite3* db = nullptr;
};

} // namespace

int main()
{
    auto folder = velto::bench::scratch_folder("velto-bench-warehouse");
    std::string file = (folder / "bench.vtqm").string();
    if (!velto::bench::open_new_archive(file, {"Prova Srl", "01234567890", 2025, 1, 2}))
        return velto::bench::stopped("warehouse", "making the archive");
    // The stock verification on a tenth of the archive, then on the whole, each against a bare scan.
    BareScan bare_scan((folder / "bare-scan.sqlite").string());
    auto check_paired = [&](int articles_now, int rows_now) {
        return velto::bench::interleaved([&] { return timed_stock_check(articles_now); },
                                         [&] { return bare_scan.timed_scan(rows_now); }, 3);
    };
    constexpr int tenth = articles / 10;
    auto filled = Clock::now();
    if (!fill(0, tenth))
        return velto::bench::stopped("warehouse", "filling the archive");
    bare_scan.fill(0, tenth);
    velto::bench::Paired small_check = check_paired(tenth, tenth * rows_per_movement * 9 / 10);
    if (!fill(tenth, articles))
        return velto::bench::stopped("warehouse", "filling the archive");
    velto::bench::report_figure("20000 articles and 200000 movement rows, s", seconds_since(filled));
    bare_scan.fill(tenth, articles);
    velto::bench::Paired whole_check = check_paired(articles, movements * rows_per_movement * 9 / 10);
    if (small_check.failed || whole_check.failed)
        return velto::bench::stopped("warehouse", "the stock verification");

    sqlite3* bare = nullptr;
    sqlite3_open((folder / "bare.sqlite").string().c_str(), &bare);
    sqlite3_exec(
        bare,
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; CREATE TABLE t(id INTEGER PRIMARY KEY, data BLOB)",
        nullptr, nullptr, nullptr);
    int next = movements;
    auto ordinary = [&] {
        next += timed_movements;
        return durable_movement_ms(next, day_of_year(360));
    };
    auto back_dated = [&] {
        next += timed_movements;
        return durable_movement_ms(next, day_of_year(2));
    };
    velto::bench::Paired saved = velto::bench::interleaved(ordinary, [&] { return bare_commit_ms(bare); });
    velto::bench::Paired replayed = velto::bench::interleaved(back_dated, ordinary);
    sqlite3_close(bare);
    if (saved.failed || replayed.failed)
        return velto::bench::stopped("warehouse", "saving the timed movements");

    bool ok = true;
    velto::bench::report_spread("the stock verification, whole archive, s", whole_check.our_time());
    ok &=
        velto::bench::report_at_most("the stock verification, x a bare scan", whole_check.times_slower(), 20);
    velto::bench::Spread growth{whole_check.our_time().median / small_check.our_time().median,
                                whole_check.our_time().low / small_check.our_time().high,
                                whole_check.our_time().high / small_check.our_time().low};
    ok &= velto::bench::report_at_most("the stock verification, 10x rows, x time", growth, 12);
    velto::bench::report_figure("bare scan, 10x rows, x time",
                                whole_check.their_time().median / small_check.their_time().median);
    velto::bench::report_spread("the stock verification, a tenth, s", small_check.our_time());
    velto::bench::report_spread("a durable movement of 10 rows, ms", saved.our_time());
    velto::bench::report_spread("bare sqlite: one durable commit, ms", saved.their_time());
    ok &= velto::bench::report_at_most("a durable movement of 10 rows, x bare", saved.times_slower(), 3);
    velto::bench::report_spread("a back-dated movement of 10 rows, ms", replayed.our_time());
    ok &=
        velto::bench::report_at_most("a back-dated movement, x an ordinary one", replayed.times_slower(), 2);

    set_error_reporter([](Result code, Tag, std::string_view, int) { return code; });
    BarePrices bare_prices((folder / "bare-prices.sqlite").string());
    int16_t next_list = 1;
    velto::bench::Paired lists =
        velto::bench::interleaved([&] { return timed_price_list(next_list++); },
                                  [&, n = 1]() mutable { return bare_prices.timed_list(n++); });
    if (lists.failed)
        return velto::bench::stopped("warehouse", "making the price lists");
    ok &= velto::bench::report_at_most("a price list of 20,000 articles, x bare", lists.times_slower(), 4);
    velto::bench::print_line("a price list of 20,000 articles, s", lists.our_time(), "-", true);
    velto::bench::print_line("bare SQLite, the same rows, s", lists.their_time(), "-", true);

    (void)VDXLogout();
    db::Server::instance().unload();
    std::filesystem::remove_all(folder);
    return ok ? 0 : 1;
}
