/*
 * Hands out two kinds of heap block: movable ones reached through a mutex-guarded table of ids,
 * and fixed ones whose bookkeeping sits just before the caller's bytes. The MH functions at the
 * end are thin fronts over the table and the pointer helpers. Locking a movable block yields its
 * address; only a resize beyond its capacity can move it, and that is refused while a lock is
 * held. The two kinds do not mix: a fixed pointer is not in the table, and a handle's block has no
 * header.
 */
#include "platform/core/memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace velto {

namespace {

struct Block
{
    std::byte* data = nullptr;
    size_t size = 0;
    // Bytes available at data; size never exceeds it, and shrinking leaves it as it was.
    size_t capacity = 0;
    int locks = 0;
    bool live = false;
};

// The table of movable blocks. Freed slots are reused; slot 0 stays unused so
// that the id 0 is never a live handle.
class HandleTable
{
public:
    MemHandle allocate(size_t size, bool zeroed)
    {
        // A size of 0 still asks for one byte, so that data is non-null and has its own address to
        // serve as a key in by_address_.
        auto* data =
            static_cast<std::byte*>(zeroed ? std::calloc(size ? size : 1, 1) : std::malloc(size ? size : 1));
        if (!data)
            return null_handle;
        std::lock_guard guard(mutex_);
        uint32_t id;
        if (!free_.empty()) {
            id = free_.back();
            free_.pop_back();
        } else {
            id = static_cast<uint32_t>(blocks_.size());
            blocks_.emplace_back();
        }
        blocks_[id] = Block{data, size, size, 0, true};
        by_address_[data] = id;
        return MemHandle{id};
    }

    void release(MemHandle handle, bool force)
    {
        std::byte* data = nullptr;
        {
            std::lock_guard guard(mutex_);
            Block* block = find(handle);
            if (!block || (block->locks > 0 && !force))
                return;
            data = block->data;
            // The address leaves the map before the memory is freed: afterwards malloc may give
            // the same address to another thread, and a late erase would drop that block's entry.
            by_address_.erase(data);
            *block = Block{};
            free_.push_back(static_cast<uint32_t>(handle));
        }
        std::free(data);
    }

    size_t size(MemHandle handle)
    {
        std::lock_guard guard(mutex_);
        Block* block = find(handle);
        return block ? block->size : 0;
    }

    Result resize(MemHandle handle, size_t size, bool zeroed)
    {
        std::lock_guard guard(mutex_);
        Block* block = find(handle);
        if (!block)
            return GEN_ERR_BAD_PARAM;
        // With capacity 100, a resize to 101 makes room for 150 and one to 400 for exactly 400; a
        // resize to 60 only lowers size and keeps the address.
        if (size > block->capacity) {
            if (block->locks > 0)
                return GEN_ERR_NO_MEMORY; // a locked block may not move
            // Room grows by half again, so that growing a block a byte at a time stays linear.
            size_t room = std::max(size, block->capacity + block->capacity / 2);
            auto* moved = static_cast<std::byte*>(std::realloc(block->data, room));
            // A failed realloc leaves the old block intact, so a second try with just the needed
            // size is possible, and if that fails too the block is unchanged.
            if (!moved && room > size) {
                room = size;
                moved = static_cast<std::byte*>(std::realloc(block->data, room));
            }
            if (!moved)
                return GEN_ERR_NO_MEMORY;
            // Erase comes before insert because realloc may return the same address; the other way
            // round the fresh entry would be lost.
            by_address_.erase(block->data);
            by_address_[moved] = static_cast<uint32_t>(handle);
            block->data = moved;
            block->capacity = room;
        }
        // Clears from the old size, not the old capacity: bytes given up by an earlier shrink
        // still hold their former contents.
        if (zeroed && size > block->size)
            std::memset(block->data + block->size, 0, size - block->size);
        block->size = size;
        return 0;
    }

    void* lock(MemHandle handle, int* state)
    {
        std::lock_guard guard(mutex_);
        Block* block = find(handle);
        if (!block)
            return nullptr;
        // The caller gets the count from before this lock, so 0 means the block was unlocked.
        if (state)
            *state = block->locks;
        if (block->locks < 255)
            ++block->locks;
        return block->data;
    }

    void unlock(MemHandle handle, bool all)
    {
        std::lock_guard guard(mutex_);
        if (Block* block = find(handle); block && block->locks > 0)
            block->locks = all ? 0 : block->locks - 1;
    }

    int locks(MemHandle handle)
    {
        std::lock_guard guard(mutex_);
        Block* block = find(handle);
        return block ? block->locks : 0;
    }

    MemHandle handle_of(const void* data)
    {
        std::lock_guard guard(mutex_);
        // Only the start address of a block matches, not one inside it; whether the block is
        // locked does not matter.
        auto it = by_address_.find(static_cast<const std::byte*>(data));
        return it == by_address_.end() ? null_handle : MemHandle{it->second};
    }

private:
    // Callers hold mutex_, which is not recursive, and use the pointer only while they do: an
    // allocation can grow blocks_ and move its elements.
    Block* find(MemHandle handle)
    {
        auto id = static_cast<uint32_t>(handle);
        if (id == 0 || id >= blocks_.size() || !blocks_[id].live)
            return nullptr;
        return &blocks_[id];
    }

