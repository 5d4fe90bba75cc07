/*
 * Carries out region, clip and update-area calls as set operations on QRegion. Regions are objects
 * known by a DrawObject id, and a drawing context is found from a window id, where no_window means
 * the current port. Queries treat a missing context as an empty area, and results are written
 * through set_region. Invalid areas are kept in canvas coordinates, so shapes given in port
 * coordinates are first shifted by the port's origin.
 */
#include "platform/host/qt/port.h"

namespace velto {

using namespace velto::host;

namespace {

constexpr int32_t plane_limit = 32766;

QRegion canvas_region(const Dc& dc)
{
    if (!dc.canvas)
        return {};
    QSize size = canvas_size(*dc.canvas);
    return QRegion(0, 0, size.width(), size.height());
}

QRegion clip_or_canvas(const Dc& dc)
{
    // A clip that is set but empty still counts and lets nothing through; only an absent clip
    // means the whole canvas.
    return dc.state.clip ? *dc.state.clip : canvas_region(dc);
}

void set_region(DrawObject id, const QRegion& region)
{
    // An id that names no region is passed over, so callers may leave out an output they do not
    // need.
    if (RegionObject* object = find<RegionObject>(id))
        object->region = region;
}

Dc* dc_or_port(WindowId window)
{
    return window == no_window ? &port_dc() : dc_of(window);
}

// The shape is taken by value because it may be shifted. The answer is 1 even when there is no
// canvas to change.
int32_t change_invalid(WindowId window, QRegion shape, int32_t flags)
{
    Dc* dc = dc_or_port(window);
    if (!dc || !dc->canvas)
        return 1;
    // With the origin at (10, 20), a shape at (15, 25) in the port lies at (5, 5) on the canvas.
    if (flags & invalidate_port_coordinates)
        shape.translate(-dc->state.origin);
    // Painting erases all that is invalid, with or without the erase flag, as the
    // paint step has always done: the flag asks for nothing more here.
    if (flags & invalidate)
        dc->canvas->invalid += shape;
    else
        dc->canvas->invalid -= shape;
    // Only added areas need showing; taking an area away schedules nothing.
    if ((flags & invalidate) && dc->canvas->show_later)
        dc->canvas->show_later();
    return 1;
}

QRect logical(const Rect& rect)
{
    // Built from width and height because QRect counts its right edge as inside: left 10 and right
    // 30 cover pixels 10 to 29.
    return QRect(rect.left, rect.top, rect.width(), rect.height());
}

} // namespace

DrawObject OSNewRectRgn(const Rect* rect)
{
    return add_object(RegionObject{rect ? QRegion(logical(*rect)) : QRegion()});
}

DrawObject new_whole_plane_region()
{
    // Reaches from -32766 to 32766 on both axes, a finite rectangle from which others can be
    // subtracted.
    Rect plane{-plane_limit, -plane_limit, plane_limit, plane_limit};
    return OSNewRectRgn(&plane);
}

void OSSetRectRgn(DrawObject region, const Rect* rect)
{
    set_region(region, rect ? QRegion(logical(*rect)) : QRegion());
}

DrawObject OSCopyRgn(DrawObject region)
{
    return add_object(RegionObject{region_of(region)});
}

void subtract_rect_from_region(DrawObject region, const Rect& rect)
{
    set_region(region, region_of(region).subtracted(QRegion(logical(rect))));
}

int32_t OSIsRgnEmpty(DrawObject region)
{
    return region_of(region).isEmpty();
}

void OSInsetRgn(DrawObject region, int32_t dx, int32_t dy)
{
    QRegion shrunk = region_of(region);
    QRegion original = shrunk;
    // A point stays only if the region also covers it when moved each way. A square from 0 to 100
    // inset by 10 keeps 10 to 90. Shifting the original, not the shrinking copy, keeps the steps
    // from adding up.
    for (QPoint shift : {QPoint(dx, 0), QPoint(-dx, 0), QPoint(0, dy), QPoint(0, -dy)})
        shrunk &= original.translated(shift);
    set_region(region, shrunk);
}

Rect region_bounds(DrawObject region)
{
    return from_qrect(region_of(region).boundingRect());
}

int32_t OSGetClipRect(WindowId window, Rect* rect, DrawObject region)
{
    Dc* dc = dc_or_port(window);
    QRegion clip = dc ? clip_or_canvas(*dc) : QRegion();
    if (rect)
        *rect = from_qrect(clip.boundingRect())
                    .offset(dc ? dc->state.origin.x() : 0, dc ? dc->state.origin.y() : 0);
    set_region(region, clip);
    return 1;
}

int32_t OSRectInClip(WindowId window, const Rect& rect, DrawObject out)
{
    Dc* dc = dc_or_port(window);
    QRegion inside = dc ? clip_or_canvas(*dc) & logical(rect) : QRegion();
    set_region(out, inside);
    return !inside.isEmpty();
}

int32_t OSRgnInClip(WindowId window, DrawObject region, DrawObject out)
{
    Dc* dc = dc_or_port(window);
    QRegion inside = dc ? clip_or_canvas(*dc) & region_of(region) : QRegion();
    set_region(out, inside);
    return !inside.isEmpty();
}

int32_t OSGetUpdateRect(WindowId window, Rect* rect)
{
    Dc* dc = dc_or_port(window);
    QRegion invalid = dc && dc->canvas ? dc->canvas->invalid : QRegion();
    *rect = from_qrect(invalid.boundingRect());
    return !invalid.isEmpty();
}

int32_t OSGetUpdateRgn(WindowId window, DrawObject region)
{
    Dc* dc = dc_or_port(window);
    QRegion invalid = dc && dc->canvas ? dc->canvas->invalid : QRegion();
    set_region(region, invalid);
    return !invalid.isEmpty();
}

int32_t OSGetVisibleRgn(WindowId window, DrawObject region)
{
    Dc* dc = dc_or_port(window);
    // This is the whole canvas: neither the clip nor windows lying on top reduce it.
    QRegion visible = dc ? canvas_region(*dc) : QRegion();
    set_region(region, visible);
    return !visible.isEmpty();
}

int32_t OSInvalidateRect(WindowId window, const Rect* rect, int32_t flags)
{
    Dc* dc = dc_or_port(window);
    QRegion shape = rect ? QRegion(logical(*rect)) : dc ? canvas_region(*dc) : QRegion();
    // The whole canvas is already in canvas coordinates, so shifting it by the origin would miss
    // part of it.
    if (!rect)
        flags &= ~invalidate_port_coordinates;
    return change_invalid(window, shape, flags);
}

int32_t OSInvalidateRgn(WindowId window, DrawObject region, int32_t flags)
{
    return change_invalid(window, region_of(region), flags);
}

void OSSetClipRect(const Rect* rect)
{
    port_dc().state.clip = rect ? std::optional<QRegion>(QRegion(logical(*rect))) : std::nullopt;
}

void OSScrollRect(const Rect& rect, int32_t dx, int32_t dy, DrawObject uncovered)
{
    Dc& dc = port_dc();
    QRect area = logical(rect).translated(-dc.state.origin);
    // The part of the area that receives moved pixels. For 100 by 50 scrolled by dy -10, rows 0 to
    // 39 are filled from rows 10 to 49, and rows 40 to 49 are exposed. A shift as large as the
    // area keeps nothing, and all of it is exposed.
    QRect kept = area.intersected(area.translated(dx, dy));
    QRegion exposed = QRegion(area) - QRegion(kept);
    if (dc.canvas && !dc.canvas->image.isNull() && !kept.isEmpty() && (dx || dy)) {
        QImage& image = dc.canvas->image;
        qreal ratio = image.devicePixelRatio();
        QRect from = kept.translated(-dx, -dy);
        // Copied first because source and target overlap. The image is addressed in device pixels,
        // so at a ratio of 2 a part of 100 by 40 is read as 200 by 80.
        QImage moved = image.copy(QRect(from.topLeft() * ratio, from.size() * ratio));
        moved.setDevicePixelRatio(ratio);
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPointF(kept.topLeft()), moved);
        painter.end();
        if (dc.canvas->show_later)
            dc.canvas->show_later();
    }
    // Handed back in port coordinates, even when no pixels were moved.
    set_region(uncovered, exposed.translated(dc.state.origin));
}

