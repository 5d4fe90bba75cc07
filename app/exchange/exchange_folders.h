#pragma once
// The exchange folders beside the open company archive: "_Out" for what goes,
// "_In" for what comes, and the files in them.

#include "platform/core/error.h"
#include "platform/files/file_spec.h"

#include <optional>
#include <string_view>

namespace velto {

// The open archive's file spec: its folder and name, a copy the caller may change.
FileSpec get_archive_spec();
// The folder of `suffix` beside the archive named `archive_name` (the open
// one's when empty) in the folder of `base`; made when `create` asks and it is missing.
std::optional<FileSpec> exchange_folder(const FileSpec& base, std::string_view archive_name,
                                        std::string_view suffix, bool create);
std::optional<FileSpec> outgoing_folder(bool create);
// The "_Out" folder named by the archive file with its extension, where the
// files for single partners go; made when missing.
std::optional<FileSpec> partner_out_folder();
// A file of the folder (a spec that names a folder) or beside the file of `place`.
[[nodiscard]] Result file_in(const FileSpec& place, std::string_view name, FileSpec& file);

} // namespace velto
