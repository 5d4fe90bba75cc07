#pragma once
// The program's answers to the questions a field grid asks of it: a refused
// field's numbered message, and the entries a list button drops, which are
// the code list that the cell's coded-field rule names.

#include "platform/core/error.h"
#include "records/program_config.h"
#include "storage/idtable/id_table.h"
#include "ui/grid/grid.h"

#include <cstdint>
#include <optional>
#include <span>

namespace velto {

Param grid_app_callback(FieldGrid* grid, int32_t kind, Param data, Param p, int32_t n);

// The cards answer Ctrl with a key in a grid (the look-ups of code cells): true when the key was theirs.
using GridKeyService = bool (*)(FieldGrid* grid, uint32_t key);
void set_grid_key_service(GridKeyService service);

// The editions rename some labels of one layout each (the layout known by its
// cell count) when their option is on. The label, blank-padded to its cell, is
// changed in place; false when it is left as it was.
bool rename_grid_label(int32_t layout, std::span<char> label, const ProgramConfig& config);

// The code list that the rule at this offset of the program's pool of coded-field rules shows; none for
// a rule of another kind, offset 0 and an offset outside the pool.
std::optional<int32_t> code_list_of_rule(int32_t offset);
// What the button of that rule's code list drops (`code_list_choices`); null when there is none.
IdTableRef* coded_field_table(int32_t offset);

} // namespace velto
