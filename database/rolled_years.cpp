// The journal's fiscal year is kept relative to the company's count of new
// years, so that a new year moves every row and entry into the previous year
// without writing one of them: a record is stored with its year less the
// count and shown with it added. Records, search keys and keys read back cross
// between the two forms here, where they leave or enter the store.
#include "database/server_detail.h"
#include "records/journal_entry.h"
#include "records/journal_row.h"

namespace velto::db {

namespace {

// The count lies among the store's counts of records under this tag, by record set,
// so that it is written, undone and read back as the records are.
constexpr Tag rolls_tag("ROLL");

int16_t year_of(const RolledYear& year, const unsigned char* record)
{
    int16_t value = 0;
    std::memcpy(&value, record + year.offset, sizeof value);
    return value;
}

// The year shown becomes `stored`; the flag follows the year shown.
void set_year(const RolledYear& year, unsigned char* record, int16_t stored, int16_t shown)
{
    std::memcpy(record + year.offset, &stored, sizeof stored);
    uint32_t flags = 0;
    std::memcpy(&flags, record + year.flags_offset, sizeof flags);
    flags = shown >= year.previous ? flags | year.previous_flag : flags & ~year.previous_flag;
    std::memcpy(record + year.flags_offset, &flags, sizeof flags);
}

bool holds_year(const RolledYear& year, size_t size)
{
    return size >= year.offset + sizeof(int16_t) && size >= year.flags_offset + sizeof(uint32_t);
}

// Where the year lies in the key's search form, when the key holds it.
std::optional<size_t> year_in_key(const RolledYear& year, const KeyDesc& key)
{
    size_t at = 0;
    for (const KeySegment& segment : key.segments) {
        if (segment.kind == SegmentKind::integer && segment.offset == year.offset &&
            segment.length == sizeof(int16_t))
            return at;
        at += segment.length;
    }
    return std::nullopt;
}

int16_t shifted(int16_t value, int32_t by)
{
    return static_cast<int16_t>(value + by);
}

template <class Record>
RolledYear rolled(int16_t Record::*year, typename Record::Flags previous_flag, int16_t previous)
{
    return {static_cast<uint16_t>(member_offset(year)), previous,
            static_cast<uint16_t>(member_offset(&Record::flags)), static_cast<uint32_t>(previous_flag)};
}

} // namespace

std::optional<RolledYear> rolled_year_of(Tag tag)
{
    if (tag == JournalRow::tag)
        return rolled(&JournalRow::year_selector, JournalRow::Flags::previous_year, 1);
    if (tag == JournalEntry::tag)
        return rolled(&JournalEntry::fiscal_year, JournalEntry::Flags::previous_year, 2);
    return std::nullopt;
}

Result Server::rolls_of(int64_t company, int32_t& rolls)
{
    auto& counts = *active_roll_counts_;
    if (auto kept = counts.find(company); kept != counts.end()) {
        rolls = kept->second;
        return 0;
    }
    int64_t count = 0;
    TRY(counted_records(rolls_tag, company, count));
    rolls = static_cast<int32_t>(count);
    counts.emplace(company, rolls);
    return 0;
}

Result Server::set_rolls(Context& context)
{
    context.rolls = 0;
    return context.desc->rolled_year ? rolls_of(context.company, context.rolls) : Result{0};
}

void Server::shown_years(const Context& context, std::span<unsigned char> record) const
{
    const std::optional<RolledYear>& year = context.desc->rolled_year;
    if (!year || context.rolls == 0 || !holds_year(*year, record.size()))
        return;
    int16_t shown = shifted(year_of(*year, record.data()), context.rolls);
    set_year(*year, record.data(), shown, shown);
}

void Server::shown_years(const Context& context, Bytes& record) const
{
    shown_years(context, {reinterpret_cast<unsigned char*>(record.data()), record.size()});
}

const Bytes& Server::stored_years(const Context& context, const Bytes& record, Bytes& scratch) const
{
    const std::optional<RolledYear>& year = context.desc->rolled_year;
    if (!year || context.rolls == 0 || !holds_year(*year, record.size()))
        return record;
    scratch = record;
    auto* bytes = reinterpret_cast<unsigned char*>(scratch.data());
    int16_t shown = year_of(*year, bytes);
    set_year(*year, bytes, shifted(shown, -context.rolls), shown);
    return scratch;
}

void Server::search_key(const Context& context, const KeyDesc& key, ConstBuffer search, Match match,
                        Bytes& out) const
{
    const std::optional<RolledYear>& year = context.desc->rolled_year;
    std::optional<size_t> at = year && context.rolls != 0 ? year_in_key(*year, key) : std::nullopt;
    if (!at || search.size() < *at + sizeof(int16_t)) {
        search_prefix(key, search, match, out);
        return;
    }
    Bytes stored(reinterpret_cast<const char*>(search.data()), search.size());
    int16_t shown = 0;
    std::memcpy(&shown, stored.data() + *at, sizeof shown);
    int16_t kept = shifted(shown, -context.rolls);
    std::memcpy(stored.data() + *at, &kept, sizeof kept);
    search_prefix(key, bytes_of(stored), match, out);
}

Bytes Server::search_key(const Context& context, const KeyDesc& key, ConstBuffer search, Match match) const
{
    Bytes out;
    search_key(context, key, search, match, out);
    return out;
}

void Server::shown_key(const Context& context, const KeyDesc& key, Bytes& raw) const
{
    const std::optional<RolledYear>& year = context.desc->rolled_year;
    std::optional<size_t> at = year && context.rolls != 0 ? year_in_key(*year, key) : std::nullopt;
    if (!at || raw.size() < *at + sizeof(int16_t))
        return;
    int16_t stored = 0;
    std::memcpy(&stored, raw.data() + *at, sizeof stored);
    int16_t shown = shifted(stored, context.rolls);
    std::memcpy(raw.data() + *at, &shown, sizeof shown);
}

// The listing that gave the entry is told by the record as stored.
Bytes Server::position_key(const Context& context, const KeyDesc& key, const Bytes& record,
                           const Bytes& entry) const
{
    Bytes scratch;
    Bytes raw = raw_key(key, bytes_of(stored_years(context, record, scratch)), entry);
    shown_key(context, key, raw);
    return raw;
}

Result Server::roll_years()
{
    WriteCall call(*this);
    TRY(call.open());
    std::vector<int64_t> sets;
    std::vector<Tag> rolled;
    for (const auto& [tag, desc] : archives_) {
        if (!desc.rolled_year)
            continue;
        Context ctx;
        if (Result found = context(tag, 0, ctx); failed(found))
            return call.finish(found);
        rolled.push_back(tag);
        if (std::find(sets.begin(), sets.end(), ctx.company) == sets.end())
            sets.push_back(ctx.company);
    }
    for (int64_t set : sets) {
        if (Result counted = count_records(rolls_tag, set, 1); failed(counted))
            return call.finish(counted);
        roll_counts_.erase(set);
    }
    // What was read of the archives shows the years as they were.
    for (Tag tag : rolled)
        changed(tag);
    ++context_epoch_;
    return call.finish(0);
}

Result roll_years()
{
    return Server::instance().roll_years();
}

} // namespace velto::db
