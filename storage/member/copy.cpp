#include "storage/member/copy.h"

#include "storage/container/lock.h"
#include "storage/member/members.h"

#include <memory>
#include <new>

namespace velto {

namespace {

constexpr int32_t default_buffer = 1048576;
constexpr int32_t reduced_buffer = copy_buffer_cap - 100000;
constexpr int32_t member_copy_buffer = 16384;
constexpr int32_t smallest_copy_buffer = 1024;

struct Buffer
{
    std::unique_ptr<std::byte[]> bytes;
    int32_t size = 0;
};

Buffer allocate(int32_t size)
{
    return {std::unique_ptr<std::byte[]>(new (std::nothrow) std::byte[size_t(size)]), size};
}

bool cancelled(FileProgress progress, Param user, int32_t done, int32_t total)
{
    return progress && progress(user, done, total) != 0;
}

// Closes the member and the file; their errors count only when nothing failed before.
Result finish(Result result, FIMemberHandle* member, FAFileHandle* file)
{
    Result member_closed = member ? FICloseMember(member) : 0;
    Result file_closed = file ? FACloseFile(file) : 0;
    for (Result closed : {result, member_closed, file_closed})
        if (failed(closed))
            return closed;
    return 0;
}

Result prepare_import(FIMemberContainer& container, std::string_view name, uint16_t kind, Tag type, int flags)
{
    if (flags & import_delete_first)
        if (Result result = FIDeleteMember(container, name); failed(result))
            return result;
    if (flags & import_create)
        return FICreateMember(container, name, kind, type);
    return 0;
}

Result copy_file_to_member(FAFileHandle* file, FIMemberHandle& member, Buffer& buffer, FileProgress progress,
                           Param user)
{
    int32_t total = FAGetFileSize(file);
    if (cancelled(progress, user, -1, total))
        return GEN_ERR_CANCELLED;
    for (int32_t done = 0;;) {
        int32_t got = FAReadFile(file, buffer.bytes.get(), buffer.size, fa_from_position, 0);
        bool at_end = got < buffer.size;
        if (at_end && FAGetLastError(file) != FA_ERR_EOF && failed(FAGetLastError(file)))
            return FAGetLastError(file);
        if (got <= 0)
            return 0;
        if (FIWriteMember(member, buffer.bytes.get(), got, fa_from_position, 0) != got)
            return FIMemberLastError(&member);
        done += got;
        if (cancelled(progress, user, done, total))
            return GEN_ERR_CANCELLED;
        if (at_end)
            return 0;
    }
}

Result copy_member_to_file(FIMemberHandle& member, FAFileHandle* file, Buffer& buffer, FileProgress progress,
                           Param user)
{
    int32_t total = FIGetMemberLength(member);
    if (cancelled(progress, user, -1, total))
        return GEN_ERR_CANCELLED;
    for (int32_t done = 0;;) {
        int32_t got = FIReadMember(member, buffer.bytes.get(), buffer.size, fa_from_position, 0);
        Result status = FIMemberLastError(&member);
        if (got > 0 && FAWriteFile(file, buffer.bytes.get(), got, fa_from_position, 0) != got)
            return FAGetLastError(file);
        done += got;
        if (failed(status))
            return status == FA_ERR_EOF ? 0 : status;
        if (got <= 0)
            return 0;
        if (cancelled(progress, user, done, total))
            return GEN_ERR_CANCELLED;
    }
}

Result call(MemberWalkProc callback, Param user, MemberEvent event, const MemberVisit& visit)
{
    return callback && callback(event, user, visit) != 0 ? GEN_ERR_CANCELLED : 0;
}

Buffer halving_buffer()
{
    for (int32_t size = member_copy_buffer; size >= smallest_copy_buffer; size /= 2)
        if (Buffer buffer = allocate(size); buffer.bytes)
            return buffer;
    return {};
}

} // namespace

int32_t copy_buffer_size(int32_t asked)
{
    if (asked > 0)
        return std::min(asked, copy_buffer_cap);
    return asked == 0 ? default_buffer : reduced_buffer;
}

Result FIImportFile(FIMemberContainer& container, std::string_view name, const FileSpec& source,
                    uint16_t kind, Tag type, int flags, int32_t buffer_size, FileProgress progress,
                    Param user)
{
    PackageLock lock;
    Buffer buffer = allocate(copy_buffer_size(buffer_size));
    if (!buffer.bytes)
        return GEN_ERR_NO_MEMORY;
    if (Result result = prepare_import(container, name, kind, type, flags); failed(result))
        return result;
    FIMemberHandle* member = FIOpenMemberStream(container, name, fa_read | fa_write);
    if (!member)
        return FIMemberLastError(nullptr);
    FAFileHandle* file = FAOpenFile(&source, fa_read);
    if (!file)
        return finish(FAGetLastError(nullptr), member, nullptr);
    return finish(copy_file_to_member(file, *member, buffer, progress, user), member, file);
}

Result FIExportMember(FIMemberContainer& container, const FileSpec& destination, std::string_view name,
                      Tag creator, Tag type, int flags, int32_t buffer_size, FileProgress progress,
                      Param user)
{
    PackageLock lock;
    Buffer buffer = allocate(copy_buffer_size(buffer_size));
    if (!buffer.bytes)
        return GEN_ERR_NO_MEMORY;
    int create_flags = (flags & export_delete_first) | fa_open_after_create | fa_read | fa_write;
    FAFileHandle* file = FACreateAndOpenFile(&destination, creator, type, create_flags);
    if (!file || file == fa_created_not_opened)
        return FAGetLastError(nullptr);
    FIMemberHandle* member = FIOpenMemberStream(container, name, fa_read);
    if (!member)
        return finish(FIMemberLastError(nullptr), nullptr, file);
    return finish(copy_member_to_file(*member, file, buffer, progress, user), member, file);
}

Result FICopyMemberToFile(FIMemberHandle& member, FAFileHandle* file, int32_t* copied, FICheckReport* report,
                          MemberWalkProc callback, Param user)
{
    PackageLock lock;
    FICheckReport scratch;
    FICheckReport& shown = report ? *report : scratch;
    Buffer buffer = halving_buffer();
    if (!buffer.bytes) {
        shown.problems = -1;
        shown.error = GEN_ERR_NO_MEMORY;
        return GEN_ERR_NO_MEMORY;
    }
    shown.depth = FIGetMemberLength(member);
    shown.block = 0;
    MemberVisit visit{member.container, &shown, nullptr, {}, &member};
    visit.output = file;
    if (Result result = call(callback, user, MemberEvent::copy_start, visit); failed(result))
        return result;
    Result result = 0;
    for (int32_t origin = fa_from_start;; origin = fa_from_position) {
        int32_t got = FIReadMember(member, buffer.bytes.get(), buffer.size, origin, 0);
        Result status = FIMemberLastError(&member);
        if (got > 0 && FAWriteFile(file, buffer.bytes.get(), got, fa_from_position, 0) != got) {
            result = FAGetLastError(file);
            break;
        }
        shown.block += static_cast<uint32_t>(std::max(got, 0));
        if (failed(status) || got <= 0) {
            result = status == FA_ERR_EOF ? 0 : status;
            break;
        }
        if (result = call(callback, user, MemberEvent::copy_step, visit); failed(result))
            break;
    }
    if (copied)
        *copied = static_cast<int32_t>(shown.block);
    return result;
}

} // namespace velto
