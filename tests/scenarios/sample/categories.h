#pragma once
// The sample program's one code list: document categories. A stored code is
// the position of its text in the list, from 1.

#include "storage/idtable/id_table.h"

#include <cstdint>

namespace velto::sample {

inline constexpr int32_t categories_list = 7;

// Fills the list and hands the grids the rule between codes and texts.
bool load_categories();
void free_categories();
IdTableRef* categories();

} // namespace velto::sample
