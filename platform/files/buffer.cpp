/*
 * Keeps a length and a capacity over one movable block and edits the bytes in it. The public calls
 * check for storage and for the range, grow the block through make_room where more bytes are
 * coming, and lock it for the copy itself. That order matters, because a resize may move the block
 * and leave an earlier pointer stale. Append and insert raise the length last, so a failed resize
 * leaves their contents as they were.
 */
#include "platform/files/buffer.h"

#include "platform/text/small.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace velto {

namespace {

bool has_storage(const DDSBuffer* buf)
{
    return buf && !is_null(buf->storage);
}

unsigned char last_byte(const DDSBuffer* buf)
{
    HandleLock lock(buf->storage);
    return lock.get<unsigned char>()[buf->length - 1];
}

int32_t step_of(const DDSBuffer* buf)
{
    // A zeroed record has step 0; make_room divides by the step, so it must not see that 0.
    return buf->growth_step ? buf->growth_step : dds_default_step;
}

bool range_inside(const DDSBuffer* buf, int32_t position, int32_t n)
{
    // Comparing with length - position avoids the overflow that position + n could have. A
    // negative n would pass, so callers deal with it first.
    return position >= 0 && position <= buf->length && n <= buf->length - position;
}

Result resize_storage(DDSBuffer* buf, int32_t capacity)
{
    TRY(MHResizeHandle(buf->storage, static_cast<size_t>(capacity)));
    buf->capacity = capacity;
    return 0;
}

// Room for n more bytes: the capacity becomes length + n rounded up to the step.
Result make_room(DDSBuffer* buf, int32_t n)
{
    if (buf->capacity - buf->length >= n)
        return 0;
    int64_t wanted = int64_t{buf->length} + n;
    int64_t step = step_of(buf);
    // Length 1000 plus 100 bytes at step 1024 asks for 1100 and gets 2048. The sum is 64-bit so
    // that a result above INT32_MAX is refused rather than wrapped.
    int64_t capacity = (wanted + step - 1) / step * step;
    if (capacity > INT32_MAX)
        return GEN_ERR_NO_MEMORY;
    return resize_storage(buf, static_cast<int32_t>(capacity));
}

// Copies n bytes of data (zeros when null) to the offset of the storage.
void put_bytes(DDSBuffer* buf, int32_t offset, const void* data, int32_t n)
{
    HandleLock lock(buf->storage);
    // memmove, because the data may overlap the target when it comes from a lock on the same
    // buffer.
    if (data)
        std::memmove(lock.get() + offset, data, static_cast<size_t>(n));
    else
        std::memset(lock.get() + offset, 0, static_cast<size_t>(n));
}

} // namespace

Result DDSInit(DDSBuffer* buf)
{
    return DDSInitEx(buf, dds_default_step, dds_default_step);
}

Result DDSInitEx(DDSBuffer* buf, int32_t initial_capacity, int32_t growth_step)
{
    if (!buf || growth_step < 0 || growth_step > 65535 || initial_capacity < 0)
        return GEN_ERR_BAD_PARAM;
    // The old contents of the record are ignored, so a block it still holds must be freed
    // beforehand. If the allocation below fails, the record has no storage and DDSFree on it does
    // nothing.
    DDSInitNull(buf);
    buf->growth_step = static_cast<uint16_t>(growth_step ? growth_step : dds_default_step);
    buf->storage = MHAllocHandleZeroed(static_cast<size_t>(initial_capacity));
    if (is_null(buf->storage))
        return GEN_ERR_NO_MEMORY;
    buf->capacity = initial_capacity;
    return 0;
}

void DDSInitNull(DDSBuffer* buf)
{
    if (buf)
        *buf = DDSBuffer{};
}

bool DDSIsAllocated(const DDSBuffer* buf)
{
    return has_storage(buf);
}

