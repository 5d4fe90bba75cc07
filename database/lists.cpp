/*
 * Answers questions about the order of an archive's records: by rank, by key, or by stepping
 * through a list. Calls on a list open a ReadCall, then resolve the tag and key number. Rank
 * questions go through a RankIndex kept for each archive, company and key, which counts from 0
 * where callers count from 1. Walks read the entry list directly. A scan remembers the last entry
 * stepped to and serves its steps from a batch read ahead, which is dropped once `generation_` has
 * moved.
 */
#include "database/server_detail.h"

#include <algorithm>
#include <utility>

namespace velto::db {

namespace {

constexpr int64_t scan_batch = 512;

// The struct is cleared first, so a short key leaves nothing of an earlier position behind it; a
// long one is cut to the field.
void set_position(KeyPosition* position, int32_t id, int64_t rank, const Bytes& raw)
{
    if (!position)
        return;
    *position = KeyPosition{};
    position->id = id;
    position->rank = static_cast<int32_t>(rank);
    std::copy_n(raw.begin(), std::min(raw.size(), sizeof position->key), position->key);
}

// A record that is all in its row: no stock, no company's figures beside it.
bool kept_whole(const ArchiveDesc& desc)
{
    return !desc.warehouse_offset && desc.company_parts.empty();
}

} // namespace

// ---- Ranks ----------------------------------------------------------------------

RankIndex* Server::ranks(const Context& context, int32_t key_number)
{
    auto slot = std::tuple{context.desc->tag, context.company, key_number};
    auto& index = (*active_ranks_)[slot];
    // An index that met a failed read may be wrong: it is built again.
    if (index && succeeded(index->error()))
        return index.get();
    // The lambdas below live on in the index after this call returns, so they hold the list by
    // value.
    EntryList list(*context.desc, context.company, key_number);
    RankSource source;
    // `from` is counted and `to` is not; a null `to` means up to the end of the list.
    source.count = [this, list](const Entry& from, const Entry* to, int64_t& counted) {
        counted = 0;
        return statements_->entries.walk(list.bound(from), to ? list.bound(*to) : list.end(),
                                         [&](std::string_view, std::string_view) {
                                             ++counted;
                                             return true;
                                         });
    };
    // Passes over `offset` entries and takes the next: offset 0 gives `from` itself when it is
    // listed, offset 2 the second after it. If the list ends first, the call still succeeds and
    // `found` stays blank.
    source.at = [this, list](const Entry& from, int64_t offset, Entry& found) {
        found = Entry{};
        return statements_->entries.walk(list.bound(from), list.end(),
                                         [&](std::string_view stored, std::string_view) {
                                             if (offset-- > 0)
                                                 return true;
                                             found = entry_of(stored);
                                             return false;
                                         });
    };
    source.walk = [this, list](const std::function<void(const Entry&)>& visit) {
        Entry entry;
        return statements_->entries.walk(list.begin(), list.end(),
                                         [&](std::string_view stored, std::string_view) {
                                             read_entry(stored, entry);
                                             visit(entry);
                                             return true;
                                         });
    };
    index = std::make_unique<RankIndex>(std::move(source));
    return index.get();
}

Result Server::fill_position(const Context& context, int32_t key_number, const Entry& entry, int64_t rank,
                             KeyPosition* position, Buffer out)
{
    // Loaded before anything is written out, so a failed load leaves `position` and `out` as they
    // were.
    Bytes record;
    TRY(load_record(context, entry.id, record));
    const KeyDesc& key = context.desc->keys[static_cast<size_t>(key_number - 1)];
    set_position(position, entry.id, rank, position_key(context, key, record, entry.key));
    copy_out(record, out);
    return 0;
}

Result Server::position_at(const Context& context, int32_t key_number, int64_t rank, KeyPosition* position,
                           Buffer out)
{
    RankIndex* index = ranks(context, key_number);
    if (failed(index->error()))
        return index->error();
    // An empty list answers no_record for every rank. The index reports a failed read through
    // error(), which is why it is asked both before the size is used and after at().
    if (rank < 1 || rank > index->size())
        return no_record;
    Entry entry = index->at(rank - 1);
    if (failed(index->error()))
        return index->error();
    return fill_position(context, key_number, entry, rank, position, out);
}

Result Server::get_key(Tag tag, int32_t key_number, GetMode mode, int32_t rank, KeyPosition* position,
                       Buffer out)
{
    ReadCall call(*this);
    Context ctx;
    const KeyDesc* key = nullptr;
    TRY(enter(call, tag, 0, ctx));
    TRY(key_of(ctx, key_number, key));
    if (!position)
        return bad_argument;
    switch (mode) {
    case GetMode::first:
        return position_at(ctx, key_number, 1, position, out);
    case GetMode::at_rank:
    case GetMode::data_at_rank:
        return position_at(ctx, key_number, rank, position, out);
    case GetMode::after_position:
    case GetMode::data_next: {
        // The position is input here as well as output. Its id is needed beside the key, since
        // several records may share one key.
        Entry from{search_key(ctx, *key, {position->key, sizeof position->key}, Match::exact), position->id};
        RankIndex* index = ranks(ctx, key_number);
        // `before` counts the entries ahead of the position's own. If that was the third, `before`
        // is 2: while it is still listed the answer is rank 4, and once it is deleted its
        // successor has moved up to rank 3. After the last entry the rank passes the size and
        // position_at gives no_record.
        int64_t before = index->rank(from);
        // The position passed in may have been deleted since: then its successor is at its place.
        bool still_there = before < index->size() && index->at(before) == from;
        if (failed(index->error()))
            return index->error();
        return position_at(ctx, key_number, before + (still_there ? 2 : 1), position, out);
    }
    }
    return bad_argument;
}

Result Server::get_cache(Tag tag, int32_t key_number, int32_t first_rank, KeyPosition* position,
                         unsigned char* out, int32_t record_size, int32_t capacity)
{
    ReadCall call(*this);
    Context ctx;
    const KeyDesc* key = nullptr;
    TRY(enter(call, tag, 0, ctx));
    TRY(key_of(ctx, key_number, key));
    if (!out || record_size <= 0 || capacity <= 0 || first_rank < 1)
        return bad_argument;
    RankIndex* index = ranks(ctx, key_number);
    int32_t read = 0;
    // Each record overwrites `position`, which ends at the last one read. A failure midway returns
    // the error although earlier slots are already filled.
    for (int64_t rank = first_rank; read < capacity && rank <= index->size(); ++rank, ++read) {
        Buffer slot{out + static_cast<ptrdiff_t>(read) * record_size, static_cast<size_t>(record_size)};
        Entry entry = index->at(rank - 1);
        if (failed(index->error()))
            return index->error();
        TRY(fill_position(ctx, key_number, entry, rank, position, slot));
    }
    return read;
}

Result Server::key_entry(Tag tag, KeyArg key, Match match, ListEntry* entry)
{
    ReadCall call(*this);
    Context ctx;
    const KeyDesc* desc = nullptr;
    TRY(enter(call, tag, 0, ctx));
    TRY(key_of(ctx, key.number, desc));
    Bytes prefix = search_key(ctx, *desc, key.bytes, match);
    std::optional<Entry> first;
    // Only an exact match is bounded by the end of the prefix; any other takes the first entry at
    // or after the key, whatever its key is.
    TRY(first_entry(ctx, key.number, prefix, match == Match::exact ? prefix_end(prefix) : std::nullopt,
                    first));
    if (!first)
        return 0;
    if (!entry)
        return 1;
    RankIndex* index = ranks(ctx, key.number);
    int64_t rank = index->rank(*first);
    if (failed(index->error()))
        return index->error();
    *entry = ListEntry{first->id, static_cast<int32_t>(rank + 1)};
    return 1;
}

Result Server::find_partial(Tag tag, KeyArg key, bool begins, DDSBuffer* result, ListEntry* first)
{
    ReadCall call(*this);
    Context ctx;
    const KeyDesc* desc = nullptr;
    TRY(enter(call, tag, 0, ctx));
    TRY(key_of(ctx, key.number, desc));
    if (!result)
        return bad_argument;
    Bytes wanted = search_key(ctx, *desc, key.bytes, Match::locate);
    std::vector<ListEntry> matches;
    int64_t rank = 0;
    if (begins) {
        std::optional<Entry> start;
        TRY(first_entry(ctx, key.number, wanted, prefix_end(wanted), start));
        RankIndex* index = start ? ranks(ctx, key.number) : nullptr;
        // The walk below starts at the first match, so the entries before it are counted in: with
        // 4 before it, the first match gets rank 5. Entries that do not match raise the rank too,
        // as it is a place in the list and not among the matches.
        rank = index ? index->rank(*start) : 0;
        if (index && failed(index->error()))
            return index->error();
    }
    EntryList list(*ctx.desc, ctx.company, key.number);
    Bytes from = begins ? list.from(wanted) : list.begin(), end = begins ? list.past(wanted) : list.end();
    Entry entry;
    Result walked = statements_->entries.walk(from, end, [&](std::string_view stored, std::string_view) {
        ++rank;
        read_entry(stored, entry);
        if (begins || entry.key.find(wanted) != Bytes::npos)
            matches.push_back({entry.id, static_cast<int32_t>(rank)});
        return true;
    });
    if (failed(walked))
        return walked;
    return answer_found(matches, result, first);
}

Result Server::walk_records(Tag tag, int32_t key_number, ConstBuffer from, Bytes& resume, size_t most,
                            const std::function<bool(ConstBuffer record)>& each)
{
    ReadCall call(*this);
    Context ctx;
    const KeyDesc* key = nullptr;
    TRY(enter(call, tag, 0, ctx));
    TRY(key_of(ctx, key_number, key));
    if (!kept_whole(*ctx.desc)) // its figures lie apart
        return bad_argument;
    EntryList list(*ctx.desc, ctx.company, key_number);
    const Bytes after = resume;
    Bytes start = !after.empty() ? after
                  : from.empty() ? list.begin()
                                 : list.from(search_key(ctx, *key, from, Match::locate));
    Bytes record;
    Result failure = 0;
    int64_t given = 0;
    bool ended = true;
    KeyEntries::Reading reading(statements_->entries);
    Result walked =
        statements_->entries.walk(start, list.end(), [&](std::string_view stored, std::string_view data) {
            // The walk starts at the last entry given, which must not be given twice. If it was
            // removed since, the first entry met is its successor and is not skipped.
            if (stored == after)
                return true;
            // An entry listed before its key carried the record has it looked up.
            failure = data.empty()
                          ? read_row(row_key(ctx.desc->tag, ctx.company, stored_entry_id(stored)), record)
                          : expand_bytes(bytes_of(data), record);
            // An entry whose record is gone is passed over: it neither counts towards `most` nor
            // moves `resume`.
            if (failure == no_record) {
                failure = 0;
                return true;
            }
            if (failed(failure))
                return false;
            record.resize(ctx.desc->record_size, '\0');
            shown_years(ctx, record);
            resume.assign(stored);
            if (!each(bytes_of(record)))
                return false;
            // False once the batch is full. With `most` 2 and three records, the first call
            // returns 2; the second gives the third record and returns 0. With just two records a
            // second call is still needed, and returns 0 having given none. A stop by `each`
            // returns 0 as well.
            ended = ++given < static_cast<int64_t>(most);
            return ended;
        });
    TRY(walked);
    TRY(failure);
    return ended ? Result{0} : Result{static_cast<int32_t>(given)};
}

Result Server::walk_keys(Tag tag, int32_t key_number, ConstBuffer from, const KeyVisit& each)
{
    ReadCall call(*this);
    Context ctx;
    const KeyDesc* key = nullptr;
    TRY(enter(call, tag, 0, ctx));
    TRY(key_of(ctx, key_number, key));
    EntryList list(*ctx.desc, ctx.company, key_number);
    Bytes start = from.empty() ? list.begin() : list.from(search_key(ctx, *key, from, Match::locate));
    Bytes raw;
    Result unreadable = 0;
    sql::ReadTransaction reading(statements_->entries.connection());
    Result walked =
        statements_->entries.walk(start, list.end(), [&](std::string_view stored, std::string_view) {
            // A visit that gives false ends the walk without an error, so the reason is kept in
            // `unreadable` and returned afterwards. A stop by `each` leaves it 0.
            if (!search_form(*key, stored_entry_key(stored), raw)) {
                unreadable = bad_argument; // a key with a decimal cannot be read back
                return false;
            }
            shown_key(ctx, *key, raw);
            return each(stored_entry_id(stored), bytes_of(raw));
        });
    return failed(walked) ? walked : unreadable;
}

// ---- Scans ----------------------------------------------------------------------

Result Server::scan_open(Tag tag, int32_t key_number, uint16_t ref)
{
    ReadCall call(*this);
    Context ctx;
    const KeyDesc* key = nullptr;
    TRY(enter(call, tag, ref, ctx));
    TRY(key_of(ctx, key_number, key));
    if (last_scan_ == INT32_MAX)
        last_scan_ = 0;
    int32_t handle = ++last_scan_;
    auto scan = std::make_unique<Scan>();
    // No entry is read at opening. The scan keeps `ref`, with which each step resolves its context
    // anew.
    scan->tag = tag;
    scan->key_number = key_number;
    scan->ref = ref;
    scans_[handle] = std::move(scan);
    return handle;
}

Result Server::fill_ahead(Scan& scan, const Context& context)
{
    const ArchiveDesc& desc = *context.desc;
    // A covering key brings the record in the entry itself, and a record kept whole is read from
    // its row after the walk. Others are left with data_size 0, which tells scan_step to load
    // them.
    bool covering = desc.keys[static_cast<size_t>(scan.key_number - 1)].covering;
    // Such a record is read with its entry, rather than when it is stepped to.
    bool joined = !covering && kept_whole(desc);
    EntryList list(desc, context.company, scan.key_number);
    scan.drop_ahead();
    // The bound is the place of the last entry itself, so the walk may meet it again and must pass
    // it by. If it was deleted, the first entry met is a new one and is kept.
    Bytes from = scan.last() ? list.bound(*scan.last()) : list.begin(), end = list.end();
    KeyEntries::Reading reading(statements_->entries);
    // A record read ahead that cannot be read ends the batch: the step that
    // reaches it fails, not those to the records before it.
    bool first = true; // only the first can be the last one stepped to
    Result walked = statements_->entries.walk(from, end, [&](std::string_view stored, std::string_view data) {
        if (std::exchange(first, false) && stored == from)
            return true;
        if (scan.ahead.size() <= scan.ahead_size)
            scan.ahead.emplace_back();
        Scan::Ahead& slot = scan.ahead[scan.ahead_size++];
        std::string_view key = stored_entry_key(stored);
        slot.id = stored_entry_id(stored);
        // Offsets rather than pointers, since `keys` and `records` grow while the batch is read
        // and may move in memory.
        slot.key_at = scan.keys.size();
        slot.key_size = key.size();
        scan.keys.append(key);
        slot.data_at = scan.records.size();
        slot.failure = covering ? append_expanded(bytes_of(data), scan.records) : Result{0};
        slot.data_size = scan.records.size() - slot.data_at;
        shown_years(context,
                    {reinterpret_cast<unsigned char*>(scan.records.data()) + slot.data_at, slot.data_size});
        return succeeded(slot.failure) && scan.ahead_size < scan_batch;
    });
    if (failed(walked))
        return noted_damage(walked, desc);
    Bytes record;
    for (size_t n = 0; joined && n < scan.ahead_size && succeeded(scan.ahead[n].failure); ++n) {
        Scan::Ahead& slot = scan.ahead[n];
        Result read = read_row(row_key(desc.tag, context.company, slot.id), record);
        // A missing row is no failure yet: the slot keeps data_size 0, and the step that reaches
        // it tries the load itself and reports the index damaged if the record is still not found.
        if (failed(read) && read != no_record) {
            slot.failure = noted_damage(read, desc);
            // Ends the batch at this slot: a failure at n = 3 leaves four slots, and the three
            // before it are still handed out.
            scan.ahead_size = n + 1;
        } else if (read != no_record) {
            record.resize(desc.record_size, '\0');
            shown_years(context, record);
            slot.data_at = scan.records.size();
            slot.data_size = record.size();
            scan.records.append(record);
        }
    }
    scan.generation = generation_;
    return 0;
}

Result Server::scan_step(Scan& scan, const Context& context, Buffer out, KeyPosition* position)
{
    if (scan.generation != generation_)
        scan.drop_ahead();
    if (scan.ahead_next == scan.ahead_size)
        TRY(fill_ahead(scan, context));
    // Still empty after a refill, so nothing lies past the last entry. A later step looks again
    // and finds an entry added there since.
    if (scan.ahead_next == scan.ahead_size)
        return end_of_scan;
    Scan::Ahead& next = scan.ahead[scan.ahead_next];
    if (failed(next.failure))
        return next.failure; // and again if asked again
    ++scan.ahead_next;
    const KeyDesc& key = context.desc->keys[static_cast<size_t>(scan.key_number - 1)];
    Bytes loaded;
    // An entry carries the main record only: stock and a company's figures are kept apart.
    bool carried = kept_whole(*context.desc) && next.data_size > 0;
    if (!carried) {
        Result read = load_record(context, next.id, loaded, Remember::no);
        // Listed in the same reading, the record is there unless the index is damaged.
        if (read == no_record) {
            damaged_archive_ = context.desc->tag.value;
            return damaged_index;
        }
        TRY(read);
    }
    std::string_view record = carried ? scan.data_of(next) : std::string_view(loaded);
    // Moved only once the record is in hand, since the next batch starts after this entry.
    scan.stepped_to(scan.ahead_next - 1);
    if (position) {
        scan.key.assign(scan.key_of(next));
        // A scan works out no ranks: it gives 0, which position_at refuses as a rank.
        set_position(position, next.id, 0, position_key(context, key, Bytes(record), scan.key));
    }
    copy_out(record, out);
    return 0;
}

Result Server::scan_next(Tag tag, int32_t handle, Buffer out, KeyPosition* position)
{
    ReadCall call(*this);
    Context ctx;
    TRY(call.ready());
    auto found = scans_.find(handle);
    if (found == scans_.end() || found->second->tag != tag)
        return bad_argument;
    TRY(context(tag, found->second->ref, ctx));
    return scan_step(*found->second, ctx, out, position);
}

Result Server::scan_locate(Tag tag, int32_t handle, ConstBuffer key, Buffer out, KeyPosition* position)
{
    ReadCall call(*this);
    Context ctx;
    TRY(call.ready());
    auto found = scans_.find(handle);
    if (found == scans_.end() || found->second->tag != tag)
        return bad_argument;
    TRY(context(tag, found->second->ref, ctx));
    Scan& scan = *found->second;
    const KeyDesc& desc = ctx.desc->keys[static_cast<size_t>(scan.key_number - 1)];
    // Just before the first entry at or after the key.
    scan.drop_ahead();
    // The lowest id puts the place before the entries sharing the key, so the first of them is
    // stepped to and not skipped as already given. The batch had to be dropped by hand, as moving
    // the scan does not change `generation_`.
    scan.set_last(Entry{search_key(ctx, desc, key, Match::locate), INT32_MIN});
    return scan_step(scan, ctx, out, position);
}

Result Server::scan_close(int32_t handle)
{
    ReadCall call(*this);
    return scans_.erase(handle) ? Result{0} : bad_argument;
}

Result walk_keys(Tag tag, int32_t key_number, std::span<const unsigned char> from, const KeyVisit& each)
{
    return Server::instance().walk_keys(tag, key_number, from, each);
}

Result answer_found(std::span<const ListEntry> matches, DDSBuffer* result, ListEntry* first)
{
    // Cleared before appending, so no match leaves an empty buffer and returns 0, with `first`
    // untouched. The matches go in as raw ListEntry values, and the number returned counts
    // entries, not bytes.
    if (DDSClear(result) < 0 ||
        DDSAppendData(result, matches.data(), static_cast<int32_t>(matches.size_bytes())) < 0)
        return no_memory;
    if (first && !matches.empty())
        *first = matches.front();
    return static_cast<Result>(matches.size());
}

} // namespace velto::db
