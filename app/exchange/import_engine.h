#pragma once
// An exchange file read into one archive of the open company, record by
// record: each is checked with the server and written only when the check
// found no error, or in delete mode deleted. Rejected records go to the
// ".err" report beside the file, in the file's own form with the reason
// before them; records written with a warning to the ".msg" report.

#include "app/shell/archive_desc.h"
#include "app/shell/messages.h"
#include "app/shell/report_files.h"
#include "platform/core/error.h"
#include "platform/files/file_spec.h"
#include "storage/exchange/exchange_map.h"
#include "storage/exchange/exchange_text.h"

#include <cstdint>
#include <memory>

namespace velto {

struct ImportCounts
{
    int32_t imported = 0;
    int32_t errors = 0;
    int32_t warnings = 0;
    friend bool operator==(const ImportCounts&, const ImportCounts&) = default;
};

struct ImportOptions
{
    bool commit = true;       // false: check only, and change nothing
    bool delete_mode = false; // delete the records the file names
    bool unattended = false;  // no window: the result goes to the activity journal
    bool user_rights = false; // by hand: a record of an archive the user may not change is refused
};

// A warning: the record is written, and reported.
inline bool is_import_warning(Result outcome)
{
    return is_warning_message(outcome);
}

// `flat_map` is the map of an archive without rows (and of the articles); an
// archive with rows reads by its own numbered map.
ImportCounts import_exchange_file(const FileSpec& file, ArchiveDesc& desc, const ExchangeMap* flat_map,
                                  const ImportOptions& options);

// The message and error reports of an import, beside the file it reads.
struct ImportReports
{
    std::unique_ptr<ReportFile> messages;
    std::unique_ptr<ReportFile> errors;
    ImportReports(const FileSpec& file, bool with_errors);
    ~ImportReports();
};

// The server's answer to a record that already exists, as new.
bool is_duplicate_answer(Result checked);

// The id the archive's procedure finds for the record in the master buffer; < 1 none.
int32_t stored_id_of(ArchiveDesc& desc);

// The lot lines after a movement or document just written, as one lot
// movement: the number of the line after them, or the failure. A lot that
// cannot be made or read back fails with its code; the caller reports the
// record and skips the rest of its lot lines. For a record that updated a
// stored one, the lots replace those its stock movement had.
[[nodiscard]] Result import_lot_lines(const ExchangeMap& map, ExchangeReader& file, ArchiveDesc& desc,
                                      bool replace_existing);

// 0 when every cost centre in the entry's rows exists, else the missing code's message.
[[nodiscard]] Result check_entry_cost_centres(ArchiveDesc& entry);

} // namespace velto
