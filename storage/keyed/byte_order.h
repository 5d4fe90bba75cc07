#pragma once
// Numbers of keyed files and their dictionaries are in the machine's order
// (least significant byte first) unless the file says it was written in the
// other one.

#include "storage/container/block.h"

namespace velto {

struct ByteOrder
{
    bool big = false;

    uint32_t u32(const std::byte* at) const { return big ? load_be32(at) : load_le32(at); }
    uint16_t u16(const std::byte* at) const { return big ? load_be16(at) : load_le16(at); }
    int16_t s16(const std::byte* at) const { return static_cast<int16_t>(u16(at)); }
    void put32(std::byte* at, uint32_t value) const { big ? store_be32(at, value) : store_le32(at, value); }
    void put16(std::byte* at, uint16_t value) const { big ? store_be16(at, value) : store_le16(at, value); }
};

} // namespace velto
