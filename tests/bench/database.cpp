// The archive calls beside bare SQLite doing the like, in the same run.

#include "bench/bench.h"
#include "database/vdx.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace velto;
using velto::bench::report;
using velto::bench::report_figure;
using velto::bench::report_spread;
using velto::bench::seconds_since;
using Clock = std::chrono::steady_clock;

namespace {

constexpr Tag item_tag = Tag("DBIT");
constexpr int record_size = 120;

// The offsets matter to describe(): code starts at byte 26 and name at 26 + 10 = 36. Moving or
// resizing a field means changing the key segments there too.
struct Item
{
    unsigned char header[26]{};
    char code[10]{};
    char name[30]{};
    unsigned char rest[54]{};
};
// 26 + 10 + 30 + 54 = 120, all of them char arrays, so no padding can creep in. The same size is
// passed to every archive call and every memcpy out of SQLite.
static_assert(sizeof(Item) == record_size);

// Gives exactly ten characters for n from 0 up: 42 becomes "C000000042". The modulo keeps the
// number within nine digits, so codes repeat only after a thousand million.
std::string code_of(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "C%09d", n % 1000000000);
    return std::string(text, 10);
}

// Nine characters of "ARTICOLO " and twenty digits make 29; the thirtieth byte is the terminator
// snprintf wrote, so the string fills Item::name exactly. The zero padding makes names sort as
// their numbers do.
std::string name_of(uint32_t n)
{
    char text[40];
    std::snprintf(text, sizeof text, "ARTICOLO %020u", n);
    return std::string(text, 30);
}

// Has to run before any record is stored or read. The calls below refer to these keys by position
// from 1: key 1 is the code, key 2 the name.
bool describe()
{
    db::ArchiveDesc items{item_tag, record_size, true};
    items.keys = {{{db::KeySegment{26, 10, db::SegmentKind::code}}, true},
                  {{db::KeySegment{36, 30, db::SegmentKind::text}}, false, false, true}};
    return succeeded(db::Server::instance().describe(items));
}

// The code follows the order of storing while the name follows the shuffled number, so a walk by
// name visits records in an order unrelated to the one they were written in. Header and rest stay
// zero.
Item item(int n, uint32_t shuffled)
{
    Item it;
    std::memcpy(it.code, code_of(n).data(), 10);
    std::memcpy(it.name, name_of(shuffled).data(), 30);
    return it;
}

// Owns the connection and closes it at the end of its scope, so statements have to be finalized
// before then, as each bare_ function does with its own.
struct Bare
{
    sqlite3* db = nullptr;
    explicit Bare(const std::string& path)
    {
        sqlite3_open(path.c_str(), &db);
        // WAL with synchronous=FULL syncs the log at each commit. A negative cache_size counts
        // KiB, so this is a 16 MiB page cache. Only the code is indexed at first; an index by name
        // comes later, in main.
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA cache_size=-16384;"
                     "CREATE TABLE t(id INTEGER PRIMARY KEY, code BLOB, name BLOB, data BLOB);"
                     "CREATE UNIQUE INDEX t_code ON t(code);",
                     nullptr, nullptr, nullptr);
    }
    ~Bare() { sqlite3_close(db); }
};

