#include "database/server_detail.h"

#include <algorithm>

namespace velto::db {

namespace {

constexpr const char* clear_counts =
    "DELETE FROM tallies WHERE archive=?1 AND kind=1 AND (?2 = 0 OR company IN (0, ?2))";
constexpr const char* raise_sequence =
    "INSERT INTO tallies(archive, kind, company, value) VALUES(?1, 0, 0, ?2) "
    "ON CONFLICT(archive, kind, company) DO UPDATE SET value=max(value, excluded.value)";

} // namespace

// Lists every record of the archives again in every key, and counts them
// again; the ids to come stay above every id in use.
Result Server::rebuild_indexes(const std::vector<Tag>& tags, bool all_companies)
{
    WriteCall call(*this);
    TRY(call.open());
    int64_t company = all_companies ? 0 : current_client()->company;
    Result result = guard_call();
    bool dropped = false;
    // The key entries' damage goes first: what the memory kept then goes to the
    // tables, with the rows' log, for the rebuild reads and writes the store
    // itself. A damaged row of the rows' log stays and fails it: it held
    // records a backup alone gives back.
    if (succeeded(result))
        result = drop_damaged_blocks(dropped);
    if (succeeded(result))
        result = write_kept_records();
    // A damaged block may have held any list's entries: every archive is listed again.
    std::vector<Tag> every;
    if (dropped) {
        every = described_tags();
        company = 0;
    }
    for (Tag tag : dropped ? every : tags) {
        auto desc = archives_.find(tag);
        if (desc != archives_.end() && succeeded(result))
            result = rebuild_archive(desc->second, company);
    }
    ranks_.clear();
    return call.finish(result);
}

// The store's index of the blocks is made again from their rows, and the
// blocks whose check fails go.
Result Server::drop_damaged_blocks(bool& dropped)
{
    size_t count = 0;
    TRY(sql::result_of(connection_->run("REINDEX entries")));
    TRY(statements_->entries.drop_damaged(count));
    dropped = count > 0;
    if (dropped)
        (void)log_error(Tag("RICO"), damaged_index, static_cast<int32_t>(count),
                        "blocchi di chiavi danneggiati");
    return 0;
}

Result Server::rebuild_archive(const ArchiveDesc& desc, int64_t company)
{
    sqlite3* handle = connection_->handle();
    sql::Statement clear(handle, clear_counts);
    clear.bind(1, desc.tag.value).bind(2, company).step();
    if (clear.error())
        return sql::result_of(clear.error());
    // Every company's entries, or those of one company and the shared ones.
    std::vector<std::pair<Bytes, Bytes>> ranges{company == 0 ? archive_entries(desc.tag)
                                                             : set_entries(desc.tag, 0)};
    if (company != 0)
        ranges.push_back(set_entries(desc.tag, company));
    for (const auto& [from, end] : ranges)
        TRY(statements_->entries.remove_range(from, end));
    // Every company's records, or those of one company and the shared ones.
    auto [first, last] = rows_of_archive(desc.tag);
    sql::Use walk(statements_->records.of_company(first));
    walk->bind(1, first).bind(2, last).bind(3, company);
    int32_t last_id = 0;
    while (walk->step()) {
        int32_t id = id_of_row_key(walk->integer(0));
        Context context{&desc, walk->integer(1), static_cast<int32_t>(std::max<int64_t>(walk->integer(1), 1)),
                        0, 0};
        Bytes record;
        TRY(expand_checked(walk->blob(2), record));
        TRY(index_record(context, id, nullptr, &record));
        TRY(adjust_count(context, 1));
        last_id = std::max(last_id, id);
    }
    if (walk->error())
        return sql::result_of(walk->error());
    stored_ids_.erase(desc.tag);
    changed(desc.tag);
    if (last_id == 0) // nothing to stay above
        return 0;
    sql::Statement sequence(handle, raise_sequence);
    sequence.bind(1, desc.tag.value).bind(2, last_id).step();
    return sql::result_of(sequence.error());
}

std::vector<Tag> Server::described_archives()
{
    std::lock_guard guard(mutex_);
    return described_tags();
}

std::vector<Tag> Server::described_tags() const
{
    std::vector<Tag> tags;
    for (const auto& entry : archives_)
        tags.push_back(entry.first);
    return tags;
}

std::vector<Tag> Server::described_tables()
{
    std::lock_guard guard(mutex_);
    std::vector<Tag> tables;
    for (const auto& entry : archives_)
        if (entry.first.value >> 16 == (uint32_t{'T'} << 8 | 'B'))
            tables.push_back(entry.first);
    return tables;
}

std::vector<Tag> Server::rows_of_archives(const std::vector<Tag>& masters)
{
    std::lock_guard guard(mutex_);
    std::vector<Tag> rows;
    for (Tag master : masters) {
        auto desc = archives_.find(master);
        if (desc != archives_.end() && desc->second.rows)
            rows.push_back(desc->second.rows);
    }
    return rows;
}

// SQLite's own check of the file: quick, or thorough. A failure is logged.
Result Server::check_store(bool thorough)
{
    Call call(*this);
    if (!files_)
        return not_loaded;
    sql::Statement check(connection_->handle(), thorough ? "PRAGMA integrity_check" : "PRAGMA quick_check");
    std::string answer = check.step() ? check.bytes(0) : "";
    if (answer == "ok")
        return 0;
    (void)log_error(Tag("RICO"), not_an_archive, check.error(), answer);
    return not_an_archive;
}

} // namespace velto::db
