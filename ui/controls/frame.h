#pragma once
// A one-pixel outline in a colour of its own, whatever brush the port holds.

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/host/draw.h"

namespace velto {

inline void frame_in_colour(const Rect& r, Color colour)
{
    if (r.empty())
        return;
    OSFillRectColor({r.left, r.top, r.right, r.top + 1}, &colour);
    OSFillRectColor({r.left, r.bottom - 1, r.right, r.bottom}, &colour);
    OSFillRectColor({r.left, r.top, r.left + 1, r.bottom}, &colour);
    OSFillRectColor({r.right - 1, r.top, r.right, r.bottom}, &colour);
}

} // namespace velto