void OSSetClipRgn(DrawObject region)
{
    const RegionObject* object = find<RegionObject>(region);
    // The clip gets its own copy, so later changes to the region object do not affect it. An
    // unknown id removes the clip.
    port_dc().state.clip = object ? std::optional<QRegion>(object->region) : std::nullopt;
}

void OSClientToScreenRect(Rect* rect)
{
    const Dc& dc = port_dc();
    QPoint at = dc.screen_origin ? dc.screen_origin() : QPoint();
    *rect = rect->offset(at.x(), at.y());
}

void OSScreenToClientRect(Rect* rect)
{
    const Dc& dc = port_dc();
    QPoint at = dc.screen_origin ? dc.screen_origin() : QPoint();
    *rect = rect->offset(-at.x(), -at.y());
}

// Pen, brush and font are saved before the port changes. OSEndControlDraw must follow with the
// same state, and it releases the port first so that the values return to where they came from.
void OSBeginControlDraw(WindowId window, ControlDrawState* state)
{
    OSSavePenAndBrush(&state->pen_and_brush);
    state->font = port_dc().state.font;
    OSSetWindowPort(window, &state->port);
}

void OSEndControlDraw(ControlDrawState* state)
{
    OSReleaseWindowPort(&state->port);
    OSRestorePenAndBrush(&state->pen_and_brush);
    port_dc().state.font = state->font;
}

} // namespace velto
