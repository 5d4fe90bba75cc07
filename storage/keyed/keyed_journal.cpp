#include "storage/keyed/keyed_journal.h"

#include "storage/keyed/data_file.h"

#include <utility>

namespace velto {

namespace {

LogFile* journal = nullptr;
bool journaling = false;
uint32_t current_unit = 0;
int32_t replay_depth = 0;

bool journal_open()
{
    return journal && LGIsOpen(journal);
}

using Prefix = std::array<std::byte, change_prefix_size>;

Prefix make_prefix(const FIKeyedFile& file, RecordChange kind, int32_t number)
{
    Prefix prefix{};
    store_le32(prefix.data(), file.owner[0]);
    store_le32(prefix.data() + 4, file.owner[1]);
    store_le32(prefix.data() + 8, static_cast<uint32_t>(number));
    store_le32(prefix.data() + 12, kind == change_update ? static_cast<uint32_t>(file.record_size()) : 0);
    return prefix;
}

Result journal_location_event(Tag source, int kind, Result value)
{
    if (!journal_open())
        return value;
    Result appended = LGAppendEvent(journal, source.value, 0, kind, static_cast<uint32_t>(value));
    return failed(appended) ? appended : value;
}

// Applies one change read from the journal to the file it names.
Result apply_change(int kind, std::span<const std::byte> data)
{
    if (data.size() < change_prefix_size)
        return GEN_ERR_DAMAGED;
    FIKeyedFile* file = nullptr;
    TRY(FIFindKeyedFileByOwner(load_le32(data.data()), load_le32(data.data() + 4), &file));
    if (file->owner[0] == unjournaled_owner)
        return 0;
    auto number = static_cast<int32_t>(load_le32(data.data() + 8));
    auto record = data.subspan(change_prefix_size);
    if (kind != change_delete && record.size() < static_cast<size_t>(file->record_size()))
        return GEN_ERR_DAMAGED;
    switch (kind) {
    case change_new:
        return FIWriteRecord(*file, 0, record);
    case change_update:
        return FIWriteRecord(*file, number, record);
    case change_delete:
        return FIDeleteRecord(*file, number);
    default:
        return 0;
    }
}

} // namespace

void set_keyed_journal(LogFile* log)
{
    journal = log;
    journaling = journal_open();
    current_unit = 0;
    replay_depth = 0;
    journal_locations(journaling);
}

bool journaling_on()
{
    return journaling;
}

void journal_locations(bool on)
{
    set_location_journal(on ? journal_location_event : nullptr);
}

Result journal_record_change(FIKeyedFile& file, RecordChange kind, int32_t number,
                             std::span<const std::byte> record, std::span<const std::byte> old)
{
    if (!journal_open() || !(file.flags & keyed_journaled) || replay_depth > 0 ||
        file.owner[0] == unjournaled_owner)
        return 0;
    Prefix prefix = make_prefix(file, kind, number);
    std::span<const std::byte> pieces[] = {prefix, record, old};
    return LGAppendEntry(journal, journal_source.value, current_unit, kind, pieces);
}

Result FIBeginJournalUnit()
{
    int32_t position = 0;
    if (!journal_open() || failed(LGAppendMark(journal, log_unit_begin, journal_source.value, &position)))
        return 0;
    current_unit = static_cast<uint32_t>(position);
    return position;
}

uint32_t FISetJournalUnit(uint32_t id)
{
    return std::exchange(current_unit, id);
}

uint32_t FIGetJournalUnit()
{
    return current_unit;
}

Result FIMarkJournalUnit(int kind, uint32_t value)
{
    if (!journal_open())
        return GEN_ERR_NOT_OPEN;
    if (kind != log_unit_mark && kind != log_unit_cancel_mark)
        return GEN_ERR_BAD_PARAM;
    return LGAppendMark(journal, kind, value);
}

Result FICommitLocationJournaled(FILocation* location)
{
    if (FIHasContainer(location) != 1 || FILocationIsDirty(location) != 1)
        return 0;
    int32_t stamp = 0;
    if (journal_open())
        TRY(LGAppendMark(journal, log_commit_begin, journal_source.value, &stamp));
    Result committed = FICommitLocation(location, static_cast<uint32_t>(stamp));
    if (journal_open()) {
        int kind = failed(committed) ? log_commit_failed : log_commit_done;
        static_cast<void>(LGAppendMark(journal, kind, static_cast<uint32_t>(stamp)));
    }
    return committed;
}

Result FIReplayEntry(LogCursor* cursor)
{
    if (!cursor || !journal_open())
        return GEN_ERR_NOT_OPEN;
    FIEnterReplay();
    Result result = 0;
    if (cursor->entry.signature == log_entry_signature && cursor->entry.data_length() > 0) {
        result = LGReadEntry(journal, cursor, 0, log_read_data, 0);
        if (succeeded(result))
            result = apply_change(cursor->entry.kind,
                                  std::span(cursor->data, static_cast<size_t>(cursor->data_length)));
    }
    FILeaveReplay();
    return result;
}

Result FIReplayJournal(LogCursor* cursor)
{
    if (!journal_open())
        return GEN_ERR_NOT_OPEN;
    LogCursor start;
    LogCursor& walk = cursor ? *cursor : start;
    if (!cursor)
        LGRewind(&walk);
    for (;;) {
        Result step = LGNextEntry(journal, &walk);
        if (step != 0)
            return step;
        if (walk.entry.value2 == journal_source.value)
            static_cast<void>(FIReplayEntry(&walk)); // an entry for no open file does not end the walk
    }
}

int32_t FIEnterReplay()
{
    return replay_depth++;
}

int32_t FILeaveReplay()
{
    return replay_depth > 0 ? --replay_depth : 0;
}

int32_t FIResetReplay()
{
    return std::exchange(replay_depth, 0);
}

int32_t FIGetReplayDepth()
{
    return replay_depth;
}

} // namespace velto
