#include "app/cashreg/driver_log.h"

#include "platform/dates/dates.h"
#include "platform/files/file_access.h"
#include "platform/files/folders.h"
#include "platform/text/format.h"

#include <cstdarg>
#include <cstdio>

namespace velto::cashreg {

namespace {

constexpr Tag log_creator("VLTO");
constexpr Tag log_type("TEXT");

} // namespace

Result DriverLog::open()
{
    FileSpec spec;
    TRY(FAGetSpecialFolder(folder_logs, &spec));
    char name[FileSpec::name_size]{};
    UTFormat(name, sizeof name - 1, prefix_ + "%#+T%#D.txt", DTGetTimeOfDay(), DTGetToday());
    TRY(spec.set_name(name));
    FAFileHandle* file =
        FACreateAndOpenFile(&spec, log_creator, log_type, fa_delete_first | fa_open_after_create);
    if (!file)
        return FAGetLastError(nullptr);
    if (file != fa_created_not_opened)
        TRY(FACloseFile(file));
    std::lock_guard guard(lock_);
    spec_ = spec;
    return 0;
}

void DriverLog::write(std::string_view text)
{
    std::lock_guard guard(lock_);
    if (!spec_)
        return;
    std::string line = format_text("%#D %#+T %s\r\n", DTGetToday(), DTGetTimeOfDay(), text);
    FAFileHandle* file = FAOpenFile(&*spec_, fa_write | fa_append);
    if (!file)
        return;
    (void)FAWriteExact(file, line.data(), static_cast<int32_t>(line.size()), fa_from_end, 0);
    (void)FACloseFile(file);
}

void DriverLog::line(const char* format, ...)
{
    if (!is_open())
        return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    write(text);
}

void DriverLog::close()
{
    std::lock_guard guard(lock_);
    spec_.reset();
}

bool DriverLog::is_open()
{
    std::lock_guard guard(lock_);
    return spec_.has_value();
}

std::string DriverLog::path()
{
    std::lock_guard guard(lock_);
    return spec_ ? file_spec_path(*spec_) : std::string();
}

} // namespace velto::cashreg
