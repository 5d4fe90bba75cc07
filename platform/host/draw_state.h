#pragma once
// Saving and restoring the port's clip, window origin and brush origin around
// drawing that shifts its coordinates or limits itself to an area. Saves nest
// through the callers' records.
//
//     DrawState state;
//     OSPushDrawState(&state, origin_current, region_none, &cell, within_current_clip);
//     draw_cell();
//     OSPopDrawState(&state);

#include "platform/graphics/geometry.h"
#include "platform/host/draw.h"

#include <cstdint>

namespace velto {

struct DrawState
{
    DrawObject clip = no_object;
    int32_t clip_kind = 0; // 1 a clip was in force and `clip` is its copy, 0 none
    Point window_origin;
    Point brush_origin;
};

struct PortDrawState
{
    PortRecord port;
    DrawState outer;
    DrawState inner;
};

// The origin argument: a point, or one of these.
inline const Point* const origin_zero = nullptr;
inline const Point* const origin_current = reinterpret_cast<const Point*>(intptr_t{-1});
inline const Point* const origin_saved = reinterpret_cast<const Point*>(intptr_t{-2}); // second scheme
inline const Point* const origin_rect_negated = reinterpret_cast<const Point*>(intptr_t{-3});

// The region argument: a region, none, or the removal of every clip.
inline constexpr DrawObject region_none = no_object;
inline constexpr DrawObject region_unclipped{0xFFFFFFFF};

enum DrawStateFlags : int32_t
{
    // First scheme.
    within_saved_clip = 0x1,
    region_less_saved_origin = 0x2,
    rect_less_saved_origin = 0x4,
    origin_plus_current = 0x8,
    region_plus_origin = 0x20,
    rect_plus_origin = 0x40,
    // Second scheme: any of these.
    within_current_clip = 0x10000,
    draw_nowhere = 0x800000,
    rect_less_origin = 0x2000000,
    rect_less_current = 0x4000000,
    region_less_origin = 0x8000000,
    region_less_current = 0x10000000,
    origin_relative = 0x40000000,
};
inline constexpr int32_t second_scheme = 0x10000;

void OSPushDrawState(DrawState* state, const Point* origin, DrawObject region, const Rect* rect,
                     int32_t flags);
void OSChangeDrawState(DrawState* state, const Point* origin, DrawObject region, const Rect* rect,
                       int32_t flags);
void OSPopDrawState(DrawState* state);
void OSDiscardDrawState(DrawState* state);
void OSSaveDrawState(DrawState* state);
void OSApplyDrawState(const DrawState* state);
// Null moves it by minus the window origin.
void OSOffsetClipRegion(const Point* offset);
void OSShiftDrawOrigin(DrawState* state, int32_t dx, int32_t dy, int32_t keep_clip);
// Moves the port's window origin by (dx, dy); the brush origin becomes the new origin modulo 8.
void OSOffsetWindowOrigin(int32_t dx, int32_t dy);

void OSSavePortAndDrawState(PortDrawState* port_state);
void OSEnterWindowDrawState(PortDrawState* port_state, WindowId window, const DrawState* apply);
void OSEnterPortDrawState(PortDrawState* port_state, const PortDrawState* other);
void OSLeaveWindowDrawState(PortDrawState* port_state);

// Pops on every path out of a scope.
class DrawStateScope
{
public:
    DrawStateScope(const Point* origin, DrawObject region, const Rect* rect, int32_t flags)
    {
        OSPushDrawState(&state_, origin, region, rect, flags);
    }
    ~DrawStateScope() { OSPopDrawState(&state_); }
    DrawStateScope(const DrawStateScope&) = delete;
    DrawStateScope& operator=(const DrawStateScope&) = delete;

private:
    DrawState state_;
};

} // namespace velto