DDSBuffer* DDSFree(DDSBuffer* buf)
{
    if (has_storage(buf)) {
        MHUnlockAndFreeHandle(buf->storage);
        // With the handle gone a second DDSFree does nothing. Length and capacity keep their old
        // values, but the calls that check for storage refuse the buffer.
        buf->storage = null_handle;
    }
    return buf;
}

Result DDSClear(DDSBuffer* buf)
{
    if (!has_storage(buf))
        return GEN_ERR_BAD_PARAM;
    buf->length = 0;
    return resize_storage(buf, 0);
}

Result DDSGetDataLen(const DDSBuffer* buf)
{
    return has_storage(buf) ? Result{buf->length} : GEN_ERR_BAD_PARAM;
}

Result DDSGetCapacity(const DDSBuffer* buf)
{
    return has_storage(buf) ? Result{buf->capacity} : GEN_ERR_BAD_PARAM;
}

Result DDSSetDataLen(DDSBuffer* buf, int32_t n)
{
    if (!has_storage(buf) || n < 0 || n > buf->capacity)
        return GEN_ERR_BAD_PARAM;
    return std::exchange(buf->length, n);
}

Result DDSSetCapacity(DDSBuffer* buf, int32_t n)
{
    if (!has_storage(buf) || n < 0)
        return GEN_ERR_BAD_PARAM;
    if (n != buf->capacity)
        TRY(resize_storage(buf, n));
    // Cut only after the resize has succeeded, so that a failure leaves the length unchanged.
    buf->length = std::min(buf->length, n);
    return buf->length;
}

Result DDSSetGrowthStep(DDSBuffer* buf, int32_t step)
{
    if (!has_storage(buf) || step < 0 || step > 65535)
        return GEN_ERR_BAD_PARAM;
    uint16_t previous = buf->growth_step;
    if (step)
        buf->growth_step = static_cast<uint16_t>(step);
    return previous;
}

Result DDSAppendData(DDSBuffer* buf, const void* data, int32_t n)
{
    if (!has_storage(buf) || n < 0)
        return GEN_ERR_BAD_PARAM;
    TRY(make_room(buf, n));
    int32_t offset = buf->length;
    if (n > 0)
        put_bytes(buf, offset, data, n);
    buf->length += n;
    return offset;
}

Result DDSInsertData(DDSBuffer* buf, int32_t position, const void* data, int32_t n)
{
    if (!has_storage(buf) || n < 0)
        return GEN_ERR_BAD_PARAM;
    if (position == -1)
        position = buf->length;
    if (position < 0 || position > buf->length)
        return GEN_ERR_OUT_OF_RANGE;
    if (n == 0)
        return 0;
    TRY(make_room(buf, n));
    {
        HandleLock lock(buf->storage);
        std::byte* at = lock.get() + position;
        // Opens the gap: with length 10, position 4 and n 3, bytes 4-9 move to 7-12 and put_bytes
        // then fills 4-6.
        std::memmove(at + n, at, static_cast<size_t>(buf->length - position));
    }
    put_bytes(buf, position, data, n);
    buf->length += n;
    return 0;
}

Result DDSDeleteData(DDSBuffer* buf, int32_t position, int32_t n, bool shrink)
{
    if (!has_storage(buf))
        return GEN_ERR_BAD_PARAM;
    // A bad position is refused even when n is 0 or negative, unlike in DDSWriteData and
    // DDSFillData, which answer 0 before they look at it.
    if (!range_inside(buf, position, std::max(n, 0)))
        return GEN_ERR_OUT_OF_RANGE;
    if (n <= 0)
        return 0;
    {
        HandleLock lock(buf->storage);
        std::byte* at = lock.get() + position;
        std::memmove(at, at + n, static_cast<size_t>(buf->length - position - n));
    }
    buf->length -= n;
    int32_t free_room = buf->capacity - buf->length;
    // Whole steps are given back and the remainder stays: length 1000 in 5120 bytes at step 1024
    // has 4120 free, keeps 24 and ends with capacity 1024.
    if (shrink && free_room > step_of(buf))
        return resize_storage(buf, buf->length + free_room % step_of(buf));
    return 0;
}

