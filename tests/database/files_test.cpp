#include "archive_fixture.h"
#include "database/archive_file.h"
#include "database/server_detail.h"
#include "database/stored_records.h"
#include "earlier_layouts.h"
#include "platform/dates/clock.h"
#include "raw_sql.h"

#include <atomic>
#include <fstream>
#include <functional>
#include <set>
#include <sqlite3.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace velto::testing {
namespace {

using ArchiveFiles = ArchiveTest;

constexpr uid_t nobody = 65534;

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const std::string& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

TEST_F(ArchiveFiles, FilesThatAreNoArchiveOfOursAreRefusedAndLeftAlone)
{
    add(bank("B00001"));
    db::Server::instance().unload();
    std::string good = contents(file_);
    ASSERT_GT(good.size(), 8192u);

    std::string newer = good;
    newer[63] = db::schema_version + 1; // the stored version, big-endian at 60
    std::string foreign = good;
    foreign[71] = 'X'; // the application id
    std::string unreadable = good;
    unreadable[47] ^= 'f'; // the schema format, which SQLite only answers with a plain error
    struct Case
    {
        const char* what;
        std::string bytes;
    } cases[] = {{"text", "Fattura n. 1 del 2026\n"},
                 {"empty", ""},
                 {"truncated", good.substr(0, good.size() - 4096)},
                 {"cut inside a page", good.substr(0, good.size() - 100)},
                 {"of a later version", newer},
                 {"another program's", foreign},
                 {"of a format SQLite cannot read", unreadable}};
    std::string path = (folder_ / "other.vtq").string();
    for (const Case& c : cases) {
        write_file(path, c.bytes);
        EXPECT_EQ(VDXServerLoadCompanyEx(path.c_str(), 0, 0, 0), db::not_an_archive) << c.what;
        EXPECT_EQ(contents(path), c.bytes) << c.what;
    }
    std::string older = good;
    older[63] = db::one_records_table_version - 1;
    write_file(path, older);
    EXPECT_EQ(VDXServerLoadCompanyEx(path.c_str(), 0, 0, 0), db::older_archive)
        << "said apart from a foreign file";
    EXPECT_EQ(contents(path), older);
    EXPECT_EQ(VDXServerLoadCompanyEx((folder_ / "none.vtq").c_str(), 0, 0, 0), db::no_archive);
    EXPECT_EQ(VDXServerCreateArchive(path.c_str()), db::bad_argument) << "creating never overwrites";
    EXPECT_FALSE(db::result_text(db::not_an_archive).empty());
    load();
}

// A table's definition that a flipped byte changed: SQLite's own check calls
// the file sound, and the store's statements would fail as a plain error, or
// the opening make a renamed archive's table again, empty.
TEST_F(ArchiveFiles, ADamagedTableDefinitionIsRefusedAsDamageAndLeftAlone)
{
    add(bank("B00001"));
    db::Server::instance().unload();
    std::string good = contents(file_);
    std::string bank_table =
        run_raw(file_, "SELECT name FROM sqlite_schema WHERE name LIKE 'records_%' LIMIT 1");
    struct Case
    {
        const char* what;
        std::string change;
    } cases[] = {
        {"a column renamed",
         "UPDATE sqlite_schema SET sql = replace(sql, 'warehouse', 'warehousf') WHERE name = 'stock'"},
        {"a records table's name",
         "UPDATE sqlite_schema SET name = 'records_ZZZZ' WHERE name = '" + bank_table + "'"},
        {"a constraint",
         "UPDATE sqlite_schema SET sql = replace(sql, '''text''', '''texu''') WHERE name = 'entries'"},
        {"two tables on one page",
         "UPDATE sqlite_schema SET rootpage = (SELECT rootpage FROM sqlite_schema WHERE name = 'entries') "
         "WHERE name = 'notes'"},
        {"a table gone", "DELETE FROM sqlite_schema WHERE name = 'tallies'"},
        {"cut short", "UPDATE sqlite_schema SET sql = substr(sql, 1, length(sql) - 1) WHERE name = 'notes'"},
    };
    std::string path = (folder_ / "damaged.vtq").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(path, good);
        run_raw(path, "PRAGMA writable_schema = ON; " + c.change);
        std::string damaged = contents(path);
        ASSERT_NE(damaged, good);
        Result opened = VDXServerLoadCompanyEx(path.c_str(), 0, 0, 0);
        EXPECT_TRUE(db::is_damage(opened)) << opened;
        db::Server::instance().unload();
        EXPECT_EQ(contents(path), damaged);
    }
    load();
}

