/*
 * Runs prepared SQLite statements over and over, keeps reads on one snapshot, and turns SQLite's
 * codes into the database's own results. A use of a Statement goes begin_use, binds, step until it
 * returns false, then reset; values of the use before stay bound until the first step nulls those
 * not bound anew. A failed step leaves its code in the statement and its text in a variable of the
 * thread. PendingRead and ReadTransaction leave a transaction that is already open alone, and meet
 * in a per-thread chain of pending reads.
 */
#include "database/sql.h"

#include "database/results.h"
#include "database/sql_memory.h"

#include <sqlite3.h>
#include <utility>

namespace velto::db::sql {

namespace {

thread_local std::string failure_text;

// Copied at once, since later calls on the connection overwrite SQLite's message. The copy
// outlives a statement's reset and later successes, until the next failure or
// forget_failure_text().
void note_failure(sqlite3* connection)
{
    failure_text = sqlite3_errmsg(connection);
}

} // namespace

const std::string& last_failure_text()
{
    return failure_text;
}

void forget_failure_text()
{
    failure_text.clear();
}

void Statement::Finalize::operator()(sqlite3_stmt* statement) const
{
    sqlite3_finalize(statement);
}

Statement::Statement(sqlite3* connection, const char* text)
{
    sqlite3_stmt* prepared = nullptr;
    error_ = sqlite3_prepare_v3(connection, text, -1, SQLITE_PREPARE_PERSISTENT, &prepared, nullptr);
    statement_.reset(prepared);
    // The masks of bound values have one bit for each of 64 parameters; a statement with more has
    // all its bindings cleared at each begin_use instead.
    wide_ = sqlite3_bind_parameter_count(prepared) > 64;
}

void Statement::note_bound(int index)
{
    if (index >= 1 && index <= 64)
        bound_ |= uint64_t{1} << (index - 1);
}

void Statement::begin_use()
{
    // A use ends with a reset, which then need not be done twice.
    if (stepped_)
        reset();
    error_ = 0;
    if (wide_)
        sqlite3_clear_bindings(statement_.get());
    // Added to, not replaced: a use that bound values but never stepped has not nulled the older
    // ones yet.
    held_ |= bound_;
    bound_ = 0;
    begun_ = true;
}

// A value bound without a copy points into its caller's string, which may be gone by the next use,
// so it must not reach a step. If the last use bound 1, 2 and 3 and this one 1 and 3, held_ is
// 0b111, bound_ 0b101, stale 0b010, and only parameter 2 becomes null.
void Statement::null_stale_values()
{
    begun_ = false;
    uint64_t stale = held_ & ~bound_;
    for (int index = 1; stale != 0; ++index, stale >>= 1)
        if (stale & 1)
            sqlite3_bind_null(statement_.get(), index);
    held_ = bound_;
}

Statement& Statement::bind(int index, int64_t value)
{
    sqlite3_bind_int64(statement_.get(), index, value);
    note_bound(index);
    return *this;
}

Statement& Statement::bind(int index, std::string_view bytes)
{
    sqlite3_bind_blob64(statement_.get(), index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    note_bound(index);
    return *this;
}

// Binds without copying: the string must stay alive and unchanged until the use has ended. The
// string_view overload copies, as does bind_key for a temporary.
Statement& Statement::bind(int index, const std::string& bytes)
{
    sqlite3_bind_blob64(statement_.get(), index, bytes.data(), bytes.size(), SQLITE_STATIC);
    note_bound(index);
    return *this;
}

Statement& Statement::bind_key(int index, const std::string& bytes)
{
    sqlite3_bind_text64(statement_.get(), index, bytes.data(), bytes.size(), SQLITE_STATIC, SQLITE_UTF8);
    note_bound(index);
    return *this;
}

Statement& Statement::bind_key(int index, std::string&& bytes)
{
    sqlite3_bind_text64(statement_.get(), index, bytes.data(), bytes.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    note_bound(index);
    return *this;
}

bool Statement::step()
{
    // Only before a use's first step, as SQLite refuses to bind while a statement is running.
    if (begun_)
        null_stale_values();
    stepped_ = true;
    int code = sqlite3_step(statement_.get());
    if (code == SQLITE_ROW)
        return true;
    error_ = code == SQLITE_DONE ? 0 : code;
    if (error_)
        note_failure(sqlite3_db_handle(statement_.get()));
    return false;
}

void Statement::reset()
{
    sqlite3_reset(statement_.get());
    stepped_ = false;
    error_ = 0; // a failure belongs to the use that met it
}

void Statement::clear()
{
    sqlite3_clear_bindings(statement_.get());
    held_ = bound_ = 0;
}

int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(statement_.get(), column);
}

// The bytes belong to SQLite and last until the next step or reset; a null column gives an empty
// span.
std::span<const unsigned char> Statement::blob(int column) const
{
    const void* data = sqlite3_column_blob(statement_.get(), column);
    auto size = static_cast<size_t>(sqlite3_column_bytes(statement_.get(), column));
    return {static_cast<const unsigned char*>(data), data ? size : 0};
}

std::string Statement::bytes(int column) const
{
    auto data = blob(column);
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

void Statement::bytes_into(int column, std::string& out) const
{
    auto data = blob(column);
    out.assign(reinterpret_cast<const char*>(data.data()), data.size());
}

void Connection::Close::operator()(sqlite3* connection) const
{
    // With statements still unfinalized, this close waits for the last of them instead of failing.
    sqlite3_close_v2(connection);
}

int Connection::open(const std::string& path, bool create, bool read_only)
{
    // SQLite's memory statistics take a global lock on every allocation, and
    // nothing reads them. It takes the settings only before its first use.
    static const bool configured =
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK && keep_small_blocks() == SQLITE_OK;
    (void)configured;
    sqlite3* opened = nullptr;
    int flags = (read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX |
                (create ? SQLITE_OPEN_CREATE : 0);
    int code = sqlite3_open_v2(path.c_str(), &opened, flags, nullptr);
    // Taken over before the code is looked at, since a failed open usually hands back a connection
    // that must be closed too.
    connection_.reset(opened);
    if (code == SQLITE_OK)
        sqlite3_extended_result_codes(opened, 1);
    return code;
}

namespace {

// The calling thread's pending reads, the innermost first.
thread_local PendingRead* innermost_read = nullptr;

} // namespace

// A statement left standing on a row keeps its read transaction, and so its snapshot, open without
// a BEGIN. Without a row there is nothing to hold. Pending reads must end in reverse order on the
// thread that began them, as each puts back the one outside it.
PendingRead::PendingRead(sqlite3* connection, Statement& statement)
    : connection_(connection), statement_(statement)
{
    if (!sqlite3_get_autocommit(connection_))
        return;
    statement_.begin_use();
    held_ = statement_.step();
    if (!held_) {
        statement_.reset();
        return;
    }
    outer_ = std::exchange(innermost_read, this);
}

PendingRead::~PendingRead()
{
    if (!held_)
        return;
    innermost_read = outer_;
    statement_.reset(); // the last statement of the read: its lock goes
}

bool PendingRead::holds(sqlite3* connection)
{
    for (const PendingRead* read = innermost_read; read; read = read->outer_)
        if (read->connection_ == connection)
            return true;
    return false;
}

ReadTransaction::ReadTransaction(sqlite3* connection) : connection_(connection)
{
    // A pending read on this connection already holds the snapshot, so no BEGIN is needed.
    if (sqlite3_get_autocommit(connection_) && !PendingRead::holds(connection_))
        began_ = sqlite3_exec(connection_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
}

ReadTransaction::ReadTransaction(sqlite3* connection, Statement& begin, Statement& commit)
    : connection_(connection), commit_(&commit)
{
    if (sqlite3_get_autocommit(connection_) && !PendingRead::holds(connection_)) {
        Use use(begin);
        use->step();
        began_ = use->error() == 0;
    }
}

ReadTransaction::~ReadTransaction()
{
    // Only read in, so ending it cannot fail to write.
    if (!began_)
        return;
    if (commit_) {
        Use use(*commit_);
        use->step();
    } else {
        (void)sqlite3_exec(connection_, "COMMIT", nullptr, nullptr, nullptr);
    }
}

int Connection::run(const char* text)
{
    int code = sqlite3_exec(connection_.get(), text, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        note_failure(connection_.get());
    return code;
}

bool Connection::read_only() const
{
    // Asked of SQLite, because a file opened for writing can still turn out read-only.
    return sqlite3_db_readonly(connection_.get(), "main") == 1;
}

// Numbers run on across rows: 2 rows of 3 columns give "(?1, ?2, ?3), (?4, ?5, ?6)". No rows give
// an empty text.
std::string values_rows(size_t rows, size_t columns)
{
    std::string text;
    for (size_t row = 0, index = 1; row < rows; ++row) {
        text += row ? ", (" : "(";
        for (size_t column = 0; column < columns; ++column, ++index)
            text += (column ? ", ?" : "?") + std::to_string(index);
        text += ")";
    }
    return text;
}

bool Connection::in_transaction() const
{
    return !sqlite3_get_autocommit(connection_.get());
}

Result result_of(int sqlite_code)
{
    // Extended codes keep the primary one in their low byte: 517, a busy snapshot, is 0x205 and
    // gives 5, SQLITE_BUSY.
    switch (sqlite_code & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
        return 0;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return open_elsewhere;
    case SQLITE_NOTADB:
        return not_an_archive;
    case SQLITE_CORRUPT:
        return damaged_page;
    case SQLITE_READONLY:
        return read_only_file;
    case SQLITE_FULL:
        return disk_full;
    case SQLITE_NOMEM:
        return no_memory;
    default:
        return storage_failure;
    }
}

} // namespace velto::db::sql
