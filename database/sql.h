#pragma once
// A thin owner of SQLite connections and prepared statements. Every value
// reaches SQL through a bound parameter; statement texts are constants.

#include "platform/core/error.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace velto::db::sql {

class Statement
{
public:
    Statement() = default;
    Statement(sqlite3* connection, const char* text);
    explicit operator bool() const { return statement_ != nullptr; }

    Statement& bind(int index, int64_t value);
    Statement& bind(int index, std::string_view bytes); // as a blob, copied
    // As a blob read where it lies, without a copy: the string must stay as it
    // is until the statement's use ends. A temporary is copied.
    Statement& bind(int index, const std::string& bytes);
    Statement& bind(int index, std::string&& bytes) { return bind(index, std::string_view(bytes)); }
    // A key as text, read where it lies like a blob above. Under the BINARY
    // collation text sorts as a blob does (bytes, then length), and SQLite
    // compares a text first column with a far shorter routine. The length is
    // given, so every byte, NUL included, is kept; read it back with `blob`.
    Statement& bind_key(int index, const std::string& bytes);
    Statement& bind_key(int index, std::string&& bytes); // copied
    // Steps once: true with a row, false when done. A failure is kept in `error()`.
    bool step();
    void reset();
    // Every parameter back to null.
    void clear();
    // Starts a use: a parameter it leaves unbound is null at its first step.
    void begin_use();
    int64_t integer(int column) const;
    std::span<const unsigned char> blob(int column) const;
    std::string bytes(int column) const;
    // The same into `out`, whose room is reused.
    void bytes_into(int column, std::string& out) const;
    // The SQLite code of the last failed step, 0 when none.
    int error() const { return error_; }

private:
    struct Finalize
    {
        void operator()(sqlite3_stmt* statement) const;
    };
    void note_bound(int index);
    void null_stale_values();

    std::unique_ptr<sqlite3_stmt, Finalize> statement_;
    int error_ = 0;
    // Parameters by bit: those holding a value from an earlier use, and those
    // this use bound. Nulling only the stale ones is cheaper than clearing
    // every parameter on each use.
    uint64_t held_ = 0, bound_ = 0;
    bool wide_ = false;    // too many parameters to follow: cleared on each use
    bool stepped_ = false; // since the last reset
    bool begun_ = false;   // a use whose first step is still to come
};

// Resets its statement on every path, so no read stays open by accident, and
// starts it with no values: a parameter a use leaves unbound is null, never
// what the use before it bound.
class Use
{
public:
    explicit Use(Statement& statement) : statement_(statement) { statement_.begin_use(); }
    ~Use() { statement_.reset(); }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    Statement* operator->() { return &statement_; }
    Statement& operator*() { return statement_; }

private:
    Statement& statement_;
};

// A read of one statement kept pending over its scope, outside a transaction:
// until it is reset the connection's read stays open, so that the statements
// of the scope share its lock and its state of the file, as under a BEGIN and
// a COMMIT, without stepping either. A ReadTransaction inside it on the same
// thread begins nothing. Where a transaction is open, or the step gives no
// row, it holds nothing, and `answered()` says so.
class PendingRead
{
public:
    PendingRead(sqlite3* connection, Statement& statement);
    ~PendingRead();
    PendingRead(const PendingRead&) = delete;
    PendingRead& operator=(const PendingRead&) = delete;
    // Whether the statement gave its row, which holds the read.
    bool answered() const { return held_; }
    // Whether one of the calling thread's holds the connection's read.
    static bool holds(sqlite3* connection);

private:
    sqlite3* connection_;
    Statement& statement_;
    PendingRead* outer_ = nullptr;
    bool held_ = false;
};

// One read transaction over the statements of its scope, where none is open:
// each would otherwise take and drop a lock of its own on the file.
class ReadTransaction
{
public:
    explicit ReadTransaction(sqlite3* connection);
    // The same through the connection's prepared BEGIN and COMMIT, for a read
    // so short that parsing them each time would cost more than the lock saved.
    ReadTransaction(sqlite3* connection, Statement& begin, Statement& commit);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    sqlite3* connection_;
    Statement* commit_ = nullptr;
    bool began_ = false;
};

class Connection
{
public:
    // Opens an existing file for writing (or only reading), or creates one with `create`.
    int open(const std::string& path, bool create, bool read_only = false);
    sqlite3* handle() const { return connection_.get(); }
    // Runs constant SQL; gives the SQLite code.
    int run(const char* text);
    bool read_only() const;
    // Whether a transaction is open, the connection's own or one a savepoint began.
    bool in_transaction() const;

private:
    struct Close
    {
        void operator()(sqlite3* connection) const;
    };
    std::unique_ptr<sqlite3, Close> connection_;
};

// The rows of parameters of a multi-row VALUES: "(?1, ?2), (?3, ?4)" for 2 of 2.
std::string values_rows(size_t rows, size_t columns);

// A SQLite code as an archive result.
Result result_of(int sqlite_code);

// What SQLite said of this thread's last failed step or statement, for the error log.
const std::string& last_failure_text();
void forget_failure_text();

} // namespace velto::db::sql
