#pragma once
// Fields of stored blocks sit at any alignment: they are read and written by
// copying, never through a cast over the buffer.

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace velto {

template <typename T>
T load_field(const std::byte* at)
{
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T>
void store_field(std::byte* at, T value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(at, &value, sizeof value);
}

} // namespace velto
