/*
 * Keeps two kinds of mark on a record, client locks and header flags, together with the notes
 * whose presence one flag records. Locks live in the server's `locks_` map under tag and id, and
 * the store is not written for them. Flag and note changes run inside a `WriteCall`: the record is
 * loaded, altered in a copy and stored with its old form beside it.
 */
#include "database/server_detail.h"

#include <charconv>

namespace velto::db {

Result Server::lock(Tag tag, int32_t id, int32_t* holder)
{
    ReadCall call(*this);
    TRY(call.ready());
    if (!archives_.contains(tag))
        return no_archive;
    // An entry already there is left alone, so the first client keeps the lock; asking again for
    // one's own lock succeeds.
    auto [slot, added] = locks_.try_emplace({tag, id}, current_client()->id);
    if (holder)
        *holder = slot->second;
    return slot->second == current_client()->id ? Result{0} : msg::record_in_use;
}

Result Server::unlock(Tag tag, int32_t id)
{
    ReadCall call(*this);
    TRY(call.ready());
    auto found = locks_.find({tag, id});
    // A lock held by another client stays, and the call still returns 0, as it does when there is
    // no lock.
    if (found != locks_.end() && found->second == current_client()->id)
        locks_.erase(found);
    return 0;
}

Result Server::clear_deletion_mark(Tag tag, int32_t id)
{
    WriteCall call(*this);
    Context ctx;
    TRY(call.open());
    if (Result found = context(tag, 0, ctx); failed(found))
        return call.finish(found);
    if (!ctx.desc->has_header)
        return call.finish(bad_argument);
    Bytes old;
    Result result = load_record(ctx, id, old);
    if (succeeded(result)) {
        Bytes record = old;
        // The second argument lists flags to set, the third flags to clear; here nothing is set.
        change_header_flags(record, 0, header::marked_for_deletion);
        result = store_record(ctx, id, &old, record);
    }
    return call.finish(result);
}

// Notes are found by the record's code, or by its number written in decimals.
Result Server::read_notes(Tag tag, ConstBuffer key, DDSBuffer* notes)
{
    Context ctx;
    const KeyDesc* desc = nullptr;
    {
        ReadCall call(*this);
        TRY(call.ready());
        TRY(context(tag, 0, ctx));
        TRY(key_of(ctx, 1, desc));
    }
    if (!notes)
        return bad_argument;
    Bytes search(reinterpret_cast<const char*>(key.data()), key.size());
    if (desc->segments.size() == 1 && desc->segments[0].kind == SegmentKind::integer) {
        int32_t number = 0;
        // "12" becomes the four bytes of the integer 12, as the key stores it. Text without a
        // leading number leaves 0, and that is then searched for.
        std::from_chars(search.data(), search.data() + search.size(), number);
        search.assign(reinterpret_cast<const char*>(&number), 4);
    }
    int32_t id = 0;
    if (Result found = read_by_key(tag, KeyArg{1, bytes_of(search)}, 0, {}, &id); failed(found))
        return found == no_record ? Result{0} : found;
    ReadCall call(*this);
    TRY(context(tag, 0, ctx));
    sql::Use get(statements_->notes_get);
    // No row means no notes: the result is 0 and the caller's buffer keeps what it had.
    if (!get->bind(1, row_key(tag, ctx.company, id)).step())
        return get->error() ? sql::result_of(get->error()) : Result{0};
    Bytes data;
    TRY(expand_checked(get->blob(0), data));
    if (DDSClear(notes) < 0 || DDSAppendData(notes, data.data(), static_cast<int32_t>(data.size())) < 0)
        return no_memory;
    return static_cast<Result>(data.size());
}

Result Server::write_notes(Tag tag, int32_t id, ConstBuffer notes)
{
    WriteCall call(*this);
    Context ctx;
    TRY(call.open());
    if (Result found = context(tag, 0, ctx); failed(found))
        return call.finish(found);
    // Notes need a header, since their flag is kept there.
    if (id < 0 || !ctx.desc->has_header)
        return call.finish(bad_argument);
    Bytes text(reinterpret_cast<const char*>(notes.data()), notes.size());
    // A card saves a new record's notes before the record: they wait for its add.
    if (id == 0) {
        // A second save before the add replaces the first; an empty text replaces it too.
        current_client()->pending_notes[tag] = text;
        return call.finish(text.empty() ? 0 : 1);
    }
    Result result = store_notes(ctx, id, text);
    return call.finish(failed(result) ? result : Result{text.empty() ? 0 : 1});
}

// Keeps the notes row and the header's `has_notes` flag in step: empty notes delete the row and
// clear the flag, others write the row and set it. Loading the record first means that an id
// without a record fails before the notes are touched.
Result Server::store_notes(const Context& context, int32_t id, const Bytes& notes)
{
    Bytes old;
    TRY(load_record(context, id, old));
    TRY(guard_call());
    sql::Use write(notes.empty() ? statements_->notes_delete : statements_->notes_put);
    write->bind(1, row_key(context.desc->tag, context.company, id));
    if (!notes.empty())
        write->bind(2, checked_compacted(notes));
    write->step();
    if (write->error())
        return sql::result_of(write->error());
    Bytes record = old;
    change_header_flags(record, notes.empty() ? 0 : header::has_notes, notes.empty() ? header::has_notes : 0);
    return store_record(context, id, &old, record);
}

} // namespace velto::db
