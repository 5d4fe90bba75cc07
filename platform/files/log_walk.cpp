// Walking a journal and reading its entries.

#include "platform/dates/dates.h"
#include "platform/files/log_detail.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

namespace velto {

using namespace log_detail;

namespace {

constexpr int64_t time_tolerance_seconds = 10;

// Where the entry after the one at `position` begins. A sound entry is at least
// a header long, so a walk always moves on.
Result next_position(int32_t position, const LogEntryHeader& entry, int32_t* next)
{
    // The first entry follows the file header directly, so the entry held by the cursor is not
    // looked at here.
    if (position == log_before_first) {
        *next = log_file_header_size;
        return 0;
    }
    // The sum is made in 64 bits because a damaged total could overflow 32. An entry at 104 with
    // 20 data bytes has total 56, so the next begins at 160.
    int64_t after = int64_t{position} + entry.total;
    if (entry.total < log_entry_header_size || after > INT32_MAX)
        return GEN_ERR_BAD_FORMAT;
    *next = static_cast<int32_t>(after);
    return 0;
}

// The cursor changes only after the header has been read and checked, so a failure leaves it on
// its old entry. The data pointer is cleared because it belonged to that entry.
Result read_into(LogFile& log, LogCursor& cursor, int32_t position)
{
    LogEntryHeader entry;
    TRY(read_entry_header(log, position, &entry));
    cursor.position = position;
    cursor.entry = entry;
    cursor.data = nullptr;
    cursor.data_length = entry.data_length();
    return 0;
}

// The bytes go into the read buffer of the log, which all its cursors share: the next data read
// overwrites them and may move them. Afterwards data_length counts the bytes read, which a
// positive maximum can make fewer than the entry holds.
Result read_data(LogFile& log, LogCursor& cursor, int32_t maximum)
{
    int32_t length = cursor.entry.data_length();
    if (length == 0)
        return GEN_ERR_BAD_PARAM;
    if (maximum > 0)
        length = std::min(length, maximum);
    int32_t size = 0;
    TRY(file_size(log, &size));
    int64_t start = int64_t{cursor.position} + log_entry_header_size;
    if (cursor.position <= 0 || start + length > size)
        return GEN_ERR_BAD_FORMAT; // the data was cut off
    log.read_buffer.resize(static_cast<size_t>(length));
    Result read =
        FAReadExact(log.file, log.read_buffer.data(), length, fa_from_start, static_cast<int32_t>(start));
    if (failed(read))
        return read;
    cursor.data = log.read_buffer.data();
    cursor.data_length = length;
    return 0;
}

// Separates bad journal contents from other failures, such as a failed read, which the callers
// answer differently.
bool is_damage(Result result)
{
    return result == GEN_ERR_BAD_FORMAT || result == GEN_ERR_BAD_CHECKSUM;
}

// Notes one unit mark in its unit's record.
Result note_unit(std::vector<LogUnitMarks>& units, std::unordered_map<uint32_t, size_t>& index,
                 const LogCursor& cursor)
{
    const LogEntryHeader& entry = cursor.entry;
    // The index holds places in the vector, not pointers, since push_back may move the records.
    // With three records present, a new value is given place 3, which push_back then fills.
    auto [slot, added] = index.try_emplace(entry.value1, units.size());
    if (added)
        units.push_back(LogUnitMarks{entry.value1});
    LogUnitMarks& unit = units[slot->second];
    bool begin = entry.kind == log_unit_begin;
    // A unit has room for one begin and one end, and a mark and a cancel both count as the end. A
    // new record has nothing seen, so a refusal leaves the records unchanged.
    if (unit.seen & (begin ? log_seen_begin : log_seen_mark | log_seen_cancel))
        return GEN_ERR_ID_IN_USE;
    (begin ? unit.begin_position : unit.end_position) = cursor.position;
    unit.seen |= begin ? log_seen_begin : entry.kind == log_unit_mark ? log_seen_mark : log_seen_cancel;
    ++unit.entries;
    return 0;
}

void count_entry(LogStats& stats, std::vector<int32_t>* positions, int32_t position,
                 const LogEntryHeader& entry)
{
    ++stats.entries;
    stats.largest_data = std::max(stats.largest_data, entry.data_length());
    if (positions)
        positions->push_back(position);
}

Result count_by_walking(LogFile& log, LogStats& stats, std::vector<int32_t>* positions)
{
    LogCursor cursor;
    Result result;
    while ((result = LGNextEntry(&log, &cursor)) == 0)
        count_entry(stats, positions, cursor.position, cursor.entry);
    // Reaching the stop record and failing for a reason other than damage both end the count with
    // success; damage is reported, with the counts made so far kept.
    return result == 1 || !is_damage(result) ? Result{0} : result;
}

// Counts the headers that lie whole in one chunk; the answer is where the next chunk starts.
Result count_chunk(std::span<const std::byte> chunk, int32_t offset, LogStats& stats,
                   std::vector<int32_t>* positions, int64_t* next, bool* ended)
{
    int64_t at = 0;
    // Only the header must fit, as data may run past the chunk. In a 100-byte chunk with a first
    // entry of 80 bytes, a header at 80 would need 116, so the next chunk starts at offset plus
    // 80.
    while (at + log_entry_header_size <= static_cast<int64_t>(chunk.size())) {
        LogEntryImage image;
        std::copy_n(chunk.begin() + at, log_entry_header_size, image.begin());
        LogEntryHeader entry;
        TRY(decode_log_entry(image, &entry));
        if ((*ended = entry.is_stop()))
            return 0;
        if (entry.total < log_entry_header_size)
            return GEN_ERR_BAD_FORMAT;
        count_entry(stats, positions, static_cast<int32_t>(offset + at), entry);
        at += entry.total;
    }
    *next = offset + at;
    return 0;
}

// Expects work to hold at least one entry header. Each full round then passes at least one entry,
// so the offset moves on and the loop ends.
Result count_by_chunks(LogFile& log, LogStats& stats, std::span<std::byte> work,
                       std::vector<int32_t>* positions)
{
    auto room = static_cast<int32_t>(std::min<size_t>(work.size(), INT32_MAX));
    int64_t offset = log_file_header_size;
    bool ended = false;
    while (!ended && offset <= INT32_MAX) {
        int32_t got = FAReadFile(log.file, work.data(), room, fa_from_start, static_cast<int32_t>(offset));
        if (got < log_entry_header_size)
            return 0; // a read error or the end of the file ends the count
        TRY(count_chunk(work.first(static_cast<size_t>(got)), static_cast<int32_t>(offset), stats, positions,
                        &offset, &ended));
    }
    return 0;
}

} // namespace

void LGRewind(LogCursor* cursor)
{
    cursor->position = log_before_first;
}

void LGSeekEnd(LogCursor* cursor)
{
    cursor->position = log_past_last;
}

// Gives 0 on an entry, 1 at the end. The step uses the total in the cursor's entry, so position
// and entry must belong together.
Result LGNextEntry(LogFile* log, LogCursor* cursor)
{
    if (!LGIsOpen(log))
        return GEN_ERR_NOT_OPEN;
    if (cursor->position == log_past_last)
        return 1;
    int32_t next = 0;
    Result result = next_position(cursor->position, cursor->entry, &next);
    if (failed(result) || failed(result = read_into(*log, *cursor, next)))
        return result;
    if (!cursor->entry.is_stop())
        return 0;
    cursor->position = log_past_last;
    return 1;
}

// Gives 0 on an entry and 2 at the start, where LGNextEntry gives 1 at the end.
Result LGPrevEntry(LogFile* log, LogCursor* cursor)
{
    if (!LGIsOpen(log))
        return GEN_ERR_NOT_OPEN;
    if (cursor->position == log_before_first)
        return 2;
    // Works on a copy, so that a missing or damaged stop record leaves the caller's cursor past
    // the end.
    LogCursor at = *cursor;
    if (at.position == log_past_last) {
        TRY(read_into(*log, at, log->header.end));
        if (!at.entry.is_stop())
            return GEN_ERR_BAD_FORMAT;
    }
    // A step of nothing would never reach the start.
    if (at.entry.back <= 0 || at.entry.back > at.position)
        return GEN_ERR_BAD_FORMAT;
    // A stop record at 300 with back 140 leads to the entry at 160. When the step lands on
    // log_before_first, the entry just left was the first one.
    int32_t previous = at.position - at.entry.back;
    if (previous == log_before_first) {
        cursor->position = log_before_first;
        return 2;
    }
    return read_into(*log, *cursor, previous);
}

Result LGReadEntry(LogFile* log, LogCursor* cursor, int32_t position, int flags, int32_t maximum)
{
    if (!LGIsOpen(log))
        return GEN_ERR_NOT_OPEN;
    // The header is read first, so with both flags the data belongs to the new position. Position
    // 0 means the cursor's own; with log_read_data alone the header already in the cursor is used.
    if (flags & log_read_header)
        TRY(read_into(*log, *cursor, position ? position : cursor->position));
    if (flags & log_read_data)
        return read_data(*log, *cursor, maximum);
    return 0;
}

// Gives 0 for a match, 1 for a damaged entry and 2 for a wrong time; other failures pass through.
// A null `when` skips the time check.
Result LGCheckEntryTime(LogFile* log, LogCursor* cursor, int32_t position, const DateTime* when)
{
    Result read = LGReadEntry(log, cursor, position, log_read_header, 0);
    if (is_damage(read))
        return 1;
    if (failed(read))
        return read;
    // The difference counts in both directions, and exactly 10 seconds still matches.
    if (when && std::abs(DTDiffSeconds(cursor->entry.written, *when)) > time_tolerance_seconds)
        return 2;
    return 0;
}

// Walks back from the end, whatever the cursor's position, and gives 0 with the cursor on the
// commit entry for `value`, or 2 when the start is reached without one. Null units makes it a
// plain search.
Result LGCollectMarks(LogFile* log, LogCursor* cursor, uint32_t value, std::vector<LogUnitMarks>* units)
{
    std::unordered_map<uint32_t, size_t> index;
    // Records already in the vector are indexed, so marks found now join them. Meeting a mark
    // those records have already seen ends the walk with GEN_ERR_ID_IN_USE.
    if (units)
        for (size_t i = 0; i < units->size(); ++i)
            index.emplace((*units)[i].value, i);
    LGSeekEnd(cursor);
    Result result;
    while ((result = LGPrevEntry(log, cursor)) == 0) {
        const LogEntryHeader& entry = cursor->entry;
        if (entry.kind == log_commit_done && entry.value1 == value)
            return 0;
        bool unit_mark = entry.kind <= log_unit_cancel_mark && entry.value1 != 0;
        if (unit_mark && units)
            TRY(note_unit(*units, index, *cursor));
    }
    return result;
}

Result LGGetStatistics(LogFile* log, LogStats* stats, std::span<std::byte> work,
                       std::vector<int32_t>* positions)
{
    if (!LGIsOpen(log))
        return GEN_ERR_NOT_OPEN;
    *stats = LogStats{};
    TRY(file_size(*log, &stats->file_size));
    if (positions)
        positions->clear();
    // Without room for one header the entries are read one at a time through a cursor; otherwise
    // many headers are taken from each read.
    if (work.size() < static_cast<size_t>(log_entry_header_size))
        return count_by_walking(*log, *stats, positions);
    return count_by_chunks(*log, *stats, work, positions);
}

} // namespace velto
