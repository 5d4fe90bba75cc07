/*
 * Replaces an archive with the contents of a backup copy in two stages, so that the live file is
 * touched last. The header read from the copy comes first, because it supplies both the suggested
 * file name and the moment shown in the question. The copy is then expanded to a staging file next
 * to the target, and only after that is the open archive closed, the staged file put in place and
 * the result opened.
 */
#include "app/maintenance/restore_command.h"

#include "app/shell/app_hook.h"
#include "app/shell/company.h"
#include "app/shell/prompts.h"
#include "database/backup.h"
#include "database/maintenance.h"
#include "database/results.h"
#include "platform/core/report.h"
#include "platform/core/text.h"
#include "platform/dates/dates.h"
#include "platform/files/file_spec.h"
#include "platform/graphics/dialogs.h"
#include "platform/graphics/file_types.h"

#include <algorithm>
#include <cstdio>

namespace velto {

using namespace literals;

namespace {

std::string chosen_copy()
{
    FileDialogReply reply;
    if (OSAskOpenFile(&reply, all_file_types, 0, "Espandi:") == 0)
        return {};
    return reply.path;
}

// Where the copy goes: over the open archive, or a file the user names.
std::string restore_target(const db::BackupHeader& header)
{
    if (program_state().archive_open)
        return file_spec_path(program_state().archive_spec);
    FileDialogReply reply;
    if (OSAskSaveFile(&reply, all_file_types, "Salva l'archivio recuperato come:", header.name) == 0)
        return {};
    return reply.path;
}

// Hands the same code back whichever message was shown, so a caller can tell the user and leave in
// one statement.
Result refuse_copy(Result why, const std::string& path)
{
    if (why == db::older_archive)
        (void)OSAlert(alert_exclamation,
                      "La copia %s è di una versione precedente del programma e non si può recuperare."_w,
                      path);
    else if (db::is_damage(why))
        (void)OSAlert(
            alert_exclamation,
            "Il file %s non è una copia di sicurezza integra di un archivio: non è stato recuperato "
            "nulla e l'archivio in uso non è stato toccato."_w,
            path);
    else
        (void)report_error(why, Tag("EXPA"), "L'archivio in uso non è stato toccato."_w, 0);
    return why;
}

// An answer of 0 from the prompt means yes; any other value leaves the target alone.
bool confirmed(const std::string& target, const db::BackupHeader& header)
{
    std::string question = "Sostituire l'archivio " + target + " con la copia " +
                           backup_moment_text(header.day, header.time) +
                           std::string("? Il contenuto attuale dell'archivio andrà perso."_w);
    return ask_text(question, Tag("nosi")) == 0;
}

Result reopen(const std::string& path)
{
    FileSpec spec;
    TRY(FAPathToFileSpec(&spec, path, true));
    return open_company_archive(&spec);
}

} // namespace

// The milliseconds count from midnight: 66600000 / 60000 gives 1110 minutes, and 1110 / 60 = 18
// with 30 left over, hence "18:30".
std::string backup_moment_text(uint16_t day, uint32_t milliseconds)
{
    char date[date_text_room + 1]{};
    int length = DTFormatDate(DayNumber(day), date, date_with_separators | date_four_digit_year);
    uint32_t minutes = milliseconds / 60000;
    char moment[48];
    // The clamp matters because printf treats a negative precision as if none were given; 10 is
    // the width of a date such as 10/03/2026.
    std::snprintf(moment, sizeof moment, "del %.*s alle %02u:%02u", std::clamp(length, 0, 10), date,
                  minutes / 60 % 24, minutes % 60);
    return moment;
}

Result restore_backup_command()
{
    std::string copy = chosen_copy();
    if (copy.empty())
        return 0;
    db::BackupHeader header;
    if (Result read = db::check_backup_file(copy, header); failed(read))
        return refuse_copy(read, copy);
    std::string target = restore_target(header);
    // Giving up at a dialog counts as success, so the caller sees 0 and no error.
    if (target.empty() || !confirmed(target, header))
        return 0;
    // Expanded and checked beside the archive first: only a sound copy closes it.
    std::string staged = target + ".recupero";
    if (Result expanded = db::restore_backup(copy, staged); failed(expanded))
        return refuse_copy(expanded, copy);
    // Taken before the close, since the failure path below needs to know whether there was an
    // archive to reopen.
    bool was_open = program_state().archive_open;
    if (was_open && close_company_archive() != 0) {
        db::discard_restored_archive(staged);
        return 0; // a window kept its changes, or other clients are connected
    }
    if (Result placed = db::put_restored_archive(staged, target); failed(placed)) {
        (void)OSAlert(alert_stop, "Non è stato possibile sostituire l'archivio %s: è rimasto com'era."_w,
                      target);
        // The user has already been told of the failure, so with an archive to go back to, the
        // result is that of reopening it.
        return was_open ? reopen(target) : placed;
    }
    TRY(reopen(target));
    (void)OSAlert(alert_information, "L'archivio %s è stato recuperato dalla copia %s."_w, target,
                  backup_moment_text(header.day, header.time));
    return 0;
}

} // namespace velto
