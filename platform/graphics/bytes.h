#pragma once
// Little-endian fields of stored images, read and written at byte offsets.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velto {

template <typename T>
T load_le(const uint8_t* in, size_t at)
{
    T value;
    std::memcpy(&value, in + at, sizeof value);
    return value;
}

template <typename T>
void store_le(uint8_t* out, size_t at, T value)
{
    std::memcpy(out + at, &value, sizeof value);
}

} // namespace velto
