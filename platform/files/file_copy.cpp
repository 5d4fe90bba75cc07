#include "platform/files/file_access_detail.h"
#include "platform/files/file_info.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace velto {

namespace {

// Closes a file when its scope ends; close() gives the close's result.
class OpenFile
{
public:
    explicit OpenFile(FAFileHandle* handle) : handle_(handle) {}
    ~OpenFile() { static_cast<void>(close()); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    FAFileHandle* get() const { return handle_; }
    Result close() { return handle_ ? FACloseFile(std::exchange(handle_, nullptr)) : Result{0}; }

private:
    FAFileHandle* handle_;
};

FAFileHandle* open_destination(const FileSpec& destination, int flags)
{
    if ((flags & copy_replace) && !(flags & copy_append) && failed(FADeleteFile(&destination)))
        return nullptr;
    int open = fa_read | fa_write | fa_open_after_create | (flags & copy_append);
    return FACreateAndOpenFile(&destination, Tag("????"), Tag("????"), open);
}

Result read_both_infos(const FileSpec& destination, const FileSpec& source)
{
    FileInfo info;
    Result result = FAGetFileInfo(&source, &info);
    if (succeeded(result))
        result = FAGetFileInfo(&destination, &info);
    if (succeeded(result))
        result = FAGetFileInfoByOpening(&destination, &info);
    return result;
}

} // namespace

int32_t transfer_chunk_size(int32_t asked)
{
    constexpr int32_t largest = 0x200000;
    if (asked == 0)
        return 0x100000;
    return asked < 0 ? largest - 100000 : std::min(asked, largest);
}

Result FACopyFile(const FileSpec* destination, const FileSpec* source, int flags, int32_t buffer_size,
                  FileProgress progress, Param user)
{
    if (!destination || !source)
        return store_result(nullptr, GEN_ERR_BAD_PARAM);
    int32_t size = transfer_chunk_size(buffer_size);
    std::unique_ptr<char[]> chunk(new (std::nothrow) char[static_cast<size_t>(size)]);
    if (!chunk)
        return store_result(nullptr, GEN_ERR_NO_MEMORY);
    // The source first, so that a missing one leaves no empty copy behind.
    OpenFile from(FAOpenFile(source, fa_read));
    if (!from.get())
        return FAGetLastError(nullptr);
    OpenFile to(open_destination(*destination, flags));
    if (!to.get())
        return FAGetLastError(nullptr);
    Result result = read_in_chunks(from.get(), {chunk.get(), static_cast<size_t>(size)}, progress, user, true,
                                   [&](const char* bytes, int32_t count) {
                                       return FAWriteExact(to.get(), bytes, count, fa_from_position, 0);
                                   });
    Result closed_from = from.close();
    Result closed_to = to.close();
    if (succeeded(result))
        result = failed(closed_from) ? closed_from : closed_to;
    if (succeeded(result) && (flags & copy_carry_info))
        result = read_both_infos(*destination, *source);
    return store_result(nullptr, result);
}

// ---- Unique names ----------------------------------------------------------------

Result FAMakeUniqueFileSpec(FileSpec* spec, const char* prefix, const char* suffix, int max_length)
{
    constexpr int longest = 31;
    std::string tail = suffix ? suffix : "";
    int room = longest - static_cast<int>(tail.size());
    if (!spec || tail.size() > 4 || max_length < 1 || max_length > room)
        return store_result(nullptr, GEN_ERR_BAD_PARAM);
    std::string head = prefix ? std::string(prefix).substr(0, static_cast<size_t>(room)) : "_$$_$";
    int number_room = 3;
    if (static_cast<int>(head.size() + tail.size()) + number_room > max_length) {
        int keep = max_length - static_cast<int>(tail.size()) - number_room;
        if (keep <= 0)
            return store_result(nullptr, GEN_ERR_BAD_PARAM);
        head.resize(static_cast<size_t>(keep));
    }
    FileSpec candidate = *spec;
    for (int number = 1;; ++number) {
        std::string name = (head + std::to_string(number) + tail).substr(0, longest);
        if (failed(candidate.set_name(name)))
            return store_result(nullptr, GEN_ERR_TOO_LONG);
        Result kind = FAGetFileKind(&candidate);
        if (failed(kind))
            return kind;
        if (kind == file_kind_none) {
            *spec = candidate;
            return store_result(nullptr, 0);
        }
    }
}

} // namespace velto
