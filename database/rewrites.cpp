// An archive rewritten whole in one call: one pass of its table, and the
// entries of the keys that move sorted and moved in their lists' order, a
// large share at a time, rather than one record at a time into blocks all
// over the file.
#include "database/server_detail.h"
#include "records/company.h"
#include "records/system_status.h"
#include "records/user.h"

#include <algorithm>

namespace velto::db {

Result Server::rewrite_each(Tag tag, const RecordChange& change)
{
    WriteCall call(*this);
    Context ctx;
    TRY(call.open());
    call.guarded_by_transaction();
    if (Result found = context(tag, 0, ctx); failed(found))
        return call.finish(found);
    Result result = rewrite_set(ctx, change);
    deferred_ = {};
    return call.finish(result);
}

Result rewrite_each_by_tag(Tag tag, const Server::RecordChange& change)
{
    return Server::instance().rewrite_each(tag, change);
}

namespace {
// The bytes of entries whose moves wait, at most, during a rewrite.
constexpr size_t deferred_share = size_t{16} << 20;
} // namespace

// The set's rows are read from the store's table, compact, before any is
// written back, so that no write moves the walk.
Result Server::rewrite_set(const Context& context, const RecordChange& change)
{
    const ArchiveDesc& desc = *context.desc;
    // The server's own records, and a password, are written only one at a time.
    if (desc.tag == status_tag || desc.tag == User::tag || desc.tag == Company::tag)
        return bad_argument;
    if (desc.warehouse_offset && !warehouse_exists(context))
        return msg::table_code_not_found;
    TRY(write_kept_records());
    std::vector<std::pair<int32_t, Bytes>> stored;
    auto [first, last] = rows_of_archive(desc.tag);
    {
        sql::Use walk(statements_->records.of_set(first));
        walk->bind(1, first).bind(2, last).bind(3, context.company);
        while (walk->step()) {
            auto data = walk->blob(1);
            stored.emplace_back(id_of_row_key(walk->integer(0)),
                                Bytes(reinterpret_cast<const char*>(data.data()), data.size()));
        }
        if (walk->error())
            return sql::result_of(walk->error());
    }
    // A watch of the archive reads what the writes before it left, lists included.
    deferred_ = {desc.tag, context.company, !rules_.write_watch(desc.tag), true, {}, {}};
    // What a failure leaves unwritten goes with the call.
    struct Rewriting
    {
        RewrittenRows& rows;
        ~Rewriting() { rows = {}; }
    } rewriting{rewritten_};
    rewritten_.first = first;
    rewritten_.last = last;
    Bytes old, record;
    size_t kept = desc.is_rows ? row_prefix_size : desc.has_header ? header_size : 0;
    for (auto& [id, compact] : stored) {
        Result expanded =
            expand_checked({reinterpret_cast<const unsigned char*>(compact.data()), compact.size()}, old);
        Bytes().swap(compact);
        TRY(noted_damage(expanded, desc));
        old.resize(desc.record_size, '\0');
        if (!desc.company_parts.empty())
            TRY(noted_damage(read_figures(context, id, old), desc));
        if (desc.warehouse_offset)
            TRY(noted_damage(read_stock(context, id, old), desc));
        shown_years(context, old);
        record = old;
        TRY(change({reinterpret_cast<unsigned char*>(record.data()), record.size()}));
        std::copy_n(old.begin(), std::min(kept, old.size()), record.begin());
        if (record == old)
            continue;
        for (const KeyDesc& key : desc.keys)
            if (key.unique && !same_key_bytes(key, bytes_of(old), bytes_of(record)))
                return bad_argument;
        if (desc.has_header || guarded_groups(desc.tag))
            store_field<int32_t>(record, header::revision, load_field<int32_t>(old, header::revision) + 1);
        TRY(store_record(context, id, &old, record));
        // Moved a share at a time, they keep in order within it and bound the memory.
        if (deferred_.bytes.size() > deferred_share)
            TRY(add_deferred_entries());
    }
    TRY(add_deferred_entries());
    return write_rewritten_rows();
}

// Removals go before additions of the same entry.
Result Server::add_deferred_entries()
{
    using Move = DeferredEntries::Move;
    std::vector<Move>& moves = deferred_.moves;
    const Bytes& bytes = deferred_.bytes;
    auto key_of = [&](const Move& move) { return std::string_view(bytes).substr(move.at, move.key_size); };
    if (moves.empty())
        return 0;
    // Most comparisons are then decided by three words.
    std::string_view common = key_of(moves.front());
    for (const Move& move : moves) {
        std::string_view key = key_of(move);
        size_t same = 0;
        while (same < common.size() && same < key.size() && common[same] == key[same])
            ++same;
        common = common.substr(0, same);
    }
    for (Move& move : moves) {
        std::string_view rest = key_of(move).substr(common.size());
        auto word = [&](size_t from) {
            uint64_t value = 0;
            for (size_t n = from; n < from + 8; ++n)
                value = value << 8 | (n < rest.size() ? static_cast<unsigned char>(rest[n]) : 0u);
            return value;
        };
        move.high = word(0);
        move.middle = word(8);
        move.low = word(16);
    }
    size_t skipped = common.size() + 24;
    std::sort(moves.begin(), moves.end(), [&](const Move& a, const Move& b) {
        if (a.high != b.high)
            return a.high < b.high;
        if (a.middle != b.middle || a.low != b.low)
            return a.middle != b.middle ? a.middle < b.middle : a.low < b.low;
        std::string_view ka = key_of(a), kb = key_of(b);
        // Equal heads: the keys agree up to `skipped`, save for a shorter one's end.
        int order = ka.size() > skipped && kb.size() > skipped
                        ? ka.substr(skipped).compare(kb.substr(skipped))
                        : ka.compare(kb);
        return order != 0 ? order < 0 : a.added < b.added;
    });
    // Handed over a few thousand at a time, which bounds the room their views take.
    constexpr size_t batch = 4096;
    std::vector<KeyEntries::Change> changes;
    changes.reserve(std::min(batch, moves.size()));
    for (size_t from = 0; from < moves.size(); from += batch) {
        changes.clear();
        for (size_t n = from; n < std::min(moves.size(), from + batch); ++n) {
            const Move& move = moves[n];
            std::string_view data = std::string_view(bytes).substr(move.at + move.key_size, move.data_size);
            changes.push_back({key_of(move), data, move.added, move.replaces});
        }
        TRY(statements_->entries.apply(changes));
    }
    moves.clear();
    deferred_.bytes.clear();
    return 0;
}

} // namespace velto::db