// The size the last commit in a log gave its file, which a checkpoint writes
// to the first page before the pages past the file's end.
uint32_t pages_after_log(std::string_view log)
{
    auto word = [&](size_t at) {
        return uint32_t(uint8_t(log[at])) << 24 | uint32_t(uint8_t(log[at + 1])) << 16 |
               uint32_t(uint8_t(log[at + 2])) << 8 | uint8_t(log[at + 3]);
    };
    uint32_t pages = 0;
    constexpr size_t log_header = 32, frame = 24 + 4096;
    for (size_t at = log_header; at + frame <= log.size(); at += frame) {
        if (log.substr(at + 8, 8) != log.substr(16, 8))
            break; // a frame of the log's earlier round
        if (uint32_t after_commit = word(at + 4))
            pages = after_commit;
    }
    return pages;
}

// A kill in the middle of a checkpoint can leave the file's first page saying
// it holds more pages than it has yet, while the log still holds them all.
TEST_F(ArchiveFiles, AnArchiveKilledInACheckpointOpensFromItsLog)
{
    // Until the log holds pages past the file's end, whenever the checkpoints fall.
    int banks = 0;
    std::string bytes, log;
    while (banks < 300 || pages_after_log(log) <= bytes.size() / 4096) {
        ASSERT_LT(banks, 3000);
        add(bank("B" + std::to_string(banks++), std::string(40, 'x')));
        if (banks >= 300) {
            bytes = contents(file_);
            log = contents(file_ + "-wal");
        }
    }
    uint32_t pages = pages_after_log(log);
    std::string copy = (folder_ / "killed.vtq").string();
    db::Server::instance().unload();

    for (int i = 0; i < 4; ++i) {
        bytes[28 + i] = static_cast<char>(pages >> (24 - 8 * i));
        bytes[92 + i] = bytes[24 + i]; // the count is taken as valid
    }
    write_file(copy, bytes);
    write_file(copy + "-wal", log);
    ASSERT_EQ(VDXServerLoadCompanyEx(copy.c_str(), 0, 0, 0), 0);
    int32_t client = 0;
    ASSERT_GT(VDXInternalLogin(0, 0, 0, &client), 0);
    EXPECT_EQ(count(Bank::tag), banks);
    db::Server::instance().unload();

    std::filesystem::remove(copy + "-wal");
    write_file(copy, bytes);
    EXPECT_EQ(VDXServerLoadCompanyEx(copy.c_str(), 0, 0, 0), db::not_an_archive)
        << "without its log it is cut short";
    load();
}

// The records of every archive back in the one table of the earlier layout.
void to_one_records_table(const std::string& path)
{
    to_key_ordered_entries(path);
    std::string tables = run_raw(path, "SELECT group_concat(name, ' ') FROM sqlite_schema "
                                       "WHERE type = 'table' AND name LIKE 'records_%'");
    std::string sql = "BEGIN; CREATE TABLE records(rid INTEGER PRIMARY KEY, company INTEGER NOT NULL, "
                      "data BLOB NOT NULL);";
    std::istringstream names(tables);
    for (std::string table; names >> table;)
        sql += "INSERT INTO records SELECT * FROM " + table + "; DROP TABLE " + table + ";";
    run_raw(path,
            sql + "PRAGMA user_version = " + std::to_string(db::one_records_table_version) + "; COMMIT");
}

// The layouts an opening converts, each made from a file of the current one,
// with the least count of reads and writes its conversion makes.
struct Layout
{
    const char* what;
    void (*to)(const std::string&);
    int steps = 40;
    bool logs = false; // has changes in the log of the key entries
};
constexpr Layout earlier_layouts[] = {{"no log of the rows", to_unlogged_rows, 10},
                                      {"last ids and counts apart", to_separate_tallies, 10},
                                      {"a log row for each change", to_per_change_log, 20, true},
                                      {"no log of the key entries", to_unlogged, 20},
                                      {"unlinked blocks", to_unlinked},
                                      {"unchecked blocks and records", to_unchecked},
                                      {"key-ordered entries", to_key_ordered_entries},
                                      {"one records table", to_one_records_table}};