Result DDSWriteData(DDSBuffer* buf, int32_t position, const void* data, int32_t n)
{
    if (!has_storage(buf))
        return GEN_ERR_BAD_PARAM;
    if (n <= 0)
        return 0;
    if (!range_inside(buf, position, n))
        return GEN_ERR_OUT_OF_RANGE;
    put_bytes(buf, position, data, n);
    return 0;
}

Result DDSFillData(DDSBuffer* buf, int byte, int32_t position, int32_t n)
{
    if (!has_storage(buf))
        return GEN_ERR_BAD_PARAM;
    if (n <= 0)
        return 0;
    if (!range_inside(buf, position, n))
        return GEN_ERR_OUT_OF_RANGE;
    HandleLock lock(buf->storage);
    std::memset(lock.get() + position, byte, static_cast<size_t>(n));
    return 0;
}

Result DDSReadData(const DDSBuffer* buf, int32_t position, void* out, int32_t n)
{
    if (!has_storage(buf))
        return GEN_ERR_BAD_PARAM;
    // An empty read is an error here, while an empty write succeeds.
    if (n <= 0 || !out || !range_inside(buf, position, n))
        return GEN_ERR_OUT_OF_RANGE;
    HandleLock lock(buf->storage);
    std::memcpy(out, lock.get() + position, static_cast<size_t>(n));
    return position + n;
}

Result DDSAppendBuffer(DDSBuffer* buf, const DDSBuffer* other)
{
    if (!has_storage(buf) || !has_storage(other))
        return GEN_ERR_BAD_PARAM;
    if (buf == other || buf->storage == other->storage) {
        DDSBuffer copy = *other; // the source moves as the buffer grows
        // Room is made before the lock, so the append inside finds enough and does not resize the
        // block that the source pointer refers to.
        TRY(make_room(buf, copy.length));
        HandleLock lock(buf->storage);
        return DDSAppendData(buf, lock.get(), copy.length);
    }
    HandleLock lock(other->storage);
    return DDSAppendData(buf, lock.get(), other->length);
}

Result DDSCopy(DDSBuffer* buf, const DDSBuffer* other)
{
    // The target is emptied before `other` is checked, so it ends empty when `other` has no
    // storage.
    TRY(DDSClear(buf));
    return DDSAppendBuffer(buf, other);
}

Result DDSAppendChar(DDSBuffer* buf, int byte, bool unless_last)
{
    if (!has_storage(buf))
        return GEN_ERR_BAD_PARAM;
    // Narrowed before the comparison, so that -1 matches a stored 255.
    auto value = static_cast<unsigned char>(byte);
    if (unless_last && buf->length > 0 && last_byte(buf) == value)
        return buf->length;
    if (buf->length == buf->capacity) {
        // Exactly one byte more; the memory block's own room keeps this linear.
        TRY(resize_storage(buf, buf->capacity + 1));
    }
    HandleLock lock(buf->storage);
    lock.get<unsigned char>()[buf->length] = value;
    return ++buf->length;
}

Result DDSAlign(DDSBuffer* buf, int32_t n)
{
    if (!has_storage(buf) || n <= 0)
        return GEN_ERR_BAD_PARAM;
    int32_t length = buf->length;
    // Length 10 with n 4 leaves 2, so two zero bytes follow and the answer is 10.
    if (int32_t rest = length % n; rest != 0)
        TRY(DDSAppendData(buf, nullptr, n - rest));
    return length;
}

