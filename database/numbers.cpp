// Numbering: record ids, the numbers a numbered archive hands out, and row numbers.
#include "database/rules/typed_store.h"
#include "database/server_detail.h"
#include "records/article_change.h"
#include "records/system_status.h"

#include <algorithm>

namespace velto::db {

Result Server::next_id(Tag tag)
{
    int64_t last = 0;
    TRY(stored_last_id(tag, last));
    // A client may still hold an id that a rollback took back: it is not handed
    // out again. The article change log alone numbers without gaps.
    if (tag != ArticleChange::tag)
        last = std::max(last, issued_ids_[tag]);
    if (last >= INT32_MAX)
        return storage_failure;
    TRY(keep_last_id(tag, last + 1));
    issued_ids_[tag] = last + 1;
    stored_ids_[tag] = last + 1;
    return static_cast<Result>(last + 1);
}

// The last id the store holds, read once until a rollback or a rebuild may change it.
Result Server::stored_last_id(Tag tag, int64_t& last)
{
    if (auto known = stored_ids_.find(tag); known != stored_ids_.end()) {
        last = known->second;
        return 0;
    }
    if (const int64_t* kept = kept_last_id(tag)) {
        last = *kept;
        return 0;
    }
    const TableRow* logged = nullptr;
    TRY(logged_row({WriteBack::Table::sequences, tag.value, 0}, logged));
    if (logged) {
        last = logged->number;
    } else {
        sql::Use get(statements_->sequence_get);
        last = get->bind(1, tag.value).step() ? get->integer(0) : 0;
        if (get->error())
            return sql::result_of(get->error());
    }
    stored_ids_[tag] = last;
    return 0;
}

// Next number = counter + 1, skipping numbers in use; the counter follows. An
// import proposes its own number: kept when free, raising the counter.
// The number goes into the record (for an archive numbered by id, its header);
// the result is the number, or 0 for an archive that is not numbered.
std::vector<KeyDesc>::const_iterator number_key(const ArchiveDesc& desc)
{
    return std::find_if(desc.keys.begin(), desc.keys.end(), [&](const KeyDesc& key) {
        return key.segments.size() == 1 && key.segments[0].offset == desc.number_offset;
    });
}

// Whether no record holds the number or any above it: known from the numbers
// handed out since the archive last changed otherwise, else from the key's last entry.
Result Server::numbers_free_from(const Context& context, int32_t key_number, int32_t number, bool& free)
{
    free = false;
    Tag tag = context.desc->tag;
    if (!reads_cached())
        return 0;
    if (auto known = free_numbers_.find(tag); known != free_numbers_.end() &&
                                              known->second.company == context.company &&
                                              known->second.word == change_words_[tag]) {
        free = number >= known->second.from;
        return 0;
    }
    EntryList list(*context.desc, context.company, key_number);
    std::optional<Bytes> last;
    TRY(statements_->entries.last(list.begin(), list.end(), last));
    if (!last) {
        free = true;
        return 0;
    }
    Bytes highest;
    TRY(load_record(context, stored_entry_id(*last), highest));
    free = number > load_field<int32_t>(highest, context.desc->number_offset);
    return 0;
}

// Kept only when the record numbered was the archive's one change since.
void Server::note_free_numbers(Tag tag, const FreeNumbers& next)
{
    if (next.from > 0 && change_words_[tag] == next.word)
        free_numbers_[tag] = next;
}

Result Server::assign_number(const Context& context, Bytes& record, int32_t proposed, FreeNumbers* next)
{
    const ArchiveDesc& desc = *context.desc;
    if (!desc.is_numbered())
        return 0;
    auto by_number = number_key(desc);
    auto key_number = static_cast<int32_t>(by_number - desc.keys.begin() + 1);
    Result looked = 0;
    auto in_use = [&](int32_t number) {
        if (by_number == desc.keys.end())
            return false;
        Bytes prefix =
            search_prefix(*by_number, {reinterpret_cast<unsigned char*>(&number), 4}, Match::exact);
        int32_t found = 0;
        looked = first_listed_id(context, key_number, prefix, found);
        return found != 0;
    };
    auto status = archives_.find(desc.counter_in_common ? common_tag : status_tag);
    Context status_context{status == archives_.end() ? nullptr : &status->second, 0, context.company_number,
                           0, context.client};
    int32_t counters_id = context.company_number;
    if (status_context.desc && desc.counter_in_common)
        TRY(status_record_id(status_context, counters_id));
    ScratchBytes counted, before; // the counters' record, read and written at every add
    Bytes& counters = counted.bytes;
    bool held = false;
    bool has_counters = false;
    if (status_context.desc && counters_id) {
        // Counters that cannot be read are not counters at 0: numbering would start from 1 again.
        Result read = counters_record(status_context, counters_id, counters, held);
        if (failed(read) && read != no_record)
            return read;
        has_counters = succeeded(read);
    }
    int32_t counter = has_counters ? load_field<int32_t>(counters, desc.counter_offset) : 0;
    int32_t number = proposed > 0 ? proposed : counter + 1;
    if (proposed > 0 && in_use(number))
        return duplicate_of(desc.tag);
    bool all_free = false;
    // Only a key that sorts the number as a signed integer ends with the highest.
    bool sorts_numbers = by_number != desc.keys.end() && by_number->other_listings.empty() &&
                         by_number->segments[0].kind == SegmentKind::integer &&
                         by_number->segments[0].length == sizeof(int32_t);
    if (proposed <= 0 && sorts_numbers)
        TRY(numbers_free_from(context, key_number, number, all_free));
    for (; proposed <= 0 && !all_free && in_use(number); ++number)
        if (number == INT32_MAX)
            return storage_failure; // the counter ran out
    if (failed(looked))
        return looked;
    store_field<int32_t>(record, desc.number_offset, number);
    if (next && all_free && number < INT32_MAX)
        *next = {context.company, number + 1, change_words_[desc.tag] + 1}; // its own store changes it once
    if (!has_counters || number <= counter)
        return number;
    Bytes& old = before.bytes;
    old = counters;
    store_field<int32_t>(counters, desc.counter_offset, number);
    // Held ones carry the revision of the one write they wait for.
    if (status_context.desc->has_header && !held)
        store_field<int32_t>(counters, header::revision, load_field<int32_t>(counters, header::revision) + 1);
    if (held) {
        held_counters_->record = counters;
        return number;
    }
    if (holding_counters_ > 0) {
        TRY(write_held_counters()); // another record's
        held_counters_ = HeldCounters{status_context.desc,
                                      status_context.company,
                                      status_context.company_number,
                                      status_context.client,
                                      counters_id,
                                      std::move(old),
                                      counters};
        return number;
    }
    Result stored = store_record(status_context, counters_id, &old, counters);
    return failed(stored) ? stored : Result{number};
}

// The counters as the last add left them: held, or as stored.
Result Server::counters_record(const Context& context, int32_t id, Bytes& record, bool& held)
{
    held = held_counters_ && held_counters_->desc == context.desc && held_counters_->id == id &&
           held_counters_->company == context.company;
    if (held) {
        record = held_counters_->record;
        return 0;
    }
    return load_record(context, id, record);
}

Result Server::write_held_counters()
{
    if (!held_counters_)
        return 0;
    HeldCounters counters = std::move(*held_counters_);
    held_counters_.reset(); // the store's own read of the record must not come back here
    Context context{counters.desc, counters.company, counters.company_number, 0, counters.client};
    return store_record(context, counters.id, &counters.before, counters.record);
}

// A row added alone follows its master's last row.
Result Server::next_row_number(const Context& context, int32_t master)
{
    std::vector<int32_t> ids;
    TRY(rows_of(context, master, ids));
    if (ids.empty())
        return 1;
    Bytes last;
    TRY(load_record(context, ids.back(), last));
    int32_t number = load_field<int16_t>(last, row_number_offset) + 1;
    return number > INT16_MAX ? bad_argument : Result{number};
}

} // namespace velto::db
