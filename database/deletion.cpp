// Deleting through the cards: a record that something names, that has
// figures, or that the company cannot do without is only marked, or refused.
#include "database/server_detail.h"
#include "records/archive_catalog.h"
#include "records/ledger_account.h"
#include "records/user.h"

#include <algorithm>

namespace velto::db {

namespace {

// What posts figures elsewhere: deleting one must reverse its postings, which
// the posting rules do, so the store alone does not delete them.
constexpr Tag posting_archives[] = {Tag("DBPN"), Tag("DBMV"), Tag("DBDF"), Tag("DBOR"),
                                    Tag("DBAQ"), Tag("DBPA"), Tag("DBFD")};
// The company, its status and fixed codes are never deleted.
constexpr Tag kept_archives[] = {Tag("TBUT"), status_tag, Tag("TBXF")};
constexpr int32_t first_user = 1;

bool contains(std::span<const Tag> tags, Tag tag)
{
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

bool is_blank(const Bytes& code)
{
    return std::all_of(code.begin(), code.end(), [](char c) { return c == ' ' || c == '\0'; });
}

bool has_figures(Tag tag, const Bytes& record)
{
    const auto* groups = guarded_groups(tag);
    if (!groups || tag == status_tag)
        return false;
    return std::any_of(groups->begin(), groups->end(), [&](const GuardGroup& group) {
        return std::any_of(group.parts.begin(), group.parts.end(), [&](const RecordPart& part) {
            return std::any_of(record.begin() + part.offset, record.begin() + part.offset + part.length,
                               [](char c) { return c != '\0'; });
        });
    });
}

} // namespace

// True when a coded field of a record of another archive names this code:
// the links of every described archive, so one list serves checks and deletes.
Result Server::named_elsewhere(const Context& context, int32_t id, const Bytes& record, bool& named)
{
    named = false;
    for (const auto& [tag, archive] : archives_) {
        for (const Link& link : archive.links) {
            const KeyDesc* key = nullptr;
            if (link.target != context.desc->tag || failed(key_of(context, link.key, key)))
                continue;
            Bytes code = raw_key(*key, bytes_of(record));
            if (is_blank(code))
                continue;
            FieldDesc field{Tag(), 0, link.length, link.offset, 1};
            if (Result searched = field_names(context, id, archive, field, code, named);
                failed(searched) || named)
                return searched;
        }
    }
    return 0;
}

// A key of `archive` that begins with the field, by which its records are found without reading them all.
const KeyDesc* key_beginning_with(const ArchiveDesc& archive, const FieldDesc& field, int32_t& number)
{
    for (size_t k = 0; k < archive.keys.size(); ++k) {
        const auto& segments = archive.keys[k].segments;
        if (!segments.empty() && segments[0].offset == field.offset &&
            segments[0].length == field.size * field.count &&
            (segments[0].kind == SegmentKind::code || segments[0].kind == SegmentKind::text)) {
            number = static_cast<int32_t>(k + 1);
            return &archive.keys[k];
        }
    }
    return nullptr;
}

// Looks for the code in `archive`'s records that the record's set can reach,
// the record itself excepted: through a key of the field when there is one.
Result Server::field_names(const Context& context, int32_t id, const ArchiveDesc& archive,
                           const FieldDesc& field, const Bytes& code, bool& named)
{
    int32_t key_number = 0;
    if (keeps_writes()) // the store's own counts and records answer
        TRY(write_kept_records());
    if (const KeyDesc* key = key_beginning_with(archive, field, key_number)) {
        Bytes prefix = search_prefix(*key, bytes_of(code), Match::exact);
        std::vector<int64_t> sets;
        TRY(sets_naming(context, archive, sets));
        bool same_archive = archive.tag == context.desc->tag;
        for (int64_t set : sets) {
            EntryList list(archive, set, key_number);
            Result walked = entry_ids(list.from(prefix), list.past(prefix), [&](int32_t found) {
                named = !same_archive || set != context.company || found != id;
                return !named;
            });
            if (failed(walked) || named)
                return walked;
        }
        return 0;
    }
    return scan_names(context, id, archive, field, code, named);
}

// The record sets of `archive` that a record of the context's set may be named from.
Result Server::sets_naming(const Context& context, const ArchiveDesc& archive, std::vector<int64_t>& sets)
{
    // A shared record is named from any company; a company's own only from what that company sees.
    if (context.company != 0) {
        sets.push_back(company_of(archive, context.company_number));
        return 0;
    }
    sql::Use list(statements_->sets_with_records);
    list->bind(1, archive.tag.value);
    while (list->step())
        sets.push_back(list->integer(0));
    TRY(sql::result_of(list->error()));
    // The counts' changes that the rows' log holds move them.
    const KeyEntries::LoggedRows* logged = nullptr;
    TRY(statements_->entries.logged_rows(logged));
    for (auto at = logged->lower_bound({WriteBack::Table::counts, archive.tag.value, INT64_MIN});
         at != logged->end() && at->first.table == WriteBack::Table::counts &&
         at->first.first == archive.tag.value;
         ++at) {
        int64_t count = 0;
        TRY(counted_records(archive.tag, at->first.second, count));
        bool listed = std::find(sets.begin(), sets.end(), at->first.second) != sets.end();
        if (count > 0 && !listed)
            sets.push_back(at->first.second);
        else if (count <= 0 && listed)
            std::erase(sets, at->first.second);
    }
    std::sort(sets.begin(), sets.end());
    return 0;
}

Result Server::scan_names(const Context& context, int32_t id, const ArchiveDesc& archive,
                          const FieldDesc& field, const Bytes& code, bool& named)
{
    // A shared record is named from any company; a company's own only from what that company sees.
    bool any_company = context.company == 0;
    auto [first, last] = rows_of_archive(archive.tag);
    sql::Use list(any_company ? statements_->records.of_archive(first) : statements_->records.of_set(first));
    list->bind(1, first).bind(2, last);
    if (!any_company)
        list->bind(3, company_of(archive, context.company_number));
    size_t width = std::min<size_t>(code.size(), field.size);
    int64_t itself = row_key(context.desc->tag, context.company, id);
    Bytes data;
    int64_t set = any_company ? 0 : company_of(archive, context.company_number);
    return walk_logged(
        *list, first, last, 1, [&](int64_t company) { return any_company || company == set; },
        [&](int64_t rid, std::span<const unsigned char> stored, bool& more) -> Result {
            TRY(expand_checked(stored, data));
            named = rid != itself && field.offset + width <= data.size() &&
                    std::equal(code.begin(), code.begin() + static_cast<ptrdiff_t>(width),
                               data.data() + field.offset);
            more = !named;
            return 0;
        });
}

// An account whose code begins other accounts' codes is their master.
Result Server::has_lower_levels(const Context& context, int32_t id, const Bytes& record, bool& lower)
{
    lower = false;
    const KeyDesc* key = nullptr;
    TRY(key_of(context, 1, key));
    Bytes code = raw_key(*key, bytes_of(record));
    code.erase(code.find_last_not_of(' ') + 1);
    if (code.empty())
        return 0;
    Bytes prefix = search_prefix(*key, bytes_of(code), Match::locate);
    EntryList list(*context.desc, context.company, 1);
    return entry_ids(list.from(prefix), list.past(prefix), [&](int32_t found) {
        lower = found != id;
        return !lower;
    });
}

// Negative refuses; 3 when the record is in use and can only be marked; else 0.
Result Server::deletion_check(const Context& context, int32_t id)
{
    Tag tag = context.desc->tag;
    if (contains(kept_archives, tag) || (tag == User::tag && id == first_user))
        return msg::cannot_duplicate_or_delete;
    Bytes record;
    TRY(load_record(context, id, record));
    if (tag == warehouse_tag) {
        int64_t count = 0;
        if (Result counted = records_in_set(tag, context.company, count); failed(counted) || count <= 1)
            return failed(counted) ? counted : msg::cannot_duplicate_or_delete;
    }
    if (has_figures(tag, record))
        return in_use_answer;
    bool lower = false;
    if (tag == LedgerAccount::tag)
        if (Result searched = has_lower_levels(context, id, record, lower); failed(searched) || lower)
            return failed(searched) ? searched : in_use_answer;
    bool named = false;
    TRY(named_elsewhere(context, id, record, named));
    return named ? in_use_answer : Result{0};
}

bool Server::posts_figures(Tag tag)
{
    return contains(posting_archives, tag);
}

} // namespace velto::db
