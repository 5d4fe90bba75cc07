#pragma once
// Files of earlier layouts, made from files of the current one: before a
// durable commit's rows had a log beside their tables, before the
// archives' last ids and counts shared a table, before a row
// of the key entries' log held every change of a write, before the key entries
// had a log beside their blocks, before blocks named the block after them,
// before blocks and records carried their checks, and before the key entries'
// blocks moved into a table of their ids.

#include "database/archive_file.h"
#include "database/packed_entries.h"
#include "database/stored_check.h"
#include "raw_sql.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace velto::testing {

// The rows of records, stock and tallies in their tables alone.
inline void to_unlogged_rows(const std::string& path)
{
    merge_entry_log(path);
    run_raw(path, "BEGIN; DROP TABLE row_log; PRAGMA user_version = " +
                      std::to_string(db::unlogged_rows_version) + "; COMMIT");
}

// The archives' last ids and their counts of records in a table each.
inline void to_separate_tallies(const std::string& path)
{
    to_unlogged_rows(path);
    run_raw(path,
            "BEGIN; CREATE TABLE sequences(archive INTEGER PRIMARY KEY, last_id INTEGER NOT NULL);"
            "CREATE TABLE counts(archive INTEGER NOT NULL, company INTEGER NOT NULL, records INTEGER NOT "
            "NULL, PRIMARY KEY(archive, company)) WITHOUT ROWID;"
            "INSERT INTO sequences SELECT archive, value FROM tallies WHERE kind = 0;"
            "INSERT INTO counts SELECT archive, company, value FROM tallies WHERE kind = 1;"
            "DROP TABLE tallies; PRAGMA user_version = " +
                std::to_string(db::separate_tallies_version) + "; COMMIT");
}

