#pragma once
// The stored headers of a journal file. Their numbers are big-endian in the
// file, their date-times as they are in memory; each header carries the CRC-32
// of its native-order image, so that a torn or altered header is recognised.

#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "platform/dates/day_number.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace velto {

inline constexpr int32_t log_file_header_size = 104;
inline constexpr int32_t log_entry_header_size = 36;

inline constexpr Tag log_file_signature{"#LOG"};
inline constexpr Tag log_entry_signature{"#ENT"};
inline constexpr Tag log_old_entry_signature{"=ENT"}; // read as an entry, never written
inline constexpr Tag log_stop_signature{"#STP"};

// Set in the state word from the first write after an open or a flush until the next flush or close.
inline constexpr uint32_t log_being_written = 0x80000000;

struct LogFileHeader
{
    Tag signature = log_file_signature;
    uint32_t reserved = 0;
    uint32_t state = 0;
    DateTime created;
    DateTime last_append;
    uint32_t owner = 0;
    std::array<char, 64> name{};        // NUL-terminated, NUL-filled
    int32_t last_entry = 0;             // 0 while there is none
    int32_t end = log_file_header_size; // where the stop record stands
    uint32_t crc = 0;
};

struct LogEntryHeader
{
    Tag signature = log_entry_signature;
    int32_t back = 0;  // this header's position minus the previous entry's
    int32_t total = 0; // header and data; 0 in the stop record
    DateTime written;
    uint16_t kind = 0;
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    uint32_t value3 = 0;
    uint32_t crc = 0;

    int32_t data_length() const { return total > log_entry_header_size ? total - log_entry_header_size : 0; }
    bool is_stop() const { return signature == log_stop_signature; }
};

using LogFileHeaderImage = std::array<std::byte, log_file_header_size>;
using LogEntryImage = std::array<std::byte, log_entry_header_size>;

// The bytes to store, after filling in `header.crc`.
LogFileHeaderImage encode_log_header(LogFileHeader& header);
LogEntryImage encode_log_entry(LogEntryHeader& header);

// GEN_ERR_BAD_SIGNATURE or GEN_ERR_BAD_CHECKSUM for a damaged file header.
[[nodiscard]] Result decode_log_header(const LogFileHeaderImage& image, LogFileHeader* out);
// GEN_ERR_BAD_FORMAT for an unknown signature, GEN_ERR_BAD_CHECKSUM for a damaged header.
[[nodiscard]] Result decode_log_entry(const LogEntryImage& image, LogEntryHeader* out);

// Entry kinds that may be written: 0 to 13 and 64 to 66.
bool is_valid_log_kind(int kind);

} // namespace velto
