/*
 * Copies bytes between a container's members and plain files. Import and export take the package
 * lock, get a buffer, open both ends and let pump alternate reads and writes, with progress calls
 * that can cancel; finish then closes what was opened and picks the error to answer.
 * FICopyMemberToFile instead works on handles that the caller opened and keeps, runs its own loop,
 * and reports through a callback and a check report.
 */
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

// A failed allocation shows in `bytes` being null; `size` still holds the size asked for.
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
    // Both handles are closed before any result is looked at, so an error in one close does not
    // keep the other open.
    Result member_closed = member ? FICloseMember(member) : Result{0};
    Result file_closed = file ? FACloseFile(file) : Result{0};
    for (Result closed : {result, member_closed, file_closed})
        if (failed(closed))
            return closed;
    return 0;
}

Result prepare_import(FIMemberContainer& container, std::string_view name, uint16_t kind, Tag type, int flags)
{
    // Deleting comes first to free the name; if it fails, nothing is created.
    if (flags & import_delete_first)
        TRY(FIDeleteMember(container, name));
    if (flags & import_create)
        return FICreateMember(container, name, kind, type);
    return 0;
}

// Moves buffers from `read` to `write` until the source ends, with progress
// before and after each buffer. `read` sets `end` at the source's end.
template <typename Read, typename Write>
Result pump(Buffer& buffer, int32_t total, FileProgress progress, Param user, Read read, Write write)
{
    if (cancelled(progress, user, -1, total))
        return GEN_ERR_CANCELLED;
    // With the default buffer a file of 2500000 bytes goes as 1048576, 1048576 and 402848 bytes;
    // the short third read sets `end` but is still written. A file that ends exactly at a buffer's
    // edge takes one more read, which gets 0 bytes.
    for (int32_t done = 0;;) {
        bool end = false;
        int32_t got = 0;
        TRY(read(buffer, got, end));
        if (got <= 0)
            return 0;
        TRY(write(buffer, got));
        done += got;
        // Asked before `end` is looked at, so cancelling at the last buffer answers
        // GEN_ERR_CANCELLED although all bytes were written.
        if (cancelled(progress, user, done, total))
            return GEN_ERR_CANCELLED;
        if (end)
            return 0;
    }
}

Result copy_file_to_member(FAFileHandle* file, FIMemberHandle& member, Buffer& buffer, FileProgress progress,
                           Param user)
{
    auto read = [file](Buffer& from, int32_t& got, bool& end) -> Result {
        got = FAReadFile(file, from.bytes.get(), from.size, fa_from_position, 0);
        // A short read marks the end, and only then does the status count: end of file is normal,
        // another failure stops the copy.
        end = got < from.size;
        Result status = FAGetLastError(file);
        return end && failed(status) && status != FA_ERR_EOF ? status : Result{0};
    };
    auto write = [&member](Buffer& to, int32_t got) -> Result {
        return FIWriteMember(member, to.bytes.get(), got, fa_from_position, 0) == got
                   ? Result{0}
                   : FIMemberLastError(&member);
    };
    return pump(buffer, FAGetFileSize(file), progress, user, read, write);
}

Result copy_member_to_file(FIMemberHandle& member, FAFileHandle* file, Buffer& buffer, FileProgress progress,
                           Param user)
{
    auto read = [&member](Buffer& from, int32_t& got, bool& end) -> Result {
        got = FIReadMember(member, from.bytes.get(), from.size, fa_from_position, 0);
        Result status = FIMemberLastError(&member);
        // Here the end comes from the status, not from a short read, so a short read without
        // FA_ERR_EOF just leads to another read.
        end = status == FA_ERR_EOF;
        return failed(status) && !end ? status : Result{0};
    };
    auto write = [file](Buffer& to, int32_t got) -> Result {
        return FAWriteFile(file, to.bytes.get(), got, fa_from_position, 0) == got ? Result{0}
                                                                                  : FAGetLastError(file);
    };
    return pump(buffer, FIGetMemberLength(member), progress, user, read, write);
}

Buffer halving_buffer()
{
    // Tries 16384, 8192, 4096, 2048 and 1024 bytes; if all fail, the caller gets null `bytes`.
    for (int32_t size = member_copy_buffer; size >= smallest_copy_buffer; size /= 2)
        if (Buffer buffer = allocate(size); buffer.bytes)
            return buffer;
    return {};
}

} // namespace

int32_t copy_buffer_size(int32_t asked)
{
    // 5000000 gives 2097152, 0 gives 1048576, and -1 gives 2097152 - 100000 = 1997152.
    if (asked > 0)
        return std::min(asked, copy_buffer_cap);
    return asked == 0 ? default_buffer : reduced_buffer;
}

Result FIImportFile(FIMemberContainer& container, std::string_view name, const FileSpec& source,
                    uint16_t kind, Tag type, int flags, int32_t buffer_size, FileProgress progress,
                    Param user)
{
    PackageLock lock;
    // Comes before prepare_import, so that a lack of memory does not cost the existing member.
    Buffer buffer = allocate(copy_buffer_size(buffer_size));
    if (!buffer.bytes)
        return GEN_ERR_NO_MEMORY;
    TRY(prepare_import(container, name, kind, type, flags));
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
    // Of the caller's flags only export_delete_first gets through.
    int create_flags = (flags & export_delete_first) | fa_open_after_create | fa_read | fa_write;
    FAFileHandle* file = FACreateAndOpenFile(&destination, creator, type, create_flags);
    // fa_created_not_opened is a marker and not an open handle, so it must not reach FACloseFile.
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
    // The report's fields are borrowed: `depth` carries the member's length and `block` the bytes
    // copied so far.
    shown.depth = FIGetMemberLength(member);
    shown.block = 0;
    MemberVisit visit{member.container, &shown, nullptr, {}, &member};
    visit.output = file;
    TRY(notify(callback, user, MemberEvent::copy_start, visit));
    Result result = 0;
    // The first read goes to the start of the member, wherever it stood; later ones continue from
    // there.
    for (int32_t origin = fa_from_start;; origin = fa_from_position) {
        int32_t got = FIReadMember(member, buffer.bytes.get(), buffer.size, origin, 0);
        Result status = FIMemberLastError(&member);
        // Written before the status is looked at, since the last bytes may arrive together with
        // FA_ERR_EOF.
        if (got > 0 && FAWriteFile(file, buffer.bytes.get(), got, fa_from_position, 0) != got) {
            result = FAGetLastError(file);
            break;
        }
        shown.block += static_cast<uint32_t>(std::max(got, 0));
        if (failed(status) || got <= 0) {
            result = status == FA_ERR_EOF ? Result{0} : status;
            break;
        }
        if (result = notify(callback, user, MemberEvent::copy_step, visit); failed(result))
            break;
    }
    // Set after a failed copy too, to the bytes written until then; the early returns above leave
    // it untouched.
    if (copied)
        *copied = static_cast<int32_t>(shown.block);
    return result;
}

} // namespace velto
