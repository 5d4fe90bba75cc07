#include "database/sql_memory.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>
#include <utility>

namespace velto::db::sql {

namespace {

// A block's header says its room and, for a small one, its size class. Its
// width keeps the room aligned for any type.
struct Header
{
    size_t room;
    size_t size_class;
};
constexpr size_t header_width = alignof(std::max_align_t);
static_assert(sizeof(Header) <= header_width);
// Rooms of 32 bytes doubling up to 1 KiB. A larger block, such as a cached
// page, takes its own size from malloc: rounded up, the page cache would
// nearly double.
constexpr size_t smallest_room_bits = 5;
constexpr size_t large = 6; // the class of a block above them, and their count
// Enough for the blocks a few statements hold at once; past it a block goes
// back to malloc. A thread keeps at most about 128 KiB so.
constexpr size_t kept_per_class = 64;

// Large blocks (a page read apart, a balance's scratch) come and go in a few
// sizes, one statement after another: a few kept serve the next of about
// their size, which may waste up to an eighth of it. They hold at most
// half a megabyte more.
constexpr size_t kept_large = 8, largest_kept = 64 * 1024;

struct FreeBlock
{
    FreeBlock* next;
};

struct ThreadBlocks
{
    std::array<FreeBlock*, large> first{};
    std::array<size_t, large> kept{};
    std::array<Header*, kept_large> large_blocks{};
    size_t next_large = 0; // the place a large block takes when none is free
    ~ThreadBlocks();
};

// Set once the thread's blocks are gone, so that SQLite memory freed later in
// the thread's exit goes straight back to malloc.
thread_local bool thread_ending = false;
thread_local ThreadBlocks blocks;

Header* header_of(void* room)
{
    return reinterpret_cast<Header*>(static_cast<char*>(room) - header_width);
}

void* room_of(Header* header)
{
    return reinterpret_cast<char*>(header) + header_width;
}

ThreadBlocks::~ThreadBlocks()
{
    thread_ending = true;
    for (FreeBlock* block : first)
        while (block) {
            FreeBlock* next = block->next;
            std::free(header_of(block));
            block = next;
        }
    for (Header* block : large_blocks)
        std::free(block);
}

size_t large_room(size_t size)
{
    return (size + 7) / 8 * 8;
}

Header* kept_large_block(size_t room)
{
    for (Header*& block : blocks.large_blocks)
        if (block && block->room >= room && block->room - room <= room / 8)
            return std::exchange(block, nullptr);
    return nullptr;
}

void keep_large_block(Header* header)
{
    for (Header*& block : blocks.large_blocks)
        if (!block) {
            block = header;
            return;
        }
    // Blocks kept a while make way for the sizes in use now.
    Header*& replaced = blocks.large_blocks[blocks.next_large++ % kept_large];
    std::free(replaced);
    replaced = header;
}

size_t class_of(size_t size)
{
    size_t bits = std::bit_width((size - 1) | ((size_t{1} << smallest_room_bits) - 1));
    return std::min(bits - smallest_room_bits, large);
}

size_t class_room(size_t size_class)
{
    return size_t{1} << (size_class + smallest_room_bits);
}

void* allocate(int wanted)
{
    auto size = static_cast<size_t>(wanted > 0 ? wanted : 1);
    size_t size_class = class_of(size);
    if (size_class < large && !thread_ending)
        if (FreeBlock* block = blocks.first[size_class]) {
            blocks.first[size_class] = block->next;
            --blocks.kept[size_class];
            return block;
        }
    size_t room = size_class < large ? class_room(size_class) : large_room(size);
    if (size_class == large && !thread_ending)
        if (Header* kept = kept_large_block(room))
            return room_of(kept);
    auto* header = static_cast<Header*>(std::malloc(header_width + room));
    if (!header)
        return nullptr;
    *header = {room, size_class};
    return room_of(header);
}

void give_back(void* room)
{
    if (!room)
        return;
    Header* header = header_of(room);
    size_t size_class = header->size_class;
    if (size_class < large && !thread_ending && blocks.kept[size_class] < kept_per_class) {
        auto* block = static_cast<FreeBlock*>(room);
        block->next = blocks.first[size_class];
        blocks.first[size_class] = block;
        ++blocks.kept[size_class];
        return;
    }
    if (size_class == large && !thread_ending && header->room <= largest_kept) {
        keep_large_block(header);
        return;
    }
    std::free(header);
}

int room(void* block)
{
    return block ? static_cast<int>(header_of(block)->room) : 0;
}

void* reallocate(void* block, int wanted)
{
    if (!block)
        return allocate(wanted);
    if (wanted > 0 && static_cast<size_t>(wanted) <= header_of(block)->room)
        return block;
    void* moved = wanted > 0 ? allocate(wanted) : nullptr;
    if (!moved)
        return nullptr; // the block stays as it was
    std::memcpy(moved, block, header_of(block)->room);
    give_back(block);
    return moved;
}

int rounded(int wanted)
{
    auto size = static_cast<size_t>(wanted > 0 ? wanted : 1);
    size_t size_class = class_of(size);
    return static_cast<int>(size_class < large ? class_room(size_class) : large_room(size));
}

int ready(void*)
{
    return SQLITE_OK;
}

void done(void*) {}

} // namespace

// The address sanitizer must see each of SQLite's blocks come and go.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

int keep_small_blocks()
{
    static const sqlite3_mem_methods methods{allocate, give_back, reallocate, room,
                                             rounded,  ready,     done,       nullptr};
    return sanitized ? SQLITE_OK : sqlite3_config(SQLITE_CONFIG_MALLOC, &methods);
}

} // namespace velto::db::sql
