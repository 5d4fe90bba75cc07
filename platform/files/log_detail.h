#pragma once
// What the journal's operations share: reading and writing its headers in place.

#include "platform/files/log_file.h"

namespace velto::log_detail {

// The header at `position`, checked; a header that runs past the end of the file is cut data.
[[nodiscard]] Result read_entry_header(LogFile& log, int32_t position, LogEntryHeader* out);
// Writes the file header with a fresh CRC, and flushes the file.
[[nodiscard]] Result write_file_header(LogFile& log);
// The stop record at the end position, pointing back at the last entry.
[[nodiscard]] Result write_stop_record(LogFile& log);
// Before the first write since an open or a flush, marks the file as being written.
[[nodiscard]] Result note_write(LogFile& log);
// The file's size; an error when it cannot be told.
[[nodiscard]] Result file_size(LogFile& log, int32_t* size);
// Whether the last 36 bytes of a file of `size` bytes are a sound stop record.
bool ends_with_stop_record(LogFile& log, int32_t size, LogEntryHeader* stop);
DateTime now();

} // namespace velto::log_detail