// One prepared statement within one transaction, so the time holds a single durable commit, as
// fill() does on the archive's side. `order` needs at least `count` entries.
double bare_fill(Bare& bare, int count, const std::vector<uint32_t>& order)
{
    auto start = Clock::now();
    sqlite3_exec(bare.db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* put = nullptr;
    sqlite3_prepare_v2(bare.db, "INSERT INTO t(id, code, name, data) VALUES(?, ?, ?, ?)", -1, &put, nullptr);
    for (int i = 0; i < count; ++i) {
        Item it = item(i, order[static_cast<size_t>(i)]);
        // Ids run from 1 in the order of storing, which is what makes ORDER BY id a walk in stored
        // order.
        sqlite3_bind_int(put, 1, i + 1);
        // SQLITE_STATIC means SQLite keeps the pointer and copies nothing. That holds here because
        // `it` lives until after the step, and the next round binds afresh before stepping again.
        sqlite3_bind_blob(put, 2, it.code, 10, SQLITE_STATIC);
        sqlite3_bind_blob(put, 3, it.name, 30, SQLITE_STATIC);
        sqlite3_bind_blob(put, 4, &it, record_size, SQLITE_STATIC);
        sqlite3_step(put);
        // A statement has to be reset before new values can be bound to it.
        sqlite3_reset(put);
    }
    sqlite3_finalize(put);
    sqlite3_exec(bare.db, "COMMIT", nullptr, nullptr, nullptr);
    return seconds_since(start);
}

// Returns microseconds per read. The seed is the same as in reads(), so both sides look up the
// same codes in the same order, and with count no larger than the number stored every code exists.
double bare_reads(Bare& bare, int count, int reads)
{
    std::mt19937 random(7);
    sqlite3_stmt* get = nullptr;
    sqlite3_prepare_v2(bare.db, "SELECT data FROM t WHERE code=?", -1, &get, nullptr);
    Item out;
    auto start = Clock::now();
    for (int i = 0; i < reads; ++i) {
        std::string code = code_of(static_cast<int>(random() % static_cast<uint32_t>(count)));
        sqlite3_bind_blob(get, 1, code.data(), 10, SQLITE_STATIC);
        // The column's memory is valid only until the reset below, so the record is copied out
        // first. The copy also matches the archive call, which fills the caller's record.
        if (sqlite3_step(get) == SQLITE_ROW)
            std::memcpy(&out, sqlite3_column_blob(get, 0), record_size);
        sqlite3_reset(get);
    }
    sqlite3_finalize(get);
    return seconds_since(start) / reads * 1e6;
}

// The query must return the 120-byte record as its first column, since that many bytes are copied
// from each row. Preparing the statement stays outside the time.
double bare_walk(Bare& bare, const char* sql)
{
    sqlite3_stmt* walk = nullptr;
    sqlite3_prepare_v2(bare.db, sql, -1, &walk, nullptr);
    Item out;
    auto start = Clock::now();
    while (sqlite3_step(walk) == SQLITE_ROW)
        std::memcpy(&out, sqlite3_column_blob(walk, 0), record_size);
    sqlite3_finalize(walk);
    return seconds_since(start);
}

// Everything goes into one transaction, to match bare_fill. When the transaction cannot begin,
// nothing is stored.
void fill(int count, const std::vector<uint32_t>& order)
{
    if (failed(VDXBeginTransaction()))
        return;
    for (int i = 0; i < count; ++i) {
        Item it = item(i, order[static_cast<size_t>(i)]);
        (void)VDXPutRecordFromRecID(item_tag, 0, &it, record_size);
    }
    (void)VDXCommitTransaction();
}

double reads(int count, int reads)
{
    std::mt19937 random(7);
    Item out;
    auto start = Clock::now();
    for (int i = 0; i < reads; ++i) {
        std::string code = code_of(static_cast<int>(random() % static_cast<uint32_t>(count)));
        (void)VDXGetRecordFromKey(item_tag, 1, code.data(), 10, &out, record_size);
    }
    return seconds_since(start) / reads * 1e6;
}

// Any status other than 0 ends the walk. Opening and closing the scan are left out of the time, as
// preparing the statement is in bare_walk.
double walk(int key)
{
    Item out;
    int32_t scan = VDXScanOpen(item_tag, key);
    auto start = Clock::now();
    while (VDXScanNext(item_tag, scan, &out, record_size) == 0) {
    }
    double took = seconds_since(start);
    (void)VDXScanClose(scan);
    return took;
}

// Keeps the slowest of twenty rounds rather than an average, so one slow call is enough to show. A
// round is the status, the key at a random position from 1 to count, and the place of a random
// name, all three timed together.
double worst_position_ms(int count)
{
    std::mt19937 random(11);
    double worst = 0;
    KeyPosition position;
    ListEntry entry;
    DBStatus status;
    for (int i = 0; i < 20; ++i) {
        auto start = Clock::now();
        (void)VDXGetDBStatus(item_tag, 0, &status);
        (void)VDXGetKey(item_tag, 2, 14, static_cast<int32_t>(random() % static_cast<uint32_t>(count)) + 1,
                        &position);
        std::string name = name_of(static_cast<uint32_t>(random()));
        (void)VDXKeyLocateRecSpec(item_tag, 2, name.data(), 30, &entry);
        worst = std::max(worst, seconds_since(start) * 1000);
        if (i % 2 == 1) { // and right after a write
            // The write itself is not timed, but the next round then runs on a list that has just
            // changed. Codes from count + i lie beyond those filled: with a million records, i = 1
            // gives "C001000001".
            Item it = item(count + i, static_cast<uint32_t>(random()));
            (void)VDXPutRecordFromRecID(item_tag, 0, &it, record_size);
        }
    }
    return worst;
}

} // namespace

