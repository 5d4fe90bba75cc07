/*
 * Clears and sets the common flags, and deletes cards or marks them for deletion. ask_delete runs
 * the checks without changing the store, so that the user can be asked first; delete_card repeats
 * them inside a write call, since the answer may have changed in between. Both go through a
 * RequestRun, whose prepare step finds the tag's rule, if it has one. Once a write call is open,
 * its outcome is handed to finish().
 */
#include "database/request_run.h"

namespace velto::db {

namespace {

bool single_record(Tag tag)
{
    return tag == status_tag || tag == Tag("TBXF") || tag == Tag("TBUT");
}

constexpr Tag users = Tag("TBPU"), warehouses = Tag("TBMA");
constexpr int32_t administrator = 1;

} // namespace

// ---- Common flags ---------------------------------------------------------------

Result Server::set_common_flag(uint32_t flag)
{
    ReadCall call(*this);
    TRY(call.ready());
    common_flags_ |= flag;
    return 0;
}

Result Server::clear_common_flag(uint32_t flag)
{
    constexpr uint32_t accounts_carried = 0x2, stock_carried = 0x8;
    WriteCall call(*this);
    TRY(call.open());
    // Taken before the bit is cleared: the rule's work runs on the change from set to clear, so
    // clearing a flag twice does not run it again.
    bool was_set = (common_flags_ & flag) != 0;
    common_flags_ &= ~flag;
    const RuleTable::FlagCleared* work = rules_.flag_cleared(flag);
    // The flag is compared whole: a mask of 0xA clears both bits but runs no work.
    if (!was_set || !work || !*work || (flag != accounts_carried && flag != stock_carried))
        return call.finish(0);
    Request request;
    RequestRun run(*this, request);
    if (Result found = context(status_tag, 0, run.ctx); failed(found))
        return call.finish(found);
    Result done = run.derive([&] { return (*work)(run); });
    // A positive result of the work is not passed on; the caller gets 0 or the failure.
    return call.finish(failed(done) ? done : Result{0});
}

// ---- Deleting cards -------------------------------------------------------------

Result Server::ask_delete(Tag tag, int32_t id)
{
    ReadCall call(*this);
    Request request;
    RequestRun run(*this, request);
    Card stored;
    TRY(call.ready());
    TRY(run.prepare(tag));
    TRY(run.stored_card(id, stored));
    TRY(run.undeletable(id));
    TRY(run.rule ? run.rule->check_delete(run, stored) : Result{0});
    // What the delete would refuse is refused here, before the user is asked to confirm it.
    if (!run.rule && posts_figures(tag))
        return posting_not_available;
    // 3 says that the card is in use, so that delete_card would go on to mark it instead of
    // removing it.
    return run.in_use(stored) ? 3 : 0;
}

Result Server::delete_card(Tag tag, int32_t id)
{
    WriteCall call(*this);
    Request request;
    RequestRun run(*this, request);
    TRY(call.open());
    if (Result prepared = run.prepare(tag); failed(prepared))
        return call.finish(prepared);
    return call.finish(run.remove_card(id));
}

// A record in use is only marked; any other goes with its rows, notes and postings.
Result Server::RequestRun::remove_card(int32_t id)
{
    // The stored card is loaded before anything is removed, because the rule, the row removal and
    // the change record at the end still need it. The refusals come first, ahead of the first
    // write.
    Card stored;
    TRY(undeletable(id));
    TRY(locked(id));
    TRY(stored_card(id, stored));
    TRY(rule ? rule->check_delete(*this, stored) : Result{0});
    if (in_use(stored))
        return mark_for_deletion(stored);
    // Removing it without its rule would leave the figures it posted behind.
    if (!rule && Server::posts_figures(ctx.desc->tag))
        return posting_not_available;
    // The rule undoes its figures while the card's rows and master are still stored.
    TRY(rule ? derive([&] { return rule->deleted(*this, stored); }) : Result{0});
    TRY(remove_rows(stored));
    TRY(server.remove_record(ctx, id));
    return server.record_card_change(ctx, CardChange::deleted, stored);
}

// The company's own records, the administrator and the last warehouse stay.
Result Server::RequestRun::undeletable(int32_t id)
{
    Tag tag = ctx.desc->tag;
    int32_t records = 0;
    if (single_record(tag) || (tag == users && id == administrator))
        return msg::cannot_duplicate_or_delete;
    if (tag != warehouses)
        return 0;
    // With one warehouse left the delete is refused; with two it may go on.
    TRY(count_of(ctx, records));
    return records <= 1 ? msg::cannot_duplicate_or_delete : Result{0};
}

Result Server::RequestRun::mark_for_deletion(const Card& stored)
{
    // The mark is a bit in the record's header, so a record without one cannot be marked and is
    // refused while in use.
    if (!ctx.desc->has_header)
        return msg::fixed_while_in_use;
    // Changed in a copy, as store_record is given both the old and the new bytes.
    Bytes marked = stored.master;
    change_header_flags(marked, header::marked_for_deletion, 0);
    return server.store_record(ctx, stored.id, &stored.master, marked);
}

} // namespace velto::db
