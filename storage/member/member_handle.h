#pragma once
// Open members. A member opened as a stream reads, writes, extends and
// positions like a File Access file, and carries the tag 'BJFH' where a File
// Access handle carries its own, so the file locations tell the two apart.
// A member opened without a stream gives access to its trees only.
//
//     FIMemberHandle* member = FIOpenMemberStream(archive, "clienti.dat", fa_read | fa_write);
//     if (!member)
//         return FIMemberLastError(nullptr);
//     int32_t got = FIReadMember(*member, buffer, sizeof buffer, fa_from_start, 0);
//     return FICloseMember(member);

#include "platform/files/file_access.h"
#include "platform/files/location.h"
#include "storage/container/area.h"
#include "storage/member/member_container.h"

namespace velto {

enum MemberHandleFlags : uint16_t
{
    member_open_flags = 0x03FF, // the caller's
    member_area_open = 0x0400,
    member_name_found = 0x0800,
    member_stream = 0x4000,
    member_allocated = 0x8000,
};

// The stream part of a handle: where it stands and the data block it holds pinned.
struct MemberStream
{
    int32_t position = 0;
    int32_t length = 0;
    BlockOffset block = 0;
    int32_t index = -1; // of the current data block; -1 none
    int32_t offset = 0; // within the current block
    int32_t left = 0;   // bytes after it in the block
    int32_t per_block = static_cast<int32_t>(data_block_bytes);
    std::byte* image = nullptr;
    bool block_changed = false;
    bool list_changed = false;
    bool desc_changed = false;
};

struct FIMemberHandle : FileHandleBase
{
    FIMemberContainer* container = nullptr;
    BlockOffset member = 0;
    Result last_error = 0;
    FIMemberDesc desc;
    uint16_t flags = 0;
    uint16_t stream_open = 0; // 255 while the stream is set up
    FIArea area;
    MemberStream stream;

    FIMemberHandle() : FileHandleBase{member_stream_tag} {}
    // A handle still open is closed first.
    ~FIMemberHandle();
    FIMemberHandle(const FIMemberHandle&) = delete; // its area is linked in the container
    FIMemberHandle& operator=(const FIMemberHandle&) = delete;
    bool is_stream() const { return flags & member_stream; }
};

// Null on failure, with the reason in FIMemberLastError(nullptr).
[[nodiscard]] FIMemberHandle* FIOpenMemberStream(FIMemberContainer& container, std::string_view name,
                                                 int flags);
[[nodiscard]] Result FIOpenMemberStreamInto(FIMemberContainer& container, FIMemberHandle& handle,
                                            std::string_view name, int flags);
// Always a handle, to be closed; a failure is in its last error.
[[nodiscard]] FIMemberHandle* FIOpenMember(FIMemberContainer& container, std::string_view name, int flags);
[[nodiscard]] Result FIOpenMemberInto(FIMemberContainer& container, FIMemberHandle& handle,
                                      std::string_view name, int flags);
// Frees a handle the package allocated.
[[nodiscard]] Result FICloseMember(FIMemberHandle* handle);

[[nodiscard]] Result FICreateMemberTree(FIMemberHandle& handle, int slot, uint8_t tree_flags,
                                        uint8_t key_type, uint8_t key_length, uint16_t data_length);
[[nodiscard]] Result FIOpenMemberTree(FIMemberHandle& handle, FITreeHandle& tree, int slot, uint32_t flags);
[[nodiscard]] Result FIDeleteStreamTree(FIMemberHandle& handle, int slot);
// The handle's last error, or with null the last of any member handle on this thread.
Result FIMemberLastError(const FIMemberHandle* handle);

[[nodiscard]] Result FIFlushMember(FIMemberHandle& handle);
// Byte counts; the reason of a short count is the last error.
[[nodiscard]] int32_t FIWriteMember(FIMemberHandle& handle, const void* bytes, int32_t count, int origin,
                                    int32_t offset);
[[nodiscard]] int32_t FIReadMember(FIMemberHandle& handle, void* buffer, int32_t count, int origin,
                                   int32_t offset);
[[nodiscard]] int32_t FIGetMemberPosition(const FIMemberHandle& handle);
[[nodiscard]] int32_t FIGetMemberLength(const FIMemberHandle& handle);
[[nodiscard]] Result FISetMemberPosition(FIMemberHandle& handle, int origin, int32_t offset);

// For the container: the current block and the descriptor back into the area.
[[nodiscard]] Result store_member_state(FIMemberHandle& handle);

} // namespace velto
