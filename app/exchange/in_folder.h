#pragma once
// The incoming folder beside the archive: every file it recognises by its
// exact name is imported into its archive, or replayed, and moved to "Old";
// any other file stays where it is.

#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "platform/files/file_spec.h"

#include <string_view>

namespace velto {

// The folder of `archive_name` (the open archive's when empty) + "_In" in the
// folder of `base`; a missing folder is no error and is not made.
[[nodiscard]] Result import_in_folder(const FileSpec& base, std::string_view archive_name, bool unattended);
// One entry of the folder; folders are passed over.
[[nodiscard]] Result import_dropped_file(const FileSpec& entry, bool is_folder, bool unattended);
// One numbered file into its archive. Afterwards the archive's export mark
// stands at its last number, so that what came in is not sent back; what was
// saved here and not yet exported goes out first.
[[nodiscard]] Result import_archive_exchange_file(const FileSpec& file, Tag archive, bool unattended);
// The balance-sheet groupings into their table, attended, the file left in place.
[[nodiscard]] Result import_cee_groupings_file(const FileSpec& file);

} // namespace velto
