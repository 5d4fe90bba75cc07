#include "database/archive_file.h"

#include "database/entry_blocks.h"
#include "database/entry_keys.h"
#include "database/key_entries.h"
#include "database/record_tables.h"
#include "database/results.h"
#include "database/stored_check.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sqlite3.h>

namespace velto::db {

namespace {

constexpr const char* other_tables = R"(
CREATE TABLE stock(rid INTEGER NOT NULL, warehouse INTEGER NOT NULL, data BLOB NOT NULL,
                   PRIMARY KEY(rid, warehouse)) WITHOUT ROWID;
CREATE TABLE notes(rid INTEGER PRIMARY KEY, data BLOB NOT NULL);
)";

// Of each archive, kind 0 its last id (company 0), kind 1 its records less
// those removed, by record set: the few rows that a commit adding records
// changes lie on one page.
constexpr const char* tallies_table = R"(
CREATE TABLE tallies(archive INTEGER NOT NULL, kind INTEGER NOT NULL, company INTEGER NOT NULL,
                     value INTEGER NOT NULL, PRIMARY KEY(archive, kind, company)) WITHOUT ROWID;
)";

uint32_t big_endian(const std::array<unsigned char, 100>& bytes, size_t at, size_t width)
{
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value = value << 8 | bytes[at + i];
    return value;
}

// The file header says what the file is; SQLite would take a short or foreign file for an empty one.
// `stored` learns the version the file holds.
Result check_header(const std::string& path, int32_t version, int32_t& stored)
{
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    if (error)
        return no_archive;
    std::array<unsigned char, 100> head{};
    std::ifstream in(path, std::ios::binary);
    if (size < head.size() || !in.read(reinterpret_cast<char*>(head.data()), head.size()))
        return not_an_archive;
    if (std::string_view(reinterpret_cast<const char*>(head.data()), 16) !=
        std::string_view("SQLite format 3\0", 16))
        return not_an_archive;
    if (big_endian(head, 68, 4) != static_cast<uint32_t>(archive_application_id))
        return not_an_archive;
    auto stored_version = static_cast<int32_t>(big_endian(head, 60, 4));
    // Earlier layouts store their rows and keys otherwise; only the last ones are converted.
    if (!opens_as(stored_version, version))
        return stored_version >= 1 && stored_version < version ? older_archive : not_an_archive;
    stored = stored_version;
    uint32_t page_size = big_endian(head, 16, 2) == 1 ? 65536 : big_endian(head, 16, 2);
    bool count_valid = big_endian(head, 24, 4) == big_endian(head, 92, 4);
    // A checkpoint cut short may have written the first page and not yet the
    // last ones, which its log still holds and the opening puts back.
    bool logged = std::filesystem::file_size(path + "-wal", error) > 0 && !error;
    if (page_size < 512 || size % page_size != 0 ||
        (count_valid && !logged && size < uint64_t{page_size} * big_endian(head, 28, 4)))
        return not_an_archive;
    // A file format SQLite cannot read: it would fail the first statement as
    // a plain error, never saying the file is damaged.
    uint32_t schema_format = big_endian(head, 44, 4);
    if (head[18] < 1 || head[18] > 2 || head[19] < 1 || head[19] > 2 || schema_format < 1 ||
        schema_format > 4)
        return not_an_archive;
    return 0;
}

// Each call is a savepoint. Its undo pages stay in memory only while they are
// few, then go to a temporary file: a journal held wholly in memory is walked
// from its start at the end of every statement, so that a call rewriting a
// whole archive paid more for each statement the more it had written. The
// cache holds a large
// transaction's hot index pages so that it spills little; the hot key entries
// the writer keeps itself (entry_blocks.h). Pages are read into the cache, not
// mapped: a report that walks a large archive through a map would keep all of
// it resident, and reads no faster for it.
constexpr const char* settings = "PRAGMA synchronous=FULL; PRAGMA cache_size=-32768; "
                                 "PRAGMA temp_store=FILE; PRAGMA mmap_size=0";
// The reader serves other threads only while a transaction is open.
constexpr const char* reader_settings = "PRAGMA cache_size=-8192; PRAGMA mmap_size=0";

