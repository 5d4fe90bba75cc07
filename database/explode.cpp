/*
 * Copies an SQLite file into a folder of pieces, one for the schema and one for each table, and
 * builds a new file from them. The schema piece lists the items in order, and both directions
 * number the table pieces by counting tables in that order, so the two loops must stay in step.
 * Reader and writer share one format of kind bytes and values, with a CRC at the end, so a change
 * to one needs the same change in the other. The counts filled in by `explode_archive` must be
 * handed to `implode_archive`, which compares them with what it loaded before it replaces
 * anything.
 */
#include "database/explode.h"

#include "database/archive_file.h"
#include "database/backup.h"
#include "database/results.h"
#include "database/sql.h"
#include "platform/text/checksum.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <vector>

namespace velto::db {

namespace fs = std::filesystem;

namespace {

// Each piece: the mark, then values one after the other, each a kind byte and
// its bytes; the CRC-32 of all that ends it.
constexpr char piece_mark[4] = {'V', 'T', 'X', 'P'};
constexpr const char* schema_piece = "schema.vxp";

// These numbers are stored in the pieces: renumbering them makes pieces already written
// unreadable.
enum class Kind : uint8_t
{
    end_of_rows = 0,
    null = 1,
    integer = 2,
    real = 3,
    text = 4,
    blob = 5,
    row = 6,
};

// Writes are not checked one by one: the stream remembers a failure and `finish` reports it. A
// piece left without `finish` has no CRC. Numbers go out in the machine's own byte order.
class PieceWriter
{
public:
    explicit PieceWriter(const fs::path& path) : out_(path, std::ios::binary | std::ios::trunc)
    {
        put(piece_mark, sizeof piece_mark);
    }
    void kind(Kind k) { put(&k, 1); }
    void integer(int64_t value)
    {
        kind(Kind::integer);
        put(&value, sizeof value);
    }
    // Kind byte, 4-byte length, then the data: the text "abc" takes 1 + 4 + 3 = 8 bytes. An SQLite
    // value stays below 2 GB, so its length fits.
    void bytes(Kind k, const void* data, size_t size)
    {
        kind(k);
        auto length = static_cast<uint32_t>(size);
        put(&length, sizeof length);
        put(data, size);
    }
    void text(std::string_view text) { bytes(Kind::text, text.data(), text.size()); }
    Result finish()
    {
        // Written past `put`, since the checksum must not cover itself.
        uint32_t crc = crc_;
        out_.write(reinterpret_cast<const char*>(&crc), sizeof crc);
        // Closing flushes what is still buffered, so the stream can be judged only afterwards; a
        // full disk may show up no earlier.
        out_.close();
        return out_ ? Result{0} : disk_full;
    }

private:
    void put(const void* data, size_t size)
    {
        out_.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        crc_ = UTCrc32(crc_, data, size);
    }
    std::ofstream out_;
    uint32_t crc_ = 0;
};

// A piece read whole and checked before any of it is used.
class PieceReader
{
public:
    Result open(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        data_.assign(std::istreambuf_iterator<char>(in), {});
        // The shortest piece is the mark and the CRC, 8 bytes. A missing file reads as empty and
        // is refused here too.
        if (data_.size() < sizeof piece_mark + 4 || std::memcmp(data_.data(), piece_mark, 4) != 0)
            return not_an_archive;
        uint32_t stored = 0;
        std::memcpy(&stored, data_.data() + data_.size() - 4, 4);
        // Leaves the CRC out of the readable range, so that it can't be taken for a value.
        end_ = data_.size() - 4;
        at_ = sizeof piece_mark;
        return stored == UTCrc32(0, data_.data(), end_) ? Result{0} : not_an_archive;
    }
    bool kind(Kind& k)
    {
        // At the end of the piece `k` keeps its old value, so callers must look at the result.
        if (at_ >= end_)
            return false;
        k = static_cast<Kind>(data_[at_++]);
        return true;
    }
    // Reads the value alone, after the caller has taken the kind byte; `number` takes both.
    bool integer(int64_t& value) { return take(&value, sizeof value); }
    bool bytes(std::string_view& out)
    {
        uint32_t length = 0;
        // `at_` never passes `end_`, so the subtraction can't wrap, whereas a sum with a damaged
        // length might on a narrow `size_t`.
        if (!take(&length, sizeof length) || end_ - at_ < length)
            return false;
        // Points into the reader's own buffer: good while the reader lives and is not opened
        // again.
        out = std::string_view(data_.data() + at_, length);
        at_ += length;
        return true;
    }
    bool text(std::string& out)
    {
        Kind k{};
        std::string_view view;
        if (!kind(k) || k != Kind::text || !bytes(view))
            return false;
        out = view;
        return true;
    }
    bool number(int64_t& out)
    {
        Kind k{};
        return kind(k) && k == Kind::integer && integer(out);
    }

private:
    bool take(void* out, size_t size)
    {
        if (end_ - at_ < size)
            return false;
        std::memcpy(out, data_.data() + at_, size);
        at_ += size;
        return true;
    }
    std::string data_;
    size_t at_ = 0, end_ = 0;
};

std::string piece_name(int32_t n)
{
    // Numbers are padded and not cut: 7 gives tabella-0007.vxp and 12345 keeps its five digits.
    char name[32];
    std::snprintf(name, sizeof name, "tabella-%04d.vxp", n);
    return name;
}

int64_t pragma(sqlite3* connection, const char* text)
{
    sql::Statement read(connection, text);
    return read.step() ? read.integer(0) : 0;
}

Result explode_table(sqlite3* connection, const std::string& name, const fs::path& path, int64_t& rows)
{
    std::string select = "SELECT * FROM \"" + name + "\"";
    sqlite3_stmt* walk = nullptr;
    if (sqlite3_prepare_v2(connection, select.c_str(), -1, &walk, nullptr) != SQLITE_OK)
        return sql::result_of(sqlite3_errcode(connection));
    PieceWriter piece(path);
    int columns = sqlite3_column_count(walk);
    int code = SQLITE_ROW;
    rows = 0;
    while ((code = sqlite3_step(walk)) == SQLITE_ROW) {
        piece.kind(Kind::row);
        // The type is asked for each value, since SQLite lets one column hold different types from
        // row to row.
        for (int c = 0; c < columns; ++c)
            switch (sqlite3_column_type(walk, c)) {
            case SQLITE_INTEGER:
                piece.integer(sqlite3_column_int64(walk, c));
                break;
            case SQLITE_FLOAT: {
                double value = sqlite3_column_double(walk, c);
                // The eight bytes are kept as they are, so a real comes back bit for bit, with no
                // rounding through text.
                piece.bytes(Kind::real, &value, sizeof value);
                break;
            }
            case SQLITE_TEXT:
                piece.bytes(Kind::text, sqlite3_column_text(walk, c), size_t(sqlite3_column_bytes(walk, c)));
                break;
            case SQLITE_BLOB:
                piece.bytes(Kind::blob, sqlite3_column_blob(walk, c), size_t(sqlite3_column_bytes(walk, c)));
                break;
            default:
                // A null is its kind byte alone, with no length after it.
                piece.kind(Kind::null);
            }
        ++rows;
    }
    sqlite3_finalize(walk);
    // A walk that broke off returns without `finish`, so the rows written so far can't pass for a
    // whole table.
    if (code != SQLITE_DONE)
        return sql::result_of(code);
    // The mark tells the reader that no row follows, and the count after it lets `load_table`
    // check its own.
    piece.kind(Kind::end_of_rows);
    piece.integer(rows);
    return piece.finish();
}

// The tables first, the indexes after them, as a file is best rebuilt.
struct SchemaItem
{
    std::string kind, name, statement;
};

std::vector<SchemaItem> schema_of(sqlite3* connection)
{
    std::vector<SchemaItem> items;
    // Indexes that SQLite makes for UNIQUE or PRIMARY KEY have no statement and come back with
    // their table. The comparison in ORDER BY gives 0 for whatever is no index and 1 for an index;
    // `rowid` then fixes the order within each half.
    sql::Statement read(connection, "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL AND "
                                    "name NOT LIKE 'sqlite_%' ORDER BY type = 'index', rowid");
    while (read.step())
        items.push_back({read.bytes(0), read.bytes(1), read.bytes(2)});
    return items;
}

Result load_table(sqlite3* connection, const SchemaItem& table, const fs::path& path, int64_t& rows)
{
    PieceReader piece;
    TRY(piece.open(path));
    sqlite3_stmt* probe = nullptr;
    // Prepared and never run: it serves to learn how many columns the table has, once its
    // statement has created it.
    std::string select = "SELECT * FROM \"" + table.name + "\"";
    if (sqlite3_prepare_v2(connection, select.c_str(), -1, &probe, nullptr) != SQLITE_OK)
        return not_an_archive;
    int columns = sqlite3_column_count(probe);
    sqlite3_finalize(probe);
    std::string insert = "INSERT INTO \"" + table.name + "\" VALUES(";
    // Three columns give VALUES(?,?,?).
    for (int c = 0; c < columns; ++c)
        insert += c ? ",?" : "?";
    insert += ")";
    sqlite3_stmt* put = nullptr;
    if (sqlite3_prepare_v2(connection, insert.c_str(), -1, &put, nullptr) != SQLITE_OK)
        return sql::result_of(sqlite3_errcode(connection));
    Result result = 0;
    rows = 0;
    Kind kind{};
    // Stops at the first kind that is no row, or when the piece runs out; the test after the loop
    // tells a proper end from the others.
    while (succeeded(result) && piece.kind(kind) && kind == Kind::row) {
        for (int c = 1; c <= columns && succeeded(result); ++c) {
            Kind value{};
            std::string_view bytes;
            int64_t number = 0;
            if (!piece.kind(value))
                result = not_an_archive;
            else if (value == Kind::null)
                sqlite3_bind_null(put, c);
            else if (value == Kind::integer && piece.integer(number))
                sqlite3_bind_int64(put, c, number);
            else if ((value == Kind::real || value == Kind::text || value == Kind::blob) &&
                     piece.bytes(bytes)) {
                if (value == Kind::real && bytes.size() == sizeof(double)) {
                    double real = 0;
                    std::memcpy(&real, bytes.data(), sizeof real);
                    sqlite3_bind_double(put, c, real);
                } else if (value == Kind::text) {
                    // SQLITE_STATIC spares a copy: the bytes lie in the reader's buffer, which
                    // outlives the step that uses them.
                    sqlite3_bind_text(put, c, bytes.data(), int(bytes.size()), SQLITE_STATIC);
                } else {
                    sqlite3_bind_blob(put, c, bytes.data(), int(bytes.size()), SQLITE_STATIC);
                }
            } else {
                // An unknown kind ends here, and so does a value cut short, because its read
                // failed in the condition above.
                result = not_an_archive;
            }
        }
        if (succeeded(result) && sqlite3_step(put) != SQLITE_DONE)
            result = sql::result_of(sqlite3_errcode(connection));
        // A statement that has been stepped must be reset before it takes new bindings. Old
        // bindings survive the reset, but each column is bound again for the next row.
        sqlite3_reset(put);
        ++rows;
    }
    sqlite3_finalize(put);
    // No row count is negative, so a count that was never read can't match.
    int64_t counted = -1;
    if (succeeded(result) && (kind != Kind::end_of_rows || !piece.number(counted) || counted != rows))
        result = not_an_archive;
    return result;
}

Result run(sqlite3* connection, const std::string& statement)
{
    int code = sqlite3_exec(connection, statement.c_str(), nullptr, nullptr, nullptr);
    return code == SQLITE_OK ? Result{0} : sql::result_of(code);
}

Result build_from_pieces(const fs::path& folder, const std::string& image, const ExplodedArchive& expected)
{
    PieceReader schema;
    TRY(schema.open(folder / schema_piece));
    int64_t application_id = 0, version = 0, tables = 0;
    // Read in the order in which `explode_archive` writes them. A different table count means that
    // the folder is not from the explosion the caller has in mind.
    if (!schema.number(application_id) || !schema.number(version) || !schema.number(tables) ||
        tables != expected.tables)
        return not_an_archive;
    // Created before SQLite opens it, so that the file has its narrow access rights before any
    // data goes in.
    TRY(create_owner_only_file(image));
    sql::Connection target;
    if (int code = target.open(image, true); code != SQLITE_OK)
        return sql::result_of(code);
    sqlite3* connection = target.handle();
    TRY(run(connection, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN"));
    int64_t rows = 0;
    int32_t table = 0;
    SchemaItem item;
    // Each table is created and filled before the next item is read, so the indexes, listed last,
    // are built over finished tables.
    while (schema.text(item.kind) && schema.text(item.name) && schema.text(item.statement)) {
        TRY(run(connection, item.statement));
        if (item.kind != "table")
            continue;
        int64_t loaded = 0;
        TRY(load_table(connection, item, folder / piece_name(++table), loaded));
        rows += loaded;
    }
    // The loop also ends on an item it can't read, so the totals must show that nothing was left
    // out.
    if (table != expected.tables || rows != expected.rows)
        return not_an_archive;
    // These two numbers live in the file's header and in no table, so they would be lost if not
    // set here.
    TRY(run(connection, "PRAGMA application_id=" + std::to_string(application_id) +
                            "; PRAGMA user_version=" + std::to_string(version) + "; COMMIT"));
    // SQLite answers with the single row "ok" when it finds nothing wrong, and with descriptions
    // of the problems otherwise.
    sql::Statement check(connection, "PRAGMA integrity_check");
    return check.step() && check.bytes(0) == "ok" ? Result{0} : not_an_archive;
}

} // namespace

Result explode_archive(const std::string& archive, const std::string& folder, ExplodedArchive& out)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        return storage_failure;
    sql::Connection source;
    if (int code = source.open(archive, false, true); code != SQLITE_OK)
        return sql::result_of(code);
    sqlite3* connection = source.handle();
    TRY(run(connection, "BEGIN")); // one state of the file for every piece
    PieceWriter schema(fs::path(folder) / schema_piece);
    schema.integer(pragma(connection, "PRAGMA application_id"));
    schema.integer(pragma(connection, "PRAGMA user_version"));
    std::vector<SchemaItem> items = schema_of(connection);
    // Tables are counted ahead of the main loop because their number stands before the items in
    // the schema piece.
    out = {};
    for (const SchemaItem& item : items)
        out.tables += item.kind == "table" ? 1 : 0;
    schema.integer(out.tables);
    int32_t table = 0;
    for (const SchemaItem& item : items) {
        schema.text(item.kind);
        schema.text(item.name);
        schema.text(item.statement);
        if (item.kind != "table")
            continue;
        int64_t rows = 0;
        // The number grows for tables alone, as it does in `build_from_pieces`.
        TRY(explode_table(connection, item.name, fs::path(folder) / piece_name(++table), rows));
        out.rows += rows;
    }
    (void)run(connection, "COMMIT");
    // The schema piece gets its CRC last: when a table fails, it stays unfinished.
    return schema.finish();
}

Result implode_archive(const std::string& folder, const std::string& archive, const ExplodedArchive& expected)
{
    // Built beside the archive under a name of its own, so the old file is untouched while the
    // build can still fail.
    std::string image = archive + ".implosione";
    Result built = build_from_pieces(folder, image, expected);
    if (failed(built)) {
        // The half-built image is removed, and the caller gets the build's own error.
        discard_restored_archive(image);
        return built;
    }
    return put_restored_archive(image, archive);
}

} // namespace velto::db
