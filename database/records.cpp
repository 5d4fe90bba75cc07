#include "database/server_detail.h"
#include "platform/dates/clock.h"

#include <algorithm>

namespace velto::db {

namespace {

bool is_table(Tag tag)
{
    return tag.value >> 16 == (uint32_t{'T'} << 8 | 'B');
}

Result duplicate_of(Tag tag)
{
    return is_table(tag) ? duplicate_table_key : duplicate_db_key;
}

int32_t now_in_milliseconds()
{
    CalendarTime now = read_local_clock();
    return ((now.hour * 60 + now.minute) * 60 + now.second) * 1000 + now.millisecond;
}

// The bytes kept in the records table: all but the warehouse part.
Bytes main_part(const ArchiveDesc& desc, const Bytes& record)
{
    return desc.warehouse_offset ? record.substr(0, desc.warehouse_offset) : record;
}

} // namespace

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
    out.company = company_of(found->second, client->company);
    out.warehouse = ref ? ref : client->warehouse;
    return 0;
}

Result Server::enter(const Call& call, Tag tag, uint16_t ref, Context& out)
{
    if (Result state = call.ready(); failed(state))
        return state;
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
        sql::Use get(statements_->record_get);
        if (get->bind(1, row_key(status_tag, company)).step())
            word = load_field<uint16_t>(get->bytes(1), sharing_word_offset);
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
    std::fill(record.begin() + desc.warehouse_offset, record.end(), '\0');
    sql::Use get(statements_->stock_get);
    if (get->bind(1, row_key(desc.tag, id)).bind(2, context.warehouse).step()) {
        Bytes tail = get->bytes(0);
        std::copy_n(tail.begin(), std::min(tail.size(), record.size() - desc.warehouse_offset),
                    record.begin() + desc.warehouse_offset);
    }
    store_field<int16_t>(record, header::warehouse, static_cast<int16_t>(context.warehouse));
    return sql::result_of(get->error());
}

Result Server::load_record(const Context& context, int32_t id, Bytes& record)
{
    sql::Use get(statements_->record_get);
    if (!get->bind(1, row_key(context.desc->tag, id)).step())
        return get->error() ? sql::result_of(get->error()) : no_record;
    if (get->integer(0) != context.company)
        return no_record;
    record = get->bytes(1);
    return context.desc->warehouse_offset ? read_stock(context, id, record) : 0;
}

Result Server::deliver(const Context& context, int32_t id, const Bytes* stored, Buffer out)
{
    Bytes record;
    if (stored && !context.desc->warehouse_offset)
        record = *stored;
    else if (Result loaded = load_record(context, id, record); failed(loaded))
        return loaded;
    std::copy_n(record.begin(), std::min(record.size(), out.size()), out.begin());
    return 0;
}

std::optional<Entry> Server::first_entry(const Context& context, int32_t key_number, const Bytes& from,
                                         const std::optional<Bytes>& end)
{
    sql::Use find(end ? statements_->entry_first_before : statements_->entry_first);
    find->bind(1, context.desc->tag.value).bind(2, context.company).bind(3, key_number).bind(4, from);
    if (end)
        find->bind(5, *end);
    if (!find->step())
        return std::nullopt;
    return Entry{find->bytes(0), static_cast<int32_t>(find->integer(1))};
}

Result Server::read_by_key(Tag tag, KeyArg key, uint16_t ref, Buffer out, int32_t* id)
{
    ReadCall call(*this);
    Context ctx;
    const KeyDesc* desc = nullptr;
    if (Result state = enter(call, tag, ref, ctx); failed(state))
        return state;
    if (Result valid = key_of(ctx, key.number, desc); failed(valid))
        return valid;
    Bytes prefix = search_prefix(*desc, key.bytes, Match::exact);
    auto entry = first_entry(ctx, key.number, prefix, prefix_end(prefix));
    if (!entry)
        return no_record;
    if (Result read = deliver(ctx, entry->id, nullptr, out); failed(read))
        return read;
    if (id)
        *id = entry->id;
    return 0;
}

