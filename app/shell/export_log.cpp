/*
 * Keeps the current log's file in one static optional that doubles as the open flag: opening fills
 * it, closing empties it, and writing appends only while it is filled.
 */
#include "app/shell/export_log.h"

#include "app/shell/log_files.h"
#include "app/shell/settings.h"
#include "platform/text/format.h"

#include <optional>

namespace velto {

namespace {

std::optional<FileSpec>& log_spec()
{
    static std::optional<FileSpec> spec;
    return spec;
}

} // namespace

Result open_export_log()
{
    FileSpec spec;
    TRY(create_dated_log("murra-export-", spec));
    // Set only once the file has been made, so a failed open leaves the former state as it was.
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
    // A line that cannot be appended is dropped quietly, so logging does not stop the export.
    if (log_spec())
        (void)append_dated_line(*log_spec(), text);
}

void log_export_settings()
{
    const std::optional<BackupPrefs>& prefs = backup_prefs();
    // The lines below read the settings' fields, so absent settings must end here.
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