int main()
{
    auto folder = velto::bench::scratch_folder("velto-bench-database");
    std::string archive = (folder / "archive.vtq").string();
    const int walked = 300000;
    const int big = 1000000;
    // A permutation of 0 to 999,999, so no two names are equal. The first phase uses only its
    // first 300,000 entries, the second all of them.
    std::vector<uint32_t> order(big);
    for (int i = 0; i < big; ++i)
        order[static_cast<size_t>(i)] = static_cast<uint32_t>(i);
    // A fixed seed keeps the order the same from run to run.
    std::shuffle(order.begin(), order.end(), std::mt19937(3));

    bool ok = true;
    {
        // The braces around this phase close the bare database before the folder is removed below.
        Bare bare((folder / "bare.db").string());
        report_figure("bare sqlite: add 300000 records, s", bare_fill(bare, walked, order));

        if (failed(VDXServerCreateArchive(archive.c_str())) ||
            failed(VDXServerLoadCompanyEx(archive.c_str(), 0, 0, 0)) || !describe())
            return 1;
        int32_t client = 0;
        (void)VDXInternalLogin(0, 0, 0, &client);
        auto start = Clock::now();
        fill(walked, order);
        report_figure("archive: add 300000 records, s", seconds_since(start));
        // Each read and walk takes turns with bare SQLite's.
        auto keyed = bench::interleaved([&] { return reads(walked, 200000); },
                                        [&] { return bare_reads(bare, walked, 200000); });
        // The archive walks by shuffled name while SQLite walks by id, its own stored order, so
        // the limit of 2 sets the harder walk against the easier one.
        auto by_name = bench::interleaved([&] { return walk(2); },
                                          [&] { return bare_walk(bare, "SELECT data FROM t ORDER BY id"); });
        if (keyed.failed || by_name.failed)
            return bench::stopped("database", "reading");
        report_spread("bare sqlite: keyed read, us", keyed.their_time());
        report_spread("archive: keyed read, us", keyed.our_time());
        // The &= calls the report even when ok is already false, so every figure gets printed.
        ok &= bench::report_at_most("archive: keyed read, x bare", keyed.times_slower(), 1.5);
        report_spread("bare sqlite: 300000 in stored order, s", by_name.their_time());
        report_spread("archive: 300000 by shuffled name, s", by_name.our_time());
        ok &= bench::report_at_most("archive: 300000 by shuffled name, x bare", by_name.times_slower(), 2);
        // Bare SQLite's own walk by the shuffled name, through an index that
        // holds the name alone: a look-up of the row for each, as ours would be
        // had its entries not carried the records.
        sqlite3_exec(bare.db, "CREATE INDEX t_name ON t(name)", nullptr, nullptr, nullptr);
        // The archive's walk is timed again rather than reused, so the ratio compares times taken
        // side by side. It is printed without a limit and does not touch ok.
        auto by_index = bench::interleaved(
            [&] { return walk(2); }, [&] { return bare_walk(bare, "SELECT data FROM t ORDER BY name"); });
        if (by_index.failed)
            return bench::stopped("database", "reading");
        report_spread("bare sqlite: 300000 by shuffled name, s", by_index.their_time());
        report_spread("archive: 300000 by shuffled name, x bare's by name", by_index.times_slower());
        (void)VDXServerUnloadCompany(0, 0);
    }
    // The million records go into a new archive at the same path, so nothing of the first phase
    // may remain. The company is unloaded and SQLite closed by now.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    if (failed(VDXServerCreateArchive(archive.c_str())) ||
        failed(VDXServerLoadCompanyEx(archive.c_str(), 0, 0, 0)) || !describe())
        return 1;
    (void)VDXInternalLogin(0, 0, 0, nullptr);
    fill(big, order);
    // Times just the first call for a key position after the filling, before worst_position_ms has
    // asked for any.
    auto start = Clock::now();
    KeyPosition position;
    (void)VDXGetKey(item_tag, 2, 44, 0, &position);
    report_figure("archive: open a list of 1000000, s", seconds_since(start));
    ok &= report("archive: count, rank and key position, worst ms", worst_position_ms(big), 20);
    (void)VDXServerUnloadCompany(0, 0);
    std::filesystem::remove_all(folder);
    return ok ? 0 : 1;
}
