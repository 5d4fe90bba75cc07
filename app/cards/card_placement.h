#pragma once
// Placing a card window's pages when they change with the record's kind: a
// header page as tall as its kind's fields, and what follows right under it.

#include "app/shell/archive_desc.h"
#include "platform/graphics/geometry.h"

namespace velto {

// How far the grid's fields reach below the top of its page; 0 without the layout.
int32_t grid_fields_height(int32_t grid_id);
// How tall a rows grid's list is drawn, heading and shown rows; 0 without the layout.
int32_t grid_list_height(int32_t grid_id);
// Moves an item of the open card window; negative sides count from the window's right and bottom.
void place_card_item(const ArchiveDesc& desc, Tag item, Rect at);

} // namespace velto
