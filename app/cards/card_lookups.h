#pragma once
// A code cell names the archives its codes come from. Ctrl+< shows the record
// whose code the cell holds; Ctrl+D lists the archive, and the code chosen
// there goes into the cell as if typed.

#include "ui/grid/grid.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velto {

// The archives a cell looks its codes up in, in the order they are tried; none for another cell.
std::vector<Tag> cell_lookup_archives(const FieldGrid& grid);

// Ctrl with a key in a grid: true when the key was a look-up's (done, or refused with a beep); never with
// the left Alt.
bool grid_lookup_key(FieldGrid* grid, uint32_t key);

// A cell that lists the open items of the customer or supplier its row names: the card of `archive`
// works the code out (empty when the row names none).
using OpenItemsParty = std::function<std::string(const FieldGrid& grid)>;
void set_open_items_party(Tag archive, OpenItemsParty party);
// The code a cell's open items belong to: from the grid's record, or worked out by its card.
std::string open_items_party(const FieldGrid& grid, uint32_t source);

} // namespace velto
