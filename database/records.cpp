#include "database/rules/typed_store.h"
#include "database/server_detail.h"
#include "platform/dates/clock.h"
#include "platform/text/checksum.h"
#include "records/company.h"
#include "records/system_status.h"
#include "records/user.h"

#include <algorithm>

namespace velto::db {

namespace {

int32_t now_in_milliseconds()
{
    CalendarTime now = read_local_clock();
    return ((now.hour * 60 + now.minute) * 60 + now.second) * 1000 + now.millisecond;
}

// The stored record with bytes [from, end) as sent. `sent` may lie in the
// record's own room, whose bytes then stay where they are.
void lay_over(const Bytes& stored, ConstBuffer sent, size_t from, size_t end, Bytes& record)
{
    if (sent.data() != reinterpret_cast<const unsigned char*>(record.data()) || from >= end) {
        record = stored;
        if (from < end)
            std::memcpy(record.data() + from, sent.data() + from, end - from);
        return;
    }
    record.resize(stored.size(), '\0');
    std::copy_n(stored.begin(), from, record.begin());
    std::copy(stored.begin() + static_cast<ptrdiff_t>(end), stored.end(),
              record.begin() + static_cast<ptrdiff_t>(end));
}

bool is_blank_reference(uint16_t ref)
{
    return ref == 0 || ref == 0x2020;
}

uint16_t warehouse_reference(const Bytes& warehouse)
{
    auto code = [&](size_t at) { return static_cast<uint16_t>(static_cast<unsigned char>(warehouse[at])); };
    return warehouse.size() < warehouse_code_offset + 2
               ? default_warehouse
               : static_cast<uint16_t>(code(warehouse_code_offset) << 8 | code(warehouse_code_offset + 1));
}

} // namespace

void main_part(const ArchiveDesc& desc, const Bytes& record, Bytes& main)
{
    if (desc.warehouse_offset)
        main.assign(record, 0, desc.warehouse_offset);
    else
        main.assign(record);
    for (const RecordPart& part : desc.company_parts)
        if (part.offset < main.size())
            std::fill_n(main.begin() + part.offset, std::min<size_t>(part.length, main.size() - part.offset),
                        '\0');
}

// ---- Context --------------------------------------------------------------------

Result Server::context(Tag tag, uint16_t ref, Context& out)
{
    auto found = archives_.find(tag);
    if (found == archives_.end())
        return no_archive;
    Client* client = current_client();
    out.desc = &found->second;
    out.client = client->id;
    out.company_number = client->company;
    out.importing = client->importing;
    out.company = company_of(found->second, client->company);
    out.warehouse = is_blank_reference(ref) ? client->warehouse : ref;
    TRY(set_rolls(out));
    if (found->second.warehouse_offset && is_blank_reference(out.warehouse))
        return first_warehouse(client->company, out.warehouse);
    return 0;
}

// The first warehouse of the company's table, or "01" while it has none.
Result Server::first_warehouse(int32_t company, uint16_t& first)
{
    // Kept for the writer's view only; a reader of the committed state looks it up.
    bool cached = statements_ == writer_statements_.get();
    if (auto found = first_warehouses_.find(company); cached && found != first_warehouses_.end()) {
        first = found->second;
        return 0;
    }
    TRY(look_up_first_warehouse(company, first)); // another warehouse's stock is no answer
    if (cached)
        first_warehouses_[company] = first;
    return 0;
}

Result Server::look_up_first_warehouse(int32_t company, uint16_t& first)
{
    first = default_warehouse;
    auto table = archives_.find(warehouse_tag);
    if (table == archives_.end() || table->second.keys.empty())
        return 0;
    Context ctx{&table->second, company_of(table->second, company), company, 0, 0};
    std::optional<Entry> entry;
    if (Result looked = first_entry(ctx, 1, {}, std::nullopt, entry); failed(looked) || !entry)
        return looked;
    Bytes record;
    TRY(load_record(ctx, entry->id, record));
    first = warehouse_reference(record);
    return 0;
}

bool Server::warehouse_exists(const Context& context)
{
    auto table = archives_.find(warehouse_tag);
    if (table == archives_.end())
        return true; // nothing to check against
    Context ctx{&table->second, company_of(table->second, context.company_number), context.company_number, 0,
                context.client};
    unsigned char code[2] = {static_cast<unsigned char>(context.warehouse >> 8),
                             static_cast<unsigned char>(context.warehouse & 0xFF)};
    const KeyDesc* key = nullptr;
    if (failed(key_of(ctx, 1, key)))
        return true;
    Bytes prefix = search_prefix(*key, code, Match::exact);
    int32_t found = 0;
    // A failed read is no proof that the warehouse is missing; the write meets the failure itself.
    return failed(first_listed_id(ctx, 1, prefix, found)) || found != 0;
}

Result Server::enter(const Call& call, Tag tag, uint16_t ref, Context& out)
{
    TRY(call.ready());
    return context(tag, ref, out);
}

int64_t Server::company_of(const ArchiveDesc& desc, int32_t company)
{
    if (desc.sharing == Sharing::shared)
        return 0;
    if (desc.sharing == Sharing::per_company)
        return company;
    auto& words = *active_sharing_words_;
    auto cached = words.find(company);
    if (cached == words.end()) {
        uint16_t word = 0;
        if (Bytes status; read_row(row_key(status_tag, 0, company), status) == 0)
            word = load_field<uint16_t>(status, sharing_word_offset);
        cached = words.emplace(company, word).first;
    }
    return cached->second & desc.sharing_bit ? company : 0;
}

Result Server::key_of(const Context& context, int32_t key_number, const KeyDesc*& key)
{
    const auto& keys = context.desc->keys;
    if (key_number < 1 || key_number > static_cast<int32_t>(keys.size()))
        return bad_argument;
    key = &keys[static_cast<size_t>(key_number - 1)];
    return 0;
}

// ---- Reading --------------------------------------------------------------------

Result Server::read_stock(const Context& context, int32_t id, Bytes& record)
{
    const ArchiveDesc& desc = *context.desc;
    record.resize(desc.record_size, '\0');
    thread_local Bytes tail; // its memory is reused: every article a movement posts is read
    tail.clear();            // a part not stored leaves it as it was
    Result read = read_part(figures_key(context, id), context.warehouse, tail);
    if (read == no_record)
        read = 0;
    // The stored part, then zeros to the record's end: each byte written once.
    auto stock = record.begin() + desc.warehouse_offset;
    size_t given = std::min(tail.size(), record.size() - desc.warehouse_offset);
    std::fill(std::copy_n(tail.begin(), given, stock), record.end(), '\0');
    store_field<int16_t>(record, header::warehouse, static_cast<int16_t>(context.warehouse));
    if (failed(read))
        return read;
    return take_kept_revision(context, id, record);
}

// A company's figures of a record, in the order of its parts; zeros until written.
Result Server::read_figures(const Context& context, int32_t id, Bytes& record)
{
    thread_local Bytes figures; // its memory is reused
    figures.clear();            // a part not stored leaves it as it was
    Result read = read_part(figures_key(context, id), company_figures_slot, figures);
    if (read == no_record)
        read = 0;
    size_t at = 0;
    for (const RecordPart& part : context.desc->company_parts) {
        size_t length =
            part.offset < record.size() ? std::min<size_t>(part.length, record.size() - part.offset) : 0;
        size_t given = at < figures.size() ? std::min(length, figures.size() - at) : 0;
        if (length == 0)
            continue; // the part lies past a short record's end
        auto to = record.begin() + static_cast<ptrdiff_t>(part.offset);
        if (given)
            std::copy_n(figures.begin() + static_cast<ptrdiff_t>(at), given, to);
        std::fill_n(to + static_cast<ptrdiff_t>(given), length - given, '\0');
        at += length;
    }
    return read;
}

Result Server::write_figures(const Context& context, int32_t id, const Bytes& record, Row row)
{
    Bytes figures;
    size_t length = 0;
    for (const RecordPart& part : context.desc->company_parts)
        length += part.length;
    figures.reserve(length); // once, not at every part
    for (const RecordPart& part : context.desc->company_parts)
        figures.append(record, part.offset, part.length);
    return keep_part(figures_key(context, id), company_figures_slot, std::move(figures), row);
}

// Figures and stock belong to the calling company, whichever set holds the record.
int64_t Server::figures_key(const Context& context, int32_t id) const
{
    return row_key(context.desc->tag, context.company_number, id);
}

Result Server::load_record(const Context& context, int32_t id, Bytes& record, Remember remember)
{
    TRY(write_held_counters(*context.desc));
    if (const Bytes* cached = cached_record(context, id)) {
        record = *cached;
        return 0;
    }
    if (Result read = read_row(row_key(context.desc->tag, context.company, id), record); read != 0)
        return noted_damage(read, *context.desc);
    record.resize(context.desc->record_size, '\0');
    shown_years(context, record);
    // Nothing is written while they are read, so what was read ahead holds.
    struct ReadAhead
    {
        PartsRead& parts;
        ~ReadAhead() { parts.on = false; }
    } ahead{parts_read_};
    if (context.desc->warehouse_offset)
        read_parts_ahead(figures_key(context, id));
    if (!context.desc->company_parts.empty())
        TRY(noted_damage(read_figures(context, id, record), *context.desc));
    if (context.desc->warehouse_offset) {
        TRY(noted_damage(read_stock(context, id, record), *context.desc));
        warehouse_revisions_ahead(context, id);
    }
    if (remember == Remember::yes)
        cache_record(context, id, record);
    return 0;
}

Result Server::deliver(const Context& context, int32_t id, const Bytes* stored, Buffer out)
{
    Bytes record;
    if (stored && !context.desc->warehouse_offset)
        record = *stored;
    else
        TRY(load_record(context, id, record));
    if (context.desc->tag == status_tag && id == context.company_number)
        fill_status_figures(context, record);
    copy_out(record, out);
    return 0;
}

Result Server::first_entry(const Context& context, int32_t key_number, const Bytes& from,
                           const std::optional<Bytes>& end, std::optional<Entry>& found)
{
    return end ? first_in(context, key_number, from, RangeEnd::bound, &*end, found)
               : first_in(context, key_number, from, RangeEnd::list, nullptr, found);
}

Result Server::first_listed(const Context& context, int32_t key_number, const Bytes& prefix,
                            std::optional<Entry>& found)
{
    return first_in(context, key_number, prefix, RangeEnd::prefix, nullptr, found);
}

// A hit of the look-ups copies no key.
Result Server::first_listed_id(const Context& context, int32_t key_number, const Bytes& prefix, int32_t& id)
{
    const std::optional<Entry>* cached =
        cached_lookup(context, key_number, prefix, RangeEnd::prefix, nullptr);
    if (cached) {
        id = *cached ? (*cached)->id : 0;
        return 0;
    }
    std::optional<Entry> found;
    Result looked = first_stored(context, key_number, prefix, RangeEnd::prefix, nullptr, found);
    id = found ? found->id : 0;
    return looked;
}

Result Server::first_in(const Context& context, int32_t key_number, const Bytes& from, RangeEnd until,
                        const Bytes* bound, std::optional<Entry>& found)
{
    found.reset();
    if (const std::optional<Entry>* cached = cached_lookup(context, key_number, from, until, bound)) {
        found = *cached;
        return 0;
    }
    return first_stored(context, key_number, from, until, bound, found);
}

Result Server::first_stored(const Context& context, int32_t key_number, const Bytes& from, RangeEnd until,
                            const Bytes* bound, std::optional<Entry>& found)
{
    found.reset();
    EntryList list(*context.desc, context.company, key_number);
    Bytes &low = key_scratch_.low, &high = key_scratch_.high;
    list.from(from, low);
    if (until == RangeEnd::bound)
        list.from(*bound, high);
    else // past the prefix, which the list's own end is for an empty one
        list.past(until == RangeEnd::prefix ? std::string_view(from) : std::string_view(), high);
    Result walked = statements_->entries.walk(low, high, [&](std::string_view stored, std::string_view) {
        found = entry_of(stored);
        return false;
    });
    if (failed(walked))
        return walked;
    cache_lookup(context, key_number, from, until, bound, found);
    return 0;
}

Result Server::read_by_key(Tag tag, KeyArg key, uint16_t ref, Buffer out, int32_t* id)
{
    ReadCall call(*this);
    Context ctx;
    const KeyDesc* desc = nullptr;
    TRY(enter(call, tag, ref, ctx));
    TRY(key_of(ctx, key.number, desc));
    Bytes prefix = search_key(ctx, *desc, key.bytes, Match::exact);
    // The entry and the record under one lock of the file, not one each.
    KeyEntries::Reading reading(statements_->entries);
    std::optional<Entry> entry;
    TRY(first_listed(ctx, key.number, prefix, entry));
    if (!entry)
        return no_record;
    // Listed in the same reading, the record is there unless the index is damaged: a row missing under
    // its master's key would otherwise read as the end of its rows.
    if (Result delivered = deliver(ctx, entry->id, nullptr, out); delivered == no_record) {
        damaged_archive_ = ctx.desc->tag.value;
        return damaged_index;
    } else {
        TRY(delivered);
    }
    if (id)
        *id = entry->id;
    return 0;
}

Result Server::read_by_id(Tag tag, int32_t id, uint16_t ref, Buffer out)
{
    ReadCall call(*this);
    Context ctx;
    TRY(enter(call, tag, ref, ctx));
    return deliver(ctx, id, nullptr, out);
}

// Many records under one lock of the file, none of them kept in memory; a
// record that fails to read has its failure as its result, and the rest are read.
Result Server::read_each(Tag tag, std::span<const int32_t> ids, uint16_t ref, size_t record_size,
                         std::vector<unsigned char>& out, std::vector<Result>& results)
{
    ReadCall call(*this);
    Context ctx;
    TRY(enter(call, tag, ref, ctx));
    sql::ReadTransaction reading(statements_->entries.connection(), statements_->read_begin,
                                 statements_->read_end);
    out.assign(ids.size() * record_size, 0);
    results.assign(ids.size(), no_record);
    Bytes record;
    for (size_t n = 0; n < ids.size(); ++n) {
        results[n] = load_record(ctx, ids[n], record, Remember::no);
        if (failed(results[n]))
            continue;
        if (ctx.desc->tag == status_tag && ids[n] == ctx.company_number)
            fill_status_figures(ctx, record);
        copy_out(record, std::span(out).subspan(n * record_size, record_size));
    }
    return 0;
}

Result read_each_in(Tag tag, std::span<const int32_t> ids, uint16_t ref, size_t record_size,
                    std::vector<unsigned char>& out, std::vector<Result>& results)
{
    return Server::instance().read_each(tag, ids, ref, record_size, out, results);
}

Result read_each_by_id(Tag tag, std::span<const int32_t> ids, size_t record_size,
                       std::vector<unsigned char>& out, std::vector<bool>& found)
{
    std::vector<Result> results;
    TRY(read_each_in(tag, ids, 0, record_size, out, results));
    found.assign(ids.size(), false);
    for (size_t n = 0; n < ids.size(); ++n) {
        if (results[n] == no_record)
            continue;
        TRY(results[n]);
        found[n] = true;
    }
    return 0;
}

Result Server::read_row(Tag rows, int32_t master, int32_t number, Buffer out)
{
    if (number < 1 || number > INT16_MAX)
        return no_record;
    unsigned char key[row_prefix_size];
    auto row_number = static_cast<int16_t>(number);
    std::memcpy(key, &master, 4);
    std::memcpy(key + 4, &row_number, 2);
    return read_by_key(rows, KeyArg{1, key}, 0, out, nullptr);
}

Result Server::key_id(Tag tag, KeyArg key)
{
    int32_t id = 0;
    Result read = read_by_key(tag, key, 0, {}, &id);
    if (read == no_record)
        return 0;
    return failed(read) ? read : Result{id};
}

Result Server::status(Tag tag, DBStatus* status)
{
    ReadCall call(*this);
    Context ctx;
    TRY(enter(call, tag, 0, ctx));
    if (!status)
        return bad_argument;
    int64_t count = 0;
    Result counted = counted_records(tag, ctx.company, count);
    *status = DBStatus{0, static_cast<int32_t>(count)};
    return counted;
}

// ---- Writing --------------------------------------------------------------------

namespace {

void keys_of(const KeyDesc& key, const Bytes* record, StoredKeys& out)
{
    if (record)
        stored_keys(key, bytes_of(*record), out);
    else
        out.clear();
}

} // namespace

Result Server::check_unique(const Context& context, int32_t id, const Bytes& record, const Bytes* stored,
                            Fresh fresh)
{
    const auto& keys = context.desc->keys;
    for (size_t k = 0; k < keys.size(); ++k) {
        if (!keys[k].unique || holds_fresh(*context.desc, keys[k], fresh) ||
            (stored && same_key_bytes(keys[k], bytes_of(*stored), bytes_of(record))))
            continue;
        TRY(check_unique_key(context, k, id, record, stored));
    }
    return 0;
}

// A look-up kept since the key's list last changed that found none: a rule's
// check for its message has just searched the same key.
bool Server::known_free(const Context& context, int32_t key_number, std::string_view listed)
{
    Bytes& from = key_scratch_.unique;
    from.assign(listed);
    const std::optional<Entry>* cached = cached_lookup(context, key_number, from, RangeEnd::prefix, nullptr);
    return cached && !*cached;
}

Result Server::check_unique_key(const Context& context, size_t k, int32_t id, const Bytes& record,
                                const Bytes* stored)
{
    const KeyDesc& key = context.desc->keys[k];
    KeyScratch& scratch = key_scratch_;
    // A key the record already holds was checked when it got it.
    keys_of(key, stored, scratch.before);
    keys_of(key, &record, scratch.after);
    EntryList list(*context.desc, context.company, static_cast<int32_t>(k + 1));
    for (size_t n = 0; n < scratch.after.size(); ++n) {
        std::string_view listed = scratch.after[n];
        if (scratch.before.contains(listed))
            continue;
        if (known_free(context, static_cast<int32_t>(k + 1), listed))
            continue;
        Bytes &low = scratch.low, &high = scratch.high, &itself = scratch.entry;
        list.from(listed, low);
        list.past(listed, high);
        list.entry(listed, id, itself);
        bool taken = false;
        Result walked = statements_->entries.walk(low, high, [&](std::string_view stored, std::string_view) {
            taken = stored != itself;
            return !taken;
        });
        if (failed(walked))
            return walked;
        if (taken)
            return duplicate_of(context.desc->tag);
    }
    return 0;
}

// Whether every entry of the key holds what is fresh in the record.
bool Server::holds_fresh(const ArchiveDesc& desc, const KeyDesc& key, Fresh fresh)
{
    auto holds = [&](size_t offset, size_t length) {
        return std::any_of(key.segments.begin(), key.segments.end(), [&](const KeySegment& segment) {
            return segment.offset == offset && segment.length == length &&
                   segment.kind != SegmentKind::constant;
        });
    };
    bool by_id = fresh != Fresh::nothing && desc.has_header && key.other_listings.empty() &&
                 holds(header::id, sizeof(int32_t));
    bool by_row = fresh == Fresh::id_and_row && desc.is_rows && key.other_listings.empty() &&
                  holds(row_prefix::master, sizeof(int32_t)) && holds(row_prefix::number, sizeof(int16_t));
    return by_id || by_row;
}

Result Server::index_entry(const ListChange& target, std::string_view key, int32_t id, const Bytes* data,
                           bool replaces)
{
    Bytes& stored = key_scratch_.entry;
    target.list.entry(key, id, stored);
    auto note_rank = [&] {
        if (target.rank && !replaces)
            data ? target.rank->inserted(Entry{Bytes(key), id}) : target.rank->erased(Entry{Bytes(key), id});
    };
    if (target.deferred) {
        note_rank();
        DeferredEntries::Move move{.at = static_cast<uint32_t>(deferred_.bytes.size()),
                                   .key_size = static_cast<uint32_t>(stored.size()),
                                   .data_size = data ? static_cast<uint32_t>(data->size()) : 0u,
                                   .added = data != nullptr,
                                   .replaces = replaces};
        deferred_.bytes += stored;
        if (data)
            deferred_.bytes += *data;
        deferred_.moves.push_back(move);
        return 0;
    }
    KeyEntries& entries = statements_->entries;
    if (replaces)
        TRY(entries.remove(stored));
    auto listed = target.fresh_id ? KeyEntries::Stored::never : KeyEntries::Stored::maybe;
    TRY(data ? entries.add(stored, *data, listed) : entries.remove(stored));
    // Outside a transaction and a call nothing would write what is kept.
    if (!keeps_writes())
        TRY(entries.write());
    note_rank();
    return 0;
}

Result Server::index_record(const Context& context, int32_t id, const Bytes* old_record,
                            const Bytes* new_record, const Bytes* new_main, bool fresh_id)
{
    key_scratch_.carried_known = key_scratch_.lookups_forgotten = false;
    key_scratch_.new_main = new_main;
    key_scratch_.fresh_id = fresh_id && !old_record;
    for (size_t k = 0; k < context.desc->keys.size(); ++k)
        TRY(index_key(context, k, id, old_record, new_record));
    return 0;
}

Result Server::index_key(const Context& context, size_t k, int32_t id, const Bytes* old_record,
                         const Bytes* new_record)
{
    const ArchiveDesc& desc = *context.desc;
    const KeyDesc& key = desc.keys[k];
    KeyScratch& scratch = key_scratch_;
    // Most updates move figures, which no key reads.
    if (!key.covering && old_record && new_record &&
        same_key_bytes(key, bytes_of(*old_record), bytes_of(*new_record)))
        return 0;
    keys_of(key, old_record, scratch.before);
    keys_of(key, new_record, scratch.after);
    if (key.covering && new_record && !scratch.carried_known) {
        const Bytes* main = scratch.new_main;
        if (!main) {
            main_part(desc, *new_record, scratch.main);
            main = &scratch.main;
        }
        scratch.carried.clear();
        if (!main->empty())
            compact_bytes(*main, scratch.carried);
        if (old_record)
            main_part(desc, *old_record, scratch.old_main);
        scratch.carried_same = old_record && scratch.old_main == *main;
        scratch.carried_known = true;
    }
    // Entries that carry the record move with it, unless nothing they carry
    // changed; what they carry of a master moves with the master (carry_to_rows).
    bool moved = key.covering && !(new_record && scratch.carried_same);
    if (scratch.before == scratch.after && !moved)
        return 0;
    if (!key.master_parts.empty() && new_record) {
        scratch.joined.assign(scratch.new_main ? *scratch.new_main : scratch.main);
        TRY(append_master_parts(context, key, *new_record, scratch.joined));
        scratch.with_master.clear();
        compact_bytes(scratch.joined, scratch.with_master);
    }
    if (!scratch.lookups_forgotten) {
        cached_lookups_.erase(desc.tag);
        scratch.lookups_forgotten = true;
    }
    auto number = static_cast<int32_t>(k + 1);
    // Positions are kept only for the lists a window shows.
    auto found = ranks_.empty() ? ranks_.end() : ranks_.find({desc.tag, context.company, number});
    ListChange change{EntryList(desc, context.company, number), key.covering,
                      found == ranks_.end() ? nullptr : found->second.get(),
                      deferred_.on && deferred_.tag == desc.tag && deferred_.company == context.company,
                      scratch.fresh_id};
    // Only the listings that changed move, unless the entries carry the record:
    // a listing that stays then takes its new data in place.
    for (size_t n = 0; n < scratch.before.size(); ++n)
        if (!scratch.after.contains(scratch.before[n]))
            TRY(index_entry(change, scratch.before[n], id, nullptr));
    static const Bytes none;
    const Bytes& data = !key.covering || !new_record ? none
                        : key.master_parts.empty()   ? scratch.carried
                                                     : scratch.with_master;
    for (size_t n = 0; n < scratch.after.size(); ++n) {
        bool stays = scratch.before.contains(scratch.after[n]);
        if (!stays || moved)
            TRY(index_entry(change, scratch.after[n], id, &data, stays));
    }
    return 0;
}

Result Server::adjust_count(const Context& context, int64_t delta)
{
    return count_records(context.desc->tag, context.company, delta);
}

Result Server::write_stock(const Context& context, int32_t id, const Bytes& record, Row row)
{
    return keep_part(figures_key(context, id), context.warehouse,
                     record.substr(context.desc->warehouse_offset), row);
}

// The status record's checksum covers its first bytes, header included, and sits in a word of its own.
namespace {

// Whether a warehouse record's own row, as `main_part` gives it, holds the same
// bytes but for the revision and the warehouse its header names, which a read
// sets from elsewhere.
bool same_own_row(const Bytes& stored, const Bytes& written)
{
    constexpr size_t past_warehouse = header::warehouse + sizeof(int16_t);
    return stored.size() == written.size() &&
           stored.compare(0, header::revision, written, 0, header::revision) == 0 &&
           stored.compare(past_warehouse, Bytes::npos, written, past_warehouse, Bytes::npos) == 0;
}

// Whether two forms of a record hold the same company figures, as `write_figures` takes them.
bool same_figures(const ArchiveDesc& desc, const Bytes& stored, const Bytes& written)
{
    auto piece = [](const Bytes& record, const RecordPart& part) {
        return part.offset < record.size() ? std::string_view(record).substr(part.offset, part.length)
                                           : std::string_view();
    };
    return std::ranges::all_of(desc.company_parts, [&](const RecordPart& part) {
        return piece(stored, part) == piece(written, part);
    });
}

void seal_status_record(Bytes& record)
{
    constexpr size_t covered = 44;
    size_t at = member_offset(&SystemStatus::checksum);
    if (record.size() < at + sizeof(uint32_t))
        return;
    store_field<uint32_t>(record, at, 0);
    store_field<uint32_t>(record, at, UTCrc32(0, record.data(), covered));
}

} // namespace

Result Server::store_record(const Context& context, int32_t id, const Bytes* old_record, const Bytes& sent,
                            bool fresh_id)
{
    const ArchiveDesc& desc = *context.desc;
    TRY(write_held_counters(desc));
    forget_record(desc.tag, id);
    Bytes guarded;
    // Worked out once: the keys that carry the record carry this, and the row keeps it.
    Bytes main;
    bool row_stays = false;
    if (old_record && guarded_groups(desc.tag)) {
        // An update has set the revision already; a copy only for a writer that did not.
        int32_t revision = next_revision(*old_record);
        if (load_field<int32_t>(sent, header::revision) != revision) {
            guarded = sent;
            store_field<int32_t>(guarded, header::revision, revision);
        }
        // A write of a warehouse's stock alone leaves the record's row as it stood.
        if (desc.warehouse_offset) {
            main_part(desc, guarded.empty() ? sent : guarded, main);
            ScratchBytes stored_main;
            main_part(desc, *old_record, stored_main.bytes);
            row_stays = same_own_row(stored_main.bytes, main);
        }
        TRY(note_changed_groups(context, id, *old_record, guarded.empty() ? sent : guarded, row_stays));
    }
    // The status record is sealed as stored, since its header is the server's: in a
    // reused buffer, as every counter it holds moves it.
    std::optional<ScratchBytes> sealed;
    if (desc.tag == status_tag) {
        sealed.emplace();
        sealed->bytes.assign(guarded.empty() ? sent : guarded);
        seal_status_record(sealed->bytes);
    }
    const Bytes& record = sealed ? sealed->bytes : guarded.empty() ? sent : guarded;
    bool sharing_moved = false;
    if (desc.tag == status_tag) {
        auto before = old_record ? load_field<uint16_t>(*old_record, sharing_word_offset) : uint16_t{0};
        auto after = load_field<uint16_t>(record, sharing_word_offset);
        sharing_moved = !old_record || before != after;
        TRY(change_sharing(id, before, after));
    }
    // Worked out once: the keys that carry the record carry this, and the row keeps it.
    Bytes stored_scratch, old_scratch;
    const Bytes& stored = stored_years(context, record, stored_scratch);
    const Bytes* old_stored = old_record ? &stored_years(context, *old_record, old_scratch) : nullptr;
    if (main.empty()) // a warehouse record's is worked out above, as the record stands
        main_part(desc, stored, main);
    TRY(index_record(context, id, old_stored, &stored, &main, fresh_id));
    // An update's row lies in the store, unless the transaction added it and keeps it still.
    Row row = old_record ? Row::replaced : Row::added;
    // The keys that carry the record made its row's stored form already.
    const Bytes* compact = key_scratch_.carried_known && !main.empty() ? &key_scratch_.carried : nullptr;
    if (!row_stays)
        TRY(keep_row(row_key(desc.tag, context.company, id), context.company, std::move(main), row, compact));
    if (desc.warehouse_offset)
        TRY(write_stock(context, id, record, row));
    // A movement's write of its stock leaves the company's figures as they stood.
    if (!desc.company_parts.empty() && !(old_record && same_figures(desc, *old_record, record)))
        TRY(write_figures(context, id, record, row));
    if (!old_record)
        TRY(adjust_count(context, 1));
    // The counters move at every posting; the record sets only when the word does.
    // What the rules keep was read from the sets the company used until now.
    if (sharing_moved) {
        sharing_words_.erase(id);
        ++context_epoch_;
        lasting_.clear();
    }
    note_change(desc.tag);
    // An update as the next read would find it, before a watch writes it again;
    // a new record waits for a read, since most get none in their transaction.
    if (old_record && !desc.warehouse_offset && record.size() == desc.record_size && !deferred_.rewriting)
        cache_record(context, id, record);
    TRY(carry_to_rows(context, id, old_record, &record));
    return after_write(context, id, old_record, &record);
}

void Server::fill_header(const Context& context, int32_t id, Bytes& record)
{
    const ArchiveDesc& desc = *context.desc;
    Bytes sent_data = record.substr(header::added_at, 6);
    std::fill_n(record.begin(), header_size, '\0');
    store_field<int32_t>(record, header::id, id);
    store_field<int32_t>(record, header::revision, 1);
    store_field<int32_t>(record, header::added_at, now_in_milliseconds());
    if (desc.header_time_is_data)
        record.replace(header::added_at, 6, sent_data);
    if (desc.warehouse_offset)
        store_field<int16_t>(record, header::warehouse, static_cast<int16_t>(context.warehouse));
}

Result Server::add_record(const Context& context, Bytes& record, Fresh fresh)
{
    const ArchiveDesc& desc = *context.desc;
    bool by_year = is_numbered_by_year(desc.tag);
    // A number may be one an import proposes; an id is handed out once.
    Fresh asked = fresh;
    if (desc.numbered_by_id() || by_year)
        fresh = Fresh::nothing;
    bool id_handed_out = !desc.numbered_by_id() && !by_year;
    Result id = id_handed_out ? next_id(desc.tag) : Result{0};
    if (failed(id))
        return id;
    int32_t proposed = context.importing ? load_field<int32_t>(record, desc.number_offset) : 0;
    if (desc.has_header)
        fill_header(context, id, record);
    if (context.importing)
        clear_guarded_groups(desc.tag, record);
    FreeNumbers free;
    Result number = by_year ? assign_asset_number(context, record, proposed)
                            : assign_number(context, record, proposed, &free);
    if (failed(number))
        return number;
    if (by_year)
        store_field<int32_t>(record, header::id, number);
    if (desc.numbered_by_id() || by_year)
        id = number;
    // A number handed out only when its key lists no record is as new as an id.
    if (desc.numbered_by_id() && !by_year && number_key(desc) != desc.keys.end())
        fresh = asked;
    if (desc.tag == user_tag) // a user's number is its id
        store_field<int32_t>(record, header::user, id);
    if (desc.is_rows && fresh != Fresh::id_and_row) {
        Result row = next_row_number(context, load_field<int32_t>(record, 0));
        if (failed(row))
            return row;
        store_field<int16_t>(record, row_number_offset, static_cast<int16_t>(row));
    }
    TRY(check_unique(context, id, record, nullptr, fresh));
    Result stored = store_record(context, id, nullptr, record, id_handed_out);
    if (succeeded(stored))
        note_free_numbers(desc.tag, free);
    if (succeeded(stored) && desc.tag == Company::tag)
        stored = add_company_records(context, id, record);
    return failed(stored) ? stored : id;
}

Result Server::update_record(const Context& context, int32_t id, Buffer sent, Bytes& record,
                             const Bytes* as_stored)
{
    const ArchiveDesc& desc = *context.desc;
    ScratchBytes before; // a watch's write of another record nests inside this one
    if (as_stored)
        TRY(write_held_counters(desc)); // as the read would
    else
        TRY(load_record(context, id, before.bytes));
    const Bytes& old = as_stored ? *as_stored : before.bytes;
    // What the sent header says, read before the record is laid over it: a
    // rule's write sends the record in its own room.
    int16_t sent_warehouse = 0;
    if (sent.size() >= header::warehouse + 2)
        std::memcpy(&sent_warehouse, sent.data() + header::warehouse, 2);
    int32_t sent_revision = load_field<int32_t>(old, header::revision);
    if (sent.size() >= header::revision + 4)
        std::memcpy(&sent_revision, sent.data() + header::revision, 4);
    std::array<unsigned char, 6> sent_time{};
    bool time_sent = desc.has_header && desc.header_time_is_data && sent.size() >= header::added_at + 6;
    if (time_sent)
        std::copy_n(sent.begin() + header::added_at, sent_time.size(), sent_time.begin());
    size_t end = std::min(sent.size(), old.size());
    // A warehouse record read for another warehouse leaves this one's part alone.
    bool other_warehouse = desc.warehouse_offset && sent_warehouse != 0 &&
                           sent_warehouse != static_cast<int16_t>(context.warehouse);
    if (other_warehouse)
        end = std::min<size_t>(end, desc.warehouse_offset);
    lay_over(old, sent, desc.has_header ? header_size : 0, end, record);
    if (desc.is_rows) // a row stays with its master and keeps its number
        std::copy_n(old.begin(), std::min<size_t>(row_prefix_size, old.size()), record.begin());
    if (context.importing) // an import never carries figures
        sent_revision = INT32_MIN;
    TRY(keep_newer_groups(context, id, sent_revision, old, record));
    if (time_sent)
        std::copy_n(sent_time.begin(), sent_time.size(), record.begin() + header::added_at);
    // A guarded record without a header keeps its revision where a header would.
    if (desc.has_header || guarded_groups(desc.tag))
        store_field<int32_t>(record, header::revision, load_field<int32_t>(old, header::revision) + 1);
    TRY(check_unique(context, id, record, &old));
    Result stored = store_record(context, id, &old, record);
    return failed(stored) ? stored : Result{id};
}

Result Server::put(Tag tag, int32_t id, uint16_t ref, Buffer sent)
{
    WriteCall call(*this);
    Context ctx;
    TRY(call.open());
    if (Result found = context(tag, ref, ctx); failed(found))
        return call.finish(found);
    if (id < 0)
        return call.finish(bad_argument);
    if (ctx.desc->warehouse_offset && !warehouse_exists(ctx))
        return call.finish(msg::table_code_not_found);
    Bytes record;
    Result result = 0;
    // A password as typed is enciphered in a copy, so that a refusal leaves the caller's as it was.
    std::optional<Bytes> enciphered;
    if (Result ciphered = enciphered_copy(ctx, sent, enciphered); failed(ciphered))
        return call.finish(ciphered);
    Buffer source =
        enciphered ? Buffer{reinterpret_cast<unsigned char*>(enciphered->data()), enciphered->size()} : sent;
    if (id == 0) {
        record.assign(ctx.desc->record_size, '\0');
        std::copy_n(source.begin(), std::min(source.size(), record.size()), record.begin());
        result = add_record(ctx, record);
    } else {
        result = update_record(ctx, id, source, record);
    }
    if (enciphered && succeeded(result)) {
        Result written = result;
        result = mark_enciphered(ctx, written);
        if (succeeded(result))
            result = succeeded(load_record(ctx, written, record)) ? written : storage_failure;
    }
    result = call.finish(result);
    if (succeeded(result))
        std::copy_n(record.begin(), std::min(record.size(), sent.size()), sent.begin());
    return result;
}

// A rewrite of a whole archive, as a new fiscal year makes, pays the call, its
// savepoint and the archive's context once for all its records.
Result Server::put_each(Tag tag, std::span<const int32_t> ids, Buffer records, size_t record_size)
{
    WriteCall call(*this);
    Context ctx;
    TRY(call.open());
    if (Result found = context(tag, 0, ctx); failed(found))
        return call.finish(found);
    if (records.size() != ids.size() * record_size)
        return call.finish(bad_argument);
    if (ctx.desc->warehouse_offset && !warehouse_exists(ctx))
        return call.finish(msg::table_code_not_found);
    Bytes record;
    Result result = 0;
    for (size_t n = 0; n < ids.size() && succeeded(result); ++n) {
        Buffer sent = records.subspan(n * record_size, record_size);
        // Passwords are enciphered one record at a time, by `put`.
        std::optional<Bytes> enciphered;
        result = enciphered_copy(ctx, sent, enciphered);
        if (succeeded(result))
            result = ids[n] <= 0 || enciphered ? bad_argument : update_record(ctx, ids[n], sent, record);
    }
    return call.finish(failed(result) ? result : Result{0});
}

Result put_each_by_id(Tag tag, std::span<const int32_t> ids, std::span<unsigned char> records,
                      size_t record_size)
{
    return Server::instance().put_each(tag, ids, records, record_size);
}

// ---- Deleting -------------------------------------------------------------------

Result Server::rows_of(const Context& context, int32_t master, std::vector<int32_t>& ids)
{
    const KeyDesc* key = nullptr;
    TRY(key_of(context, 1, key));
    Bytes prefix = search_prefix(*key, {reinterpret_cast<unsigned char*>(&master), 4}, Match::exact);
    EntryList list(*context.desc, context.company, 1);
    return entry_ids(list.from(prefix), list.past(prefix), [&](int32_t id) {
        ids.push_back(id);
        return true;
    });
}

Result Server::entry_ids(const Bytes& from, const Bytes& end, const std::function<bool(int32_t)>& take)
{
    return statements_->entries.walk(
        from, end, [&](std::string_view stored, std::string_view) { return take(stored_entry_id(stored)); });
}

Result Server::remove_record(const Context& context, int32_t id)
{
    Bytes old;
    TRY(load_record(context, id, old));
    forget_record(context.desc->tag, id);
    forget_revisions(context.desc->tag, id);
    Bytes old_scratch;
    TRY(index_record(context, id, &stored_years(context, old, old_scratch), nullptr));
    int64_t rid = row_key(context.desc->tag, context.company, id);
    TRY(remove_row(rid));
    TRY(carry_to_rows(context, id, &old, nullptr));
    {
        sql::Use erase(statements_->notes_delete); // guarded by the removal of the row
        erase->bind(1, rid).step();
        if (erase->error())
            return sql::result_of(erase->error());
    }
    // A shared record takes every company's figures with it; a company's own copy only its own.
    auto [first, last] =
        context.company ? std::pair{rid, rid} : row_keys_of_all_companies(context.desc->tag, id);
    TRY(remove_parts(first, last));
    locks_.erase({context.desc->tag, id});
    note_change(context.desc->tag);
    TRY(after_write(context, id, &old, nullptr));
    return adjust_count(context, -1);
}

Result Server::kill(Tag tag, int32_t id)
{
    WriteCall call(*this);
    Context ctx;
    TRY(call.open());
    if (Result found = context(tag, 0, ctx); failed(found))
        return call.finish(found);
    return call.finish(remove_with_rows(ctx, id));
}

Result Server::remove_with_rows(const Context& context, int32_t id)
{
    Result result = 0;
    if (context.desc->rows) {
        Context rows;
        std::vector<int32_t> ids;
        result = this->context(context.desc->rows, 0, rows);
        if (succeeded(result))
            result = rows_of(rows, id, ids);
        for (size_t i = 0; i < ids.size() && succeeded(result); ++i)
            result = remove_record(rows, ids[i]);
    }
    return failed(result) ? result : remove_record(context, id);
}

} // namespace velto::db
