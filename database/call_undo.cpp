// A call inside a transaction without a savepoint of its own, for as long as
// it only adds and removes key entries: a savepoint copies every page the call
// touches, which for an entry's dozens of keys cost more than the entries.
#include "database/server_detail.h"

namespace velto::db {

namespace {

// Slots kept beyond what one entry's keys take would only hold memory.
constexpr size_t kept_call_entries = 256;

} // namespace

void Server::start_call()
{
    call_unguarded_ = true;
    call_entry_count_ = 0;
    if (call_entries_.size() > kept_call_entries)
        call_entries_.resize(kept_call_entries);
}

Result Server::guard_call()
{
    if (!call_unguarded_)
        return 0;
    sql::Use step(writer_statements_->savepoint);
    step->step();
    if (step->error())
        return sql::result_of(step->error());
    call_unguarded_ = false;
    return 0;
}

void Server::note_entry_change(const Bytes& stored, bool added)
{
    if (!call_unguarded_)
        return;
    // The slots and their bytes are kept from one call to the next.
    if (call_entry_count_ == call_entries_.size())
        call_entries_.emplace_back();
    EntryChange& change = call_entries_[call_entry_count_++];
    change.added = added;
    change.stored.assign(stored);
}

Result Server::undo_call()
{
    for (auto change = call_entries_.rend() - static_cast<ptrdiff_t>(call_entry_count_);
         change != call_entries_.rend(); ++change) {
        sql::Use step(change->added ? writer_statements_->entry_delete : writer_statements_->entry_add);
        step->bind_key(1, change->stored).step();
        if (step->error())
            return sql::result_of(step->error());
    }
    call_entry_count_ = 0;
    return 0;
}

void Server::end_call()
{
    call_unguarded_ = false;
    call_entry_count_ = 0;
}

} // namespace velto::db