// Beside the file itself, so that a second process that names the archive
// through a symbolic link meets the same lock.
std::string owner_path(const std::string& path)
{
    std::error_code error;
    std::filesystem::path real = std::filesystem::canonical(path, error);
    return (error ? path : real.string()) + "-owner";
}

// The owner file beside the archive stays locked while the archive is open, so
// that a second process is kept out while this one's threads share the file.
Result take_ownership(const std::string& path, sql::Connection& owner)
{
    int code = owner.open(owner_path(path), true);
    if (code == SQLITE_OK)
        code = owner.run("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT");
    // A folder that cannot take the owner file cannot take the archive's journal either.
    if ((code & 0xFF) == SQLITE_CANTOPEN)
        return read_only_file;
    return sql::result_of(code);
}

// The key entries' blocks, ordered by their key alone, into the table of their ids.
Result move_entries_to_their_ids(sqlite3* connection)
{
    std::string move = std::string("ALTER TABLE entries RENAME TO key_ordered_entries;") + entries_table +
                       "INSERT INTO entries(k, data) SELECT k, data FROM key_ordered_entries ORDER BY k;"
                       "DROP TABLE key_ordered_entries;";
    return sql::result_of(sqlite3_exec(connection, move.c_str(), nullptr, nullptr, nullptr));
}

// The bytes given, and then their check; a second argument is what they go with.
void with_check(sqlite3_context* context, int count, sqlite3_value** values)
{
    auto bytes_of = [](sqlite3_value* value) {
        const auto* data = static_cast<const char*>(sqlite3_value_blob(value));
        return std::string_view(data ? data : "", static_cast<size_t>(sqlite3_value_bytes(value)));
    };
    std::string_view covered = bytes_of(values[count - 1]);
    std::string out(covered);
    append_check(out, covered, count == 2 ? check_of(bytes_of(values[0])) : 0);
    sqlite3_result_blob64(context, out.data(), out.size(), SQLITE_TRANSIENT);
}

// Every key block and every row of records, stock and notes takes its check.
Result add_checks(sqlite3* connection)
{
    int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(connection, "velto_checked", 1, flags, nullptr, with_check, nullptr, nullptr);
    sqlite3_create_function(connection, "velto_checked_block", 2, flags, nullptr, with_check, nullptr,
                            nullptr);
    std::string change = "UPDATE entries SET data=velto_checked_block(k, data);"
                         "UPDATE stock SET data=velto_checked(data);"
                         "UPDATE notes SET data=velto_checked(data);";
    {
        sql::Statement tables(connection, "SELECT name FROM sqlite_master WHERE type='table' AND "
                                          "substr(name, 1, 8) = 'records_'");
        while (tables.step())
            change += "UPDATE \"" + tables.bytes(0) + "\" SET data=velto_checked(data);";
        if (tables.error())
            return sql::result_of(tables.error());
    }
    int code = sqlite3_exec(connection, change.c_str(), nullptr, nullptr, nullptr);
    sqlite3_create_function(connection, "velto_checked", 1, flags, nullptr, nullptr, nullptr, nullptr);
    sqlite3_create_function(connection, "velto_checked_block", 2, flags, nullptr, nullptr, nullptr, nullptr);
    return sql::result_of(code);
}

// The archives' last ids and counts of records, each in a table of its own,
// into the one of both. A file the opening converted only as far as the file
// alone allows has them there already.
Result fold_tallies(sqlite3* connection)
{
    {
        sql::Statement apart(connection,
                             "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'sequences'");
        if (!apart.step())
            return sql::result_of(apart.error());
    }
    std::string fold = std::string(tallies_table) +
                       "INSERT INTO tallies SELECT archive, 0, 0, last_id FROM sequences;"
                       "INSERT INTO tallies SELECT archive, 1, company, records FROM counts;"
                       "DROP TABLE sequences; DROP TABLE counts;";
    return sql::result_of(sqlite3_exec(connection, fold.c_str(), nullptr, nullptr, nullptr));
}

