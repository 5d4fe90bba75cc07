/*
 * Converts rectangle edges between frame-relative and absolute form, centres a rectangle in a
 * frame and snaps points to a grid. Both conversions reduce the frame to the near and far side of
 * one axis, so left and top share one helper and right and bottom another. Going back to relative
 * form reads the old relative edges, so these must be filled in before the call.
 */
#include "platform/text/relative_rect.h"

namespace velto {

namespace {

// The two sides of the frame along one axis.
struct Span
{
    int32_t near;
    int32_t far;
};

// In a frame from 100 to 300, an edge of 20 gives 120 and -20 gives 280.
int32_t resolve_leading(int32_t edge, Span frame)
{
    if (edge == relative_beyond)
        return frame.near - 1;
    return edge < 0 ? edge + frame.far : edge + frame.near;
}

// Unlike a leading edge, 0 belongs to the far side here, so a relative rectangle of four zeros
// covers the whole frame.
int32_t resolve_trailing(int32_t edge, Span frame)
{
    if (edge == relative_beyond)
        return frame.far + 1;
    if (edge == relative_near_edge)
        return frame.near;
    return edge <= 0 ? edge + frame.far : edge + frame.near;
}

bool names_a_place(int32_t edge)
{
    return edge == relative_beyond || edge == relative_near_edge;
}

// The sign of the old value picks the side: in a frame from 100 to 300, old -20 and a new edge of
// 250 give -50, which resolves to 250 again.
int32_t relative_leading(int32_t old, int32_t edge, Span frame)
{
    if (names_a_place(old))
        return old;
    return old < 0 ? edge - frame.far : edge - frame.near;
}

int32_t relative_trailing(int32_t old, int32_t edge, Span frame)
{
    if (names_a_place(old))
        return old;
    return old <= 0 ? edge - frame.far : edge - frame.near;
}

Span horizontal(const Rect& frame)
{
    return {frame.left, frame.right};
}
Span vertical(const Rect& frame)
{
    return {frame.top, frame.bottom};
}

// A distance cut to a multiple of the step towards zero, or rounded to the nearest one.
int32_t snapped(int64_t distance, int32_t step, bool nearest)
{
    // Half a step is added away from zero because the division below cuts towards zero: with step
    // 5, -7 becomes -9 and gives -5, while -8 becomes -10 and stays -10.
    if (nearest)
        distance += distance < 0 ? -(step / 2) : step / 2;
    return static_cast<int32_t>(distance / step * step);
}

int32_t snap_axis(int32_t value, int32_t origin, int32_t step, bool nearest)
{
    // This also keeps a zero step out of the division in snapped().
    if (step <= 0)
        return value;
    return static_cast<int32_t>(origin +
                                static_cast<int64_t>(snapped(int64_t{value} - origin, step, nearest)));
}

} // namespace

void OSResolveRelativeRect(const Rect& relative, Rect* out, const Rect& frame)
{
    *out = {resolve_leading(relative.left, horizontal(frame)), resolve_leading(relative.top, vertical(frame)),
            resolve_trailing(relative.right, horizontal(frame)),
            resolve_trailing(relative.bottom, vertical(frame))};
}

void OSMakeRelativeRect(Rect* relative, const Rect& absolute, const Rect& frame)
{
    *relative = {relative_leading(relative->left, absolute.left, horizontal(frame)),
                 relative_leading(relative->top, absolute.top, vertical(frame)),
                 relative_trailing(relative->right, absolute.right, horizontal(frame)),
                 relative_trailing(relative->bottom, absolute.bottom, vertical(frame))};
}

void OSCentreRectInFrame(const Rect& rect, Rect* out, const Rect& frame, int flags, int32_t dx, int32_t dy)
{
    Rect moved = rect.offset(frame.left - rect.left, frame.top - rect.top);
    // The rectangle already sits at the frame's top-left, so half the spare room centres it; one
    // larger than the frame gets a negative shift and overhangs both sides.
    if (!(flags & centre_keep_top))
        moved = moved.offset(0, (frame.height() - moved.height()) / 2);
    if (!(flags & centre_keep_left))
        moved = moved.offset((frame.width() - moved.width()) / 2, 0);
    *out = moved.offset(dx, dy);
}

void OSSnapToGrid(int flags, const Point* origin, int32_t step_x, int32_t step_y, Point* point, Point* delta)
{
    Point from = origin ? *origin : Point{};
    bool nearest = flags & snap_nearest;
    Point target{snap_axis(point->x, from.x, step_x, nearest), snap_axis(point->y, from.y, step_y, nearest)};
    if (delta)
        *delta = {target.x - point->x, target.y - point->y};
    else
        *point = target;
}

} // namespace velto
