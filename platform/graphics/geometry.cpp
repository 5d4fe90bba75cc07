/*
 * Converts, compares and adjusts points and rectangles by plain coordinate arithmetic, with
 * nothing stored between calls.
 */
#include "platform/graphics/geometry.h"

namespace velto {

// The values 10, 20, 30, 40 give left 20, top 10, right 40 and bottom 30.
void OSRectFromShortRect(Rect* rect, const int16_t shorts[4])
{
    *rect = {shorts[1], shorts[0], shorts[3], shorts[2]};
}

// Shared edges count as inside, so a rectangle lies in itself.
int32_t OSRectInRect(const Rect& outer, const Rect& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

void OSGetRectCorner(int32_t flags, const Rect& rect, Point* point)
{
    Point corner = flags & corner_top_left ? Point{rect.left, rect.top} : Point{rect.right, rect.bottom};
    if (flags & corner_negated)
        corner = {-corner.x, -corner.y};
    *point = corner;
}

void OSSetRectCorner(int32_t flags, Point point, Rect* rect)
{
    // Undoes the negation of OSGetRectCorner, so the same flags put a fetched corner back
    // unchanged.
    if (flags & corner_negated)
        point = {-point.x, -point.y};
    // The opposite corner stays where it is, so the size changes.
    if (flags & corner_top_left) {
        rect->left = point.x;
        rect->top = point.y;
    } else {
        rect->right = point.x;
        rect->bottom = point.y;
    }
}

void OSAddPoint(int32_t dx, int32_t dy, Point* point)
{
    point->x += dx;
    point->y += dy;
}

void OSSubtractPoint(int32_t dx, int32_t dy, Point* point)
{
    point->x -= dx;
    point->y -= dy;
}

void OSRectFromPoints(Rect* rect, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    *rect = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

} // namespace velto
