#pragma once
// The CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320), with which the
// log file and the container files check their blocks.

#include <cstddef>
#include <cstdint>

namespace velto {

// Start with 0 and pass the running value back in; null data answers 0.
uint32_t UTCrc32(uint32_t crc, const void* data, size_t length);
// The 256 entries of the byte table.
const uint32_t* UTGetCrcTable();

} // namespace velto
