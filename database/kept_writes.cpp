// The store's records, figures, counts and numbers as the open transaction
// left them: what it wrote last waits in memory until a commit, a read the
// memory cannot answer, or the end of a call that let it grow large.
#include "database/db.h"
#include "database/server_detail.h"

#include <algorithm>
#include <optional>

namespace velto::db {

namespace {

using Table = WriteBack::Table;

// Enough for the hot records of a transaction that posts entries; beyond it
// what waits would hold more memory than the writes it saves are worth.
constexpr size_t large_kept = size_t{1} << 20;
// The stored rows it replaces wait beyond it up to this, which holds a few
// thousand parties and accounts, each posted every few drains.
constexpr size_t replaced_kept = 12 * large_kept;

// A commit whose writes are no larger goes to the rows' log; a larger one,
// which rewrites much of a table anyway, to the tables.
constexpr size_t logged_commit = 256 * 1024;
} // namespace

// Only the writer keeps writes, and only inside a transaction or a call's savepoint,
// whose end writes them.
bool Server::keeps_writes() const
{
    return statements_ == writer_statements_.get() && (depth_ > 0 || kept_.in_savepoint());
}

Result Server::read_row(int64_t rid, Bytes& data)
{
    if (keeps_writes()) {
        if (rewritten_.takes(rid))
            for (size_t n = rewritten_.places.size(); n-- > 0;)
                if (rewritten_.places[n].first == rid) {
                    data = rewritten_.values[n].data;
                    return 0;
                }
        if (const WriteBack::Value* kept = kept_.find({Table::records, rid, 0})) {
            if (kept->compact)
                return expand_bytes(bytes_of(kept->data), data);
            data = kept->data;
            return 0;
        }
    }
    const TableRow* logged = nullptr;
    TRY(logged_row({Table::records, rid, 0}, logged));
    if (logged)
        return expand_checked(bytes_of(logged->stored), data);
    sql::Statement& statement = statements_->records.get(rid);
    if (!statement && !statements_->records.has_table_of(rid))
        return no_record;
    sql::Use get(statement);
    if (!get->bind(1, rid).step())
        return get->error() ? sql::result_of(get->error()) : no_record;
    return expand_checked(get->blob(1), data);
}

Result Server::logged_row(const WriteBack::Slot& slot, const TableRow*& row)
{
    return statements_->entries.logged_row(slot, row);
}

Result Server::keep_write(const WriteBack::Slot& slot, WriteBack::Value value, Row row)
{
    if (!keeps_writes()) {
        TRY(merge_logged_rows());
        return write_slot(slot, value);
    }
    kept_.set(slot, std::move(value), row);
    return 0;
}

Result Server::keep_row(int64_t rid, int64_t company, Bytes data, Row row, const Bytes* compact)
{
    WriteBack::Slot slot{Table::records, rid, 0};
    if (compact && keeps_writes() && !rewritten_.takes(rid))
        return keep_write(slot, {company, *compact, true}, row);
    if (!rewritten_.takes(rid) || !keeps_writes())
        return keep_write(slot, {company, std::move(data)}, row);
    kept_.erase(slot); // set before the rewrite began, by a watch
    rewritten_.places.push_back(slot);
    rewritten_.values.push_back({company, std::move(data)});
    return rewritten_.places.size() < put_run_rows ? Result{0} : write_rewritten_rows();
}

Result Server::write_rewritten_rows()
{
    if (rewritten_.places.empty())
        return 0;
    std::vector<WriteBack::Drained> run;
    run.reserve(rewritten_.places.size());
    for (size_t n = 0; n < rewritten_.places.size(); ++n)
        run.push_back({rewritten_.places[n], &rewritten_.values[n]});
    size_t written = 0;
    Result stored = write_slots(run, written);
    rewritten_.places.clear();
    rewritten_.values.clear();
    return stored;
}

Result Server::remove_row(int64_t rid)
{
    TRY(write_rewritten_rows());
    TRY(guard_call());
    TRY(merge_logged_rows(Table::records, rid, rid));
    kept_.erase({Table::records, rid, 0});
    sql::Use erase(statements_->records.erase(rid));
    erase->bind(1, rid).step();
    return sql::result_of(erase->error());
}

Result Server::read_part(int64_t rid, int64_t slot, Bytes& data)
{
    if (keeps_writes())
        if (const WriteBack::Value* kept = kept_.find({Table::stock, rid, slot})) {
            data = kept->data;
            return 0;
        }
    const TableRow* logged = nullptr;
    TRY(logged_row({Table::stock, rid, slot}, logged));
    if (logged)
        return expand_checked(bytes_of(logged->stored), data);
    if (parts_read_.on && parts_read_.rid == rid) {
        for (const auto& [stored_slot, stored] : parts_read_.read())
            if (stored_slot == slot)
                return expand_checked({reinterpret_cast<const unsigned char*>(stored.data()), stored.size()},
                                      data);
        if (parts_read_.whole)
            return no_record;
    }
    sql::Use get(statements_->stock_get);
    if (!get->bind(1, rid).bind(2, slot).step())
        return get->error() ? sql::result_of(get->error()) : no_record;
    return expand_checked(get->blob(0), data);
}

// A failure leaves the parts to be read one by one, which meets it again. A
// record held in many warehouses has the rest of its parts read one by one.
void Server::read_parts_ahead(int64_t rid)
{
    constexpr int64_t most_read = 8; // the figures, the revisions and two warehouses'
    auto& parts = parts_read_.parts;
    size_t& count = parts_read_.count;
    count = 0;
    sql::Use all(statements_->stock_of_record);
    all->bind(1, rid).bind(2, most_read);
    while (all->step()) {
        if (count == parts.size())
            parts.emplace_back();
        auto& [slot, bytes] = parts[count++];
        slot = all->integer(0);
        all->bytes_into(1, bytes);
    }
    parts_read_.rid = rid;
    parts_read_.on = all->error() == 0;
    parts_read_.whole = count < static_cast<size_t>(most_read);
}

namespace {

// The slots a row of the stock table can lie in beside its record.
bool is_slot(int64_t slot)
{
    constexpr int64_t most_warehouses = INT16_MAX;
    return (slot >= 1 && slot <= most_warehouses) || slot == company_figures_slot ||
           slot == company_revisions_slot || slot == rule_aside_slot ||
           (slot < warehouse_revisions_slot && slot >= warehouse_revisions_slot - most_warehouses);
}

// Whether an archive so described keeps rows in the slot: its warehouses'
// stock and their revisions only where the record is split by warehouse, a
// company's figures only where it has some. One not described: any slot.
bool keeps_slot(const ArchiveDesc* desc, int64_t slot)
{
    if (!desc)
        return true;
    if (slot >= 1 || slot < warehouse_revisions_slot)
        return desc->warehouse_offset != 0;
    if (slot == company_figures_slot)
        return !desc->company_parts.empty();
    return true;
}

// The row keys of one archive's table as the table lies, walked up to each
// stock row in turn: a merge of two ordered walks, where a look-up of each
// row's record would cost a search and the record's read.
class RowKeysWalk
{
public:
    RowKeysWalk() = default;
    ~RowKeysWalk() { stop(); }
    RowKeysWalk(const RowKeysWalk&) = delete;
    RowKeysWalk& operator=(const RowKeysWalk&) = delete;

