#include "app/shell/export_log.h"

#include "app/shell/settings.h"
#include "platform/dates/dates.h"
#include "platform/files/file_access.h"
#include "platform/files/folders.h"
#include "platform/text/format.h"

#include <optional>

namespace velto {

namespace {

constexpr Tag log_creator("VLTO");
constexpr Tag log_type("TEXT");

std::optional<FileSpec>& log_spec()
{
    static std::optional<FileSpec> spec;
    return spec;
}

Result append(const FileSpec& spec, std::string_view line)
{
    FAFileHandle* file = FAOpenFile(&spec, fa_write | fa_append);
    if (!file)
        return FAGetLastError(nullptr);
    Result written = FAWriteExact(file, line.data(), static_cast<int32_t>(line.size()), fa_from_end, 0);
    Result closed = FACloseFile(file);
    return failed(written) ? written : closed;
}

} // namespace

Result open_export_log()
{
    FileSpec spec;
    TRY(FAGetSpecialFolder(folder_logs, &spec));
    char name[FileSpec::name_size]{};
    UTFormat(name, sizeof name - 1, "murra-export-%#+T%#D.txt", DTGetTimeOfDay(), DTGetToday());
    TRY(spec.set_name(name));
    FAFileHandle* file =
        FACreateAndOpenFile(&spec, log_creator, log_type, fa_delete_first | fa_open_after_create);
    if (!file)
        return FAGetLastError(nullptr);
    if (file != fa_created_not_opened)
        TRY(FACloseFile(file));
    log_spec() = spec;
    return 0;
}

void close_export_log()
{
    log_spec().reset();
}

bool export_log_open()
{
    return log_spec().has_value();
}

void write_export_log(std::string_view text)
{
    if (!log_spec())
        return;
    char line[1024]{};
    UTFormat(line, sizeof line - 1, "%#D %#+T %s\r\n", DTGetToday(), DTGetTimeOfDay(), text);
    (void)append(*log_spec(), line);
}

void log_export_settings()
{
    const std::optional<BackupPrefs>& prefs = backup_prefs();
    if (!prefs) {
        write_export_log("INFO: file di configurazione non presente");
        return;
    }
    write_export_log("INFO: file di configurazione presente");
    write_export_log(format_text("INFO: pathname bek_backup_fs = %s", file_spec_path(prefs->backup_folder)));
    write_export_log(
        format_text("INFO: pathname bek_restore_fs = %s", file_spec_path(prefs->restore_folder)));
    write_export_log(format_text("INFO: bek_stripfname = %s, orario export = %4s", prefs->stripped_name,
                                 prefs->export_time));
}

} // namespace velto