// A log of a row for each change: a few entries of the last block removed and
// put back, each change in a row of its own.
inline void to_per_change_log(const std::string& path)
{
    to_separate_tallies(path);
    merge_entry_log(path);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* read = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(raw, "SELECT k, data FROM entries ORDER BY k DESC LIMIT 1", -1, &read, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_step(read), SQLITE_ROW);
    auto column = [&](int at) {
        auto bytes = static_cast<const char*>(sqlite3_column_blob(read, at));
        return std::string(bytes ? bytes : "", size_t(sqlite3_column_bytes(read, at)));
    };
    std::string first = column(0), stored = column(1);
    sqlite3_finalize(read);
    std::string_view covered, entries, next, key, data;
    ASSERT_TRUE(db::without_check(stored, covered, db::check_of(first)));
    ASSERT_TRUE(db::packed::split_link(covered, entries, next));
    sqlite3_stmt* put = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(raw, "INSERT INTO entry_log(seq, k, data) VALUES(?1, ?2, ?3)", -1, &put, nullptr),
        SQLITE_OK);
    int64_t seq = 0;
    for (size_t at = 0, taken = 0; taken < 3 && db::packed::read_one(entries, at, key, data); ++taken)
        for (bool there : {false, true}) {
            std::string row(1, there ? '\1' : '\0');
            if (there)
                row += data;
            db::append_check(row, row, db::check_of(key));
            sqlite3_bind_int64(put, 1, ++seq);
            sqlite3_bind_text(put, 2, key.data(), int(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(put, 3, row.data(), int(row.size()), SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(put), SQLITE_DONE);
            sqlite3_reset(put);
        }
    sqlite3_finalize(put);
    sqlite3_close(raw);
    ASSERT_GT(seq, 0);
    run_raw(path, "PRAGMA user_version = " + std::to_string(db::per_change_log_version));
}

// No log beside the key blocks.
inline void to_unlogged(const std::string& path)
{
    to_separate_tallies(path);
    merge_entry_log(path);
    run_raw(path, "BEGIN; DROP TABLE entry_log; PRAGMA user_version = " +
                      std::to_string(db::unlogged_version) + "; COMMIT");
}

// Key blocks that do not name the block after them, and none of the empty
// first: what it holds lies under its first entry.
inline void to_unlinked(const std::string& path)
{
    to_unlogged(path);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    struct Row
    {
        int64_t id;
        std::string first, bytes;
    };
    std::vector<Row> rows;
    sqlite3_stmt* read = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT rowid, k, data FROM entries", -1, &read, nullptr), SQLITE_OK);
    while (sqlite3_step(read) == SQLITE_ROW) {
        auto column = [&](int at) {
            auto bytes = static_cast<const char*>(sqlite3_column_blob(read, at));
            return std::string(bytes ? bytes : "", size_t(sqlite3_column_bytes(read, at)));
        };
        std::string first = column(1), stored = column(2);
        std::string_view covered, entries, next;
        ASSERT_TRUE(db::without_check(stored, covered, db::check_of(first)));
        ASSERT_TRUE(db::packed::split_link(covered, entries, next));
        std::string_view key, data;
        size_t at = 0;
        if (first.empty() && db::packed::read_one(entries, at, key, data))
            first = key;
        std::string unlinked(entries);
        db::append_check(unlinked, entries, db::check_of(first));
        if (!first.empty())
            rows.push_back({sqlite3_column_int64(read, 0), first, unlinked});
    }
    sqlite3_finalize(read);
    sqlite3_exec(raw, "BEGIN; DELETE FROM entries WHERE k = ''", nullptr, nullptr, nullptr);
    sqlite3_stmt* write = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "INSERT OR REPLACE INTO entries(rowid, k, data) VALUES(?1, ?2, ?3)", -1,
                                 &write, nullptr),
              SQLITE_OK);
    for (const Row& row : rows) {
        sqlite3_bind_int64(write, 1, row.id);
        sqlite3_bind_text(write, 2, row.first.data(), int(row.first.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(write, 3, row.bytes.data(), int(row.bytes.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(write), SQLITE_DONE);
        sqlite3_reset(write);
    }
    sqlite3_finalize(write);
    std::string stamp = "PRAGMA user_version = " + std::to_string(db::unlinked_version) + "; COMMIT";
    ASSERT_EQ(sqlite3_exec(raw, stamp.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
}

// Key blocks and the rows of records, stock and notes without their checks.
inline void to_unchecked(const std::string& path)
{
    to_unlinked(path);
    std::string tables = run_raw(path, "SELECT group_concat(name, ' ') FROM sqlite_schema "
                                       "WHERE type = 'table' AND (name LIKE 'records_%' OR name IN "
                                       "('entries', 'stock', 'notes'))");
    std::string sql = "BEGIN;";
    for (size_t at = 0; at < tables.size();) {
        size_t end = std::min(tables.find(' ', at), tables.size());
        sql += "UPDATE " + tables.substr(at, end - at) + " SET data = substr(data, 1, length(data) - 8);";
        at = end + 1;
    }
    run_raw(path, sql + "PRAGMA user_version = " + std::to_string(db::unchecked_version) + "; COMMIT");
}

// The key entries back in the table ordered by their key alone.
inline void to_key_ordered_entries(const std::string& path)
{
    to_unchecked(path);
    run_raw(path,
            "BEGIN; ALTER TABLE entries RENAME TO by_id; CREATE TABLE entries(k TEXT PRIMARY KEY NOT NULL "
            "CHECK(typeof(k) = 'text'), data BLOB NOT NULL) WITHOUT ROWID; "
            "INSERT INTO entries SELECT k, data FROM by_id; DROP TABLE by_id; PRAGMA user_version = " +
                std::to_string(db::key_ordered_entries_version) + "; COMMIT");
}

inline bool entries_by_key_alone(const std::string& path)
{
    return run_raw(
               path,
               "SELECT count(*) FROM sqlite_schema WHERE name = 'entries' AND sql LIKE '%WITHOUT ROWID%'") ==
           "1";
}

} // namespace velto::testing
