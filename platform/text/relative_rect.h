#pragma once
// Rectangles relative to an enclosing frame, as form items, report sections
// and layout margins are stored: each edge counts from one side of the frame
// or names an edge of it. Also centring in a frame and snapping to a grid.

#include "platform/graphics/geometry.h"

#include <cstdint>

namespace velto {

// Edge values that name a place rather than a distance.
inline constexpr int32_t relative_beyond = 32001;    // one pixel outside the frame's own edge
inline constexpr int32_t relative_near_edge = 32000; // right or bottom: the frame's left or top edge

// Left and top: negative counts from the frame's right or bottom edge.
// Right and bottom: 0 or negative counts from the frame's right or bottom edge.
// Everything else counts from the frame's left or top edge. `out` may be `relative`.
void OSResolveRelativeRect(const Rect& relative, Rect* out, const Rect& frame);
// Writes each edge of `absolute` in the form the edge of `relative` already had.
void OSMakeRelativeRect(Rect* relative, const Rect& absolute, const Rect& frame);

enum CentreFlags : int
{
    centre_keep_top = 1,  // no vertical centring
    centre_keep_left = 2, // no horizontal centring
};

// `rect` moved to the frame's top-left, centred as the flags allow, then moved by (dx, dy).
void OSCentreRectInFrame(const Rect& rect, Rect* out, const Rect& frame, int flags, int32_t dx, int32_t dy);

enum SnapFlags : int
{
    snap_nearest = 1, // else towards the origin
};

// Moves the point onto the grid of steps from the origin ((0, 0) when null); an
// axis whose step is not positive stays. With `delta`, the point stays and the
// move is written there.
void OSSnapToGrid(int flags, const Point* origin, int32_t step_x, int32_t step_y, Point* point, Point* delta);

} // namespace velto