// Brings a file of an earlier layout to `version` in one transaction, so that
// a failure leaves it as it was.
Result convert_layout(sql::Connection& connection, int32_t version)
{
    if (int began = connection.run("BEGIN IMMEDIATE"); began != SQLITE_OK)
        return sql::result_of(began);
    // The file's first page may be older than its log, which a crash kept
    // from being written back after the conversion committed.
    int64_t stored = 0;
    {
        sql::Statement stamp(connection.handle(), "PRAGMA user_version");
        if (stamp.step())
            stored = stamp.integer(0);
        else if (stamp.error()) {
            (void)connection.run("ROLLBACK");
            return sql::result_of(stamp.error());
        }
    }
    Result result = 0;
    // A file converted only so far as its keys allow is made whole by the
    // server, which stamps it; it reads and writes its rows' log meanwhile.
    if (stored <= unlogged_rows_version)
        result = sql::result_of(connection.run(row_log_table));
    if (stored == version) {
        int ended = connection.run(succeeded(result) ? "COMMIT" : "ROLLBACK");
        return failed(result) ? result : sql::result_of(ended);
    }
    if (succeeded(result) && stored <= one_records_table_version)
        result = split_records_table(connection.handle());
    if (succeeded(result) && stored <= key_ordered_entries_version)
        result = move_entries_to_their_ids(connection.handle());
    if (succeeded(result) && stored <= unchecked_version)
        result = add_checks(connection.handle());
    if (succeeded(result) && stored <= unlinked_version)
        result = EntryBlocks::link_rows(connection.handle(), true);
    if (succeeded(result) && stored <= unlogged_version)
        result = sql::result_of(connection.run(entry_log_table));
    if (succeeded(result) && stored <= per_change_log_version)
        result = KeyEntries::pack_earlier_log(connection.handle());
    if (succeeded(result) && stored <= separate_tallies_version)
        result = fold_tallies(connection.handle());
    std::string stamp = "PRAGMA user_version=" + std::to_string(version) + "; COMMIT";
    if (succeeded(result))
        result = sql::result_of(connection.run(stamp.c_str()));
    if (failed(result) && !sqlite3_get_autocommit(connection.handle()))
        (void)connection.run("ROLLBACK");
    return result;
}

// The file's tables and indexes, by name: their kind, their table and their
// definition (empty for SQLite's own indexes).
struct Definition
{
    std::string type, table, sql;
    bool operator==(const Definition&) const = default;
};
using Definitions = std::map<std::string, Definition>;

Result read_definitions(sqlite3* connection, Definitions& out, std::set<int64_t>* roots = nullptr)
{
    sql::Statement rows(connection, "SELECT type, name, tbl_name, sql, rootpage FROM sqlite_schema");
    while (rows.step()) {
        int64_t root = rows.integer(4);
        // Two trees on one page, or none, read another table's rows as their own.
        if (roots && (root <= 0 || !roots->insert(root).second))
            return damaged_schema;
        if (!out.emplace(rows.bytes(1), Definition{rows.bytes(0), rows.bytes(2), rows.bytes(3)}).second)
            return damaged_schema;
    }
    int code = rows.error() & 0xFF;
    return code == SQLITE_ERROR || code == SQLITE_CORRUPT ? damaged_schema : sql::result_of(code);
}

// Every table and index of the file is one this program makes, defined as it
// makes it, on a page of its own, and the ones it cannot do without are
// there. A damaged definition would otherwise fail each statement as a plain
// error, or a table renamed by it be made again empty at the opening.
Result check_schema(sqlite3* connection)
{
    Definitions stored;
    std::set<int64_t> roots;
    TRY(read_definitions(connection, stored, &roots));
    int64_t pages = 0;
    {
        sql::Statement count(connection, "PRAGMA page_count");
        if (count.step())
            pages = count.integer(0);
        if (count.error())
            return sql::result_of(count.error());
    }
    if (!roots.empty() && *roots.rbegin() > pages)
        return damaged_schema;
    sql::Connection scratch;
    std::string made = std::string(entries_table) + entry_log_table + other_tables + tallies_table +
                       change_queue_table + ";" + row_log_table + ";";
    for (const auto& [name, definition] : stored)
        if (std::optional<uint32_t> code = records_table_code(name))
            made += records_table_definition(*code);
    int code = scratch.open(":memory:", true);
    if (code == SQLITE_OK)
        code = scratch.run(made.c_str());
    Definitions expected;
    if (code == SQLITE_OK)
        TRY(read_definitions(scratch.handle(), expected));
    else
        return sql::result_of(code);
    for (const auto& [name, definition] : stored) {
        auto known = expected.find(name);
        if (known == expected.end() || known->second != definition)
            return damaged_schema;
    }
    for (const auto& [name, definition] : expected)
        if (name != "change_queue" && !stored.contains(name))
            return damaged_schema;
    return 0;
}

} // namespace

