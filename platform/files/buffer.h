#pragma once
// A growable byte buffer: a record owned by its user (a field or a local)
// over one movable memory block. An all-zero record is a valid buffer without
// storage. Appending and inserting grow the capacity to the next multiple of
// the growth step; the block beneath grows its room by half again, so that a
// buffer filled a little at a time stays linear.
//
//     DDSBuffer list{};
//     if (failed(DDSInit(&list)))
//         return GEN_ERR_NO_MEMORY;
//     Result offset = DDSAppendData(&list, &row, sizeof row);
//     ...
//     DDSFree(&list);

#include "platform/core/error.h"
#include "platform/core/memory.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

namespace velto {

struct DDSBuffer
{
    MemHandle storage = null_handle;
    int32_t capacity = 0;
    int32_t length = 0;
    uint16_t unused = 0;
    uint16_t growth_step = 0;
};
static_assert(std::is_trivially_copyable_v<DDSBuffer> && sizeof(DDSBuffer) == 16);

inline constexpr uint16_t dds_default_step = 1024;

[[nodiscard]] Result DDSInit(DDSBuffer* buf);
[[nodiscard]] Result DDSInitEx(DDSBuffer* buf, int32_t initial_capacity, int32_t growth_step);
void DDSInitNull(DDSBuffer* buf);
bool DDSIsAllocated(const DDSBuffer* buf);
DDSBuffer* DDSFree(DDSBuffer* buf);
[[nodiscard]] Result DDSClear(DDSBuffer* buf);

[[nodiscard]] Result DDSGetDataLen(const DDSBuffer* buf);
[[nodiscard]] Result DDSGetCapacity(const DDSBuffer* buf);
// The previous length; n must lie in 0..capacity, the bytes are not touched.
[[nodiscard]] Result DDSSetDataLen(DDSBuffer* buf, int32_t n);
// The (possibly cut) length.
[[nodiscard]] Result DDSSetCapacity(DDSBuffer* buf, int32_t n);
// The previous step; 0 keeps it.
[[nodiscard]] Result DDSSetGrowthStep(DDSBuffer* buf, int32_t step);

// The offset where the bytes begin. Null data appends (or inserts, writes) zeros.
[[nodiscard]] Result DDSAppendData(DDSBuffer* buf, const void* data, int32_t n);
// Position -1 is the end.
[[nodiscard]] Result DDSInsertData(DDSBuffer* buf, int32_t position, const void* data, int32_t n);
[[nodiscard]] Result DDSDeleteData(DDSBuffer* buf, int32_t position, int32_t n, bool shrink);
[[nodiscard]] Result DDSWriteData(DDSBuffer* buf, int32_t position, const void* data, int32_t n);
[[nodiscard]] Result DDSFillData(DDSBuffer* buf, int byte, int32_t position, int32_t n);
// position + n.
[[nodiscard]] Result DDSReadData(const DDSBuffer* buf, int32_t position, void* out, int32_t n);
[[nodiscard]] Result DDSAppendBuffer(DDSBuffer* buf, const DDSBuffer* other);
[[nodiscard]] Result DDSCopy(DDSBuffer* buf, const DDSBuffer* other);
// The new length. With unless_last, a byte equal to the last one is not added.
[[nodiscard]] Result DDSAppendChar(DDSBuffer* buf, int byte, bool unless_last);
// The length before the zero bytes that pad it to a multiple of n.
[[nodiscard]] Result DDSAlign(DDSBuffer* buf, int32_t n);
// Rewrites the line ends of n bytes from start (-1: to the end) as
// UTTranslateText does with the same mode word; the bytes after the range
// move with the change of length. The new length of the range.
[[nodiscard]] Result DDSTranslateLineEnds(DDSBuffer* buf, int32_t start, int32_t n, uint32_t mode);

// Compares a record with the key: 0 when it matches.
using DDSCompare = int (*)(const void* record, const void* key, int32_t key_length, int32_t record_size,
                           Param user);
// The offset of the first matching record from start_offset on, or -1. Key
// length -2 compares the record's text with the key's.
int32_t DDSFindRecord(const DDSBuffer* buf, const void* key, int32_t key_length, int32_t record_size,
                      int32_t start_offset, int32_t unused, DDSCompare compare, Param user);

// A pointer at the offset (which may equal the length) until the unlock.
void* DDSLock(DDSBuffer* buf, int32_t offset);
void DDSUnlock(DDSBuffer* buf);
void* DDSLockWithState(DDSBuffer* buf, int32_t offset, int* state);
void DDSUnlockWithState(DDSBuffer* buf, int state);
MemHandle DDSGetHandle(const DDSBuffer* buf);
// Hands the block to the caller; the buffer is left without storage.
MemHandle DDSDetachHandle(DDSBuffer* buf);

// Typed helpers.
[[nodiscard]] inline Result append_text(DDSBuffer& buf, std::string_view text)
{
    return DDSAppendData(&buf, text.data(), static_cast<int32_t>(text.size()));
}

// Frees a buffer when its scope ends.
class BufferGuard
{
public:
    explicit BufferGuard(DDSBuffer& buf) : buf_(buf) {}
    ~BufferGuard() { DDSFree(&buf_); }
    BufferGuard(const BufferGuard&) = delete;
    BufferGuard& operator=(const BufferGuard&) = delete;

private:
    DDSBuffer& buf_;
};

} // namespace velto
