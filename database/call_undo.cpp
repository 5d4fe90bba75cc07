// A call inside a transaction without a savepoint of its own, for as long as
// it only adds and removes key entries: a savepoint copies every page the call
// touches, which for an entry's dozens of keys cost more than the entries.
#include "database/server_detail.h"

namespace velto::db {

void Server::start_call()
{
    call_unguarded_ = true;
    call_entries_.clear();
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
    if (call_unguarded_)
        call_entries_.push_back({added, stored});
}

Result Server::undo_call()
{
    for (auto change = call_entries_.rbegin(); change != call_entries_.rend(); ++change) {
        sql::Use step(change->added ? writer_statements_->entry_delete : writer_statements_->entry_add);
        step->bind_key(1, change->stored).step();
        if (step->error())
            return sql::result_of(step->error());
    }
    call_entries_.clear();
    return 0;
}

void Server::end_call()
{
    call_unguarded_ = false;
    call_entries_.clear();
}

} // namespace velto::db