Result Server::read_by_id(Tag tag, int32_t id, uint16_t ref, Buffer out)
{
    ReadCall call(*this);
    Context ctx;
    if (Result state = enter(call, tag, ref, ctx); failed(state))
        return state;
    return deliver(ctx, id, nullptr, out);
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
    return failed(read) ? read : id;
}

Result Server::status(Tag tag, DBStatus* status)
{
    ReadCall call(*this);
    Context ctx;
    if (Result state = enter(call, tag, 0, ctx); failed(state))
        return state;
    if (!status)
        return bad_argument;
    sql::Use get(statements_->count_get);
    get->bind(1, tag.value).bind(2, ctx.company);
    *status = DBStatus{0, get->step() ? static_cast<int32_t>(get->integer(0)) : 0};
    return sql::result_of(get->error());
}

// ---- Writing --------------------------------------------------------------------

Result Server::check_unique(const Context& context, int32_t id, const Bytes& record)
{
    const auto& keys = context.desc->keys;
    for (size_t k = 0; k < keys.size(); ++k) {
        if (!keys[k].unique || omitted(keys[k], bytes_of(record)))
            continue;
        sql::Use other(statements_->entry_other);
        other->bind(1, context.desc->tag.value).bind(2, context.company).bind(3, static_cast<int64_t>(k + 1));
        if (other->bind(4, stored_key(keys[k], bytes_of(record))).bind(5, id).step())
            return duplicate_of(context.desc->tag);
        if (other->error())
            return sql::result_of(other->error());
    }
    return 0;
}

Result Server::index_record(const Context& context, int32_t id, const Bytes* old_record,
                            const Bytes* new_record)
{
    const ArchiveDesc& desc = *context.desc;
    auto entry_of = [&](const KeyDesc& key, const Bytes* record) -> std::optional<Entry> {
        if (!record || omitted(key, bytes_of(*record)))
            return std::nullopt;
        return Entry{stored_key(key, bytes_of(*record)), id};
    };
    for (size_t k = 0; k < desc.keys.size(); ++k) {
        const KeyDesc& key = desc.keys[k];
        auto number = static_cast<int32_t>(k + 1);
        auto before = entry_of(key, old_record);
        auto after = entry_of(key, new_record);
        if (before == after && !key.covering)
            continue;
        auto found = ranks_.find({desc.tag, context.company, number});
        RankIndex* rank = found == ranks_.end() ? nullptr : found->second.get();
        if (before) {
            sql::Use erase(statements_->entry_delete);
            erase->bind(1, desc.tag.value).bind(2, context.company).bind(3, number);
            erase->bind(4, before->key).bind(5, id).step();
            if (erase->error())
                return sql::result_of(erase->error());
            if (rank)
                rank->erased(*before);
        }
        if (after) {
            sql::Use add(statements_->entry_add);
            add->bind(1, desc.tag.value)
                .bind(2, context.company)
                .bind(3, number)
                .bind(4, after->key)
                .bind(5, id);
            if (key.covering)
                add->bind(6, main_part(desc, *new_record));
            add->step();
            if (add->error())
                return sql::result_of(add->error());
            if (rank)
                rank->inserted(*after);
        }
    }
    return 0;
}

Result Server::adjust_count(const Context& context, int64_t delta)
{
    sql::Use add(statements_->count_add);
    add->bind(1, context.desc->tag.value).bind(2, context.company).bind(3, delta).step();
    return sql::result_of(add->error());
}

Result Server::write_stock(const Context& context, int32_t id, const Bytes& record)
{
    const ArchiveDesc& desc = *context.desc;
    sql::Use put(statements_->stock_put);
    put->bind(1, row_key(desc.tag, id))
        .bind(2, context.warehouse)
        .bind(3, record.substr(desc.warehouse_offset));
    put->step();
    return sql::result_of(put->error());
}