TEST_F(ArchiveFiles, AnArchiveOfTheOneRecordsTableIsConvertedOnceWithItsRecords)
{
    for (int i = 0; i < 200; ++i)
        add(bank("B" + std::to_string(i), "Banca " + std::to_string(i)));
    ASSERT_EQ(VDXClientSetCurrentAzienda(2), 0);
    Entry entry;
    ASSERT_EQ(VDXPutRecordFromRecID(Entry::tag, 0, &entry, sizeof entry), 1);
    db::Server::instance().unload();
    to_one_records_table(file_);
    std::string rows = run_raw(file_, "SELECT count(*) FROM records");
    ASSERT_GE(std::stoi(rows), 201) << "the banks and the entry at least";

    // A conversion that fails leaves the file as it was: here a table in its way.
    std::string blocked = (folder_ / "blocked.vtq").string();
    std::filesystem::copy_file(file_, blocked);
    auto [first, last] = db::rows_of_archive(Bank::tag);
    std::string bank_table = db::records_table(db::archive_of_row(first));
    run_raw(blocked, "CREATE TABLE " + bank_table + "(rid INTEGER PRIMARY KEY, company, data); INSERT INTO " +
                         bank_table + " SELECT * FROM records WHERE rid BETWEEN " + std::to_string(first) +
                         " AND " + std::to_string(last) + " LIMIT 1");
    EXPECT_TRUE(failed(VDXServerLoadCompanyEx(blocked.c_str(), 0, 0, 0)));
    EXPECT_EQ(run_raw(blocked, "PRAGMA user_version"), std::to_string(db::one_records_table_version));
    EXPECT_EQ(run_raw(blocked, "SELECT count(*) FROM records"), rows);
    EXPECT_EQ(run_raw(blocked, "SELECT count(*) FROM " + bank_table), "1");

    for (int opening = 0; opening < 2; ++opening) {
        load();
        EXPECT_EQ(run_raw(file_, "PRAGMA user_version"), std::to_string(db::schema_version));
        EXPECT_EQ(run_raw(file_, "SELECT count(*) FROM sqlite_schema WHERE name = 'records'"), "0");
        EXPECT_FALSE(entries_by_key_alone(file_));
        EXPECT_EQ(count(Bank::tag), 200);
        EXPECT_EQ(VDXKey2RecID(Bank::tag, 1, "B199  ", 6), 200);
        Bank read;
        ASSERT_EQ(VDXGetRecordFromRecID(Bank::tag, 200, &read, sizeof read), 0);
        EXPECT_EQ(std::string(read.description, 9), "Banca 199");
        int32_t scanned = 0;
        for (const Bank& b : testing::stored_records<Bank>(2))
            scanned += b.description[0] == 'B';
        EXPECT_EQ(scanned, 200);
        ASSERT_EQ(VDXClientSetCurrentAzienda(2), 0);
        EXPECT_EQ(VDXGetRecordFromRecID(Entry::tag, 1, &entry, sizeof entry), 0) << "in its company's set";
        EXPECT_EQ(db::Server::instance().check_store(true), 0);
        db::Server::instance().unload();
    }
    load();
}

TEST_F(ArchiveFiles, AnArchiveOfKeyOrderedEntriesIsConvertedOnceWithItsKeys)
{
    for (int i = 0; i < 300; ++i)
        add(bank("B" + std::to_string(i), "Banca " + std::to_string(i)));
    db::Server::instance().unload();
    merge_entry_log(file_);
    std::string blocks = run_raw(file_, "SELECT count(*) FROM entries");
    to_key_ordered_entries(file_);
    ASSERT_TRUE(entries_by_key_alone(file_));

    // A conversion that fails leaves the file as it was: here a table in its way.
    std::string blocked = (folder_ / "blocked.vtq").string();
    std::filesystem::copy_file(file_, blocked);
    run_raw(blocked, "CREATE TABLE key_ordered_entries(k)");
    EXPECT_TRUE(failed(VDXServerLoadCompanyEx(blocked.c_str(), 0, 0, 0)));
    EXPECT_EQ(run_raw(blocked, "PRAGMA user_version"), std::to_string(db::key_ordered_entries_version));
    EXPECT_TRUE(entries_by_key_alone(blocked));
    EXPECT_EQ(run_raw(blocked, "SELECT count(*) FROM entries"), blocks);

    for (int opening = 0; opening < 2; ++opening) {
        load();
        EXPECT_EQ(run_raw(file_, "PRAGMA user_version"), std::to_string(db::schema_version));
        EXPECT_FALSE(entries_by_key_alone(file_));
        if (opening == 0) {
            EXPECT_EQ(run_raw(file_, "SELECT count(*) FROM entries"), blocks);
        }
        EXPECT_EQ(count(Bank::tag), 300 + opening);
        EXPECT_EQ(VDXKey2RecID(Bank::tag, 1, "B299  ", 6), 300);
        EXPECT_EQ(VDXKey2RecID(Bank::tag, 1, "B0    ", 6), 1);
        add(bank("C" + std::to_string(opening)));
        EXPECT_EQ(db::Server::instance().check_store(true), 0);
        db::Server::instance().unload();
    }
    load();
    EXPECT_EQ(count(Bank::tag), 302);
}

