/*
 * Keeps one SQLite table per archive and builds the SQL that reaches it. The code above bit 43 of
 * a row key alone gives the table's name, its key range and its set of cached statements. Table
 * names cannot be bound as parameters, so each text carries a '$' that the name replaces before it
 * is prepared. The tables must exist before a statement over them can be prepared, and they are
 * made outside any open transaction, or by the split of the single older table inside the
 * caller's.
 */
#include "database/record_tables.h"

#include "database/results.h"

#include <limits>
#include <sqlite3.h>

namespace velto::db {

namespace {

// Indexed by Kind, so the order here must follow the enumerators.
constexpr const char* texts[] = {
    "SELECT company, data FROM $ WHERE rid=?1",
    "INSERT OR REPLACE INTO $(rid, company, data) VALUES(?1, ?2, ?3)",
    nullptr, // put_run: the text of put with a row of values for each
    "DELETE FROM $ WHERE rid=?1",
    "DELETE FROM $ WHERE rid BETWEEN ?1 AND ?2",
    "SELECT rid, data FROM $ WHERE rid BETWEEN ?1 AND ?2 AND company=?3",
    "SELECT rid, data FROM $ WHERE rid BETWEEN ?1 AND ?2",
    "SELECT rid, company, data FROM $ WHERE rid BETWEEN ?1 AND ?2 AND (?3 = 0 OR company IN (0, ?3))",
    "SELECT rid FROM $ WHERE rid BETWEEN ?1 AND ?2",
};

// The names come from archive codes alone, never from a caller's text.
std::string with_table(std::string_view text, uint32_t code)
{
    // Replaces the first '$' only; a text without one would make replace throw.
    std::string out(text);
    out.replace(out.find('$'), 1, records_table(code));
    return out;
}

// The put of put_run_rows rows: one statement keeps SQLite's cursor on the
// table from each row to the next, and pays its start and end once.
std::string put_run_text()
{
    return "INSERT OR REPLACE INTO $(rid, company, data) VALUES" + sql::values_rows(put_run_rows, 3);
}

} // namespace

std::string records_table_definition(uint32_t code)
{
    return with_table("CREATE TABLE IF NOT EXISTS $(rid INTEGER PRIMARY KEY, company INTEGER NOT NULL, "
                      "data BLOB NOT NULL);",
                      code);
}

namespace {

bool has_table(sqlite3* connection, uint32_t code)
{
    sql::Statement find(
        connection,
        with_table("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = '$'", code).c_str());
    return find.step();
}

// The row keys of an archive: [first, last].
std::pair<int64_t, int64_t> rows_of_code(uint32_t code)
{
    // Code 1 gives 8796093022208 to 17592186044415. Codes from 1048576 up set the sign bit, so
    // their keys are negative.
    uint64_t first = uint64_t{code} << archive_shift;
    return {static_cast<int64_t>(first), static_cast<int64_t>(first | ((uint64_t{1} << archive_shift) - 1))};
}

// Each archive's rows of the one table into a table of its own, archive by
// archive in row order: the first row past the last archive's names the next.
Result move_rows(sqlite3* connection)
{
    sql::Statement next(connection, "SELECT rid FROM records WHERE rid >= ?1 ORDER BY rid LIMIT 1");
    // The lowest key, not 0, since the archives with negative keys sort first.
    int64_t from = std::numeric_limits<int64_t>::min();
    for (;;) {
        uint32_t code = 0;
        {
            sql::Use find(next);
            // Both the end of the rows and a failed read come here; the error code tells them
            // apart.
            if (!find->bind(1, from).step())
                return sql::result_of(find->error());
            code = archive_of_row(find->integer(0));
        }
        if (int made =
                sqlite3_exec(connection, records_table_definition(code).c_str(), nullptr, nullptr, nullptr);
            made != SQLITE_OK)
            return sql::result_of(made);
        auto [first, last] = rows_of_code(code);
        // A plain INSERT, so a row already in the new table fails the move instead of being
        // overwritten.
        sql::Statement copy(connection, with_table("INSERT INTO $ SELECT rid, company, data FROM records "
                                                   "WHERE rid BETWEEN ?1 AND ?2 ORDER BY rid",
                                                   code)
                                            .c_str());
        copy.bind(1, first).bind(2, last).step();
        if (copy.error())
            return sql::result_of(copy.error());
        // One past this key would overflow, and no row can follow it.
        if (last == std::numeric_limits<int64_t>::max())
            return 0;
        from = last + 1;
    }
}

} // namespace

std::string records_table(uint32_t code)
{
    std::string tag(4, ' ');
    // Base 36 from the right, A to Z before 0 to 9: code 63 leaves 27, '1', then 1, 'B', giving
    // "AAB1".
    for (size_t i = 4; i-- > 0; code /= 36) {
        uint32_t digit = code % 36;
        tag[i] = static_cast<char>(digit < 26 ? 'A' + digit : '0' + digit - 26);
    }
    return "records_" + tag;
}

std::optional<uint32_t> records_table_code(std::string_view name)
{
    constexpr std::string_view prefix = "records_";
    if (name.size() != prefix.size() + 4 || !name.starts_with(prefix))
        return std::nullopt;
    uint32_t code = 0;
    for (char c : name.substr(prefix.size())) {
        if (c >= 'A' && c <= 'Z')
            code = code * 36 + uint32_t(c - 'A');
        else if (c >= '0' && c <= '9')
            code = code * 36 + 26 + uint32_t(c - '0');
        else
            return std::nullopt;
    }
    return code;
}

Result make_record_tables(sql::Connection& connection, std::span<const uint32_t> codes)
{
    // With a transaction open this only checks, and the first table lacking is refused.
    if (!sqlite3_get_autocommit(connection.handle())) {
        for (uint32_t code : codes)
            if (!has_table(connection.handle(), code))
                return bad_argument;
        return 0;
    }
    std::string schema = "BEGIN;";
    for (uint32_t code : codes)
        schema += records_table_definition(code);
    int code = connection.run((schema + "COMMIT").c_str());
    // SQLite may have rolled back by itself after some errors; only a transaction still open needs
    // ending.
    if (code != SQLITE_OK && !sqlite3_get_autocommit(connection.handle()))
        (void)connection.run("ROLLBACK");
    return sql::result_of(code);
}

Result split_records_table(sqlite3* connection)
{
    // The old table goes only after every row is copied; on failure the caller's rollback must
    // undo the tables filled so far.
    Result result = move_rows(connection);
    if (succeeded(result))
        result = sql::result_of(sqlite3_exec(connection, "DROP TABLE records", nullptr, nullptr, nullptr));
    return result;
}

bool RecordStatements::has_table_of(int64_t rid) const
{
    return has_table(connection_, archive_of_row(rid));
}

sql::Statement& RecordStatements::prepared(int64_t rid, Kind kind)
{
    uint32_t code = archive_of_row(rid);
    // A row key leaves 21 bits of code, so the initial UINT32_MAX matches none and last_ is set
    // before its first use.
    if (code != last_code_) {
        std::unique_ptr<Archive>& archive = archives_[code];
        if (!archive)
            archive = std::make_unique<Archive>();
        last_code_ = code;
        last_ = archive.get();
    }
    auto index = static_cast<size_t>(kind);
    sql::Statement& statement = last_->statements[index];
    // One that failed is prepared again: its table may have been made since.
    if (!statement)
        statement = sql::Statement(
            connection_, with_table(kind == Kind::put_run ? put_run_text() : texts[index], code).c_str());
    return statement;
}

} // namespace velto::db