Result create_owner_only_file(const std::string& path)
{
    namespace fs = std::filesystem;
    std::ofstream(path, std::ios::binary | std::ios::trunc).close();
    std::error_code error;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, error);
    return error ? storage_failure : Result{0};
}

Result create_archive_file(const std::string& path, int32_t version)
{
    if (std::filesystem::exists(path))
        return bad_argument;
    TRY(create_owner_only_file(path));
    sql::Connection connection;
    int code = connection.open(path, true);
    // In any other encoding SQLite would convert the text keys' bytes.
    if (code == SQLITE_OK)
        code = connection.run("PRAGMA page_size=4096; PRAGMA encoding='UTF-8'; PRAGMA journal_mode=WAL");
    if (code == SQLITE_OK)
        code = connection.run(entries_table);
    if (code == SQLITE_OK)
        code = connection.run(entry_log_table);
    if (code == SQLITE_OK)
        code = connection.run(other_tables);
    if (code == SQLITE_OK)
        code = connection.run(tallies_table);
    if (code == SQLITE_OK)
        code = connection.run(row_log_table);
    std::string stamp = "PRAGMA application_id=" + std::to_string(archive_application_id) +
                        "; PRAGMA user_version=" + std::to_string(version);
    if (code == SQLITE_OK)
        code = connection.run(stamp.c_str());
    return sql::result_of(code);
}

namespace {

uintmax_t free_space_of(const std::string& folder)
{
    std::error_code error;
    std::filesystem::space_info space = std::filesystem::space(folder, error);
    return error ? std::numeric_limits<uintmax_t>::max() : space.available;
}

FreeSpace& free_space_probe()
{
    static FreeSpace probe = free_space_of;
    return probe;
}

// Less than this free beside the archive, and a write that fails was the disk's.
constexpr uintmax_t full_disk_margin = 1 << 20;

// A full disk fails the opening's write of its log or the log's index, which
// SQLite answers as an error of input or output: the user must hear which. A
// file cut short or damaged before it could be opened is taken for no archive.
Result opening_failure(Result failure, const std::string& path)
{
    if (failure == damaged_page)
        return not_an_archive;
    if (failure != storage_failure)
        return failure;
    std::string folder = std::filesystem::absolute(path).parent_path().string();
    return free_space_probe()(folder) < full_disk_margin ? disk_full : failure;
}

Result open_connections(const std::string& path, int32_t version, ArchiveConnections& out);

} // namespace

void set_free_space_probe(FreeSpace probe)
{
    free_space_probe() = probe ? std::move(probe) : FreeSpace(free_space_of);
}

Result open_archive_file(const std::string& path, int32_t version, ArchiveConnections& out)
{
    return opening_failure(open_connections(path, version, out), path);
}

namespace {

Result open_connections(const std::string& path, int32_t version, ArchiveConnections& out)
{
    int32_t stored = 0;
    TRY(check_header(path, version, stored));
    TRY(take_ownership(path, out.owner));
    int code = out.writer.open(path, false);
    if (code != SQLITE_OK)
        return sql::result_of(code);
    if (out.writer.read_only())
        return read_only_file;
    code = out.writer.run("PRAGMA journal_mode=WAL");
    if (code == SQLITE_OK)
        code = out.writer.run(settings);
    if (code != SQLITE_OK)
        return sql::result_of(code);
    // Converted while this process alone holds the file, before anything reads it.
    int32_t layout =
        stored <= uncarried_masters_version ? std::min(version, uncarried_masters_version) : version;
    if (stored != layout || stored <= unlogged_rows_version)
        TRY(convert_layout(out.writer, layout));
    out.version = layout;
    TRY(check_schema(out.writer.handle()));
    code = out.reader.open(path, false, true);
    if (code == SQLITE_OK)
        code = out.reader.run(reader_settings);
    return sql::result_of(code);
}

} // namespace

} // namespace velto::db