// The same writes on a converted file and on the file it came from: the same
// blocks, answers and checks.
TEST_F(ArchiveFiles, AConvertedArchiveStoresAndAnswersAsTheOneItCameFrom)
{
    auto code = [](int i) { return "B" + std::to_string(i); };
    for (int i = 0; i < 300; ++i)
        add(bank(code(i), "Banca " + std::to_string(300 - i), std::to_string(i % 7)));
    db::Server::instance().unload();
    merge_entry_log(file_); // as the earlier layout has it
    std::string made = (folder_ / "made.vtq").string();
    std::filesystem::copy_file(file_, made);
    to_key_ordered_entries(file_);

    struct Seen
    {
        std::string blocks;
        std::vector<int32_t> answers;
        Result checked = 0;
    };
    // The records carry the time of their writes.
    set_local_clock([] { return CalendarTime{2026, 3, 1, 2, 9, 0, 0, 0}; });
    auto work = [&](const std::string& path) {
        Seen seen;
        EXPECT_EQ(VDXServerLoadCompanyEx(path.c_str(), 0, 0, 0), 0);
        for (db::ArchiveDesc& desc : test_archives())
            EXPECT_EQ(db::Server::instance().describe(std::move(desc)), 0);
        int32_t client = 0;
        EXPECT_GT(VDXInternalLogin(0, 0, 0, &client), 0);
        for (int id = 1; id <= 300; id += 5)
            EXPECT_EQ(VDXDeleteArc(Bank::tag, id), 0);
        for (int id = 3; id <= 300; id += 5) {
            Bank renamed = bank(code(id - 1) + "R", "Rinominata " + std::to_string(id), "R");
            EXPECT_EQ(VDXPutRecordFromRecID(Bank::tag, id, &renamed, sizeof renamed), id);
        }
        for (int i = 300; i < 400; ++i)
            add(bank(code(i), "Banca " + std::to_string(i), std::to_string(i % 3)));
        for (int32_t key : {1, 2, 3, 4})
            for (const Bank& b : testing::stored_records<Bank>(key))
                seen.answers.push_back(b.id);
        for (int i = 0; i < 400; i += 3)
            seen.answers.push_back(VDXKey2RecID(Bank::tag, 1, (code(i) + "     ").c_str(), 6));
        seen.checked = db::Server::instance().check_store(true);
        db::Server::instance().unload();
        merge_entry_log(path);
        seen.blocks = run_raw(path, "SELECT group_concat(hex(k) || ':' || hex(data), ',') "
                                    "FROM (SELECT k, data FROM entries ORDER BY k)");
        return seen;
    };
    Seen made_new = work(made), converted = work(file_);
    EXPECT_FALSE(entries_by_key_alone(file_));
    EXPECT_EQ(converted.checked, 0);
    EXPECT_EQ(converted.answers, made_new.answers);
    EXPECT_GT(made_new.answers.size(), 4 * 300u);
    EXPECT_TRUE(converted.blocks == made_new.blocks);
    EXPECT_EQ(run_raw(file_, "SELECT count(*) = count(DISTINCT k) FROM entries"), "1") << "one row a key";
    set_local_clock(nullptr);
    load();
}

// Every table of a file with its rows, in the order the file keeps them, and its version.
std::string dump(const std::string& path)
{
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    std::string out;
    auto rows = [&](const std::string& sql) {
        sqlite3_stmt* read = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(raw, sql.c_str(), -1, &read, nullptr), SQLITE_OK) << sql;
        std::vector<std::string> firsts;
        while (sqlite3_step(read) == SQLITE_ROW)
            for (int column = 0; column < sqlite3_column_count(read); ++column) {
                auto bytes = static_cast<const char*>(sqlite3_column_blob(read, column));
                std::string value(bytes ? bytes : "", size_t(sqlite3_column_bytes(read, column)));
                if (column == 0)
                    firsts.push_back(value);
                out += std::to_string(sqlite3_column_type(read, column)) + ":" + value + "|";
            }
        sqlite3_finalize(read);
        return firsts;
    };
    rows("PRAGMA user_version");
    for (const std::string& table :
         rows("SELECT name, sql FROM sqlite_schema WHERE type = 'table' ORDER BY name"))
        rows("SELECT * FROM \"" + table + "\" ORDER BY 1, 2");
    sqlite3_close(raw);
    return out;
}

