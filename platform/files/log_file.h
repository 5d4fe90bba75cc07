#pragma once
// The journal file: an append-only chain of entries after a file header, each
// pointing back to the one before, always closed by a stop record. A crash
// during an append leaves either a sound stop record or a tail that recovery
// cuts back to the last sound entry, so an opened journal answers 1 until
// LGRecover has run.
//
//     LogFile log;
//     Result opened = LGOpenFile(&log, &spec);
//     if (opened == 1)
//         opened = LGRecover(&log, &loss);
//     ...
//     LogCursor cursor;
//     LGRewind(&cursor);
//     while (LGNextEntry(&log, &cursor) == 0)
//         replay(cursor.entry);

#include "platform/files/file_access.h"
#include "platform/files/log_format.h"

#include <span>
#include <vector>

namespace velto {

// Entry kinds with a meaning of their own; the others up to 13, and 64 to 66, are the writers'.
enum LogKind : int
{
    log_unit_begin = 0,
    log_unit_mark = 1,
    log_unit_cancel_mark = 2,
    log_commit_begin = 3,
    log_commit_done = 4,
    log_commit_failed = 5,
    log_position_mark = 6,
    log_file_mark = 7,
    log_value_mark = 8,
    log_recovered = 9,
};

enum LogFileState : int
{
    log_is_open = 1,
    log_needs_recovery = 2,
};

struct LogFile
{
    FAFileHandle* file = nullptr;
    std::vector<std::byte> read_buffer; // the data of the last entry read
    LogEntryHeader entry;               // work copy
    LogFileHeader header;
    int state = 0;

    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
};

inline constexpr int32_t log_before_first = 0;
inline constexpr int32_t log_past_last = -1;

struct LogCursor
{
    int32_t position = log_before_first; // of the current entry's header
    const std::byte* data = nullptr;     // valid until the next read of the same journal
    int32_t data_length = 0;
    int32_t reserved = 0;
    LogEntryHeader entry;
};

struct LogStats
{
    int32_t file_size = 0;
    int32_t entries = 0;
    int32_t largest_data = 0;
};

enum LogReadFlags : int
{
    log_read_header = 1,
    log_read_data = 2,
};

// One unit as LGCollectMarks finds it.
struct LogUnitMarks
{
    uint32_t value = 0;
    int32_t begin_position = 0;
    int32_t end_position = 0; // of its mark or cancel mark
    uint16_t entries = 0;
    uint16_t seen = 0; // LogUnitSeen
};

enum LogUnitSeen : uint16_t
{
    log_seen_begin = 1,
    log_seen_mark = 2,
    log_seen_cancel = 4,
};

enum LogCreateFlags : int
{
    log_replace_existing = 1,
};

// A new journal of 140 bytes: its header and a stop record. The file is closed again.
[[nodiscard]] Result LGCreateFile(const FileSpec* spec, uint32_t owner, std::string_view name, Tag creator,
                                  Tag type, int flags);
// 0, or 1 when the journal must be recovered before it is trusted.
[[nodiscard]] Result LGOpenFile(LogFile* log, const FileSpec* spec);
bool LGIsOpen(const LogFile* log);
// `loss` receives 0 when nothing was lost, 1 when only the stop record was, else minus the bytes cut.
[[nodiscard]] Result LGRecover(LogFile* log, int32_t* loss);
Result LGCloseFile(LogFile* log);
[[nodiscard]] Result LGFlushFile(LogFile* log);

// Data from up to four pieces, taken in turn.
[[nodiscard]] Result LGAppendEntry(LogFile* log, uint32_t value2, uint32_t value1, int kind,
                                   std::span<const std::span<const std::byte>> pieces);
[[nodiscard]] Result LGAppendData(LogFile* log, uint32_t value2, uint32_t value1, int kind,
                                  std::span<const std::byte> data);
[[nodiscard]] Result LGAppendEvent(LogFile* log, uint32_t value2, uint32_t value1, int kind, uint32_t value3);
// A header-only mark of kinds 0 to 8. Kinds 0, 3 and 6 take `value` as their source
// and their own position as value 1, which `position` receives.
[[nodiscard]] Result LGAppendMark(LogFile* log, int kind, uint32_t value, int32_t* position = nullptr);
[[nodiscard]] Result LGGetEndPosition(const LogFile* log, int32_t* position);

void LGRewind(LogCursor* cursor);
void LGSeekEnd(LogCursor* cursor);
// 0 on the next entry, 1 past the last.
[[nodiscard]] Result LGNextEntry(LogFile* log, LogCursor* cursor);
// 0 on the previous entry, 2 before the first.
[[nodiscard]] Result LGPrevEntry(LogFile* log, LogCursor* cursor);
// `position` 0 reads at the cursor's. Data of at most `maximum` bytes when that is above 0.
[[nodiscard]] Result LGReadEntry(LogFile* log, LogCursor* cursor, int32_t position, int flags,
                                 int32_t maximum);
// 1 for a damaged header; with `when`, 2 for an entry written more than ten seconds from it.
[[nodiscard]] Result LGCheckEntryTime(LogFile* log, LogCursor* cursor, int32_t position,
                                      const DateTime* when);
// Walks back from the end to the commit of `value`, or to the start, gathering the units on the way.
[[nodiscard]] Result LGCollectMarks(LogFile* log, LogCursor* cursor, uint32_t value,
                                    std::vector<LogUnitMarks>* units);
// A work buffer of 36 bytes or more reads the file in chunks of its size; a smaller one walks entry by entry.
[[nodiscard]] Result LGGetStatistics(LogFile* log, LogStats* stats, std::span<std::byte> work,
                                     std::vector<int32_t>* positions);

} // namespace velto
