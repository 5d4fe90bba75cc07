// The warehouse over 20,000 articles: a new price list makes a price for each
// in one pass and one transaction, timed in turns with bare SQLite scanning
// the same number of rows and adding one keyed row for each.

#include "app/warehouse/price_lists.h"
#include "bench/bench.h"
#include "database/db.h"
#include "database/new_archive.h"
#include "platform/core/report.h"
#include "records/archive_catalog.h"
#include "records/article.h"
#include "records/list_price.h"

#include <cstdio>
#include <filesystem>
#include <sqlite3.h>
#include <string>

using namespace velto;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int articles = 20000;

bool add_articles()
{
    db::Transaction transaction;
    for (int n = 1; n <= articles; ++n) {
        Article article{};
        char code[17];
        std::snprintf(code, sizeof code, "ART%06d", n);
        article.code.assign_cut(code);
        article.description.assign_cut(std::string("Articolo ") + code);
        article.kind = Article::Kind::standard;
        if (failed(db::put(article, 0)))
            return false;
    }
    return succeeded(transaction.commit());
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
    auto folder = bench::scratch_folder("velto-bench-warehouse");
    std::string file = (folder / "bench.vtqm").string();
    for (const ArchiveLayout* layout : stored_archives())
        if (failed(db::Server::instance().describe(db::stored_archive_desc(*layout))))
            return 1;
    if (failed(db::create_archive(file, {"Prova Srl", "01234567890", 2025, 1, 1})) ||
        failed(VDXServerLoadCompanyEx(file.c_str(), 0, 0, 0)))
        return 1;
    int32_t client = 0;
    (void)VDXInternalLogin(0, 0, 0, &client);
    (void)VDXClientSetCurrentAzienda(1);
    set_error_reporter([](Result code, Tag, std::string_view, int) { return code; });
    if (!add_articles())
        return bench::stopped("warehouse", "adding the articles");

    BarePrices bare((folder / "bare.sqlite").string());
    int16_t next_list = 1;
    bench::Paired lists = bench::interleaved([&] { return timed_price_list(next_list++); },
                                             [&, n = 1]() mutable { return bare.timed_list(n++); });
    if (lists.failed)
        return bench::stopped("warehouse", "making the price lists");
    bool ok =
        bench::report_at_most("a price list of 20,000 articles, x bare SQLite", lists.times_slower(), 4);
    bench::print_line("a price list of 20,000 articles, s", lists.our_time(), "-", true);
    bench::print_line("bare SQLite, the same rows, s", lists.their_time(), "-", true);

    (void)VDXLogout();
    db::Server::instance().unload();
    std::filesystem::remove_all(folder);
    return ok ? 0 : 1;
}