// A disk whose nth read or write fails, and those after it too if the failure
// lasts, as a disk that fills up or goes away would. It stands in for the
// default one.
namespace failing_disk {

// The server's own threads may read too.
std::atomic<int64_t> left = -1;
std::atomic<bool> lasts = true, failed = false;

bool fails()
{
    if (left < 0 || (left > 0 && --left > 0))
        return false;
    failed = true;
    left = lasts ? 0 : -1;
    return true;
}

struct File
{
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* real(sqlite3_file* file)
{
    return reinterpret_cast<File*>(file)->real;
}

constexpr sqlite3_io_methods methods = {
    3,
    [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); },
    [](sqlite3_file* f, void* to, int n, sqlite3_int64 at) {
        return fails() ? SQLITE_IOERR_READ : real(f)->pMethods->xRead(real(f), to, n, at);
    },
    [](sqlite3_file* f, const void* from, int n, sqlite3_int64 at) {
        return fails() ? SQLITE_FULL : real(f)->pMethods->xWrite(real(f), from, n, at);
    },
    [](sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); },
    [](sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); },
    [](sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); },
    [](sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); },
    [](sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); },
    [](sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); },
    [](sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); },
    [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
    [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
    [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
    },
    [](sqlite3_file* f, int at, int n, int flags) {
        return real(f)->pMethods->xShmLock(real(f), at, n, flags);
    },
    [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); },
    [](sqlite3_file* f, int remove) { return real(f)->pMethods->xShmUnmap(real(f), remove); },
    [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
        return real(f)->pMethods->xFetch(real(f), at, n, out);
    },
    [](sqlite3_file* f, sqlite3_int64 at, void* page) {
        return real(f)->pMethods->xUnfetch(real(f), at, page);
    },
};

int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* out_flags)
{
    auto* base = static_cast<sqlite3_vfs*>(vfs->pAppData);
    auto* wrapped = reinterpret_cast<File*>(file);
    wrapped->real = reinterpret_cast<sqlite3_file*>(wrapped + 1);
    wrapped->base.pMethods = nullptr;
    int code = base->xOpen(base, name, wrapped->real, flags, out_flags);
    if (wrapped->real->pMethods)
        wrapped->base.pMethods = &methods;
    return code;
}

} // namespace failing_disk

class FailingDisk
{
public:
    FailingDisk(int64_t nth, bool lasts) : base_(sqlite3_vfs_find(nullptr))
    {
        vfs_ = *base_;
        vfs_.zName = "failing-disk";
        vfs_.szOsFile = int(sizeof(failing_disk::File)) + base_->szOsFile;
        vfs_.xOpen = failing_disk::open;
        vfs_.pAppData = base_;
        failing_disk::left = nth;
        failing_disk::lasts = lasts;
        failing_disk::failed = false;
        EXPECT_EQ(sqlite3_vfs_register(&vfs_, 1), SQLITE_OK);
    }
    ~FailingDisk()
    {
        failing_disk::left = -1;
        sqlite3_vfs_register(base_, 1);
        sqlite3_vfs_unregister(&vfs_);
    }
    // Whether a read or a write has failed.
    bool failed() const { return failing_disk::failed; }

private:
    sqlite3_vfs* base_;
    sqlite3_vfs vfs_{};
};

// Every read or write of the opening failing in turn, once or from there on,
// for each earlier layout: a failed opening leaves the file as it was, or
// converted whole once past the commit, and the next one converts it.
TEST_F(ArchiveFiles, AConversionThatFailsAtAnyReadOrWriteLeavesTheFileAsItWas)
{
    for (int i = 0; i < 100; ++i)
        add(bank("B" + std::to_string(i), "Banca " + std::to_string(i)));
    db::Server::instance().unload();
    merge_entry_log(file_); // as the earlier layouts have it
    std::string made = (folder_ / "made.vtq").string(), older = (folder_ / "older.vtq").string();
    std::filesystem::copy_file(file_, made);
    std::string converted = dump(made);
    for (const Layout& layout : earlier_layouts) {
        SCOPED_TRACE(layout.what);
        std::filesystem::remove(older);
        std::filesystem::copy_file(made, older);
        layout.to(older);
        std::string before = dump(older), bytes = contents(older);
        // Converted whole, and closed: the current layout.
        std::string whole = converted;
        if (layout.logs) {
            std::filesystem::remove(file_);
            std::filesystem::copy_file(older, file_);
            ASSERT_EQ(VDXServerLoadCompanyEx(file_.c_str(), 0, 0, 0), 0);
            db::Server::instance().unload();
            whole = dump(file_);
        }
        std::set<Result> results;
        int kept = 0;
        for (bool lasts : {true, false}) {
            SCOPED_TRACE(lasts ? "a lasting failure" : "a failure once");
            for (int64_t nth = 1;; ++nth) {
                SCOPED_TRACE("failing at the read or write " + std::to_string(nth));
                std::filesystem::remove(file_);
                std::filesystem::copy_file(older, file_);
                Result opened = 0;
                bool hit = false;
                {
                    FailingDisk disk(nth, lasts);
                    opened = VDXServerLoadCompanyEx(file_.c_str(), 0, 0, 0);
                    hit = disk.failed();
                    db::Server::instance().unload();
                }
                if (succeeded(opened)) {
                    ASSERT_TRUE(dump(file_) == whole);
                    if (!hit) {
                        EXPECT_GT(nth, 20) << "the opening reads and writes";
                        break;
                    }
                    continue;
                }
                results.insert(opened);
                // Failing after the conversion's commit, the opening leaves it whole,
                // or converted as far as the file alone allows: its keys are listed again.
                bool untouched = contents(file_) == bytes;
                if (dump(file_) == before) {
                    ASSERT_TRUE(untouched);
                    ++kept;
                } else {
                    std::string stamp = run_raw(file_, "PRAGMA user_version");
                    ASSERT_TRUE(stamp == std::to_string(db::schema_version) ||
                                stamp == std::to_string(db::uncarried_masters_version))
                        << stamp;
                }
                ASSERT_EQ(VDXServerLoadCompanyEx(file_.c_str(), 0, 0, 0), 0)
                    << "the next opening converts it";
                db::Server::instance().unload();
                ASSERT_TRUE(dump(file_) == whole);
            }
        }
        EXPECT_GT(kept, layout.steps) << "failures inside the conversion";
        for (Result result : results)
            EXPECT_TRUE(result == db::storage_failure || result == db::disk_full) << result;
    }
    std::filesystem::remove(file_);
    std::filesystem::copy_file(made, file_);
    load();
}

