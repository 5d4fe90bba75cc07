#include "platform/files/file_info.h"

#include "platform/dates/dates.h"
#include "platform/files/file_access_detail.h"
#include "platform/files/folders.h"

#include <atomic>

namespace velto {

namespace {

// Seconds since 1970 as seconds since 1904, through day numbers.
uint32_t file_time(int64_t unix_seconds)
{
    static const DayNumber epoch = *DayNumber::from_date(1, 1, 1970);
    int64_t days = unix_seconds >= 0 ? unix_seconds / 86400 : (unix_seconds - 86399) / 86400;
    if (days < INT32_MIN || days > INT32_MAX)
        return 0;
    DateTime when{epoch.plus_days(static_cast<int32_t>(days)),
                  TimeOfDay(static_cast<uint32_t>(unix_seconds - days * 86400) * 1000)};
    uint32_t seconds = 0;
    if (when.day.is_null() || failed(DTToSeconds(when, &seconds)))
        return 0;
    return seconds;
}

void fill_info(const host::FileStatus& status, FileInfo& info)
{
    info = FileInfo{};
    info.created = file_time(status.created);
    info.modified = file_time(status.modified);
    info.size_low = status.folder ? 0 : static_cast<uint32_t>(status.size);
    info.flags =
        static_cast<uint16_t>((status.read_only ? file_read_only : 0) | (status.folder ? file_is_folder : 0));
}

Result status_of(const FileSpec& spec, host::FileStatus& status)
{
    std::string path;
    TRY(existing_system_path(spec, path));
    return host::file_status(path, status);
}

} // namespace

Result FAGetFileInfo(const FileSpec* spec, FileInfo* info)
{
    if (!spec)
        return store_result(nullptr, GEN_ERR_BAD_PARAM);
    host::FileStatus status;
    if (Result result = status_of(*spec, status); failed(result))
        return store_result(nullptr, result);
    if (info) {
        fill_info(status, *info);
        if (!status.folder)
            info->type = FAGetExtensionType(spec->name_text());
    }
    return store_result(nullptr, 0);
}

Result FAGetFileInfoByOpening(const FileSpec* spec, FileInfo* info)
{
    if (!spec || !info)
        return store_result(nullptr, GEN_ERR_BAD_PARAM);
    FAFileHandle handle;
    TRY(FAOpenFileInto(&handle, spec, fa_read));
    host::FileStatus status;
    Result result = status_of(*spec, status);
    if (succeeded(result))
        fill_info(status, *info);
    Result closed = FACloseFile(&handle);
    return store_result(nullptr, failed(result) ? result : closed);
}

Result FAGetFileKind(const FileSpec* spec)
{
    if (!spec)
        return store_result(nullptr, GEN_ERR_BAD_PARAM);
    host::FileStatus status;
    Result result = status_of(*spec, status);
    if (result == host::sys_file_not_found)
        return store_result(nullptr, file_kind_none);
    if (failed(result))
        return store_result(nullptr, result);
    return store_result(nullptr, status.folder ? file_kind_folder : file_kind_file);
}

// ---- Archive targets -------------------------------------------------------------

namespace {
std::atomic<ContainerCreator> container_creator{nullptr};
}

void set_container_creator(ContainerCreator creator)
{
    container_creator.store(creator);
}

Result FACreateArchiveTarget(const FileSpec* spec, Tag creator, Tag type, bool as_container)
{
    if (!spec)
        return store_result(nullptr, GEN_ERR_BAD_PARAM);
    if (as_container) {
        ContainerCreator create = container_creator.load();
        return store_result(nullptr, create ? create(*spec, creator, type) : GEN_ERR_UNSUPPORTED);
    }
    if (succeeded(FACreateFolder(spec, false, nullptr)))
        return store_result(nullptr, GEN_ERR_DUPLICATE);
    return store_result(nullptr, FACreateFolder(spec, true, nullptr));
}

} // namespace velto
