/*
 * Checks movable blocks reached through handles and fixed blocks reached by pointer. Locks on a
 * handle are counted, and while one is held the block must stay where it is, which decides whether
 * a resize can succeed.
 */
#include "platform/core/memory.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

namespace velto {
namespace {

TEST(MemoryHandles, ZeroedGrowthAndLockStates)
{
    OwnedHandle handle(MHAllocHandle(10));
    std::memset(MHLockHandle(handle.get()), 0xAB, 10);
    // Unlocked before the resize so that the block is free to move.
    MHUnlockHandle(handle.get());
    ASSERT_EQ(MHResizeHandleZeroed(handle.get(), 20), 0);
    ASSERT_EQ(MHGetHandleSize(handle.get()), 20u);
    {
        // The lock lasts until the end of this block; the state of 0 read below relies on that.
        HandleLock lock(handle.get());
        const auto* bytes = lock.get<unsigned char>();
        EXPECT_EQ(bytes[9], 0xAB);
        for (int i = 10; i < 20; ++i)
            EXPECT_EQ(bytes[i], 0) << i;
        EXPECT_EQ(MHGetHandleOfPtr(bytes), handle.get());
    }

    int state = -1;
    MHLockHandleWithState(handle.get(), &state);
    EXPECT_EQ(state, 0);
    MHLockHandle(handle.get());
    MHLockHandleWithState(handle.get(), &state);
    // The state is the lock count before the call: one from each of the two calls above, and this
    // call makes it three.
    EXPECT_EQ(state, 2);
    EXPECT_EQ(MHIsHandleLocked(handle.get()), 1);
    // Locked: it may not move, so a growth past its room is refused and nothing changes.
    EXPECT_EQ(MHResizeHandle(handle.get(), 1 << 20), GEN_ERR_NO_MEMORY);
    EXPECT_EQ(MHGetHandleSize(handle.get()), 20u);
    // Shrinking needs no move, so it works under a lock.
    EXPECT_EQ(MHResizeHandle(handle.get(), 5), 0);
    // Released while locked three times: OwnedHandle frees through MHUnlockAndFreeHandle.
}

TEST(MemoryHandles, DuplicateAndFixedBlocks)
{
    OwnedHandle source(MHAllocHandle(4));
    std::memcpy(MHLockHandle(source.get()), "abcd", 4);
    MHUnlockHandle(source.get());
    OwnedHandle copy(MHDuplicateHandle(source.get()));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), source.get());
    // The temporary lock ends with this statement, so the next check sees the copy unlocked.
    EXPECT_EQ(std::memcmp(HandleLock(copy.get()).get(), "abcd", 4), 0);
    EXPECT_EQ(MHIsHandleLocked(copy.get()), 0);

    void* fixed = MHAllocPtrZeroed(16);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(MHGetPtrSize(fixed), 16u);
    EXPECT_EQ(MHResizePtr(fixed, 8), 0);
    EXPECT_EQ(MHResizePtrZeroed(fixed, 16), 0);
    EXPECT_EQ(static_cast<unsigned char*>(fixed)[12], 0);
    // A fixed block can grow back into its original 16 bytes, but not beyond them.
    EXPECT_EQ(MHResizePtr(fixed, 64), GEN_ERR_NO_MEMORY);
    MHFreePtr(fixed);
    // Sizes near the top of size_t must give null; a sum that wrapped round would ask for a tiny
    // block.
    EXPECT_EQ(MHAllocPtr(SIZE_MAX), nullptr);
    EXPECT_EQ(MHAllocPtrZeroed(SIZE_MAX - 4), nullptr);

    EXPECT_EQ(MHLockHandle(null_handle), nullptr);
    EXPECT_EQ(MHGetHandleSize(MemHandle{999999}), 0u);
}

} // namespace
} // namespace velto