    std::mutex mutex_;
    std::vector<Block> blocks_{1};
    std::vector<uint32_t> free_;
    std::unordered_map<const std::byte*, uint32_t> by_address_;
};

HandleTable& table()
{
    static auto* handles = new HandleTable; // never destroyed: threads may outlive static destructors
    return *handles;
}

// A fixed block carries its size and capacity in front of the caller's bytes.
struct alignas(std::max_align_t) PtrHeader
{
    size_t size;
    size_t capacity;
};

PtrHeader* header_of(const void* block)
{
    return reinterpret_cast<PtrHeader*>(static_cast<std::byte*>(const_cast<void*>(block)) -
                                        sizeof(PtrHeader));
}

void* alloc_ptr(size_t size, bool zeroed)
{
    if (size > SIZE_MAX - sizeof(PtrHeader))
        return nullptr; // the header would wrap the size round to a tiny block
    void* raw = zeroed ? std::calloc(1, sizeof(PtrHeader) + size) : std::malloc(sizeof(PtrHeader) + size);
    if (!raw)
        return nullptr;
    auto* header = static_cast<PtrHeader*>(raw);
    *header = PtrHeader{size, size};
    // The header's size is a multiple of the max_align_t alignment, so the caller's bytes behind
    // it are aligned for ordinary types.
    return header + 1;
}

Result resize_ptr(void* block, size_t size, bool zeroed)
{
    if (!block)
        return GEN_ERR_BAD_PARAM;
    PtrHeader* header = header_of(block);
    // A block allocated with 64 bytes can shrink to 16 and grow back to 64, but 65 is refused.
    if (size > header->capacity)
        return GEN_ERR_NO_MEMORY; // a fixed block never moves
    if (zeroed && size > header->size)
        std::memset(static_cast<std::byte*>(block) + header->size, 0, size - header->size);
    header->size = size;
    return 0;
}

MemHandle copy_of(MemHandle source)
{
    size_t size = MHGetHandleSize(source);
    if (is_null(source))
        return null_handle;
    // The copy gets the size of its source, not its spare capacity, and is unlocked again once
    // both HandleLocks are gone.
    MemHandle copy = MHAllocHandle(size);
    if (is_null(copy))
        return null_handle;
    HandleLock from(source);
    HandleLock to(copy);
    if (size)
        std::memcpy(to.get(), from.get(), size);
    return copy;
}

} // namespace

MemHandle MHAllocHandle(size_t size)
{
    return table().allocate(size, false);
}
MemHandle MHAllocHandleZeroed(size_t size)
{
    return table().allocate(size, true);
}
MemHandle MHDuplicateHandle(MemHandle handle)
{
    return copy_of(handle);
}
MemHandle MHCopyGlobalToHandle(MemHandle global)
{
    return copy_of(global);
}
MemHandle MHCopyHandleToGlobal(MemHandle handle)
{
    return copy_of(handle);
}
void MHFreeHandle(MemHandle handle)
{
    table().release(handle, false);
}
void MHUnlockAndFreeHandle(MemHandle handle)
{
    table().release(handle, true);
}
size_t MHGetHandleSize(MemHandle handle)
{
    return table().size(handle);
}
Result MHResizeHandle(MemHandle handle, size_t size)
{
    return table().resize(handle, size, false);
}
Result MHResizeHandleZeroed(MemHandle handle, size_t size)
{
    return table().resize(handle, size, true);
}
MemHandle MHGetHandleOfPtr(const void* locked)
{
    return table().handle_of(locked);
}
void* MHLockHandle(MemHandle handle)
{
    return table().lock(handle, nullptr);
}
void MHUnlockHandle(MemHandle handle)
{
    table().unlock(handle, false);
}
void* MHLockHandleWithState(MemHandle handle, int* state)
{
    return table().lock(handle, state);
}
void MHUnlockHandleWithState(MemHandle handle, int /*state*/)
{
    // The state is not consulted: one lock is dropped, as in the plain unlock.
    table().unlock(handle, false);
}
int MHIsHandleLocked(MemHandle handle)
{
    return table().locks(handle) > 0 ? 1 : 0;
}

void MHUnlockHandleUnlessLocked(MemHandle handle, int was_locked)
{
    if (!was_locked)
        MHUnlockHandle(handle);
}

void* MHAllocPtr(size_t size)
{
    return alloc_ptr(size, false);
}
void* MHAllocPtrZeroed(size_t size)
{
    return alloc_ptr(size, true);
}

void MHFreePtr(void* block)
{
    // The allocation starts at the header, so that address is what must go back to free; null is
    // ignored.
    if (block)
        std::free(header_of(block));
}

size_t MHGetPtrSize(const void* block)
{
    return block ? header_of(block)->size : 0;
}
Result MHResizePtr(void* block, size_t size)
{
    return resize_ptr(block, size, false);
}
Result MHResizePtrZeroed(void* block, size_t size)
{
    return resize_ptr(block, size, true);
}

} // namespace velto
