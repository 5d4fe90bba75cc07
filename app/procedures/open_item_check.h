#pragma once
// The check of open items against the journal: every entry after the last
// unlinking of the open items whose causal opens or moves an item must have
// left that item, or its row, behind.

#include "platform/core/error.h"

#include <string>
#include <vector>

namespace velto {

// One text for each entry or row whose item or item row is missing; a read
// that failed goes in `error`, and the list may then be short.
std::vector<std::string> find_missing_open_items(Result* error = nullptr);
// CKPA: prints them.
Result check_open_items_against_journal();

} // namespace velto