    // Starts over the rows of the archive whose table `keys` reads.
    void start(sql::Statement& keys, uint32_t archive)
    {
        stop();
        keys_ = &keys;
        at_ = last_shared_ = INT64_MIN;
        ended_ = false;
        in_order_ = true;
        error_ = 0;
        keys.begin_use();
        uint64_t first = uint64_t{archive} << archive_shift;
        keys.bind(1, static_cast<int64_t>(first))
            .bind(2, static_cast<int64_t>(first | ((uint64_t{1} << archive_shift) - 1)));
    }

    // Whether the walk meets `rid`, or before it the record of the shared set
    // whose row is `shared`; rows are asked in their order.
    bool meets(int64_t rid, int64_t shared)
    {
        while (!ended_ && at_ < rid)
            step();
        return (!ended_ && at_ == rid) || last_shared_ == shared;
    }
    // A failed step, or keys out of their order, which only a damaged page
    // gives: a search could then miss a row the walk met.
    Result damage() const { return failed(error_) ? error_ : in_order_ ? Result{0} : damaged_record; }

private:
    void stop()
    {
        if (keys_)
            keys_->reset();
        keys_ = nullptr;
    }
    void step()
    {
        if (!ended_ && (at_ & (company_limit - 1)) == 0)
            last_shared_ = at_;
        if (!keys_->step()) {
            ended_ = true;
            error_ = sql::result_of(keys_->error());
            return;
        }
        int64_t rid = keys_->integer(0);
        in_order_ = in_order_ && rid > at_;
        at_ = rid;
    }

