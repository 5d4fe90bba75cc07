// Recovery of a journal that was not closed cleanly: the chain is cut back to
// its last sound entry and closed by a new stop record.

#include "platform/files/log_detail.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace velto {

using namespace log_detail;

namespace {

constexpr int32_t search_window = 1024;
constexpr int32_t signature_size = 4;

struct SoundEntry
{
    int32_t position = 0;
    int32_t total = 0;
};

// An entry is sound when its header checks and its data lies whole inside the file.
Result check_hit(LogFile& log, int32_t position, int32_t size, SoundEntry* found)
{
    if (int64_t{position} + log_entry_header_size > size)
        return GEN_ERR_BAD_CHECKSUM; // a header torn by the end of the file: search on
    LogEntryHeader entry;
    TRY(read_entry_header(log, position, &entry));
    if (entry.total < log_entry_header_size || int64_t{position} + entry.total > size)
        return GEN_ERR_BAD_CHECKSUM; // torn: search on
    *found = {position, entry.total};
    return 0;
}

// Scans one window from its end; 0 when a sound entry was found, 1 when none was.
Result scan_window(LogFile& log, int32_t start, std::span<const std::byte> window, int32_t size,
                   SoundEntry* found)
{
    const auto signature = log_entry_signature.chars();
    for (auto at = static_cast<int32_t>(window.size()) - signature_size; at >= 0; --at) {
        if (std::memcmp(window.data() + at, signature.data(), signature_size) != 0)
            continue;
        Result checked = check_hit(log, start + at, size, found);
        if (checked != GEN_ERR_BAD_CHECKSUM)
            return checked;
    }
    return 1;
}

// The last sound entry, searched backwards in overlapping windows that stay after the file header.
Result find_last_sound_entry(LogFile& log, int32_t size, SoundEntry* found)
{
    std::array<std::byte, search_window> buffer;
    int32_t window_end = size;
    for (;;) {
        int32_t start = std::max(log_file_header_size, window_end - search_window);
        int32_t length = window_end - start;
        if (length <= 0)
            return GEN_ERR_BAD_FORMAT;
        TRY(FAReadExact(log.file, buffer.data(), length, fa_from_start, start));
        Result scanned =
            scan_window(log, start, std::span(buffer).first(static_cast<size_t>(length)), size, found);
        if (scanned != 1)
            return scanned;
        if (length <= signature_size)
            return GEN_ERR_BAD_FORMAT;
        window_end = start + signature_size;
    }
}

Result cut_back(LogFile& log, int32_t size, int32_t* loss)
{
    SoundEntry last;
    Result result = find_last_sound_entry(log, size, &last);
    if (failed(result))
        return result;
    log.header.end = last.position + last.total;
    log.header.last_entry = last.position;
    *loss = log.header.end == size ? 1 : last.position - size;
    if (failed(result = write_file_header(log)) || failed(result = write_stop_record(log)))
        return result;
    return FASetFileSize(log.file, log.header.end + log_entry_header_size);
}

} // namespace

Result LGRecover(LogFile* log, int32_t* loss)
{
    if (!LGIsOpen(log))
        return GEN_ERR_NOT_OPEN;
    *loss = 0;
    if (!(log->state & log_needs_recovery))
        return 0;
    int32_t size = 0;
    Result result = file_size(*log, &size);
    if (failed(result))
        return result;
    LogEntryHeader stop;
    if (ends_with_stop_record(*log, size, &stop) && stop.back > 0 &&
        stop.back <= size - log_entry_header_size) {
        log->header.end = size - log_entry_header_size;
        log->header.last_entry = log->header.end - stop.back;
        result = write_file_header(*log);
    } else {
        result = cut_back(*log, size, loss);
    }
    if (failed(result) || failed(result = LGAppendEvent(log, 0, 0, log_recovered, 0)))
        return result;
    log->state &= ~log_needs_recovery;
    return 0;
}

} // namespace velto
