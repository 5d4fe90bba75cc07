/*
 * Exports the tables of the open archive as JSON, either at the user's command or as an unattended
 * job. Both ways share one routine that derives the folder from the archive's path, runs the
 * export and totals what was written. The command reports through message boxes, while the job
 * writes its steps to the export log and works on an archive restored from the day's backup, not
 * on the live one. The job therefore has to close whatever is open before it restores and opens
 * its own.
 */
#include "app/maintenance/table_export_command.h"

#include "app/shell/app_hook.h"
#include "app/shell/company.h"
#include "app/shell/export_log.h"
#include "app/shell/progress.h"
#include "app/shell/settings.h"
#include "database/backup.h"
#include "database/maintenance.h"
#include "database/table_export.h"
#include "platform/core/report.h"
#include "platform/core/text.h"
#include "platform/dates/dates.h"
#include "platform/files/file_spec.h"
#include "platform/graphics/dialogs.h"

#include <filesystem>

namespace velto {

using namespace literals;

namespace fs = std::filesystem;

namespace {

std::string open_archive_path()
{
    return file_spec_path(program_state().archive_spec);
}

struct ExportCount
{
    size_t tables = 0;
    int64_t records = 0;
};

// The folder and the counts are filled in even when the export fails, so callers can name the
// folder in their error.
Result export_open_archive(db::TableExport variant, std::string& folder, ExportCount& count)
{
    folder = table_export_folder(open_archive_path());
    std::vector<db::ExportedTable> written;
    StatusBox* box = show_status_box("Esportazione delle tabelle in JSON...", 0);
    Result exported = db::export_all_tables(folder, variant, &written);
    // The box may be null, and it is closed before the result is looked at, so a failed export
    // does not leave it on screen.
    if (box)
        close_status_box(box);
    count.tables = written.size();
    for (const db::ExportedTable& table : written)
        count.records += table.records;
    return exported;
}

void log_step(const std::string& text)
{
    write_export_log(text);
}

// Passes the code through, so a step can be logged and abandoned in a single return.
Result log_failure(const std::string& step, Result result)
{
    log_step(step + " non riuscito (" + std::to_string(result) + ")");
    return result;
}

FileSpec spec_of(const std::string& path)
{
    FileSpec spec;
    (void)FAPathToFileSpec(&spec, path, true);
    return spec;
}

} // namespace

// Only the last extension is dropped: "/dati/prova.abc" gives "/dati/prova_Murra".
std::string table_export_folder(const std::string& archive)
{
    fs::path path(archive);
    return (path.parent_path() / (path.stem().string() + "_Murra")).string();
}

Result export_murra_tables(db::TableExport variant)
{
    if (!program_state().archive_open)
        return 0;
    std::string folder;
    ExportCount count;
    Result exported = export_open_archive(variant, folder, count);
    if (failed(exported)) {
        (void)report_error(exported, variant == db::TableExport::standard ? Tag("DJS1") : Tag("DJS2"), folder,
                           0);
        return exported;
    }
    const char* which =
        variant == db::TableExport::standard ? "" : " (con le tabelle dell'edizione Bellarco)";
    (void)OSAlert(
        alert_information, "Esportate %d tabelle con %d schede%s in %s; l'indice è in tables.map."_w,
        static_cast<int32_t>(count.tables), static_cast<int32_t>(count.records), std::string(which), folder);
    return 0;
}

Result run_scheduled_murra_export()
{
    const std::optional<BackupPrefs>& prefs = backup_prefs();
    if (!prefs)
        return 0;
    log_step("Esportazione per Murra: inizio");
    // An archive that will not close ends the run here, before anything is restored.
    if (program_state().archive_open && close_company_archive() != 0)
        return log_failure("Chiusura dell'archivio", -1);
    CalendarDate today = DTGetToday().date();
    std::string backups = file_spec_path(prefs->backup_folder);
    // The date becomes one number: 10 March 2026 is 20260000 + 300 + 10, so the name ends in
    // "_20260310.bkp". Only today's copy is tried, with no fall back to an earlier one.
    std::string copy =
        (fs::path(backups) / (prefs->stripped_name + "_" +
                              std::to_string(today.year * 10000 + today.month * 100 + today.day) + ".bkp"))
            .string();
    std::string target =
        (fs::path(file_spec_path(prefs->restore_folder)) / ("Murra-" + prefs->stripped_name)).string();
    if (Result restored = db::restore_backup(copy, target); failed(restored))
        return log_failure("Recupero della copia " + copy, restored);
    log_step("Recuperata la copia " + copy + " in " + target);
    FileSpec spec = spec_of(target);
    // Nobody is there at night to answer the open's question of the fiscal year.
    program_state().unattended = true;
    Result opened = open_company_archive(&spec);
    // Reset before the result is tested, so that the early return cannot leave the program marked
    // as unattended.
    program_state().unattended = false;
    if (failed(opened))
        return log_failure("Apertura di " + target, opened);
    std::string folder;
    ExportCount count;
    Result exported = export_open_archive(db::TableExport::standard, folder, count);
    // Unlike the earlier failures this one does not return at once, because the restored archive
    // still has to be closed.
    if (failed(exported))
        (void)log_failure("Esportazione in " + folder, exported);
    else
        log_step("Esportate " + std::to_string(count.tables) + " tabelle con " +
                 std::to_string(count.records) + " schede in " + folder);
    (void)close_company_archive();
    log_step("Esportazione per Murra: fine");
    return exported;
}

} // namespace velto
