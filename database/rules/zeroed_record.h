#pragma once
// A record of zero bytes, for one about to be read over: cheaper to make than
// from its members' defaults, which the large records set one by one.

#include <array>
#include <bit>
#include <type_traits>

namespace velto::db {

template <class R>
requires std::is_trivially_copyable_v<R> R zeroed_record()
{
    return std::bit_cast<R>(std::array<unsigned char, sizeof(R)>{});
}

} // namespace velto::db
