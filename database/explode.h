#pragma once
// A closed archive taken to pieces and built again from them: each table of
// the file, its statement and its rows, goes to a file of its own in a folder
// ("explosion"); a new file is then made from those files alone, checked, and
// put in place of the old one ("implosion"). What the new file holds is laid
// out afresh, so pages a long use left half empty or out of order are gone.

#include "platform/core/error.h"

#include <cstdint>
#include <string>

namespace velto::db {

struct ExplodedArchive
{
    int32_t tables = 0;
    int64_t rows = 0;
};

// Writes the archive at `archive` (which nobody may have open) into `folder`.
[[nodiscard]] Result explode_archive(const std::string& archive, const std::string& folder,
                                     ExplodedArchive& out);

// Builds a new archive from an exploded `folder` beside `archive` and, when
// it holds every row the explosion counted and passes SQLite's check, puts it
// in place of `archive`; until then the archive stays as it was.
[[nodiscard]] Result implode_archive(const std::string& folder, const std::string& archive,
                                     const ExplodedArchive& expected);

} // namespace velto::db
