// Record sets: which companies share an archive's records, and the copy a
// company takes when it starts keeping its own.
#include "database/server_detail.h"

namespace velto::db {

namespace {

// What a company has posted; while it has any, what it shares cannot change.
constexpr Tag posted_archives[] = {Tag("DBPN"), Tag("DBMV"), Tag("DBDF"), Tag("DBOR"), Tag("DBAQ")};

} // namespace

Result Server::records_in_set(Tag tag, int64_t company, int64_t& count)
{
    return counted_records(tag, company, count);
}

Result Server::change_sharing(int32_t company, uint16_t before, uint16_t after)
{
    if (before == after)
        return 0;
    for (Tag tag : posted_archives) {
        int64_t count = 0;
        TRY(records_in_set(tag, company, count));
        if (count > 0)
            return msg::fixed_while_in_use;
    }
    auto newly_own = static_cast<uint16_t>(after & ~before);
    for (auto& [tag, desc] : archives_)
        if (desc.sharing == Sharing::optional && (desc.sharing_bit & newly_own))
            TRY(copy_shared_set(desc, company));
    return 0;
}

// The company's own set starts as a copy of the shared one, ids and all, so
// that what names a record by id still finds it. A company that kept its own
// before finds them again as they were.
Result Server::copy_shared_set(const ArchiveDesc& desc, int32_t company)
{
    int64_t own = 0;
    if (Result counted = records_in_set(desc.tag, company, own); failed(counted) || own > 0)
        return counted;
    TRY(write_kept_records()); // the copy reads and writes the store itself
    TRY(guard_call());
    std::vector<std::pair<int32_t, Bytes>> shared;
    {
        auto [first, last] = rows_of_archive(desc.tag);
        sql::Use list(statements_->records.of_set(first));
        list->bind(1, first).bind(2, last).bind(3, 0);
        while (list->step()) {
            Bytes& record = shared.emplace_back(id_of_row_key(list->integer(0)), Bytes()).second;
            TRY(expand_checked(list->blob(1), record));
        }
        if (list->error())
            return sql::result_of(list->error());
    }
    Context ctx{&desc, company, company, 0, 0};
    for (auto& [id, record] : shared) {
        record.resize(desc.record_size, '\0');
        TRY(index_record(ctx, id, nullptr, &record));
        int64_t rid = row_key(desc.tag, company, id);
        sql::Use put(statements_->records.put(rid));
        put->bind(1, rid).bind(2, company).bind(3, checked_compacted(record)).step();
        if (put->error())
            return sql::result_of(put->error());
        TRY(copy_notes(row_key(desc.tag, 0, id), row_key(desc.tag, company, id)));
    }
    changed(desc.tag);
    return adjust_count(ctx, static_cast<int64_t>(shared.size()));
}

// Notes go across in their stored form.
Result Server::copy_notes(int64_t from, int64_t to)
{
    Bytes notes;
    {
        sql::Use get(statements_->notes_get);
        if (!get->bind(1, from).step())
            return sql::result_of(get->error());
        notes = get->bytes(0);
    }
    sql::Use put(statements_->notes_put);
    put->bind(1, to).bind(2, notes).step();
    return sql::result_of(put->error());
}

} // namespace velto::db