    sql::Statement* keys_ = nullptr;
    int64_t at_ = INT64_MIN;
    int64_t last_shared_ = INT64_MIN;
    bool ended_ = false;
    bool in_order_ = true;
    Result error_ = 0;
};

} // namespace

// A company's figures of a record, and its stock, lie under the record's row
// key and a slot; a row that is missing reads as zeros, as one never posted. A
// flipped bit of that key hides the row, and a check of the books would then
// report the damage as differences. Every row must follow the one before, lie
// in a slot its archive keeps, under a company that is there, and belong to a
// record that is there. What a row holds is checked where it is read, as every
// read of it expands it. A report that reads the figures of a few archives
// leaves out only the match of what the rules keep aside beside the others'
// records: every row's key is still read where it lies, so one that a flipped
// bit moved is met all the same.
Result Server::check_stock_rows(std::span<const Tag> read)
{
    ReadCall call(*this);
    TRY(call.ready());
    sqlite3* connection = statements_->entries.connection();
    sql::ReadTransaction reading(connection);
    sql::Statement keys(connection, "SELECT rid, warehouse FROM stock");
    auto described = [&](uint32_t code) -> const ArchiveDesc* {
        for (const auto& [tag, desc] : archives_)
            if (archive_code(tag) == code)
                return &desc;
        return nullptr;
    };
    auto is_read = [&](int64_t rid) {
        return read.empty() || std::any_of(read.begin(), read.end(),
                                           [&](Tag tag) { return archive_code(tag) == archive_of_row(rid); });
    };
    Bytes data;
    // A company's rows lie under its number, which its status record bears.
    std::vector<int64_t> companies{0};
    sql::Statement statuses(connection,
                            ("SELECT 1 FROM " + records_table(archive_code(status_tag).value_or(0)) +
                             " WHERE rid BETWEEN ?1 AND ?2")
                                .c_str());
    auto check_company = [&](int64_t rid) -> Result {
        int64_t company = rid & (company_limit - 1);
        if (std::find(companies.begin(), companies.end(), company) != companies.end())
            return 0;
        auto [first, last] = row_keys_of_all_companies(status_tag, static_cast<int32_t>(company));
        bool stored = false;
        if (statuses) {
            sql::Use status(statuses);
            stored = status->bind(1, first).bind(2, last).step();
            TRY(sql::result_of(status->error()));
        }
        if (!stored) {
            Result found = read_row(first, data); // one this transaction wrote
            TRY(found == no_record ? damaged_record : found);
        }
        companies.push_back(company);
        return 0;
    };
    std::pair<int64_t, int64_t> before{INT64_MIN, INT64_MIN};
    RowKeysWalk records; // of the archive of the rows being read
    const ArchiveDesc* desc = nullptr;
    bool archive_read = true;
    std::optional<int64_t> matched; // the row whose record was met last
    // The table's rows in order with the log's laid over them: a row removed
    // takes the log to the table first, so the log only adds or replaces.
    const KeyEntries::LoggedRows* logged = nullptr;
    TRY(statements_->entries.logged_rows(logged));
    auto in_log = logged->lower_bound({Table::stock, INT64_MIN, INT64_MIN});
    bool in_table = keys.step();
    auto next = [&](std::pair<int64_t, int64_t>& key) {
        bool logged_next = in_log != logged->end() && in_log->first.table == Table::stock;
        if (!in_table && !logged_next)
            return false;
        std::pair<int64_t, int64_t> logged_key{INT64_MAX, INT64_MAX};
        if (logged_next)
            logged_key = {in_log->first.first, in_log->first.second};
        std::pair<int64_t, int64_t> stored_key{INT64_MAX, INT64_MAX};
        if (in_table)
            stored_key = {keys.integer(0), keys.integer(1)};
        key = std::min(stored_key, logged_key);
        if (in_table && stored_key == key)
            in_table = keys.step();
        if (logged_next && logged_key == key)
            ++in_log;
        return true;
    };
    std::pair<int64_t, int64_t> key;
    for (bool first = true; next(key); first = false) {
        bool same_archive = !first && archive_of_row(key.first) == archive_of_row(before.first);
        if (!same_archive) {
            TRY(records.damage());
            if (!statements_->records.has_table_of(key.first))
                return damaged_record;
            sql::Statement& statement = statements_->records.row_keys(key.first);
            if (!statement)
                return damaged_record;
            records.start(statement, archive_of_row(key.first));
            desc = described(archive_of_row(key.first));
            archive_read = is_read(key.first);
        }
        if (key <= before || !is_slot(key.second) || !keeps_slot(desc, key.second))
            return damaged_record;
        TRY(check_company(key.first));
        before = key;
        if (key.first == matched || (key.second == rule_aside_slot && !archive_read))
            continue;
        matched = key.first;
        // The record of a company's own set, or the shared one.
        auto shared = static_cast<int64_t>(static_cast<uint64_t>(key.first) & ~uint64_t{company_limit - 1});
        if (records.meets(key.first, shared))
            continue;
        TRY(records.damage());
        // A record written in this transaction may not be in its table yet.
        Result found = read_row(key.first, data);
        if (found == no_record && shared != key.first)
            found = read_row(shared, data);
        if (found == no_record)
            return damaged_record;
        TRY(found);
    }
    TRY(sql::result_of(keys.error()));
    return records.damage();
}

Result check_stock_rows(std::span<const Tag> read)
{
    return Server::instance().check_stock_rows(read);
}

Result Server::keep_part(int64_t rid, int64_t slot, Bytes data, Row row)
{
    return keep_write({Table::stock, rid, slot}, {0, std::move(data)}, row);
}

Result Server::remove_parts(int64_t first, int64_t last)
{
    TRY(guard_call());
    TRY(merge_logged_rows(Table::stock, first, last));
    kept_.erase_range(Table::stock, first, last);
    sql::Use erase(statements_->stock_delete);
    erase->bind(1, first).bind(2, last).step();
    return sql::result_of(erase->error());
}

// A count moves by the sum of what the transaction added and removed.
Result Server::count_records(Tag tag, int64_t company, int64_t delta)
{
    WriteBack::Slot slot{Table::counts, tag.value, company};
    const WriteBack::Value* kept = keeps_writes() ? kept_.find(slot) : nullptr;
    return keep_write(slot, {(kept ? kept->number : 0) + delta, {}});
}

Result Server::counted_records(Tag tag, int64_t company, int64_t& count)
{
    const WriteBack::Value* kept = keeps_writes() ? kept_.find({Table::counts, tag.value, company}) : nullptr;
    const TableRow* logged = nullptr;
    TRY(logged_row({Table::counts, tag.value, company}, logged));
    sql::Use get(statements_->count_get);
    get->bind(1, tag.value).bind(2, company);
    count = (get->step() ? get->integer(0) : 0) + (kept ? kept->number : 0) + (logged ? logged->number : 0);
    return sql::result_of(get->error());
}

Result Server::keep_last_id(Tag tag, int64_t last)
{
    return keep_write({Table::sequences, tag.value, 0}, {last, {}});
}

const int64_t* Server::kept_last_id(Tag tag) const
{
    const WriteBack::Value* kept = keeps_writes() ? kept_.find({Table::sequences, tag.value, 0}) : nullptr;
    return kept ? &kept->number : nullptr;
}

namespace {

// A record's row as stored, with its check.
const std::string& checked_row(const WriteBack::Value& value)
{
    if (!value.compact)
        return checked_compacted(value.data);
    thread_local std::string form;
    checked_form_of_compact(value.data, form);
    return form;
}

} // namespace

Result Server::write_slot(const WriteBack::Slot& slot, const WriteBack::Value& value)
{
    TRY(guard_call());
    Statements& statements = *writer_statements_;
    auto statement_of = [&](Table table) -> sql::Statement& {
        switch (table) {
        case Table::records:
            return statements.records.put(slot.first);
        case Table::stock:
            return statements.stock_put;
        case Table::counts:
            return statements.count_add;
        case Table::sequences:
            break;
        }
        return statements.sequence_set;
    };
    sql::Use put(statement_of(slot.table));
    put->bind(1, slot.first);
    if (slot.table == Table::sequences)
        put->bind(2, value.number);
    else if (slot.table == Table::records)
        put->bind(2, value.number).bind(3, checked_row(value));
    else if (slot.table == Table::stock)
        put->bind(2, slot.second).bind(3, checked_compacted(value.data));
    else
        put->bind(2, slot.second).bind(3, value.number);
    put->step();
    return sql::result_of(put->error());
}

namespace {

// How many of `slots`, from the first, one statement can write at once: stock,
// or records of one archive.
size_t run_at_start(std::span<const WriteBack::Drained> slots)
{
    const WriteBack::Slot& first = slots.front().slot;
    auto joins = [&](const WriteBack::Slot& slot) {
        return slot.table == first.table &&
               (first.table == Table::stock ||
                (first.table == Table::records && archive_of_row(slot.first) == archive_of_row(first.first)));
    };
    size_t run = 1;
    while (run < std::min(slots.size(), put_run_rows) && joins(slots[run].slot))
        ++run;
    return run;
}

} // namespace

// SQLite undoes a run it fails to write as one statement, and keeps the
// transaction open where a single write's failure, a full disk above all, would
// end it. The run's rows then go one at a time, so that the failure is met and
// reported as a single write meets it.
Result Server::write_slots(std::span<const WriteBack::Drained> slots, size_t& written)
{
    written = 0;
    TRY(merge_logged_rows()); // which the rows written here would lie beneath
    size_t singly_until = 0;
    for (written = 0; written < slots.size();) {
        size_t run = written < singly_until ? 1 : run_at_start(slots.subspan(written));
        if (run == put_run_rows) {
            Result stored = write_run(slots.subspan(written, run));
            if (succeeded(stored)) {
                written += run;
                continue;
            }
            if (!connection_->in_transaction())
                return stored;
            singly_until = written + run;
        }
        TRY(write_slot(slots[written].slot, *slots[written].value));
        ++written;
    }
    return 0;
}

// One statement, so a failure leaves none of its rows written.
Result Server::write_run(std::span<const WriteBack::Drained> run)
{
    TRY(guard_call());
    // Bound where they lie, so each row needs a stored form of its own.
    thread_local std::array<std::string, put_run_rows> forms;
    bool stock = run.front().slot.table == Table::stock;
    sql::Use put(stock ? writer_statements_->stock_put_run
                       : writer_statements_->records.put_run(run.front().slot.first));
    for (size_t row = 0; row < run.size(); ++row) {
        auto first = static_cast<int>(row * 3 + 1);
        const WriteBack::Drained& drained = run[row];
        if (drained.value->compact)
            checked_form_of_compact(drained.value->data, forms[row]);
        else
            checked_form(drained.value->data, forms[row]);
        put->bind(first, drained.slot.first)
            .bind(first + 1, stock ? drained.slot.second : drained.value->number)
            .bind(first + 2, forms[row]);
    }
    put->step();
    return sql::result_of(put->error());
}

KeyEntries* Server::kept_entries()
{
    return writer_statements_ ? &writer_statements_->entries : nullptr;
}

void Server::set_kept_savepoint()
{
    kept_.set_savepoint();
    if (KeyEntries* entries = kept_entries())
        entries->set_savepoint();
}

void Server::release_kept_savepoint()
{
    kept_.release_savepoint();
    if (KeyEntries* entries = kept_entries())
        entries->release_savepoint();
}

void Server::undo_kept_savepoint()
{
    kept_.undo_savepoint();
    if (KeyEntries* entries = kept_entries())
        entries->undo_savepoint();
}

void Server::clear_kept()
{
    kept_.clear();
    if (KeyEntries* entries = kept_entries())
        entries->clear();
}

// The entry blocks, all written, stay for the next transaction: their first
// use there asks whether another connection wrote the store meanwhile.
void Server::end_kept()
{
    if (KeyEntries* entries = kept_entries())
        entries->ended();
}

Result Server::write_kept()
{
    KeyEntries* entries = kept_entries();
    if (entries && rewritten_.places.empty() && kept_.bytes() <= logged_commit)
        TRY(log_kept_rows(*entries));
    else
        TRY(write_kept_records());
    return entries ? entries->write() : Result{0};
}

Result Server::log_kept_rows(KeyEntries& entries)
{
    if (!kept_.empty()) {
        TRY(kept_.drain([&](std::span<const WriteBack::Drained> slots, size_t& written) {
            if (logging_.size() < slots.size())
                logging_.resize(slots.size());
            for (size_t at = 0; at < slots.size(); ++at) {
                const WriteBack::Drained& drained = slots[at];
                auto& [slot, row] = logging_[at];
                slot = drained.slot;
                row.number = drained.value->number;
                if (drained.slot.table == Table::records && drained.value->compact)
                    checked_form_of_compact(drained.value->data, row.stored);
                else if (drained.slot.table == Table::records || drained.slot.table == Table::stock)
                    checked_form(drained.value->data, row.stored);
                else
                    row.stored.clear();
            }
            written = 0;
            TRY(entries.log_rows(std::span(logging_).first(slots.size())));
            written = slots.size();
            return Result{0};
        }));
    }
    return entries.rows_due() ? merge_logged_rows() : Result{0};
}

Result Server::merge_logged_rows()
{
    KeyEntries* entries = kept_entries();
    return entries ? entries->merge_rows() : Result{0};
}

Result Server::merge_logged_rows(WriteBack::Table table, int64_t low, int64_t high)
{
    KeyEntries* entries = kept_entries();
    const KeyEntries::LoggedRows* rows = nullptr;
    if (!entries)
        return 0;
    TRY(entries->logged_rows(rows));
    auto at = rows->lower_bound({table, low, INT64_MIN});
    if (at == rows->end() || at->first.table != table || at->first.first > high)
        return 0;
    return merge_logged_rows();
}

Result Server::write_kept_records()
{
    TRY(merge_logged_rows());
    TRY(write_rewritten_rows());
    return kept_.drain([&](std::span<const WriteBack::Drained> slots, size_t& written) {
        return write_slots(slots, written);
    });
}

// Once the call's savepoint is let go, so that no savepoint copies every page
// the writing touches. The call's changes are then the transaction's, and no
// savepoint could undo them alone: a failure ends the whole transaction, as a
// full disk mostly does by itself.
Result Server::write_kept_between_calls(Result call)
{
    Result written = write_kept_if_large();
    if (KeyEntries* entries = kept_entries(); entries && succeeded(written))
        written = entries->make_room_ahead();
    if (succeeded(written))
        return call;
    std::string cause = written == storage_failure ? sql::last_failure_text() : "";
    if (connection_->in_transaction())
        (void)connection_->run("ROLLBACK");
    note_lost_transaction(written);
    if (written == storage_failure)
        log_storage_failure(cause);
    return written;
}

Result Server::write_kept_if_large()
{
    if (kept_.grown() <= large_kept)
        return 0;
    auto write = [&](std::span<const WriteBack::Drained> slots, size_t& written) {
        return write_slots(slots, written);
    };
    TRY(kept_.drain_cold(write, replaced_kept));
    // What is set again and again stays, unless it grew large itself. The
    // entry blocks keep to a budget of their own.
    return kept_.bytes() > large_kept + replaced_kept ? write_kept_records() : Result{0};
}

} // namespace velto::db
