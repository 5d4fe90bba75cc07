#pragma once
// Points and rectangles of the framework. A rectangle excludes its right and
// bottom edges: (0, 0, 10, 10) covers exactly 10 x 10 pixels.

#include <algorithm>
#include <cstdint>

namespace velto {

struct Point
{
    int32_t x = 0;
    int32_t y = 0;
    constexpr bool operator==(const Point&) const = default;
};

struct Rect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    constexpr int32_t width() const { return right - left; }
    constexpr int32_t height() const { return bottom - top; }
    constexpr bool empty() const { return right <= left || bottom <= top; }
    constexpr bool contains(Point p) const
    {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    constexpr Rect offset(int32_t dx, int32_t dy) const
    {
        return {left + dx, top + dy, right + dx, bottom + dy};
    }
    constexpr Rect inset(int32_t dx, int32_t dy) const
    {
        return {left + dx, top + dy, right - dx, bottom - dy};
    }
    constexpr bool operator==(const Rect&) const = default;
};

// Which corner OSGetRectCorner and OSSetRectCorner address.
enum CornerFlags : int32_t
{
    corner_top_left = 1, // else bottom-right
    corner_negated = 4,
};

// From four 16-bit values stored top, left, bottom, right.
void OSRectFromShortRect(Rect* rect, const int16_t shorts[4]);
[[nodiscard]] int32_t OSRectInRect(const Rect& outer, const Rect& inner);
void OSGetRectCorner(int32_t flags, const Rect& rect, Point* point);
void OSSetRectCorner(int32_t flags, Point point, Rect* rect);
void OSAddPoint(int32_t dx, int32_t dy, Point* point);
void OSSubtractPoint(int32_t dx, int32_t dy, Point* point);
// The rectangle spanned by two corners, in whatever order they come.
void OSRectFromPoints(Rect* rect, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

} // namespace velto
