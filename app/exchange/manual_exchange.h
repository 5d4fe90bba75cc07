#pragma once
// An archive exported to a text file by hand, and such a file imported into
// it: what the "Importazione" window asks of the exchange engine, within the
// user's rights on each archive.

#include "app/exchange/card_lines.h"
#include "app/exchange/import_engine.h"
#include "app/shell/archive_desc.h"
#include "platform/core/error.h"
#include "platform/files/file_spec.h"
#include "storage/exchange/exchange_map.h"

#include <cstdint>
#include <functional>
#include <string>

namespace velto {

// The rights a manual exchange needs on an archive: consult to export, add
// and modify to import, remove to delete. No message is shown.
bool may_export_archive(Tag archive);
bool may_import_into_archive(Tag archive, bool delete_mode);

struct ManualExportOptions
{
    bool all_records = false;   // journal entries left out of exports and open items of an entry too
    bool heading_lines = false; // the fields' names before the records
    bool repeat_master = false; // the master's fields at the start of every row line
    bool lot_lines = false;     // after a movement or a document
    // The selection: a record for which it answers false is left out.
    std::function<bool(ArchiveDesc&)> filter;
};

struct ManualExportCount
{
    int32_t written = 0;
    // Records that could not be read, passed over: the first one's failure says why.
    int32_t unread = 0;
    Result unread_cause = 0;
};

// What the user is told at the end: "Schede esportate: %d", then what could not be read.
std::string manual_export_outcome(const ManualExportCount& count);

// Whether the archive's export asks whether lot lines are wanted.
bool export_offers_lot_lines(Tag archive);

// The archive's records written anew to `file` by `map`; `count` takes the
// records written and those passed over. A failure to write stops the export,
// is reported and answered.
[[nodiscard]] Result export_archive_to_file(ArchiveDesc& desc, const FileSpec& file, const ExchangeMap& map,
                                            const ManualExportOptions& options, ManualExportCount& count);

// The file into the archive (`mixed`: the change file of every archive, with
// no descriptor or map). An archive the user may not change is refused whole;
// in a mixed file, each of its records is an error.
ImportCounts import_archive_from_file(const FileSpec& file, ArchiveDesc* desc, const ExchangeMap* map,
                                      ImportOptions options, bool mixed);

} // namespace velto