// A crash before the first checkpoint leaves the conversion in the log alone,
// under a first page that still names the earlier layout.
TEST_F(ArchiveFiles, AnArchiveConvertedAndKilledBeforeItsCheckpointOpensFromItsLog)
{
    for (int i = 0; i < 20; ++i)
        add(bank("B" + std::to_string(i), "Banca " + std::to_string(i)));
    db::Server::instance().unload();
    std::string made = (folder_ / "made.vtq").string(), copy = (folder_ / "killed.vtq").string();
    std::filesystem::copy_file(file_, made);
    for (const Layout& layout : earlier_layouts) {
        SCOPED_TRACE(layout.what);
        for (const std::string& path : {file_, copy})
            std::filesystem::remove(path);
        std::filesystem::copy_file(made, file_);
        layout.to(file_);
        int32_t version = contents(file_)[63];
        load();
        std::filesystem::copy_file(file_, copy);
        std::filesystem::copy_file(file_ + "-wal", copy + "-wal");
        db::Server::instance().unload();
        ASSERT_EQ(contents(copy)[63], version) << "the first page as it was";

        ASSERT_EQ(VDXServerLoadCompanyEx(copy.c_str(), 0, 0, 0), 0);
        int32_t client = 0;
        ASSERT_GT(VDXInternalLogin(0, 0, 0, &client), 0);
        EXPECT_EQ(count(Bank::tag), 20);
        EXPECT_EQ(VDXKey2RecID(Bank::tag, 1, "B19   ", 6), 20);
        db::Server::instance().unload();
        // Converted again, the blocks would lie in a table made anew.
        std::string where = "SELECT rootpage FROM sqlite_schema WHERE name = 'entries'";
        EXPECT_EQ(run_raw(copy, where), run_raw(file_, where)) << "converted once";
    }
    load();
}

// A rollback would take a table made inside a transaction away again, and
// leave an archive described that has nowhere to keep its records.
TEST_F(ArchiveFiles, AnArchiveNewToTheFileIsDescribedOutsideATransaction)
{
    // Described archives stay so for the process: a tag of its own each run.
    static int run = 0;
    std::string name = {'T', 'Z', char('A' + run / 26 % 26), char('A' + run % 26)};
    ++run;
    Tag tag = Tag::from_text(name);
    db::ArchiveDesc codes{tag, 60, true};
    codes.keys = {{{db::KeySegment{26, 4, db::SegmentKind::code}}, true}};
    ASSERT_EQ(VDXBeginTransaction(), 0);
    EXPECT_EQ(db::Server::instance().describe(codes), db::bad_argument);
    EXPECT_EQ(db::Server::instance().describe(test_archives()[0]), 0) << "one the file has";
    ASSERT_EQ(VDXRollbackTransaction(), 0);
    ASSERT_EQ(db::Server::instance().describe(codes), 0);
    std::string record(60, '\0');
    record.replace(26, 4, "AB01");
    EXPECT_EQ(VDXPutRecordFromRecID(tag, 0, record.data(), 60), 1);
    EXPECT_EQ(VDXKeyExists(tag, 1, "AB01", 4), 1);
}

