#include "app/shell/log_files.h"

#include "platform/dates/dates.h"
#include "platform/files/file_access.h"
#include "platform/files/folders.h"
#include "platform/text/format.h"

#include <string>

namespace velto {

namespace {

constexpr Tag log_creator("VLTO");
constexpr Tag log_type("TEXT");

} // namespace

Result create_dated_log(std::string_view prefix, FileSpec& spec)
{
    FileSpec made;
    TRY(FAGetSpecialFolder(folder_logs, &made));
    char name[FileSpec::name_size]{};
    UTFormat(name, sizeof name - 1, "%s%#+T%#D.txt", prefix, DTGetTimeOfDay(), DTGetToday());
    TRY(made.set_name(name));
    FAFileHandle* file =
        FACreateAndOpenFile(&made, log_creator, log_type, fa_delete_first | fa_open_after_create);
    if (!file)
        return FAGetLastError(nullptr);
    if (file != fa_created_not_opened)
        TRY(FACloseFile(file));
    spec = made;
    return 0;
}

Result append_dated_line(const FileSpec& spec, std::string_view text)
{
    std::string line = format_text("%#D %#+T %s\r\n", DTGetToday(), DTGetTimeOfDay(), text);
    FAFileHandle* file = FAOpenFile(&spec, fa_write | fa_append);
    if (!file)
        return FAGetLastError(nullptr);
    Result written = FAWriteExact(file, line.data(), static_cast<int32_t>(line.size()), fa_from_end, 0);
    Result closed = FACloseFile(file);
    return failed(written) ? written : closed;
}

} // namespace velto
