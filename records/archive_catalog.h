#pragma once
// The layouts of every archive that the record declarations describe; the
// build generates the list.

#include "records/archive_layout.h"

#include <span>

namespace velto {

std::span<const ArchiveLayout* const> stored_archives();

} // namespace velto