// Runs `check` in a child process; under root the child gives up its rights,
// so that file permissions hold for it. True when the check held.
bool holds_in_child(const std::function<bool()>& check)
{
    pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0))
            _exit(2);
        _exit(check() ? 0 : 1);
    }
    int status = -1;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Under root the checks run without rights, which a temporary folder under a
// closed home cannot be reached with.
bool child_reaches(const std::filesystem::path& folder)
{
    return holds_in_child([&] { return access(folder.c_str(), R_OK | X_OK) == 0; });
}

TEST_F(ArchiveFiles, AReadOnlyFileOrFolderIsRefusedAndLeftAlone)
{
    if (!child_reaches(folder_))
        GTEST_SKIP() << "the temporary folder is closed to a user without rights";
    namespace fs = std::filesystem;
    add(bank("B00001"));
    db::Server::instance().unload();
    std::string before = contents(file_);
    // A copy that nobody has opened yet, in a folder that cannot take a new file.
    fs::path shelf = folder_ / "shelf";
    fs::create_directory(shelf);
    std::string copy = (shelf / "archive.vtq").string();
    fs::copy_file(file_, copy);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(copy.c_str(), nobody, nobody), 0);
    }
    auto read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(file_, read_only);
    fs::permissions(shelf,
                    read_only | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);

    for (const std::string& path : {file_, copy}) {
        EXPECT_TRUE(holds_in_child([&] {
            db::Server server;
            return server.load(path) == db::read_only_file;
        })) << path;
        EXPECT_EQ(contents(path), before) << path;
    }
    EXPECT_FALSE(fs::exists(copy + "-wal"));
    fs::permissions(shelf, fs::perms::owner_all);
    fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);
    load();
}

// The log cannot be made beside the archive: on a disk with room that is a
// failure of the file system, on a full one the full disk, which the user can mend.
TEST_F(ArchiveFiles, AnOpeningThatFailsOnAFullDiskSaysSo)
{
    db::Server::instance().unload();
    std::filesystem::create_directory(file_ + "-wal");
    std::filesystem::create_directory(file_ + "-wal/x");
    for (auto [free, expected] : {std::pair<uintmax_t, Result>{0, db::disk_full},
                                  std::pair<uintmax_t, Result>{uintmax_t{1} << 40, db::storage_failure}}) {
        db::set_free_space_probe([free](const std::string&) { return free; });
        db::Server server;
        EXPECT_EQ(server.load(file_), expected) << free;
    }
    db::set_free_space_probe(nullptr);
    std::filesystem::remove_all(file_ + "-wal");
    load();
}

TEST_F(ArchiveFiles, ASecondProcessMeetsTheOwnersLock)
{
    if (!child_reaches(folder_))
        GTEST_SKIP() << "the temporary folder is closed to a user without rights";
    add(bank("B00001"));
    // An archive is its owner's alone: the second process, without rights, owns it too.
    for (const std::string& path : {file_, file_ + "-wal", file_ + "-shm"}) {
        if (geteuid() == 0 && std::filesystem::exists(path)) {
            ASSERT_EQ(chown(path.c_str(), nobody, nobody), 0) << path;
        }
    }
    std::string link = (folder_ / "shortcut.vtq").string();
    std::filesystem::create_symlink(file_, link);
    for (const std::string& path : {file_, link}) {
        EXPECT_TRUE(holds_in_child([&] {
            db::Server second;
            return second.load(path) == db::open_elsewhere;
        })) << path;
    }
    EXPECT_EQ(VDXKeyExists(Bank::tag, 1, "B00001", 6), 1) << "the owner goes on";
}

TEST_F(ArchiveFiles, AFullDiskFailsTheCallAndLeavesTheArchiveAsItWas)
{
    for (int i = 0; i < 20; ++i)
        add(bank("A" + std::to_string(i)));
    ASSERT_EQ(db::Server::instance().limit_size(40), 0);
    Result result = 0;
    int added = 20;
    for (; succeeded(result) && added < 5000; ++added) {
        Bank b = bank("B" + std::to_string(added), std::string(40, 'x'), std::to_string(added));
        result = VDXPutRecordFromRecID(Bank::tag, 0, &b, sizeof b);
    }
    ASSERT_EQ(result, db::disk_full);
    int32_t stored = count(Bank::tag);
    EXPECT_EQ(stored, added - 1);
    EXPECT_EQ(VDXKey2RecID(Bank::tag, 1, ("B" + std::to_string(added - 1)).c_str(), 6), 0);

    db::Server::instance().unload();
    load();
    EXPECT_EQ(count(Bank::tag), stored);
    int32_t scanned = 0;
    for (const Bank& b : testing::stored_records<Bank>(1)) {
        (void)b;
        ++scanned;
    }
    EXPECT_EQ(scanned, stored) << "every key holds every record";
}

