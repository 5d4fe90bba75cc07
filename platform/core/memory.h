#pragma once
// Movable memory blocks named by handles. A handle is a 32-bit id in a
// process-wide table, so that it fits wherever a stored record keeps one; a
// locked block never moves, an unlocked one may move when it is resized.
// Fixed blocks are plain pointers that never move. Safe from any thread.

#include "platform/core/error.h"

#include <cstddef>
#include <cstdint>

namespace velto {

// 0 is no handle.
enum class MemHandle : uint32_t
{};
inline constexpr MemHandle null_handle{};
constexpr bool is_null(MemHandle handle)
{
    return handle == null_handle;
}

MemHandle MHAllocHandle(size_t size);
MemHandle MHAllocHandleZeroed(size_t size);
MemHandle MHDuplicateHandle(MemHandle handle);
// A "global block" is what the printer dialogs hand over; here it is a handle too.
MemHandle MHCopyGlobalToHandle(MemHandle global);
MemHandle MHCopyHandleToGlobal(MemHandle handle);
void MHFreeHandle(MemHandle handle);
void MHUnlockAndFreeHandle(MemHandle handle);
size_t MHGetHandleSize(MemHandle handle);
[[nodiscard]] Result MHResizeHandle(MemHandle handle, size_t size);
[[nodiscard]] Result MHResizeHandleZeroed(MemHandle handle, size_t size);
MemHandle MHGetHandleOfPtr(const void* locked);
void* MHLockHandle(MemHandle handle);
void MHUnlockHandle(MemHandle handle);
void* MHLockHandleWithState(MemHandle handle, int* state);
void MHUnlockHandleWithState(MemHandle handle, int state);
int MHIsHandleLocked(MemHandle handle);
void MHUnlockHandleUnlessLocked(MemHandle handle, int was_locked);

void* MHAllocPtr(size_t size);
void* MHAllocPtrZeroed(size_t size);
void MHFreePtr(void* block);
size_t MHGetPtrSize(const void* block);
[[nodiscard]] Result MHResizePtr(void* block, size_t size);
[[nodiscard]] Result MHResizePtrZeroed(void* block, size_t size);

// Keeps a handle locked for one scope.
class HandleLock
{
public:
    explicit HandleLock(MemHandle handle) : handle_(handle), data_(MHLockHandle(handle)) {}
    ~HandleLock()
    {
        if (data_)
            MHUnlockHandle(handle_);
    }
    HandleLock(const HandleLock&) = delete;
    HandleLock& operator=(const HandleLock&) = delete;

    template <typename T = std::byte>
    T* get() const
    {
        return static_cast<T*>(data_);
    }
    explicit operator bool() const { return data_ != nullptr; }

private:
    MemHandle handle_;
    void* data_;
};

// Owns a handle: frees it, unlocking first, when the scope ends.
class OwnedHandle
{
public:
    OwnedHandle() = default;
    explicit OwnedHandle(MemHandle handle) : handle_(handle) {}
    ~OwnedHandle() { reset(); }
    OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.release()) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    MemHandle get() const { return handle_; }
    MemHandle release()
    {
        MemHandle handle = handle_;
        handle_ = null_handle;
        return handle;
    }
    void reset(MemHandle handle = null_handle)
    {
        if (!is_null(handle_))
            MHUnlockAndFreeHandle(handle_);
        handle_ = handle;
    }
    explicit operator bool() const { return !is_null(handle_); }

private:
    MemHandle handle_ = null_handle;
};

} // namespace velto
