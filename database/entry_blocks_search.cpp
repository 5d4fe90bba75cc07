// Finding a key: among the kept blocks by the hints and the map, and inside
// a block by the starts of its entries.
#include "database/entry_blocks.h"
#include "database/packed_entries.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace velto::db {

using namespace packed;

template <size_t size>
EntryBlocks::Hint& EntryBlocks::hint_for(std::array<Hint, size>& hints, std::string_view key, size_t length)
{
    length = std::min(key.size(), length);
    uint64_t hash = length;
    size_t at = 0;
    for (; at + 8 <= length; at += 8) {
        uint64_t word = 0;
        std::memcpy(&word, key.data() + at, 8); // a load, where a length that varies makes a call
        hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
    }
    if (at < length) {
        uint64_t word = 0;
        if (length - at >= 4) { // a list's prefix is five bytes
            uint32_t half = 0;
            std::memcpy(&half, key.data() + at, 4);
            word = half;
            at += 4;
        }
        for (; at < length; ++at)
            word = word << 8 | static_cast<unsigned char>(key[at]);
        hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
    }
    return hints[(hash >> 40) % size];
}

EntryBlocks::Head EntryBlocks::head_of(std::string_view key)
{
    std::array<char, 16> bytes{};
    // A copy of a fixed length is two loads, where one that varies makes a call.
    if (key.size() >= bytes.size())
        std::memcpy(bytes.data(), key.data(), bytes.size());
    else if (!key.empty()) // an empty view may have no data at all
        std::memcpy(bytes.data(), key.data(), key.size());
    Head head;
    std::memcpy(&head.high, bytes.data(), 8);
    std::memcpy(&head.low, bytes.data() + 8, 8);
    if constexpr (std::endian::native == std::endian::little) {
        head.high = __builtin_bswap64(head.high);
        head.low = __builtin_bswap64(head.low);
    }
    return head;
}

// The block's own keys are read only for a key that begins as a bound does.
bool EntryBlocks::holds(Hint& hint, std::string_view key, const Head& head) const
{
    if (hint.generation != generation_ || hint.reach == Reach::unknown || head < hint.first)
        return false;
    bool below_limit = hint.reach == Reach::to_end || head < hint.limit;
    if (!below_limit && head > hint.limit)
        return false;
    if (hint.split_stamp != split_stamp_) {
        if (hint.block->second.splits != hint.splits)
            return false;
        hint.split_stamp = split_stamp_;
    }
    return (head > hint.first || key >= hint.block->first) && (below_limit || key < hint.block->second.limit);
}

void EntryBlocks::point(Hint& hint, Blocks::iterator block) const
{
    const Block& kept = block->second;
    hint.generation = generation_;
    hint.block = block;
    hint.first = block->first.head;
    hint.limit = kept.reach == Reach::to_limit ? head_of(kept.limit) : Head{};
    hint.splits = kept.splits;
    hint.split_stamp = split_stamp_;
    hint.reach = kept.reach;
}

void EntryBlocks::hint_at(std::string_view key, Blocks::iterator block)
{
    Hint& near = hint_for(near_hints_, key, 16);
    point(near, block);
    hint_for(list_hints_, key, 5) = near;
}

EntryBlocks::Blocks::iterator EntryBlocks::kept_holding(std::string_view key, bool& holds_key)
{
    holds_key = true;
    Head head = head_of(key);
    // The list's prefix (the record set's word and the key number), then with
    // the first bytes of the key after it, such as a party's or an account's code.
    Hint& list = hint_for(list_hints_, key, 5);
    if (holds(list, key, head))
        return list.block;
    Hint& near = hint_for(near_hints_, key, 16);
    if (holds(near, key, head)) {
        list = near;
        return near.block;
    }
    auto above = blocks_.upper_bound(Probe(head, key));
    auto kept = above == blocks_.begin() ? blocks_.end() : std::prev(above);
    holds_key = kept != blocks_.end() && covers(kept->second, key);
    if (holds_key) {
        point(near, kept);
        list = near;
    }
    return kept;
}

