/*
 * Takes files dropped in an exchange folder, picks by name how each is read, imports it and moves
 * it to the old folder. import_in_folder hands the files it lists to import_dropped_file, where a
 * name that matches nothing stays in place. For a single archive's file, records waiting for
 * export go out first if the archive is exported in batches, and its export mark moves after the
 * import. An import that gets past started has to reach ended, which closes the window of an
 * attended run.
 */
#include "app/exchange/in_folder.h"

#include "app/exchange/auto_export.h"
#include "app/exchange/exchange_folders.h"
#include "app/exchange/import_engine.h"
#include "app/exchange/mixed_import.h"
#include "app/shell/company.h"
#include "app/shell/progress.h"
#include "app/shell/report_files.h"
#include "business/exchange/exchange_files.h"
#include "business/exchange/exchange_maps.h"
#include "database/vdx.h"
#include "platform/core/report.h"
#include "platform/files/folders.h"
#include "records/archive_catalog.h"
#include "records/eu_balance_item.h"

#include <cstring>

namespace velto {

namespace {

constexpr Tag import_text("IMAU");

// An attended run asks the user to start it; false when he did not.
bool started(bool unattended, Tag archive)
{
    if (unattended)
        return true;
    if (open_progress_window(import_text, 0) == 0)
        return false;
    show_progress_message2(archive);
    return true;
}

void ended(bool unattended)
{
    if (!unattended)
        close_progress_window();
}

void journal(bool unattended, Tag archive, const char* text)
{
    if (unattended)
        (void)VDXAdd2Journal(Tag("XXIM"), static_cast<int32_t>(archive.value), 0, 0, 0, text);
}

// A flat archive's file, by the map of all its fields.
ImportCounts import_by_own_map(const FileSpec& file, ArchiveDesc& desc, const ImportOptions& options)
{
    ExchangeMap map;
    if (Result loaded = exchange::load_archive_exchange_map(desc.tag, map); failed(loaded)) {
        (void)report_error(loaded, Tag("IEMO"), {}, 0);
        return {};
    }
    ImportCounts counts = import_exchange_file(file, desc, &map, options);
    RLFreeExchangeMap(map);
    return counts;
}

// The last number the server gave in the archive, from the company's status.
int32_t last_number_of(const SystemStatus& status, Tag archive)
{
    // The counter lies at the layout's own offset in the status bytes and is read only if all 4
    // bytes fit: offset 200 needs a status of 204 bytes or more. An archive without a numbered
    // layout gives 0.
    for (const ArchiveLayout* layout : stored_archives())
        if (layout->tag == archive && layout->numbered &&
            static_cast<size_t>(layout->counter_offset) + 4 <= sizeof status) {
            int32_t number = 0;
            std::memcpy(&number, reinterpret_cast<const unsigned char*>(&status) + layout->counter_offset,
                        sizeof number);
            return number;
        }
    return 0;
}

bool batch_exported(Tag archive)
{
    for (const exchange::NumberedFile& file : exchange::numbered_files())
        if (file.archive == archive)
            return (company_state().status.batch_export_archives & file.batch_bit) != 0;
    return false;
}

Result mark_imported(Tag archive)
{
    // Worked on as a copy: the company's status is replaced only once the write has succeeded, so
    // a failure leaves it as it was.
    SystemStatus fresh = company_state().status;
    TRY(VDXUpdate_Local_Systatus(&fresh, sizeof fresh));
    // Points into fresh, so the write below carries the new mark. With the mark at 100 and the
    // last number at 130 after the import, it becomes 130; an archive without a mark writes
    // nothing.
    int32_t* mark = last_exported(fresh, archive);
    if (!mark)
        return 0;
    *mark = last_number_of(fresh, archive);
    TRY(VDXWrite_Systatus(&fresh, sizeof fresh));
    company_state().status = fresh;
    return 0;
}

Result import_mixed(const FileSpec& file, bool unattended)
{
    journal(unattended, import_text, "start");
    if (!started(unattended, import_text))
        return 0;
    (void)import_mixed_exchange_file(file, {true, false, unattended});
    Result moved = move_file_to_old_folder(file);
    journal(unattended, import_text, "end");
    ended(unattended);
    return moved;
}

// A file that only names an archive is read through and put away.
Result put_away(const FileSpec& file, std::string_view name)
{
    // For "$fixABCD" the tag is ABCD; the caller has made sure of the 8 characters. A tag without
    // a descriptor leaves the file in place.
    if (!get_archive_desc(Tag::from_text(name.substr(4, 4))))
        return 0;
    return move_file_to_old_folder(file);
}

} // namespace

Result import_in_folder(const FileSpec& base, std::string_view archive_name, bool unattended)
{
    std::optional<FileSpec> folder = exchange_folder(base, archive_name, exchange::incoming_suffix, false);
    if (!folder)
        return 0;
    FolderScan scan;
    TRY(FABeginFolderScan(&scan, &*folder, "*"));
    // Listed in full before the first import, because importing moves files out of the folder and
    // opens reports in it.
    std::vector<FileSpec> entries;
    FileSpec entry;
    while (FANextFolderEntry(&scan, &entry) == 0)
        if (!(scan.flags & scan_entry_is_folder))
            entries.push_back(entry);
    FAEndFolderScan(&scan);
    Result outcome = 0;
    // A failure does not stop the files after it; of several, the last one is returned.
    for (const FileSpec& file : entries)
        if (Result imported = import_dropped_file(file, false, unattended); failed(imported))
            outcome = imported;
    return outcome;
}

Result import_dropped_file(const FileSpec& entry, bool is_folder, bool unattended)
{
    if (is_folder)
        return 0;
    std::string_view name = entry.name_text();
    if (name == exchange::groupings_file_name) {
        ArchiveDesc* desc = get_archive_desc(EuBalanceItem::tag);
        if (!desc || !started(unattended, EuBalanceItem::tag))
            return 0;
        (void)import_by_own_map(entry, *desc, {true, false, unattended});
        Result moved = move_file_to_old_folder(entry);
        ended(unattended);
        return moved;
    }
    if (name == exchange::change_file_name)
        return import_mixed(entry, unattended);
    if (std::optional<Tag> archive = exchange::archive_of_exchange_file(name))
        return import_archive_exchange_file(entry, *archive, unattended);
    if (name.starts_with("$fix") && name.size() >= 8)
        return put_away(entry, name);
    // The supplier catalogues ("opgt", "barb") wait for their importer, as does every other file.
    return 0;
}

Result import_archive_exchange_file(const FileSpec& file, Tag archive, bool unattended)
{
    ArchiveDesc* desc = get_archive_desc(archive);
    if (!desc)
        return 0;
    // started can refuse only in an attended run, which journals nothing, so a refusal leaves no
    // start in the journal without its end.
    journal(unattended, archive, "start");
    if (!started(unattended, archive))
        return 0;
    // What was saved here since the last export goes out before the mark jumps past it.
    Result exported = batch_exported(archive) ? export_pending_records(archive) : Result{0};
    ImportOptions options{true, false, unattended};
    if (desc->has(ADF_ROWS))
        (void)import_exchange_file(file, *desc, nullptr, options);
    else
        (void)import_by_own_map(file, *desc, options);
    // The counts are not looked at: a file with refused records is put away too.
    Result moved = move_file_to_old_folder(file);
    // Records that could not go out keep the mark before them: sent again
    // with what came in (an update at the other end) rather than never.
    Result marked = failed(exported) ? Result{0} : mark_imported(archive);
    journal(unattended, archive, "end");
    ended(unattended);
    // Failures are returned only now, after the journal has its end and the window is closed: the
    // move's before the export's, the export's before the mark's.
    TRY(moved);
    TRY(exported);
    return marked;
}

// Runs attended only and, unlike the same file found in a folder, leaves it where it is. The
// result is 0 even when records were refused.
Result import_cee_groupings_file(const FileSpec& file)
{
    ArchiveDesc* desc = get_archive_desc(EuBalanceItem::tag);
    if (!desc || !started(false, EuBalanceItem::tag))
        return 0;
    (void)import_by_own_map(file, *desc, {true, false, false});
    ended(false);
    return 0;
}

} // namespace velto
