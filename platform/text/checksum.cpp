/*
 * Computes a CRC-32 one byte at a time from a table built at compile time, which callers can also
 * read directly.
 */
#include "platform/text/checksum.h"

#include <array>

namespace velto {

namespace {

constexpr std::array<uint32_t, 256> make_crc_table()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? crc >> 1 ^ 0xEDB88320u : crc >> 1;
        table[byte] = crc;
    }
    return table;
}

constexpr std::array<uint32_t, 256> crc_table = make_crc_table();

} // namespace

uint32_t UTCrc32(uint32_t crc, const void* data, size_t length)
{
    if (!data)
        return 0;
    auto* bytes = static_cast<const unsigned char*>(data);
    // Undoes the inversion of the previous call's result, so data passed in pieces gives the same
    // value as in one go.
    crc = ~crc;
    for (size_t i = 0; i < length; ++i)
        crc = crc_table[(crc ^ bytes[i]) & 0xFF] ^ crc >> 8;
    return ~crc;
}

const uint32_t* UTGetCrcTable()
{
    return crc_table.data();
}

} // namespace velto
