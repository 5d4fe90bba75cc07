#pragma once
// Each archive keeps its records in a table of its own, under the same row
// keys (row_key in server_detail.h). An archive's ids grow, so its new rows go
// to the right edge of its own table, where SQLite fills a leaf and starts the
// next. In one table shared by every archive they would go into the middle,
// where each full leaf is balanced with its siblings and left partly empty.

#include "database/sql.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velto::db {

// A row key holds its archive's code above this bit (row_key in server_detail.h).
inline constexpr unsigned archive_shift = 43;

// The archive a row key belongs to (archive_code).
inline uint32_t archive_of_row(int64_t rid)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(rid) >> archive_shift);
}

// The name of the table of the archive numbered `code`: "records_" and its tag.
std::string records_table(uint32_t code);
// The archive whose records table `name` is, or none.
std::optional<uint32_t> records_table_code(std::string_view name);
// The statement that makes the table of archive `code`'s records.
std::string records_table_definition(uint32_t code);

// Makes the tables of these archives that the file lacks, in one transaction.
// Inside an open one it refuses to: a rollback would take a table away again.
[[nodiscard]] Result make_record_tables(sql::Connection& connection, std::span<const uint32_t> codes);

// Moves the records of an archive of the earlier layout, all in one table,
// each archive's into its own, inside the caller's transaction.
[[nodiscard]] Result split_records_table(sqlite3* connection);

// The rows one statement of `put_run` writes.
inline constexpr size_t put_run_rows = 16;

// The statements over the archives' tables on one connection, each prepared
// when first used. Each is the one for the archive whose rows `rid` lies among.
class RecordStatements
{
public:
    explicit RecordStatements(sqlite3* connection) : connection_(connection) {}

    // ?1 the row: company, data.
    sql::Statement& get(int64_t rid) { return prepared(rid, Kind::get); }
    // ?1 the row, ?2 company, ?3 data.
    sql::Statement& put(int64_t rid) { return prepared(rid, Kind::put); }
    // The same for put_run_rows rows, ?1 to ?3 the first's, ?4 to ?6 the next's.
    sql::Statement& put_run(int64_t rid) { return prepared(rid, Kind::put_run); }
    // ?1 the row.
    sql::Statement& erase(int64_t rid) { return prepared(rid, Kind::erase); }
    // ?1 to ?2 the rows.
    sql::Statement& erase_range(int64_t rid) { return prepared(rid, Kind::erase_range); }
    // ?1 to ?2 the rows, ?3 the record set: rid, data.
    sql::Statement& of_set(int64_t rid) { return prepared(rid, Kind::of_set); }
    // ?1 to ?2 the rows: rid, data.
    sql::Statement& of_archive(int64_t rid) { return prepared(rid, Kind::of_archive); }
    // ?1 to ?2 the rows, ?3 a company with the shared set, or 0 for all: rid, company, data.
    sql::Statement& of_company(int64_t rid) { return prepared(rid, Kind::of_company); }
    // ?1 to ?2 the rows: rid, as the table lies, without reading a record.
    sql::Statement& row_keys(int64_t rid) { return prepared(rid, Kind::row_keys); }
    // Whether the archive whose rows `rid` lies among has its table: an id
    // that names no archive of the file, as a damaged key may give, has none.
    bool has_table_of(int64_t rid) const;

private:
    enum class Kind : uint8_t
    {
        get,
        put,
        put_run,
        erase,
        erase_range,
        of_set,
        of_archive,
        of_company,
        row_keys,
        count
    };
    struct Archive
    {
        sql::Statement statements[static_cast<size_t>(Kind::count)];
    };
    sql::Statement& prepared(int64_t rid, Kind kind);

    sqlite3* connection_;
    std::unordered_map<uint32_t, std::unique_ptr<Archive>> archives_;
    // A posting reads and writes one archive many times in a row.
    uint32_t last_code_ = UINT32_MAX;
    Archive* last_ = nullptr;
};

} // namespace velto::db
