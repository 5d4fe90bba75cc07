// A call inside a transaction without a savepoint of its own, until its first
// write to the store: a savepoint copies every page the call touches, while
// what it keeps in memory, records and key entries alike, is undone there.
#include "database/server_detail.h"

namespace velto::db {

void Server::start_call()
{
    call_unguarded_ = true;
}

Result Server::guard_call()
{
    if (!call_unguarded_)
        return 0;
    if (transaction_guards_call_)
        return 0;
    sql::Use step(writer_statements_->savepoint);
    step->step();
    if (step->error())
        return sql::result_of(step->error());
    call_unguarded_ = false;
    return 0;
}

void Server::end_call()
{
    call_unguarded_ = false;
    transaction_guards_call_ = false;
}

} // namespace velto::db