Result Server::store_record(const Context& context, int32_t id, const Bytes* old_record, const Bytes& record)
{
    const ArchiveDesc& desc = *context.desc;
    if (Result indexed = index_record(context, id, old_record, &record); failed(indexed))
        return indexed;
    sql::Use put(statements_->record_put);
    put->bind(1, row_key(desc.tag, id)).bind(2, context.company).bind(3, main_part(desc, record)).step();
    if (put->error())
        return sql::result_of(put->error());
    if (desc.warehouse_offset)
        if (Result stored = write_stock(context, id, record); failed(stored))
            return stored;
    if (!old_record)
        if (Result counted = adjust_count(context, 1); failed(counted))
            return counted;
    if (desc.tag == status_tag)
        sharing_words_.erase(id);
    changed(desc.tag);
    return after_write(context, id, old_record, &record);
}

Result Server::next_id(Tag tag)
{
    sql::Use get(statements_->sequence_get);
    int64_t last = get->bind(1, tag.value).step() ? get->integer(0) : 0;
    if (get->error())
        return sql::result_of(get->error());
    if (last >= INT32_MAX)
        return storage_failure;
    sql::Use set(statements_->sequence_set);
    set->bind(1, tag.value).bind(2, last + 1).step();
    return set->error() ? sql::result_of(set->error()) : static_cast<Result>(last + 1);
}

// Next number = counter + 1, skipping numbers in use; the counter follows.
Result Server::assign_number(const Context& context, Bytes& record)
{
    const ArchiveDesc& desc = *context.desc;
    if (!desc.number_offset)
        return 0;
    auto by_number = std::find_if(desc.keys.begin(), desc.keys.end(), [&](const KeyDesc& key) {
        return key.segments.size() == 1 && key.segments[0].offset == desc.number_offset;
    });
    auto status = archives_.find(status_tag);
    Context status_context{status == archives_.end() ? nullptr : &status->second, 0, context.company_number,
                           0, context.client};
    Bytes counters;
    bool has_counters =
        status_context.desc && succeeded(load_record(status_context, context.company_number, counters));
    int32_t number = (has_counters ? load_field<int32_t>(counters, desc.counter_offset) : 0) + 1;
    auto key_number = static_cast<int32_t>(by_number - desc.keys.begin() + 1);
    for (; by_number != desc.keys.end(); ++number) {
        Bytes prefix =
            search_prefix(*by_number, {reinterpret_cast<unsigned char*>(&number), 4}, Match::exact);
        if (!first_entry(context, key_number, prefix, prefix_end(prefix)))
            break;
    }
    store_field<int32_t>(record, desc.number_offset, number);
    if (!has_counters)
        return 0;
    Bytes old = counters;
    store_field<int32_t>(counters, desc.counter_offset, number);
    store_field<int32_t>(counters, header::revision, load_field<int32_t>(counters, header::revision) + 1);
    return store_record(status_context, context.company_number, &old, counters);
}

Result Server::add_record(const Context& context, Bytes& record)
{
    const ArchiveDesc& desc = *context.desc;
    Result id = next_id(desc.tag);
    if (failed(id))
        return id;
    if (desc.has_header) {
        Bytes sent_data = record.substr(header::added_at, 6);
        std::fill_n(record.begin(), header_size, '\0');
        store_field<int32_t>(record, header::id, id);
        store_field<int32_t>(record, header::revision, 1);
        store_field<int32_t>(record, header::added_at, now_in_milliseconds());
        if (desc.header_time_is_data)
            record.replace(header::added_at, 6, sent_data);
        if (desc.tag == Tag("TBPU"))
            store_field<int32_t>(record, header::user, id);
        if (desc.warehouse_offset)
            store_field<int16_t>(record, header::warehouse, static_cast<int16_t>(context.warehouse));
    }
    if (Result numbered = assign_number(context, record); failed(numbered))
        return numbered;
    if (Result unique = check_unique(context, id, record); failed(unique))
        return unique;
    Result stored = store_record(context, id, nullptr, record);
    return failed(stored) ? stored : id;
}

