/*
 * Saves, replaces and restores the current port's origin, brush origin and clip. A DrawState holds
 * the saved copy and owns the region object made for its clip, so a save has to be matched by one
 * pop or discard. Pushing and changing share two schemes, chosen by the flags, for combining a
 * region, a rectangle and the earlier clip into a new one. The functions that enter a window save
 * the state on both sides of the port switch, and leaving undoes the steps in reverse.
 */
#include "platform/host/draw_state.h"

#include "platform/host/qt/port.h"

#include <optional>

namespace velto {

using namespace velto::host;

namespace {

constexpr int32_t hidden_pixel = -32766;

QPoint qpoint(Point p)
{
    return {p.x, p.y};
}

Point point(QPoint p)
{
    return {p.x(), p.y()};
}

void copy_clip(DrawState* state)
{
    const std::optional<QRegion>& clip = port_dc().state.clip;
    // No clip and an empty clip differ: the first lets everything through, the second nothing. The
    // new object overwrites state->clip, so an earlier one must have been discarded.
    state->clip = clip ? add_object(RegionObject{*clip}) : no_object;
    state->clip_kind = clip ? 1 : 0;
}

void select_saved_clip(const DrawState* state)
{
    // A negative kind leaves the port's clip as it is; zero removes it.
    if (state->clip_kind < 0)
        return;
    const RegionObject* saved = state->clip_kind > 0 ? find<RegionObject>(state->clip) : nullptr;
    port_dc().state.clip = saved ? std::optional<QRegion>(saved->region) : std::nullopt;
}

void set_origins(QPoint window, QPoint brush)
{
    port_dc().state.origin = window;
    port_dc().state.brush_origin = brush;
}

void set_origin_and_brush(QPoint o)
{
    // The lowest three bits keep the brush origin within 0 to 7, for negative origins too: (13,
    // -3) gives (5, 5).
    set_origins(o, QPoint(o.x() & 7, o.y() & 7));
}

QPoint origin_argument(const Point* origin, QPoint current, const DrawState* state, const Rect* rect)
{
    // The special origins are recognised by their address, so these tests must come before the
    // pointer is read.
    if (origin == origin_zero)
        return {};
    if (origin == origin_current)
        return current;
    if (origin == origin_saved)
        return qpoint(state->window_origin);
    // A rectangle at (30, 20) gives (-30, -20), which brings its corner to zero; without a
    // rectangle the origin is zero.
    if (origin == origin_rect_negated)
        return rect ? QPoint(-rect->left, -rect->top) : QPoint();
    return qpoint(*origin);
}

bool is_region(DrawObject region)
{
    return region != region_none && region != region_unclipped;
}

QRegion rect_region(const Rect& rect)
{
    return QRegion(rect.left, rect.top, rect.width(), rect.height());
}

// Both schemes end alike: an unset clip removes clipping.
void select_clip(const std::optional<QRegion>& clip)
{
    port_dc().state.clip = clip;
}

struct Request
{
    const Point* origin;
    DrawObject region;
    const Rect* rect;
    int32_t flags;
};

void first_scheme(DrawState* state, const Request& request, bool push)
{
    QPoint current = port_dc().state.origin;
    // Worked out before the save, which overwrites state->window_origin: origin_saved means the
    // value the state held until now.
    QPoint o = origin_argument(request.origin, current, state, request.rect);
    if (push)
        OSSaveDrawState(state);
    set_origins({}, {});
    // A change starts from the saved clip, not from the one the last change left, so repeated
    // changes do not narrow it further.
    if (!push)
        select_saved_clip(state);
    QPoint saved = qpoint(state->window_origin);
    // Starts as an empty region: a request with neither region nor rectangle clips everything
    // away.
    std::optional<QRegion> r = QRegion();
    if (request.region == region_unclipped) {
        o = {};
        r.reset();
    } else if (is_region(request.region)) {
        r = region_of(request.region);
        // Subtracting the saved origin takes precedence over adding the new one. With a saved
        // origin of (10, 0), a region from x 30 to 50 becomes 20 to 40.
        r->translate(request.flags & region_less_saved_origin ? -saved
                     : request.flags & region_plus_origin     ? o
                                                              : QPoint());
    }
    if (request.rect) {
        QRegion area = rect_region(*request.rect)
                           .translated(request.flags & rect_less_saved_origin ? -saved
                                       : request.flags & rect_plus_origin     ? o
                                                                              : QPoint());
        // Without a real region the rectangle replaces r; intersecting with the empty start would
        // leave nothing.
        r = is_region(request.region) ? *r & area : area;
    }
    const std::optional<QRegion>& was = port_dc().state.clip;
    if ((request.flags & within_saved_clip) && r && request.region != region_unclipped && was)
        r = *r & *was;
    select_clip(r);
    // Added only now, so the offsets above used the requested origin alone.
    if (request.flags & origin_plus_current)
        o += current;
    set_origin_and_brush(o);
}

void second_scheme_state(DrawState* state, Request request, bool push)
{
    // Starts unset, unlike in the first scheme: with no region, rectangle or earlier clip to
    // apply, the port ends up unclipped.
    std::optional<QRegion> r;
    if (request.flags & draw_nowhere) {
        // The requested region and rectangle are dropped, which leaves the clip at one remote
        // pixel.
        request = {origin_current, region_none, nullptr, request.flags};
        r = QRegion(hidden_pixel, hidden_pixel, 1, 1);
    }
    QPoint current = port_dc().state.origin;
    QPoint o = origin_argument(request.origin, current, state, request.rect);
    if (push)
        OSSaveDrawState(state);
    else
        select_saved_clip(state);
    // Copied here, after the saved clip is back in a change and before select_clip replaces it.
    std::optional<QRegion> k = port_dc().state.clip;
    // Here the current origin is added before the offsets below, so region_less_origin and
    // rect_less_origin subtract the sum.
    if (request.flags & origin_relative)
        o += current;
    set_origins({}, {});
    if (is_region(request.region))
        r = region_of(request.region)
                .translated(request.flags & region_less_current  ? -current
                            : request.flags & region_less_origin ? -o
                                                                 : QPoint());
    if (request.rect) {
        QRegion area = rect_region(*request.rect)
                           .translated(request.flags & rect_less_current  ? -current
                                       : request.flags & rect_less_origin ? -o
                                                                          : QPoint());
        r = r ? *r & area : area;
    }
    // With nothing else requested, the earlier clip itself is kept.
    if ((request.flags & within_current_clip) && k)
        r = r ? *r & *k : *k;
    select_clip(r);
    set_origin_and_brush(o);
}

void set_draw_state(DrawState* state, const Request& request, bool push)
{
    // Flags with the top bit set are negative as int32_t and belong to the second scheme as well.
    if (request.flags >= second_scheme || request.flags < 0)
        second_scheme_state(state, request, push);
    else
        first_scheme(state, request, push);
}

} // namespace

void OSPushDrawState(DrawState* state, const Point* origin, DrawObject region, const Rect* rect,
                     int32_t flags)
{
    set_draw_state(state, {origin, region, rect, flags}, true);
}

void OSChangeDrawState(DrawState* state, const Point* origin, DrawObject region, const Rect* rect,
                       int32_t flags)
{
    set_draw_state(state, {origin, region, rect, flags}, false);
}

void OSPopDrawState(DrawState* state)
{
    set_origins(qpoint(state->window_origin), qpoint(state->brush_origin));
    select_saved_clip(state);
    // Frees the saved clip, so a state can be popped once; OSApplyDrawState restores without
    // freeing and may be repeated.
    OSDiscardDrawState(state);
}

void OSDiscardDrawState(DrawState* state)
{
    if (state->clip_kind > 0)
        remove_object(state->clip);
    state->clip = no_object;
    // Kind 0 makes a second discard do nothing, but restoring from this state now would remove the
    // port's clip.
    state->clip_kind = 0;
}

void OSSaveDrawState(DrawState* state)
{
    copy_clip(state);
    state->window_origin = point(port_dc().state.origin);
    state->brush_origin = point(port_dc().state.brush_origin);
}

void OSApplyDrawState(const DrawState* state)
{
    set_origins({}, {});
    select_saved_clip(state);
    set_origins(qpoint(state->window_origin), qpoint(state->brush_origin));
}

// The clip lies in device coordinates already, so the window origin plays no part.
void OSOffsetClipRegion(const Point* offset)
{
    std::optional<QRegion>& clip = port_dc().state.clip;
    // A null offset moves the clip by minus the origin: with an origin of (10, 5) it shifts by
    // (-10, -5).
    QPoint by = offset ? qpoint(*offset) : -port_dc().state.origin;
    if (clip)
        clip->translate(by);
}

void OSShiftDrawOrigin(DrawState* state, int32_t dx, int32_t dy, int32_t keep_clip)
{
    set_origins({}, {});
    // A negative keep_clip leaves the clip in place. Otherwise the port's clip moves, but not the
    // one saved in the state.
    if (keep_clip >= 0 && port_dc().state.clip)
        port_dc().state.clip->translate(dx, dy);
    // The shift builds on the saved origins and is stored there, so calls add up: from 10, two
    // shifts by 5 give 20, and a later pop restores that.
    state->window_origin = {state->window_origin.x + dx, state->window_origin.y + dy};
    state->brush_origin = {state->brush_origin.x + dx, state->brush_origin.y + dy};
    set_origins(qpoint(state->window_origin), qpoint(state->brush_origin));
}

void OSOffsetWindowOrigin(int32_t dx, int32_t dy)
{
    set_origin_and_brush(port_dc().state.origin + QPoint(dx, dy));
}

void OSSavePortAndDrawState(PortDrawState* port_state)
{
    OSSavePort(&port_state->port);
    port_state->port.acquired = 0;
    OSSaveDrawState(&port_state->outer);
}

void OSEnterWindowDrawState(PortDrawState* port_state, WindowId window, const DrawState* apply)
{
    // Saved before the port changes, since port_dc() refers to another port afterwards; inner then
    // holds what the new port had.
    OSSaveDrawState(&port_state->outer);
    OSSetWindowPort(window, &port_state->port);
    OSSaveDrawState(&port_state->inner);
    OSApplyDrawState(apply);
}

void OSEnterPortDrawState(PortDrawState* port_state, const PortDrawState* other)
{
    OSSaveDrawState(&port_state->outer);
    OSSetWindowPort(other->port.window, &port_state->port);
    OSSaveDrawState(&port_state->inner);
    // Takes the state that other saved as outer, which must not have been discarded yet.
    OSApplyDrawState(&other->outer);
}

void OSLeaveWindowDrawState(PortDrawState* port_state)
{
    // Each state goes back into the port it came from: inner while the window's port is still set,
    // outer once that is released.
    OSPopDrawState(&port_state->inner);
    OSReleaseWindowPort(&port_state->port);
    OSPopDrawState(&port_state->outer);
}

} // namespace velto
