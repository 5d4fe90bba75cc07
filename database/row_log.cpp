// The rows' log: the records, stock rows and tallies of a durable commit, kept
// in one row of `row_log` and laid over their tables until a merge writes them.
#include "database/key_entries.h"
#include "database/log_rows.h"
#include "database/results.h"
#include "database/stored_check.h"

#include <algorithm>
#include <limits>
#include <sqlite3.h>

namespace velto::db {

using namespace log_rows;

namespace {

// A row of the rows' log holds each row as its table, slot and number, then
// the stored bytes with their length; then the check of them all, begun from
// the row's number.
constexpr size_t row_head_size = 1 + 3 * sizeof(int64_t) + sizeof(uint32_t);

void put_row(Bytes& out, const WriteBack::Slot& slot, const KeyEntries::LoggedRow& row)
{
    out.push_back(static_cast<char>(slot.table));
    put_word(out, static_cast<uint64_t>(slot.first), sizeof(int64_t));
    put_word(out, static_cast<uint64_t>(slot.second), sizeof(int64_t));
    put_word(out, static_cast<uint64_t>(row.number), sizeof(int64_t));
    put_word(out, row.stored.size(), sizeof(uint32_t));
    out.append(row.stored);
}

// The row at `at`, which then moves past it; false where the bytes are damaged.
bool read_row(std::string_view rows, size_t& at, WriteBack::Slot& slot, int64_t& number,
              std::string_view& stored)
{
    if (rows.size() - at < row_head_size)
        return false;
    auto table = static_cast<WriteBack::Table>(rows[at]);
    if (table > WriteBack::Table::sequences)
        return false;
    slot.table = table;
    ++at;
    slot.first = static_cast<int64_t>(next_word(rows, at, sizeof(int64_t)));
    slot.second = static_cast<int64_t>(next_word(rows, at, sizeof(int64_t)));
    number = static_cast<int64_t>(next_word(rows, at, sizeof(int64_t)));
    size_t size = next_word(rows, at, sizeof(uint32_t));
    if (rows.size() - at < size)
        return false;
    stored = rows.substr(at, size);
    at += size;
    return true;
}

bool sound_rows(int64_t seq, std::string_view stored, std::string_view& rows)
{
    if (!without_check(stored, rows, row_seed(seq)) || rows.empty())
        return false;
    WriteBack::Slot slot;
    int64_t number = 0;
    std::string_view bytes;
    for (size_t at = 0; at < rows.size();)
        if (!read_row(rows, at, slot, number, bytes))
            return false;
    return true;
}

} // namespace

Result KeyEntries::follow_rows()
{
    if (!read_rows_) { // a file of an earlier layout, as a conversion reads it
        rows_loaded_ = true;
        return 0;
    }
    if (rows_loaded_ && !rows_damaged_ && held_row_seq_ > 0) {
        bool held = false;
        TRY(read_row_log(held_row_seq_, held));
        if (held)
            return 0;
    }
    rows_logged_.clear();
    row_bytes_logged_ = rows_stored_ = row_bytes_stored_ = 0;
    ++row_changes_;
    held_row_seq_ = 0;
    rows_loaded_ = rows_damaged_ = false;
    bool held = false;
    TRY(read_row_log(0, held));
    rows_loaded_ = true;
    return 0;
}

Result KeyEntries::read_row_log(int64_t from, bool& held)
{
    held = from == 0;
    sql::Use rows(read_rows_);
    rows->bind(1, held ? std::numeric_limits<int64_t>::min() : from);
    Bytes& stored = row_bytes_;
    std::string_view logged, bytes;
    WriteBack::Slot slot;
    int64_t number = 0;
    while (rows->step()) {
        int64_t seq = rows->integer(0);
        rows->bytes_into(1, stored);
        if (!held) {
            held = still_held(seq, stored, held_row_seq_, held_row_check_);
            if (!held)
                return 0;
            continue;
        }
        next_row_seq_ = std::max(next_row_seq_, seq + 1);
        // What it held is lost, and the rows after it may lie over it: every
        // read the log answers fails, and nothing merges it, until a backup
        // is restored. The key entries read on.
        if (!sound_rows(seq, stored, logged)) {
            rows_logged_.clear();
            ++row_changes_;
            rows_damaged_ = true;
            return 0;
        }
        hold_row(seq, stored, held_row_seq_, held_row_check_);
        row_bytes_stored_ += stored.size();
        for (size_t at = 0; at < logged.size(); ++rows_stored_) {
            (void)read_row(logged, at, slot, number, bytes);
            LoggedRow& row = rows_logged_[slot];
            row_bytes_logged_ += bytes.size() - row.stored.size();
            row.number = slot.table == WriteBack::Table::counts ? row.number + number : number;
            row.stored.assign(bytes);
        }
        ++row_changes_;
    }
    if (rows->error()) {
        rows_loaded_ = false;
        return sql::result_of(rows->error());
    }
    return 0;
}

Result KeyEntries::logged_rows(const LoggedRows*& rows)
{
    TRY(follow_store());
    if (rows_damaged_)
        return damaged_record;
    rows = &rows_logged_;
    return 0;
}

Result KeyEntries::logged_row(const WriteBack::Slot& slot, const LoggedRow*& row)
{
    row = nullptr;
    TRY(follow_store());
    if (rows_damaged_)
        return damaged_record;
    if (rows_logged_.empty())
        return 0;
    auto found = rows_logged_.find(slot);
    if (found != rows_logged_.end())
        row = &found->second;
    return 0;
}

Result KeyEntries::log_rows(std::span<const std::pair<WriteBack::Slot, LoggedRow>> rows)
{
    if (rows.empty())
        return 0;
    TRY(follow_store());
    if (rows_damaged_)
        return damaged_record;
    if (guard_)
        TRY(guard_());
    Bytes& stored = row_bytes_;
    stored.clear();
    for (const auto& [slot, row] : rows)
        put_row(stored, slot, row);
    append_check(stored, stored, row_seed(next_row_seq_));
    sql::Use step(put_rows_);
    step->bind(1, next_row_seq_).bind(2, stored);
    step->step();
    if (step->error())
        return sql::result_of(step->error());
    hold_row(next_row_seq_++, stored, held_row_seq_, held_row_check_);
    ++row_changes_;
    rows_stored_ += rows.size();
    row_bytes_stored_ += stored.size();
    in_hand_ = true;
    for (const auto& [slot, row] : rows) {
        LoggedRow& logged = rows_logged_[slot];
        row_bytes_logged_ += row.stored.size() - logged.stored.size();
        logged.number = slot.table == WriteBack::Table::counts ? logged.number + row.number : row.number;
        logged.stored = row.stored;
    }
    return 0;
}

// How many of `rows`, from the first, one statement can write at once: stock,
// or records of one archive.
size_t KeyEntries::run_at(std::span<const LoggedRows::value_type* const> rows)
{
    const WriteBack::Slot& first = rows.front()->first;
    auto joins = [&](const WriteBack::Slot& slot) {
        return slot.table == first.table && (first.table == WriteBack::Table::stock ||
                                             (first.table == WriteBack::Table::records &&
                                              archive_of_row(slot.first) == archive_of_row(first.first)));
    };
    if (first.table != WriteBack::Table::stock && first.table != WriteBack::Table::records)
        return 1;
    size_t run = 1;
    while (run < std::min(rows.size(), put_run_rows) && joins(rows[run]->first))
        ++run;
    return run;
}

sql::Statement& KeyEntries::prepared(sql::Statement& statement, const std::string& text)
{
    if (!statement)
        statement = sql::Statement(connection(), text.c_str());
    return statement;
}

// One statement, so a failure leaves none of its rows written.
Result KeyEntries::put_run(std::span<const LoggedRows::value_type* const> run)
{
    bool stock = run.front()->first.table == WriteBack::Table::stock;
    sql::Use put(stock
                     ? prepared(stock_put_run_, "INSERT OR REPLACE INTO stock(rid, warehouse, data) VALUES" +
                                                    sql::values_rows(put_run_rows, 3))
                     : records_.put_run(run.front()->first.first));
    for (size_t row = 0; row < run.size(); ++row) {
        auto first = static_cast<int>(row * 3 + 1);
        const auto& [slot, logged] = *run[row];
        put->bind(first, slot.first)
            .bind(first + 1, stock ? slot.second : logged.number)
            .bind(first + 2, logged.stored);
    }
    put->step();
    return sql::result_of(put->error());
}

Result KeyEntries::put_one(const WriteBack::Slot& slot, const LoggedRow& row)
{
    sql::Statement* statement = nullptr;
    switch (slot.table) {
    case WriteBack::Table::records:
        statement = &records_.put(slot.first);
        break;
    case WriteBack::Table::stock:
        statement =
            &prepared(stock_put_, "INSERT OR REPLACE INTO stock(rid, warehouse, data) VALUES(?1, ?2, ?3)");
        break;
    case WriteBack::Table::counts:
        statement = &prepared(count_add_,
                              "INSERT INTO tallies(archive, kind, company, value) VALUES(?1, 1, ?2, ?3) "
                              "ON CONFLICT(archive, kind, company) DO UPDATE SET value=value+excluded.value");
        break;
    case WriteBack::Table::sequences:
        statement =
            &prepared(sequence_set_,
                      "INSERT OR REPLACE INTO tallies(archive, kind, company, value) VALUES(?1, 0, 0, ?2)");
        break;
    }
    sql::Use put(*statement);
    put->bind(1, slot.first);
    if (slot.table == WriteBack::Table::records)
        put->bind(2, row.number).bind(3, row.stored);
    else if (slot.table == WriteBack::Table::stock)
        put->bind(2, slot.second).bind(3, row.stored);
    else if (slot.table == WriteBack::Table::counts)
        put->bind(2, slot.second).bind(3, row.number);
    else
        put->bind(2, row.number);
    put->step();
    return sql::result_of(put->error());
}

// In slot order, so that the rows of one page are written together.
Result KeyEntries::merge_rows()
{
    TRY(follow_store());
    if (rows_damaged_)
        return damaged_record;
    if (rows_logged_.empty())
        return 0;
    sqlite3* c = connection();
    // The rows and their leaving the log go together: a count's change merged
    // twice would count twice.
    if (sqlite3_get_autocommit(c)) {
        if (int began = sqlite3_exec(c, "BEGIN", nullptr, nullptr, nullptr); began != SQLITE_OK)
            return sql::result_of(began);
        Result merged = merge_rows();
        int ended = sqlite3_exec(c, succeeded(merged) ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
        if (failed(merged) || ended != SQLITE_OK) {
            if (!sqlite3_get_autocommit(c))
                (void)sqlite3_exec(c, "ROLLBACK", nullptr, nullptr, nullptr);
            rows_loaded_ = false; // read again as the store kept it
        }
        in_hand_ = false; // its transaction ended: other connections' commits are followed again
        return failed(merged) ? merged : sql::result_of(ended);
    }
    if (guard_)
        TRY(guard_());
    std::vector<const LoggedRows::value_type*> rows(rows_logged_.size());
    std::transform(rows_logged_.begin(), rows_logged_.end(), rows.begin(),
                   [](const auto& row) { return &row; });
    for (size_t at = 0, singly_until = 0; at < rows.size();) {
        size_t run = at < singly_until ? 1 : run_at(std::span(rows).subspan(at));
        if (run == put_run_rows) {
            Result written = put_run(std::span(rows).subspan(at, run));
            if (succeeded(written)) {
                at += run;
                continue;
            }
            // A run refused goes again row by row, so that a full disk fails it as one row.
            if (sqlite3_get_autocommit(c))
                return written;
            singly_until = at + run;
        }
        TRY(put_one(rows[at]->first, rows[at]->second));
        ++at;
    }
    sql::Use step(clear_rows_);
    step->step();
    if (step->error())
        return sql::result_of(step->error());
    rows_logged_.clear();
    row_bytes_logged_ = rows_stored_ = row_bytes_stored_ = 0;
    held_row_seq_ = 0;
    ++row_changes_;
    in_hand_ = true;
    return 0;
}

// The stock of 20,000 articles lies on about a thousand pages, and a merge of
// a few hundred movements' rows rewrites each of them once: about three pages
// a movement, where each wrote ten. What the log's rows store is what every
// opening reads and checks whole, some 3 ms a megabyte (a connection that
// follows another reads only what each commit added), so it is bounded as it
// is stored: a slot rewritten at every commit (a counter, a balance) adds a
// stored row each time. Four times as much saved a movement two or three
// pages of sixteen, and halved what a process killed at random moments had
// written, its openings reading the log so much longer.
bool KeyEntries::rows_due() const
{
    constexpr size_t merged_rows = 16384, merged_bytes = 1 << 20;
    return rows_stored_ >= merged_rows || row_bytes_stored_ >= merged_bytes;
}

} // namespace velto::db
