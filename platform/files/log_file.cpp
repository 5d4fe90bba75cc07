/*
 * Creates, opens, closes and extends the journal. Each kind of append ends in append(), which lets
 * write_entry put the new entry over the old stop record and a fresh stop record behind it, and
 * calls undo_append if a step fails. The header in memory runs ahead of the one on disk; the
 * being-written flag marks that gap until a flush or close writes the header again. Opening
 * compares the stored header with the file's size and stop record to tell whether recovery is
 * needed.
 */
#include "platform/files/log_file.h"

#include "platform/dates/dates.h"
#include "platform/files/file_info.h"
#include "platform/files/log_detail.h"

#include <algorithm>
#include <cstring>

namespace velto {

namespace log_detail {

DateTime now()
{
    DateTime when;
    DTGetNow(&when);
    return when;
}

Result file_size(LogFile& log, int32_t* size)
{
    *size = FAGetFileSize(log.file);
    // A negative size is itself the error code.
    return *size < 0 ? *size : 0;
}

Result read_entry_header(LogFile& log, int32_t position, LogEntryHeader* out)
{
    LogEntryImage image;
    if (Result read = FAReadExact(log.file, image.data(), log_entry_header_size, fa_from_start, position);
        failed(read))
        return read == FA_ERR_EOF ? GEN_ERR_BAD_FORMAT : read;
    return decode_log_entry(image, out);
}

Result write_file_header(LogFile& log)
{
    // Encoding also stores the new CRC in log.header.
    LogFileHeaderImage image = encode_log_header(log.header);
    TRY(FAWriteExact(log.file, image.data(), log_file_header_size, fa_from_start, 0));
    return FAFlushFile(log.file);
}

// Leaves header.end where it is, so the next entry starts at the stop record and overwrites it.
Result write_stop_record(LogFile& log)
{
    LogEntryHeader stop;
    stop.signature = log_stop_signature;
    stop.back = log.header.end - log.header.last_entry;
    stop.written = now();
    LogEntryImage image = encode_log_entry(stop);
    return FAWriteExact(log.file, image.data(), log_entry_header_size, fa_from_start, log.header.end);
}

Result note_write(LogFile& log)
{
    // Once the flag is set, further writes cost no header update until a flush or close clears it.
    if (log.header.state & log_being_written)
        return 0;
    log.header.state |= log_being_written;
    return write_file_header(log);
}

bool ends_with_stop_record(LogFile& log, int32_t size, LogEntryHeader* stop)
{
    int32_t position = size - log_entry_header_size;
    // The record must lie wholly behind the 104-byte file header, so no file below 140 bytes can
    // pass.
    return position >= log_file_header_size && succeeded(read_entry_header(log, position, stop)) &&
           stop->is_stop();
}

} // namespace log_detail

using namespace log_detail;

namespace {

constexpr size_t read_buffer_room = 8192;
constexpr size_t most_pieces = 4;

// Whether the file header's positions describe a chain that fits the file.
bool header_fits(const LogFileHeader& header, int32_t size)
{
    // The end must be exactly where a final stop record starts: a file of 186 bytes needs an end
    // of 150.
    return header.end >= log_file_header_size && size - log_entry_header_size == header.end &&
           header.last_entry >= 0 && header.last_entry < header.end;
}

// Drops the close's own result so that the caller gets the error that led here.
Result close_quietly(LogFile& log, Result result)
{
    (void)FACloseFile(log.file);
    log.file = nullptr;
    return result;
}

Result write_at_end(LogFile& log, std::span<const std::byte> bytes)
{
    auto length = static_cast<int32_t>(bytes.size());
    TRY(FAWriteExact(log.file, bytes.data(), length, fa_from_start, log.header.end));
    // Moves only after a full write, and only in memory.
    log.header.end += length;
    return 0;
}

// With the end at 104, an entry with 10 bytes of data puts its header at 104 and its data at 140.
// The end becomes 150, the stop record there points back 46 bytes, and the file is 186 bytes long.
Result write_entry(LogFile& log, const LogEntryHeader& fields,
                   std::span<const std::span<const std::byte>> pieces)
{
    LogEntryHeader entry = fields;
    entry.signature = log_entry_signature;
    // Taken before last_entry changes below, so it reaches back to the previous entry.
    entry.back = log.header.end - log.header.last_entry;
    entry.written = now();
    LogEntryImage image = encode_log_entry(entry);
    // Saved now because write_at_end moves the end past the header.
    int32_t position = log.header.end;
    Result result = write_at_end(log, image);
    if (failed(result))
        return result;
    log.header.last_entry = position;
    log.header.last_append = entry.written;
    log.entry = entry;
    if (failed(result = note_write(log)))
        return result;
    for (std::span<const std::byte> piece : pieces)
        if (failed(result = write_at_end(log, piece)) || failed(result = note_write(log)))
            return result;
    if (failed(result = write_stop_record(log)))
        return result;
    // A failed flush also counts as a failed append and is undone by the caller.
    return FAFlushFile(log.file);
}

// A failed append must not leave the chain pointing at a torn entry: the next
// one goes where it began, and the file ends again with the old stop record.
void undo_append(LogFile& log, const LogFileHeader& before)
{
    // The state must survive the rollback: note_write may already have stored a header with the
    // abandoned end, and only with the flag still set will a flush or close replace it.
    uint32_t state = log.header.state;
    log.header = before;
    log.header.state = state;
    // The stop record goes in before the cut, which then removes whatever the failed entry left
    // behind it. If either step fails, the journal is marked for recovery.
    if (failed(write_stop_record(log)) ||
        failed(FASetFileSize(log.file, log.header.end + log_entry_header_size)))
        log.state |= log_needs_recovery;
}

Result append(LogFile& log, const LogEntryHeader& fields, std::span<const std::span<const std::byte>> pieces)
{
    LogFileHeader before = log.header;
    Result result = write_entry(log, fields, pieces);
    if (failed(result))
        undo_append(log, before);
    return result;
}

// The pieces in use: those before the first without data.
Result count_pieces(std::span<const std::span<const std::byte>> pieces, size_t* used, int32_t* length)
{
    auto end = std::find_if(pieces.begin(), pieces.end(), [](auto piece) { return piece.data() == nullptr; });
    *used = static_cast<size_t>(end - pieces.begin());
    // Summed in 64 bits so that large pieces cannot wrap before the limit is tested.
    int64_t total = 0;
    for (size_t i = 0; i < *used; ++i)
        total += static_cast<int64_t>(pieces[i].size());
    // The limit leaves room for the entry's header and a stop record, 72 bytes together.
    if (*used > most_pieces || total > INT32_MAX - 2 * log_entry_header_size)
        return GEN_ERR_BAD_PARAM;
    *length = static_cast<int32_t>(total);
    return 0;
}

Result new_journal(LogFile& log, uint32_t owner, std::string_view name)
{
    log.header.created = log.header.last_append = now();
    log.header.owner = owner;
    // At most 63 characters are copied, which leaves the last byte of the 64-byte field alone.
    std::copy_n(name.begin(), std::min(name.size(), log.header.name.size() - 1), log.header.name.begin());
    Result result = write_file_header(log);
    if (succeeded(result))
        result = write_stop_record(log);
    return result;
}

bool marks_own_position(int kind)
{
    return kind == log_unit_begin || kind == log_commit_begin || kind == log_position_mark;
}

// The journal's own file as a 72-byte record: creation time, type code, name.
Result append_file_mark(LogFile& log, uint32_t value)
{
    FileSpec spec;
    FileInfo info;
    std::array<char, 64> name{};
    Result result = FAGetFileSpecOfFile(log.file, &spec);
    if (failed(result) || failed(result = FAGetFileInfo(&spec, &info)) ||
        failed(result = FAGetFileName(&spec, name.data(), static_cast<int>(name.size()))))
        return result;
    // Creation time at 0, type code at 4, name from 8. The bytes go in as they lie in memory, and
    // with its header the entry totals 108 bytes.
    std::array<std::byte, 72> record{};
    std::memcpy(record.data(), &info.created, 4);
    std::memcpy(record.data() + 4, &info.type.value, 4);
    std::memcpy(record.data() + 8, name.data(), name.size());
    return LGAppendData(&log, 0, value, log_file_mark, record);
}

} // namespace

LogFile::~LogFile()
{
    if (LGIsOpen(this))
        (void)LGCloseFile(this);
}

Result LGCreateFile(const FileSpec* spec, uint32_t owner, std::string_view name, Tag creator, Tag type,
                    int flags)
{
    if (!spec)
        return GEN_ERR_BAD_PARAM;
    if (flags & log_replace_existing)
        TRY(FADeleteFile(spec));
    TRY(FACreateFile(spec, creator, type));
    // Its state stays 0, so the destructor will not close the file; that has to happen below,
    // whether or not new_journal succeeds.
    LogFile log;
    if (!(log.file = FAOpenFile(spec, fa_read | fa_write)))
        return FAGetLastError(nullptr);
    Result result = new_journal(log, owner, name);
    Result closed = FACloseFile(log.file);
    log.file = nullptr;
    (void)FAFlushVolume(spec, 0);
    // An error from writing the journal takes precedence over one from closing it.
    return failed(result) ? result : closed;
}

Result LGOpenFile(LogFile* log, const FileSpec* spec)
{
    if (!log || !spec)
        return GEN_ERR_BAD_PARAM;
    if (LGIsOpen(log))
        return GEN_ERR_IN_USE;
    if (!(log->file = FAOpenFile(spec, fa_read | fa_write)))
        return FAGetLastError(nullptr);
    LogFileHeaderImage image;
    int32_t size = 0;
    Result result = FAReadExact(log->file, image.data(), log_file_header_size, fa_from_start, 0);
    // On a failure up to here the state is still 0, so the journal counts as not open once the
    // file is closed.
    if (failed(result) || failed(result = decode_log_header(image, &log->header)) ||
        failed(result = file_size(*log, &size)))
        return close_quietly(*log, result);
    LogEntryHeader stop;
    // A set flag alone does not call for recovery: if the positions fit and the file ends in a
    // sound stop record, the last append was completed.
    bool needs_recovery = !header_fits(log->header, size) || ((log->header.state & log_being_written) &&
                                                              !ends_with_stop_record(*log, size, &stop));
    // Cleared in memory only, so that the first append marks the file again through note_write.
    log->header.state &= ~log_being_written;
    log->read_buffer.reserve(read_buffer_room);
    log->state = log_is_open | (needs_recovery ? log_needs_recovery : 0);
    // 1 is not a failure: the journal is open and must still be closed.
    return needs_recovery ? 1 : 0;
}

bool LGIsOpen(const LogFile* log)
{
    return log && (log->state & log_is_open);
}

Result LGCloseFile(LogFile* log)
{
    if (!LGIsOpen(log))
        return GEN_ERR_NOT_OPEN;
    Result result = 0;
    // A journal without changes since the last flush is closed without writing its header.
    if (log->header.state & log_being_written) {
        log->header.state &= ~log_being_written;
        result = write_file_header(*log);
    }
    // Data pointers held by cursors end here.
    log->read_buffer = {};
    Result closed = FACloseFile(log->file);
    log->file = nullptr;
    log->state = 0;
    return failed(result) ? result : closed;
}

Result LGFlushFile(LogFile* log)
{
    if (!LGIsOpen(log))
        return GEN_ERR_NOT_OPEN;
    // The data goes out before the header that no longer carries the flag; the other way round, a
    // crash between the two could leave a header that vouches for entries not yet stored.
    TRY(FAFlushFile(log->file));
    log->header.state &= ~log_being_written;
    return write_file_header(*log);
}

// Note the order of the values: value2 comes before value1. Pieces after the first null one are
// ignored.
Result LGAppendEntry(LogFile* log, uint32_t value2, uint32_t value1, int kind,
                     std::span<const std::span<const std::byte>> pieces)
{
    if (!LGIsOpen(log))
        return GEN_ERR_NOT_OPEN;
    if (!is_valid_log_kind(kind))
        return GEN_ERR_BAD_FORMAT;
    size_t used = 0;
    int32_t length = 0;
    TRY(count_pieces(pieces, &used, &length));
    LogEntryHeader entry;
    entry.total = log_entry_header_size + length;
    entry.kind = static_cast<uint16_t>(kind);
    entry.value1 = value1;
    entry.value2 = value2;
    return append(*log, entry, pieces.first(used));
}

Result LGAppendData(LogFile* log, uint32_t value2, uint32_t value1, int kind, std::span<const std::byte> data)
{
    const std::span<const std::byte> pieces[] = {data};
    // Empty data becomes no pieces at all, which gives an entry of just its 36-byte header.
    return LGAppendEntry(log, value2, value1, kind, data.empty() ? std::span(pieces).first(0) : pieces);
}

// Unlike LGAppendEntry, this also sets value3, and it carries no data.
Result LGAppendEvent(LogFile* log, uint32_t value2, uint32_t value1, int kind, uint32_t value3)
{
    if (!LGIsOpen(log))
        return GEN_ERR_NOT_OPEN;
    if (!is_valid_log_kind(kind))
        return GEN_ERR_BAD_FORMAT;
    LogEntryHeader entry;
    entry.total = log_entry_header_size;
    entry.kind = static_cast<uint16_t>(kind);
    entry.value1 = value1;
    entry.value2 = value2;
    entry.value3 = value3;
    return append(*log, entry, {});
}

Result LGAppendMark(LogFile* log, int kind, uint32_t value, int32_t* position)
{
    if (!LGIsOpen(log))
        return GEN_ERR_NOT_OPEN;
    if (kind < log_unit_begin || kind > log_value_mark)
        return GEN_ERR_BAD_FORMAT;
    // The one mark that carries data, so it cannot go through LGAppendEvent.
    if (kind == log_file_mark)
        return append_file_mark(*log, value);
    if (!marks_own_position(kind))
        return LGAppendEvent(log, 0, value, kind, 0);
    // Read before the append moves the end. In a new journal the mark lies at 104 and stores 104
    // as value1, while the end moves on to 140.
    int32_t own = log->header.end;
    Result result = LGAppendEvent(log, value, static_cast<uint32_t>(own), kind, 0);
    // The caller's position is left untouched on failure, and also for the kinds handled above.
    if (succeeded(result) && position)
        *position = own;
    return result;
}

// Gives the place of the current stop record, where the next entry's header will go; the pointer
// must not be null.
Result LGGetEndPosition(const LogFile* log, int32_t* position)
{
    if (!LGIsOpen(log))
        return GEN_ERR_NOT_OPEN;
    *position = log->header.end;
    return 0;
}

} // namespace velto
