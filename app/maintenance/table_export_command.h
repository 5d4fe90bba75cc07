#pragma once
// The JSON export of every table, from the menu and as the nightly job.

#include "database/table_export.h"
#include "platform/core/error.h"

#include <string>

namespace velto {

// "NAME_Murra" beside the archive.
std::string table_export_folder(const std::string& archive);

// Exports the open archive and says where it went.
[[nodiscard]] Result export_murra_tables(db::TableExport variant);

// The nightly run: the open archive is closed (the run stops when it stays
// open), the day's backup copy named in the backup settings is restored as
// "Murra-" and the archive's name in their restore folder, opened, exported
// and closed again, each step in the export log.
[[nodiscard]] Result run_scheduled_murra_export();

} // namespace velto