// A full disk inside a transaction may end the store's transaction with the
// call: then all of it is undone, in memory too; what follows is refused rather
// than stored on its own, and the commit says so rather than storing what the
// memory kept.
TEST_F(ArchiveFiles, AFullDiskThatEndsTheStoresTransactionUndoesAllOfIt)
{
    for (int i = 0; i < 20; ++i)
        add(bank("A" + std::to_string(i), "", "A" + std::to_string(i)));
    ASSERT_EQ(db::Server::instance().limit_size(60), 0);
    ASSERT_EQ(VDXBeginTransaction(), 0);
    Result result = 0;
    int added = 20;
    for (; succeeded(result) && added < 20000; ++added) {
        Bank b = bank("B" + std::to_string(added), std::string(40, 'x'), std::to_string(added));
        result = VDXPutRecordFromRecID(Bank::tag, 0, &b, sizeof b);
    }
    ASSERT_EQ(result, db::disk_full);
    ASSERT_GT(added, 100) << "the disk filled in a call that wrote what earlier ones kept";
    std::string last = std::to_string(added - 2);
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(count(Bank::tag), 20);
        EXPECT_EQ(VDXKey2RecID(Bank::tag, 1, ("B" + last).c_str(), int32_t(last.size() + 1)), 0);
        EXPECT_EQ(VDXKey2RecID(Bank::tag, 3, last.c_str(), int32_t(last.size())), 0);
        for (int32_t key : {1, 2, 3, 4}) {
            int32_t scanned = 0;
            for (const Bank& b : testing::stored_records<Bank>(key)) {
                (void)b;
                ++scanned;
            }
            EXPECT_EQ(scanned, 20) << "key " << key;
        }
    };
    check("after the call");
    ASSERT_EQ(db::Server::instance().limit_size(1 << 20), 0);
    Bank later = bank("C1", "", "C1");
    EXPECT_EQ(VDXPutRecordFromRecID(Bank::tag, 0, &later, sizeof later), db::disk_full);
    EXPECT_EQ(VDXBeginTransaction(), db::disk_full) << "an inner level would begin a transaction of its own";
    check("after a later call");
    EXPECT_EQ(VDXCommitTransaction(), db::disk_full);
    EXPECT_EQ(VDXCommitTransaction(), db::bad_argument) << "the transaction is over";
    db::Server::instance().unload();
    load();
    check("loaded again");
}

// A commit writes what its transaction kept, records many at a time; a full
// disk met half way fails it, and the records committed before read as they
// were, their changes in the transaction undone, loaded again too.
TEST_F(ArchiveFiles, ACommitThatFillsTheDiskHalfWayLeavesWhatWasCommittedBefore)
{
    auto text = [](int i, const char* when) {
        return std::string(when) + std::to_string(i) + std::string(30, '.');
    };
    std::vector<int32_t> ids;
    ASSERT_EQ(VDXBeginTransaction(), 0);
    for (int i = 0; i < 100; ++i)
        ids.push_back(add(bank("A" + std::to_string(i), text(i, "first"), "A" + std::to_string(i))));
    ASSERT_EQ(VDXCommitTransaction(), 0);
    ASSERT_EQ(db::Server::instance().limit_size(1), 0) << "no room beyond the pages it has";
    ASSERT_EQ(VDXBeginTransaction(), 0);
    for (size_t i = 0; i < ids.size(); ++i) {
        Bank b = bank("A" + std::to_string(i), text(int(i), "again"), "A" + std::to_string(i));
        ASSERT_EQ(VDXPutRecordFromRecID(Bank::tag, ids[i], &b, sizeof b), ids[i]);
    }
    for (int i = 0; i < 400; ++i) {
        Bank b = bank("B" + std::to_string(i), text(i, "added"), "B" + std::to_string(i));
        ASSERT_GT(VDXPutRecordFromRecID(Bank::tag, 0, &b, sizeof b), 0) << "kept until the commit";
    }
    EXPECT_EQ(VDXCommitTransaction(), db::disk_full);
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(count(Bank::tag), 100);
        for (size_t i = 0; i < ids.size(); ++i) {
            auto found = db::find_by_id<Bank>(ids[i]);
            ASSERT_TRUE(found) << i;
            EXPECT_EQ(std::string(found->description, sizeof found->description).find(text(int(i), "first")),
                      0u)
                << i;
        }
        EXPECT_EQ(VDXKey2RecID(Bank::tag, 1, "B1", 3), 0);
    };
    check("after the commit");
    ASSERT_EQ(db::Server::instance().limit_size(1 << 20), 0);
    db::Server::instance().unload();
    load();
    check("loaded again");
}

} // namespace
} // namespace velto::testing