size_t EntryBlocks::position_of(std::string_view packed, std::string_view key, bool& there)
{
    there = false;
    for (size_t at = 0; at < packed.size();) {
        size_t next = at;
        std::string_view listed, data;
        if (!read_one(packed, next, listed, data))
            return damaged;
        if (listed >= key) {
            there = listed == key;
            return at;
        }
        at = next;
    }
    return packed.size();
}

// A kept block knows where each of its entries begins, and is searched by halves.
EntryBlocks::Place EntryBlocks::place_in(Block& block, std::string_view key)
{
    if (!block.indexed) {
        block.starts.clear();
        for (size_t at = 0; at < block.packed.size();) {
            size_t start = at;
            std::string_view listed, data;
            if (!read_one(block.packed, at, listed, data)) {
                block.starts.clear();
                return Place{0, 0, false, true};
            }
            block.starts.push_back(static_cast<uint32_t>(start));
        }
        block.indexed = true;
    }
    auto order = [&](size_t index) { return key_at(block.packed, block.starts[index]).compare(key); };
    size_t count = block.starts.size();
    // Most lists take their entries at the end.
    int at_high = count > 0 ? order(count - 1) : -1;
    if (at_high < 0)
        return Place{count, block.packed.size(), false, false};
    // The first entry not below the key lies in [low, high]; `at_high` is how
    // the one at `high` compares.
    size_t low = 0, high = count - 1;
    // Others mostly where the last one went in: a party's or an account's run.
    if (block.placed < high) {
        if (int at = order(block.placed); at >= 0)
            high = block.placed, at_high = at;
        else if (low = block.placed + 1; low < high)
            if (int next = order(low); next >= 0)
                high = low, at_high = next;
    }
    while (low < high) {
        size_t middle = (low + high) / 2;
        if (int at = order(middle); at < 0)
            low = middle + 1;
        else
            high = middle, at_high = at;
    }
    return Place{high, block.starts[high], at_high == 0, false};
}

// Room for an entry of `size` bytes at the place, and the starts after it
// move on; the string's own insert costs more.
char* EntryBlocks::room_at(Block& block, const Place& place, size_t size)
{
    Bytes& packed = block.packed;
    if (packed.capacity() < packed.size() + size)
        packed.reserve(std::max(split_room, packed.size() + size));
    size_t after = packed.size() - place.at;
    packed.resize(packed.size() + size);
    char* at = packed.data() + place.at;
    if (after > 0)
        std::memmove(at + size, at, after);
    block.placed = static_cast<uint32_t>(place.index);
    std::vector<uint32_t>& starts = block.starts;
    starts.push_back(0);
    for (size_t n = starts.size() - 1; n > place.index; --n)
        starts[n] = starts[n - 1] + static_cast<uint32_t>(size);
    starts[place.index] = static_cast<uint32_t>(place.at);
    return at;
}

void EntryBlocks::insert_at(Block& block, const Place& place, std::string_view entry)
{
    std::memcpy(room_at(block, place, entry.size()), entry.data(), entry.size());
}

void EntryBlocks::erase_at(Block& block, const Place& place)
{
    auto length = static_cast<uint32_t>(entry_at(block.packed, place.at).size());
    block.packed.erase(place.at, length);
    block.starts.erase(block.starts.begin() + static_cast<ptrdiff_t>(place.index));
    for (size_t n = place.index; n < block.starts.size(); ++n)
        block.starts[n] -= length;
}

std::string_view EntryBlocks::entry_at(std::string_view packed, size_t at)
{
    size_t end = at;
    std::string_view key, data;
    read_one(packed, end, key, data);
    return packed.substr(at, end - at);
}

std::string_view EntryBlocks::key_at(std::string_view packed, size_t at)
{
    // Mostly a key's length is its one byte.
    if (at < packed.size() && static_cast<unsigned char>(packed[at]) < 0x80) {
        size_t length = static_cast<unsigned char>(packed[at]);
        return length < packed.size() - at ? std::string_view(packed.data() + at + 1, length)
                                           : std::string_view();
    }
    size_t length = 0;
    return read_length(packed, at, length) ? packed.substr(at, length) : std::string_view();
}

EntryBlocks::Blocks::iterator EntryBlocks::holding(std::string_view key)
{
    auto above = blocks_.upper_bound(Probe(key));
    return above == blocks_.begin() ? blocks_.end() : std::prev(above);
}

} // namespace velto::db
