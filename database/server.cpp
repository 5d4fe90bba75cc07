/*
 * Keeps the archives in one SQLite file and runs the calls that clients make on it, under one
 * mutex. A file has to be loaded and the thread logged in before it can write or begin a
 * transaction. Two connections serve the file: the writer carries the changes, while the reader
 * shows the committed state to other threads as long as a transaction is open. Write calls are
 * guarded by a savepoint or by the transaction around them, and transactions nest by levels.
 * Whenever changes are undone, the figures remembered from them are dropped too, so memory and
 * file stay in step.
 */
#include "database/archive_file.h"
#include "database/rules/accounting.h"
#include "database/rules/warehouse.h"
#include "database/server_detail.h"
#include "platform/dates/dates.h"
#include "records/archive_catalog.h"

#include <algorithm>
#include <ranges>
#include <sqlite3.h>

namespace velto::db {

// The loop does not stop at the first match, so several field lists with the same tag all add
// their links.
ArchiveDesc stored_archive_desc(const ArchiveLayout& layout)
{
    ArchiveDesc desc = archive_desc(layout);
    desc.rolled_year = rolled_year_of(layout.tag);
    for (const StoredFields& archive : stored_archive_fields())
        if (archive.tag == layout.tag)
            add_links(desc, archive.fields, archive.info);
    return desc;
}

namespace {

// Each thread is its own client: login sets this id, logout puts it back to 0, and the other
// methods find the caller by it.
thread_local int32_t thread_client = 0;

} // namespace

// One set of statements belongs to one connection. In tallies, kind 0 holds an archive's sequence,
// under company 0, and kind 1 its record count for each company. The count is changed by adding: a
// stored 5 with -1 bound as the third value becomes 4, and a missing row starts at the value
// itself.
Server::Statements::Statements(sqlite3* c, bool writer)
    : records(c), entries(c, writer),
      sequence_get(c, "SELECT value FROM tallies WHERE archive=?1 AND kind=0 AND company=0"),
      sequence_set(c, "INSERT OR REPLACE INTO tallies(archive, kind, company, value) VALUES(?1, 0, 0, ?2)"),
      count_get(c, "SELECT value FROM tallies WHERE archive=?1 AND kind=1 AND company=?2"),
      count_add(c, "INSERT INTO tallies(archive, kind, company, value) VALUES(?1, 1, ?2, ?3) "
                   "ON CONFLICT(archive, kind, company) DO UPDATE SET value=value+excluded.value"),
      stock_get(c, "SELECT data FROM stock WHERE rid=?1 AND warehouse=?2"),
      stock_of_record(c, "SELECT warehouse, data FROM stock WHERE rid=?1 LIMIT ?2"),
      stock_put(c, "INSERT OR REPLACE INTO stock(rid, warehouse, data) VALUES(?1, ?2, ?3)"),
      stock_delete(c, "DELETE FROM stock WHERE rid BETWEEN ?1 AND ?2"),
      notes_get(c, "SELECT data FROM notes WHERE rid=?1"),
      notes_put(c, "INSERT OR REPLACE INTO notes(rid, data) VALUES(?1, ?2)"),
      notes_delete(c, "DELETE FROM notes WHERE rid=?1"),
      stock_put_run(
          c, ("INSERT OR REPLACE INTO stock(rid, warehouse, data) VALUES" + sql::values_rows(put_run_rows, 3))
                 .c_str()),
      sets_with_records(c, "SELECT company FROM tallies WHERE archive=?1 AND kind=1 AND value>0"),
      savepoint(c, "SAVEPOINT velto_call"), release(c, "RELEASE velto_call"),
      rollback_to(c, "ROLLBACK TO velto_call"), read_begin(c, "BEGIN"), read_end(c, "COMMIT")
{}

Server::Server()
{
    add_accounting_rules(rules_);
    add_warehouse_rules(rules_);
}
Server::~Server()
{
    unload();
}

// Built at the first use and shared by the whole process; C++ makes this first construction happen
// once even when threads race for it.
Server& Server::instance()
{
    static Server server;
    return server;
}

// ---- The file -----------------------------------------------------------------

Result Server::create_archive(const std::string& path)
{
    return create_archive_file(path, schema_version);
}

Result Server::load(const std::string& path)
{
    int32_t version = 0;
    // If a file is already loaded this fails and returns here, before the unload below, so the
    // loaded file stays open.
    TRY(open_file(path, version));
    if (version == schema_version)
        return 0;
    Result carried = carry_masters();
    // A file whose keys could not be carried over is closed again instead of being served half
    // converted.
    if (failed(carried))
        unload();
    return carried;
}

// A file of the layout before keys carried their rows' master has those keys
// listed again, in a call of its own, and is stamped with the layout once they are.
Result Server::carry_masters()
{
    // The tags are copied out in a block of their own, because login takes the same mutex.
    std::vector<Tag> tags;
    {
        std::lock_guard guard(mutex_);
        for (const auto& [tag, desc] : archives_)
            if (std::ranges::any_of(desc.keys, [](const KeyDesc& key) { return !key.master_parts.empty(); }))
                tags.push_back(tag);
    }
    // The rebuild needs a client, so a temporary one logs in on this thread and the caller's id is
    // put back afterwards, whatever the rebuild gave.
    int32_t had = thread_client;
    Result client = login();
    if (failed(client))
        return client;
    // A failure is the opening's, told to its caller as the file's own conversion's is.
    opening_ = true;
    Result listed = rebuild_indexes(tags, true);
    opening_ = false;
    (void)logout();
    thread_client = had;
    TRY(listed);
    std::lock_guard guard(mutex_);
    // Stamped last: if the rebuild fails the file keeps its old version, and the next load tries
    // again.
    std::string stamp = "PRAGMA user_version=" + std::to_string(schema_version);
    return sql::result_of(connection_->run(stamp.c_str()));
}

// Describes the archives, checks their keys, opens both connections and prepares their statements.
// The connections stay in a local variable until the last step that can return an error, so a
// failed open leaves no file marked as loaded.
Result Server::open_file(const std::string& path, int32_t& version)
{
    std::lock_guard guard(mutex_);
    if (files_)
        return bad_argument;
    for (const ArchiveLayout* layout : stored_archives())
        if (archive_code(layout->tag))
            archives_[layout->tag] = stored_archive_desc(*layout);
    describe_own_archives();
    // Needs the complete set of descriptions, since a rows archive may come before its master.
    link_masters();
    // An uneven key would list its entries out of order.
    if (!std::ranges::all_of(archives_ | std::views::values, even_keys))
        return bad_argument;
    auto files = std::make_unique<ArchiveConnections>();
    TRY(open_archive_file(path, schema_version, *files));
    std::vector<uint32_t> codes;
    for (Tag tag : archives_ | std::views::keys)
        codes.push_back(*archive_code(tag));
    // The tables have to exist first, as SQLite cannot prepare a statement on a table that is
    // missing.
    TRY(make_record_tables(files->writer, codes));
    writer_statements_ = std::make_unique<Statements>(files->writer.handle(), true);
    writer_statements_->entries.set_guard([this] { return guard_call(); });
    reader_statements_ = std::make_unique<Statements>(files->reader.handle(), false);
    damaged_archive_ = 0;
    for (Statements* statements : {writer_statements_.get(), reader_statements_.get()})
        statements->entries.set_damage_hook([this](std::string_view first) { heard_damage(first); });
    version = files->version;
    files_ = std::move(files);
    path_ = path;
    connection_ = &files_->writer;
    // Selects the writer's statements, which therefore must have been made by now.
    use_committed(false);
    open_change_queue();
    return 0;
}

// Called under the call's lock, inside a read: it only remembers.
void Server::heard_damage(std::string_view first)
{
    std::optional<uint32_t> code = entry_archive_code(first);
    for (const auto& [tag, desc] : archives_)
        if (code && archive_code(tag) == code)
            damaged_archive_ = tag.value;
}

// Hands the result back unchanged, so it can be wrapped around a read; damage also leaves the
// archive's tag behind for damaged_archive.
Result Server::noted_damage(Result read, const ArchiveDesc& desc)
{
    if (read == damaged_page)
        damaged_archive_ = desc.tag.value;
    return read;
}

Tag damaged_archive()
{
    return Tag(Server::instance().damaged_archive());
}

// Closes the file and brings the server back to its unloaded state. An open transaction is rolled
// back, so its changes are lost. With nothing loaded it merely clears empty state, which lets the
// destructor call it regardless.
void Server::unload()
{
    std::lock_guard guard(mutex_);
    if (depth_ > 0)
        (void)connection_->run("ROLLBACK");
    depth_ = 0;
    lost_ = 0;
    clear_kept();
    if (files_)
        (void)write_pending_logs();
    // The key entries' log stays as the last commit left it: every reader lays
    // it over the blocks, and merging a small one rewrites a block for nearly
    // each of its changes. A commit merges it once it has grown.
    scans_.clear();
    locks_.clear();
    status_figures_cache_.clear();
    backup_tried_ = DayNumber();
    common_flags_ = 0;
    clients_.clear();
    issued_ids_.clear();
    forget_derived_state();
    // The statements go before the connections they were prepared on, because SQLite does not
    // fully close a connection that still has some.
    statements_ = nullptr;
    writer_statements_.reset();
    reader_statements_.reset();
    connection_ = nullptr;
    files_.reset();
    // Wakes the threads waiting for a transaction to end; they then find no file and answer
    // not_loaded.
    idle_.notify_all();
}

Result Server::limit_size(int64_t pages)
{
    Call call(*this);
    if (!connection_)
        return not_loaded;
    // SQLite does not lower this limit beneath the pages that the file already has.
    sqlite3_exec(connection_->handle(), ("PRAGMA max_page_count=" + std::to_string(pages)).c_str(), nullptr,
                 nullptr, nullptr);
    return 0;
}

Result Server::describe(ArchiveDesc desc)
{
    std::lock_guard guard(mutex_);
    if (!even_keys(desc))
        return bad_argument;
    // Copied because the description is moved away below while the tag is still needed.
    Tag tag = desc.tag;
    if (!desc.rolled_year)
        desc.rolled_year = rolled_year_of(tag);
    // A tag without a code gets neither a table nor a description, yet the call succeeds.
    if (std::optional<uint32_t> code = archive_code(tag)) { // the store keeps tags of capitals and digits
        if (files_)
            TRY(make_record_tables(*connection_, std::span(&*code, 1)));
        archives_[tag] = std::move(desc);
        link_masters();
    }
    ++context_epoch_;
    forget_reads(tag);
    lasting_.clear();
    return 0;
}

// Each rows archive learns its master, whose parts its keys may carry.
void Server::link_masters()
{
    // Cleared first, so that a master whose description was replaced does not linger in its former
    // rows archive.
    for (auto& [tag, desc] : archives_)
        desc.master = Tag();
    for (const auto& [tag, desc] : archives_)
        if (auto rows = desc.rows ? archives_.find(desc.rows) : archives_.end(); rows != archives_.end())
            rows->second.master = tag;
}

// Forgets the description and what was read through it; the records in the file are not touched.
void Server::withdraw(Tag tag)
{
    std::lock_guard guard(mutex_);
    archives_.erase(tag);
    ++context_epoch_;
    forget_reads(tag);
    lasting_.clear();
}

// Points the reads at one connection together with the figures remembered for that same state.
// They have to change as one, or a count from an open transaction could be mixed with committed
// records.
void Server::use_committed(bool committed)
{
    statements_ = committed ? reader_statements_.get() : writer_statements_.get();
    active_ranks_ = committed ? &committed_ranks_ : &ranks_;
    active_sharing_words_ = committed ? &committed_sharing_words_ : &sharing_words_;
    active_roll_counts_ = committed ? &committed_roll_counts_ : &roll_counts_;
    ++context_epoch_;
}

sqlite3* Server::reading_connection() const
{
    return statements_ == reader_statements_.get() ? files_->reader.handle() : files_->writer.handle();
}

// Drops what was worked out from records that a rollback may have taken back. The change words go
// up as well, so whoever compares them sees a change and reads again.
void Server::forget_derived_state()
{
    ranks_.clear();
    sharing_words_.clear();
    roll_counts_.clear();
    first_warehouses_.clear();
    change_flags_.clear();
    cached_records_.clear();
    cached_lookups_.clear();
    cached_revisions_.clear();
    free_numbers_.clear();
    stored_ids_.clear();
    lasting_.clear();
    ++generation_;
    ++context_epoch_;
    for (auto& [tag, word] : change_words_)
        ++word;
}

void Server::changed(Tag tag)
{
    forget_reads(tag);
    note_change(tag);
}

void Server::note_change(Tag tag)
{
    // The remembered first warehouses depend on this archive alone, so changes to other archives
    // leave them be.
    if (tag == warehouse_tag) {
        first_warehouses_.clear();
        ++context_epoch_;
    }
    ++change_words_[tag];
    ++generation_;
}

// An archive with no change noted answers 0.
uint32_t Server::change_word(Tag tag) const
{
    std::lock_guard guard(mutex_);
    auto found = change_words_.find(tag);
    return found == change_words_.end() ? 0 : found->second;
}

// ---- Calls --------------------------------------------------------------------

Server::Call::Call(Server& server) : server_(server), lock_(server.mutex_)
{
    // Waits until no transaction is open or the open one is this thread's own. The wait gives up
    // the mutex, so the owner can go on and finish.
    server_.idle_.wait(lock_, [&] {
        return server_.depth_ == 0 || server_.transaction_thread_ == std::this_thread::get_id();
    });
}

Server::Call::Call(Server& server, NoWait) : server_(server), lock_(server.mutex_) {}

// The body runs before the lock is released, so the next call finds the writer's statements
// selected.
Server::Call::~Call()
{
    server_.use_committed(false);
}

Server::ReadCall::ReadCall(Server& server) : Call(server, NoWait{})
{
    // Does not wait for another thread's transaction but reads around it. While thread A has one
    // open, thread B sees the state before A's begin, and A sees its own changes.
    server_.use_committed(server_.depth_ > 0 && server_.transaction_thread_ != std::this_thread::get_id());
}

Result Server::Call::ready() const
{
    if (!server_.files_)
        return not_loaded;
    return server_.current_client() ? Result{0} : bad_argument;
}

// Opens the guard under which one write runs. The checks come first, so a refused call leaves
// nothing to undo; finish must follow, or the destructor counts the call as failed.
Result Server::WriteCall::open()
{
    TRY(ready());
    // The wait compared threads, while this compares clients: the same thread may have logged in
    // as another one since the transaction began.
    if (server_.depth_ > 0 && server_.transaction_client_ != thread_client)
        return msg::record_in_use;
    TRY(server_.lost_transaction());
    sql::forget_failure_text();
    // Outside a transaction the call is one, and its savepoint begins it.
    server_.start_call();
    // Inside a transaction no savepoint is asked for here; outside one it must exist before
    // anything is written, since it is also the transaction.
    if (Result guarded = server_.depth_ == 0 ? server_.guard_call() : Result{0}; failed(guarded)) {
        server_.end_call();
        return guarded;
    }
    open_ = true;
    server_.set_kept_savepoint();
    return 0;
}

// Lets the transaction stand in for the call's own savepoint. It applies at depth 1 only, because
// deeper down a rollback would also take the outer levels. The price is that a failure of the call
// then costs the whole transaction.
void Server::WriteCall::guarded_by_transaction()
{
    if (server_.depth_ != 1 || !open_)
        return;
    transaction_guards_ = server_.transaction_guards_call_ = true;
    server_.release_kept_savepoint(); // beneath it lies only the transaction
}

// Ends the call: success releases its savepoint, failure undoes it, and a release that fails turns
// success into failure and falls through to the undo. The result returned may thus differ from the
// one passed in.
Result Server::WriteCall::finish(Result result)
{
    open_ = false;
    auto& statements = *server_.writer_statements_;
    // Outside a transaction the call is one, and durable when it ends.
    if (succeeded(result) && server_.depth_ == 0)
        if (Result written = server_.write_kept(); failed(written))
            result = written;
    // Read after the kept changes are written and before end_call, while the call's state still
    // stands.
    bool savepoint = server_.call_guarded();
    if (succeeded(result)) {
        sql::Use release(statements.release);
        int released = 0;
        if (savepoint) {
            release->step();
            released = release->error();
        }
        if (released == 0) {
            server_.end_call();
            if (!transaction_guards_)
                server_.release_kept_savepoint();
            // Outside a transaction the release was the commit, so the kept memory is settled now.
            // Within one, the changes still wait for the outermost commit.
            if (server_.depth_ == 0) {
                server_.end_kept();
                (void)server_.move_changes();
                return result;
            }
            return server_.write_kept_between_calls(result);
        }
        result = sql::result_of(released);
    }
    // Taken before the undo, whose own statements could replace the text.
    std::string cause = result == storage_failure ? sql::last_failure_text() : "";
    if (savepoint) {
        // ROLLBACK TO undoes the changes but leaves the savepoint in place, so a release has to
        // follow to remove it.
        sql::Use undo(statements.rollback_to);
        undo->step();
        sql::Use release(statements.release);
        release->step();
    } else if (transaction_guards_ && !sqlite3_get_autocommit(server_.connection_->handle())) {
        (void)server_.connection_->run("ROLLBACK"); // and the transaction is lost below
    }
    server_.end_call();
    if (!transaction_guards_)
        server_.undo_kept_savepoint();
    // Must come after the undo, when SQLite can tell whether a transaction is still open.
    server_.note_lost_transaction(result);
    if (server_.depth_ == 0)
        server_.end_own_transaction(result);
    else
        server_.forget_derived_state();
    if (result == storage_failure && !server_.opening_)
        server_.log_storage_failure(cause);
    return result;
}

// A call left early, by a return or an exception, is undone as a storage failure.
Server::WriteCall::~WriteCall()
{
    if (open_)
        (void)finish(storage_failure);
}

// ---- Clients ------------------------------------------------------------------

Server::Client* Server::current_client()
{
    // Gives null when the thread has not logged in, or when unload has emptied the table since.
    auto found = clients_.find(thread_client);
    return found == clients_.end() ? nullptr : &found->second;
}

// Success answers with the new client's id and not with 0, so callers test it with failed().
Result Server::login()
{
    ReadCall call(*this);
    if (!connection_)
        return not_loaded;
    int32_t id = ++last_client_;
    Client& client = clients_[id] = Client{id};
    client.login_day = DTGetToday().count();
    client.login_time = DTGetTimeOfDay();
    thread_client = id;
    return id;
}

Result Server::logout()
{
    ReadCall call(*this);
    Client* client = current_client();
    if (!client)
        return bad_argument;
    // The transaction goes first, so the client's locks are given up only after its changes have
    // been undone.
    if (depth_ > 0 && transaction_client_ == client->id)
        abandon_transaction();
    std::erase_if(locks_, [&](const auto& lock) { return lock.second == client->id; });
    clients_.erase(client->id);
    thread_client = 0;
    return 0;
}

Result Server::set_company(int32_t company)
{
    ReadCall call(*this);
    Client* client = current_client();
    // The range runs from 1 to one below company_limit.
    if (!client || company < 1 || company >= company_limit)
        return bad_argument;
    client->company = company;
    return 0;
}

Result Server::set_warehouse(uint16_t ref)
{
    ReadCall call(*this);
    Client* client = current_client();
    if (!client)
        return bad_argument;
    client->warehouse = ref;
    return 0;
}

Result Server::set_import_mode(bool on)
{
    ReadCall call(*this);
    Client* client = current_client();
    if (!client)
        return bad_argument;
    client->importing = on;
    return 0;
}

// ---- Transactions: the outermost level is a plain transaction, inner ones savepoints.
// Under an outer savepoint every call's undo pages would pile up until the commit.

namespace {
// Constant names, one per level: no caller text reaches the SQL.
std::string level_name(int32_t depth)
{
    return "velto_level_" + std::to_string(depth);
}

std::string begin_level(int32_t depth)
{
    // Depth counts from 1. The first begin gives BEGIN, and a second one inside it gives SAVEPOINT
    // velto_level_2.
    return depth == 1 ? "BEGIN" : "SAVEPOINT " + level_name(depth);
}

std::string commit_level(int32_t depth)
{
    return depth == 1 ? "COMMIT" : "RELEASE " + level_name(depth);
}

std::string rollback_level(int32_t depth)
{
    // An inner level takes two statements, since ROLLBACK TO keeps the savepoint: depth 3 gives
    // ROLLBACK TO velto_level_3; RELEASE velto_level_3.
    std::string name = level_name(depth);
    return depth == 1 ? "ROLLBACK" : "ROLLBACK TO " + name + "; RELEASE " + name;
}
} // namespace

// Ends the transaction from whatever depth it has reached, and wakes the threads that were waiting
// for it.
void Server::abandon_transaction()
{
    (void)connection_->run("ROLLBACK");
    depth_ = 0;
    lost_ = 0;
    clear_kept();
    forget_derived_state();
    (void)write_pending_logs();
    idle_.notify_all();
}

// A call or step alone is its transaction: once it has ended what the memory
// kept stays, and if it failed nothing of it may.
void Server::end_own_transaction(Result committed)
{
    if (succeeded(committed)) {
        end_kept();
        return;
    }
    // SQLite ends a transaction by itself on some errors, and a ROLLBACK would then have nothing
    // to undo.
    if (!sqlite3_get_autocommit(connection_->handle()))
        (void)connection_->run("ROLLBACK");
    clear_kept();
    forget_derived_state();
}

void Server::note_lost_transaction(Result cause)
{
    // Autocommit being on while the depth is above 0 means that SQLite has rolled the transaction
    // back by itself. The first cause noted is kept, and a cause that is no failure is recorded as
    // storage_failure.
    if (depth_ == 0 || failed(lost_) || !sqlite3_get_autocommit(connection_->handle()))
        return;
    lost_ = failed(cause) ? cause : storage_failure;
    clear_kept();
    forget_derived_state();
}

// Each level of a lost transaction ends as its rollback would, and says why.
Result Server::end_lost_level()
{
    // Copied first, because abandoning the transaction clears it. For one lost at depth 3, the
    // first two endings lower the depth to 1 and the third abandons it; all three return the same
    // cause.
    Result lost = lost_;
    if (depth_ == 1)
        abandon_transaction();
    else
        --depth_;
    return lost;
}

// Opens one more level. The depth rises only after SQLite has accepted the statement, so a failed
// begin needs no matching rollback.
Result Server::begin()
{
    Call call(*this);
    TRY(call.ready());
    if (depth_ > 0 && transaction_client_ != thread_client)
        return msg::record_in_use;
    note_lost_transaction(storage_failure); // by a failure that no call reported
    TRY(lost_transaction());                // a savepoint now would begin a transaction of its own
    int code = connection_->run(begin_level(depth_ + 1).c_str());
    if (code != SQLITE_OK)
        return sql::result_of(code);
    // An inner level needs a point to which the kept changes can go back; at the outermost one
    // they are simply cleared.
    if (depth_ > 0)
        set_kept_savepoint();
    if (depth_++ == 0) {
        // The committed state cannot change until this transaction ends.
        committed_ranks_.clear();
        committed_sharing_words_.clear();
        committed_roll_counts_.clear();
        // Both are recorded: waiting calls are let through by thread, and ownership is tested by
        // client.
        transaction_client_ = thread_client;
        transaction_thread_ = std::this_thread::get_id();
    }
    return 0;
}

Result Server::commit()
{
    Call call(*this);
    if (depth_ == 0 || transaction_client_ != thread_client)
        return bad_argument;
    note_lost_transaction(storage_failure);
    if (failed(lost_))
        return end_lost_level();
    // Kept changes have to reach the file before COMMIT, so the outermost level writes them; an
    // inner commit leaves them in memory.
    Result written = depth_ == 1 ? write_kept() : Result{0};
    // SQLITE_FULL serves here only to enter the failure branch, which returns the result of the
    // write itself.
    int code = failed(written) ? SQLITE_FULL : connection_->run(commit_level(depth_).c_str());
    if (code != SQLITE_OK) {
        // A commit that cannot be written undoes the whole transaction.
        abandon_transaction();
        return failed(written) ? written : sql::result_of(code);
    }
    if (depth_ > 1)
        release_kept_savepoint();
    // Waiting threads are let in at depth 0 only; ending an inner level makes nothing durable yet.
    if (--depth_ == 0) {
        end_kept();
        ++generation_; // read-ahead taken from the committed state is old now
        (void)write_pending_logs();
        (void)move_changes();
        idle_.notify_all();
    }
    return 0;
}

Result Server::rollback()
{
    Call call(*this);
    if (depth_ == 0 || transaction_client_ != thread_client)
        return bad_argument;
    if (failed(lost_)) {
        (void)end_lost_level(); // nothing of it is stored, as the rollback wants
        return 0;
    }
    // The level ends even when SQLite reports an error; the depth goes down all the same and the
    // error is returned.
    int code = connection_->run(rollback_level(depth_).c_str());
    // An inner rollback takes the kept changes back to where its level began, and the outermost
    // drops them all.
    if (depth_ > 1)
        undo_kept_savepoint();
    else
        clear_kept();
    forget_derived_state();
    if (--depth_ == 0) {
        (void)write_pending_logs();
        idle_.notify_all();
    }
    return sql::result_of(code);
}

} // namespace velto::db