Result Server::update_record(const Context& context, int32_t id, Buffer sent, Bytes& record)
{
    const ArchiveDesc& desc = *context.desc;
    Bytes old;
    if (Result loaded = load_record(context, id, old); failed(loaded))
        return loaded;
    record = old;
    size_t end = std::min(sent.size(), record.size());
    int16_t sent_warehouse = 0;
    if (sent.size() >= header::warehouse + 2)
        std::memcpy(&sent_warehouse, sent.data() + header::warehouse, 2);
    // A warehouse record read for another warehouse leaves this one's part alone.
    bool other_warehouse = desc.warehouse_offset && sent_warehouse != 0 &&
                           sent_warehouse != static_cast<int16_t>(context.warehouse);
    if (other_warehouse)
        end = std::min<size_t>(end, desc.warehouse_offset);
    size_t from = desc.has_header ? header_size : 0;
    if (from < end)
        std::copy(sent.begin() + static_cast<ptrdiff_t>(from), sent.begin() + static_cast<ptrdiff_t>(end),
                  record.begin() + static_cast<ptrdiff_t>(from));
    if (desc.has_header) {
        if (desc.header_time_is_data && sent.size() >= header::added_at + 6)
            std::copy_n(sent.begin() + header::added_at, 6, record.begin() + header::added_at);
        store_field<int32_t>(record, header::revision, load_field<int32_t>(old, header::revision) + 1);
    }
    if (Result unique = check_unique(context, id, record); failed(unique))
        return unique;
    Result stored = store_record(context, id, &old, record);
    return failed(stored) ? stored : id;
}

Result Server::put(Tag tag, int32_t id, uint16_t ref, Buffer sent)
{
    WriteCall call(*this);
    Context ctx;
    if (Result opened = call.open(); failed(opened))
        return opened;
    if (Result found = context(tag, ref, ctx); failed(found))
        return call.finish(found);
    if (id < 0)
        return call.finish(bad_argument);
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

// ---- Deleting -------------------------------------------------------------------

Result Server::rows_of(const Context& context, int32_t master, std::vector<int32_t>& ids)
{
    const KeyDesc* key = nullptr;
    if (Result valid = key_of(context, 1, key); failed(valid))
        return valid;
    Bytes prefix = search_prefix(*key, {reinterpret_cast<unsigned char*>(&master), 4}, Match::exact);
    sql::Use range(statements_->entry_range);
    range->bind(1, context.desc->tag.value).bind(2, context.company).bind(3, 1).bind(4, prefix);
    range->bind(5, prefix_end(prefix).value_or(Bytes(prefix.size() + 1, '\xFF')));
    while (range->step())
        ids.push_back(static_cast<int32_t>(range->integer(1)));
    return sql::result_of(range->error());
}

Result Server::remove_record(const Context& context, int32_t id)
{
    Bytes old;
    if (Result loaded = load_record(context, id, old); failed(loaded))
        return loaded;
    if (Result indexed = index_record(context, id, &old, nullptr); failed(indexed))
        return indexed;
    int64_t rid = row_key(context.desc->tag, id);
    for (sql::Statement* statement :
         {&statements_->record_delete, &statements_->stock_delete, &statements_->notes_delete}) {
        sql::Use erase(*statement);
        erase->bind(1, rid).step();
        if (erase->error())
            return sql::result_of(erase->error());
    }
    locks_.erase({context.desc->tag, id});
    changed(context.desc->tag);
    if (Result recorded = after_write(context, id, &old, nullptr); failed(recorded))
        return recorded;
    return adjust_count(context, -1);
}

Result Server::kill(Tag tag, int32_t id)
{
    WriteCall call(*this);
    Context ctx;
    if (Result opened = call.open(); failed(opened))
        return opened;
    if (Result found = context(tag, 0, ctx); failed(found))
        return call.finish(found);
    Result result = 0;
    if (ctx.desc->rows) {
        Context rows;
        std::vector<int32_t> ids;
        result = context(ctx.desc->rows, 0, rows);
        if (succeeded(result))
            result = rows_of(rows, id, ids);
        for (size_t i = 0; i < ids.size() && succeeded(result); ++i)
            result = remove_record(rows, ids[i]);
    }
    if (succeeded(result))
        result = remove_record(ctx, id);
    return call.finish(result);
}

} // namespace velto::db
