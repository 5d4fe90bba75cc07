#pragma once
// Where each window of the company stood when it last closed, by its member
// number, kept in the profile between runs; and the cascade slots that list
// windows without a saved place take.

#include "platform/core/error.h"
#include "platform/graphics/geometry.h"
#include "platform/resources/resource_file.h"
#include "platform/shell/window_table.h"

#include <cstdint>
#include <vector>

namespace velto {

inline constexpr Tag placements_type{"PRCT"};
inline constexpr int32_t placements_version = 378;

struct WindowPlacement
{
    int32_t member = 0; // -1 matches no member
    Rect rect;
};
static_assert(sizeof(WindowPlacement) == 20);

struct WindowPlacements
{
    int32_t version = placements_version;
    int32_t capacity = 0; // in entries, the header's included
    std::vector<WindowPlacement> entries;
};

WindowPlacements& window_placements();

void init_window_placements();
// Replaces the table with the profile's; the profile call's result.
[[nodiscard]] Result load_window_placements(RFFile& profile);
[[nodiscard]] Result write_window_placements(RFFile& profile);

// The entry's index from 1, or 0 when the member has none.
int32_t find_window_placement(Rect& out, int32_t member);
// The same, or 0 while the settings ask for the default placement.
int32_t find_saved_placement(Rect& out, int32_t member);
void store_window_placement(int32_t member, const Rect& rect);
// The window's client area where it stands now.
void save_window_placement(int32_t member, WindowId window);
// 0 when the saved corner lies well inside the client area, else -1.
int32_t placement_corner_visible(const Rect& rect, const Rect& client);

// The lowest free slot (0 to 31), taken; 0 when every slot is taken.
int32_t take_cascade_slot();
void release_cascade_slot(int32_t slot);
// The slot the last list window opened in took.
int32_t last_cascade_slot();
void reset_cascade_slots();

} // namespace velto
