#pragma once
// Hit lists of rectangles with ids, laid out as a field grid keeps its cell
// rectangles: a 16-bit used count and a 16-bit capacity, then 18-byte entries
// of four 32-bit edges (left, top, right, bottom) and a 16-bit id.

#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/graphics/geometry.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace velto {

inline constexpr size_t rect_list_header_size = 4;
inline constexpr size_t rect_list_entry_size = 18;

// Null when the memory is not there.
MemHandle UTRectListNew(uint16_t capacity);
// A full list ignores the entry.
void UTRectListAdd(MemHandle list, const Rect& rect, uint16_t id);
// Replaces entry `index` (from 0) of those in use; GEN_ERR_OUT_OF_RANGE for another index.
[[nodiscard]] Result UTRectListSet(MemHandle list, uint16_t index, const Rect& rect, uint16_t id);
// The id of the first entry whose rectangle holds the point; 0 when none.
uint16_t UTRectListHit(MemHandle list, int32_t x, int32_t y);
// The same over a list already locked (or kept inside another block).
uint16_t UTRectListHit(std::span<const std::byte> list, int32_t x, int32_t y);
// Removes the first entry with the id, moving the later ones down; GEN_ERR_NOT_FOUND.
[[nodiscard]] Result UTRectListRemove(MemHandle list, uint16_t id);
void UTRectListFree(MemHandle list);

} // namespace velto