Result DDSTranslateLineEnds(DDSBuffer* buf, int32_t start, int32_t n, uint32_t mode)
{
    if (!has_storage(buf))
        return GEN_ERR_BAD_PARAM;
    if (n == -1 && start >= 0 && start <= buf->length)
        n = buf->length - start;
    if (n < 0 || !range_inside(buf, start, n))
        return GEN_ERR_OUT_OF_RANGE;
    // The result is built outside the block, since it can be longer than its range. The first call
    // measures and the second writes; the inner scope ends the lock before make_room may move the
    // block.
    std::string text;
    {
        HandleLock lock(buf->storage);
        std::string_view range(lock.get<const char>() + start, static_cast<size_t>(n));
        text.resize(UTTranslateText(nullptr, range, mode));
        static_cast<void>(UTTranslateText(text.data(), range, mode));
    }
    auto grown = static_cast<int64_t>(text.size()) - n;
    if (grown > INT32_MAX - buf->length)
        return GEN_ERR_NO_MEMORY;
    TRY(make_room(buf, static_cast<int32_t>(std::max<int64_t>(grown, 0))));
    HandleLock lock(buf->storage);
    std::byte* at = lock.get() + start;
    // The tail moves before the text is written, or a longer text would overwrite it: 10 bytes
    // from 5 that become 12, in a length of 30, send the 15 bytes at 15 to 17.
    std::memmove(at + text.size(), at + n, static_cast<size_t>(buf->length - start - n));
    std::memcpy(at, text.data(), text.size());
    buf->length += static_cast<int32_t>(grown);
    return static_cast<Result>(text.size());
}

int32_t DDSFindRecord(const DDSBuffer* buf, const void* key, int32_t key_length, int32_t record_size,
                      int32_t start_offset, int32_t, DDSCompare compare, Param user)
{
    if (!has_storage(buf) || !key || record_size <= 0 || start_offset < 0)
        return -1;
    HandleLock lock(buf->storage);
    const std::byte* bytes = lock.get();
    // Steps run from start_offset, which need not be a multiple of the record size; an incomplete
    // record at the end is not compared. The 64-bit offset keeps the sum from overflowing.
    for (int64_t offset = start_offset; offset + record_size <= buf->length; offset += record_size) {
        const std::byte* record = bytes + offset;
        bool match;
        // A callback takes precedence over the key length and runs while the block is locked.
        // Without one, a key length of 0 matches the first record, and one beyond the record size
        // or a negative one other than -2 matches nothing.
        if (compare)
            match = compare(record, key, key_length, record_size, user) == 0;
        else if (key_length == -2)
            match = std::strncmp(reinterpret_cast<const char*>(record), static_cast<const char*>(key),
                                 static_cast<size_t>(record_size)) == 0;
        else
            match = key_length >= 0 && key_length <= record_size &&
                    std::memcmp(record, key, static_cast<size_t>(key_length)) == 0;
        if (match)
            return static_cast<int32_t>(offset);
    }
    return -1;
}

void* DDSLock(DDSBuffer* buf, int32_t offset)
{
    // A null answer means that no lock was taken, so no unlock is due.
    if (!has_storage(buf) || offset < 0 || offset > buf->length)
        return nullptr;
    return static_cast<std::byte*>(MHLockHandle(buf->storage)) + offset;
}

void DDSUnlock(DDSBuffer* buf)
{
    if (has_storage(buf))
        MHUnlockHandle(buf->storage);
}

void* DDSLockWithState(DDSBuffer* buf, int32_t offset, int* state)
{
    if (!has_storage(buf) || offset < 0 || offset > buf->length)
        return nullptr;
    return static_cast<std::byte*>(MHLockHandleWithState(buf->storage, state)) + offset;
}

void DDSUnlockWithState(DDSBuffer* buf, int state)
{
    if (has_storage(buf))
        MHUnlockHandleWithState(buf->storage, state);
}

MemHandle DDSGetHandle(const DDSBuffer* buf)
{
    return buf ? buf->storage : null_handle;
}

MemHandle DDSDetachHandle(DDSBuffer* buf)
{
    if (!buf)
        return null_handle;
    // Ask for the length beforehand, as DDSGetDataLen refuses a buffer without storage. A
    // BufferGuard still in scope then frees nothing.
    return std::exchange(buf->storage, null_handle);
}

} // namespace velto
