// A key of rows may carry parts of the rows' master after each row
// (`covering with master`), so that a report walking the rows reads no master.
// The server writes them with the row, and again whenever the master changes
// them or goes, in the master's own write.
#include "database/compact_bytes.h"
#include "database/server_detail.h"

namespace velto::db {

// The master's parts that the key carries after the row, zero while the master is not there.
Result Server::append_master_parts(const Context& context, const KeyDesc& key, const Bytes& row, Bytes& out)
{
    size_t at = out.size();
    for (const RecordPart& part : key.master_parts)
        out.append(part.length, '\0');
    auto master = archives_.find(context.desc->master);
    if (master == archives_.end())
        return 0;
    Context of = context;
    of.desc = &master->second;
    Bytes& record = key_scratch_.master;
    Result read = load_record(of, load_field<int32_t>(row, row_prefix::master), record, Remember::no);
    if (read == no_record)
        return 0;
    TRY(read);
    for (const RecordPart& part : key.master_parts) {
        if (part.offset + part.length <= record.size())
            out.replace(at, part.length, record, part.offset, part.length);
        at += part.length;
    }
    return 0;
}

// A master whose parts its rows' entries carry changed them, or went: its rows'
// entries are written again, in the write of the master.
Result Server::carry_to_rows(const Context& context, int32_t id, const Bytes* old_record,
                             const Bytes* new_record)
{
    const ArchiveDesc& desc = *context.desc;
    auto rows_desc = desc.rows ? archives_.find(desc.rows) : archives_.end();
    if (rows_desc == archives_.end() || !old_record)
        return 0; // a new master has no rows yet
    std::vector<size_t> keys;
    for (size_t k = 0; k < rows_desc->second.keys.size(); ++k) {
        const KeyDesc& key = rows_desc->second.keys[k];
        bool moved = !new_record;
        for (const RecordPart& part : key.master_parts)
            moved = moved ||
                    old_record->compare(part.offset, part.length, *new_record, part.offset, part.length) != 0;
        if (!key.master_parts.empty() && moved)
            keys.push_back(k);
    }
    if (keys.empty())
        return 0;
    Context rows = context;
    rows.desc = &rows_desc->second;
    std::vector<int32_t> ids;
    TRY(rows_of(rows, id, ids));
    Bytes row;
    for (int32_t row_id : ids) {
        TRY(load_record(rows, row_id, row, Remember::no));
        key_scratch_.carried_known = key_scratch_.lookups_forgotten = false;
        key_scratch_.new_main = nullptr;
        key_scratch_.carried_same = false;
        for (size_t k : keys)
            TRY(recarry_row(rows, k, row_id, row));
    }
    return 0;
}

// The row's entries under the key, each in place with what it carries now.
Result Server::recarry_row(const Context& context, size_t k, int32_t id, const Bytes& shown)
{
    const ArchiveDesc& desc = *context.desc;
    const KeyDesc& key = desc.keys[k];
    KeyScratch& scratch = key_scratch_;
    Bytes stored_scratch; // the row as read is shown; its entries list it as stored
    const Bytes& row = stored_years(context, shown, stored_scratch);
    stored_keys(key, bytes_of(row), scratch.after);
    main_part(desc, row, scratch.joined);
    TRY(append_master_parts(context, key, row, scratch.joined));
    scratch.with_master.clear();
    compact_bytes(scratch.joined, scratch.with_master);
    cached_lookups_.erase(desc.tag);
    auto number = static_cast<int32_t>(k + 1);
    auto found = ranks_.empty() ? ranks_.end() : ranks_.find({desc.tag, context.company, number});
    ListChange change{EntryList(desc, context.company, number), true,
                      found == ranks_.end() ? nullptr : found->second.get(),
                      deferred_.on && deferred_.tag == desc.tag && deferred_.company == context.company};
    for (size_t n = 0; n < scratch.after.size(); ++n)
        TRY(index_entry(change, scratch.after[n], id, &scratch.with_master, true));
    return 0;
}

} // namespace velto::db
