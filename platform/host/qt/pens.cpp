/*
 * Draws the outlines, lines, bevels and shading of the current port, and manages the pen, brush
 * and mix they use. OSSetPenState gathers a description from a starting point plus a spec, turns
 * it into new objects and selects them into the port; OSDeletePenState takes them out again. The
 * push and pop pair wraps this in a save and restore of the port's own choice. Frames and straight
 * lines become filled regions painted with the current brush, so the pen supplies only the
 * thickness.
 */
#include "platform/graphics/bevel.h"
#include "platform/host/qt/port.h"

#include <QPainterPath>
#include <cstdlib>

namespace velto {

using namespace velto::host;

namespace {

// Holds values rather than handles, so it outlives the objects it was read from.
struct PenDescription
{
    BrushObject brush;
    int32_t width = 0;
};

// Step 1 of a pen state: what it starts from. False when it cannot start.
bool starting_description(PenState* state, int32_t flags, const PenSpec* spec, PenDescription* out)
{
    const DcState& dc = port_dc().state;
    // The first matching flag wins. With none of them the start is solid black with width 0, which
    // frame_width later draws as 1.
    if (flags & pen_from_solid_black) {
        *out = {{black, {}}, 1};
    } else if (flags & pen_from_current) {
        *out = {current_brush(dc), current_pen(dc).width};
    } else if (flags & pen_from_own) {
        if (!spec)
            return false;
        // Both objects are copied into the description before they are deleted below; find returns
        // pointers to the stored objects, which must not be read after that. A handle that finds
        // nothing gives a default brush or width 0.
        const BrushObject* brush = find<BrushObject>(state->brush);
        const PenObject* pen = find<PenObject>(state->pen);
        *out = {brush ? *brush : BrushObject{}, pen ? pen->width : 0};
        OSDeleteObject(state->pen);
        OSDeleteObject(state->brush);
    } else {
        *out = {{black, {}}, 0};
    }
    return true;
}

void apply_spec(PenState* state, int32_t flags, const PenSpec& spec, PenDescription* desc)
{
    if (flags & pen_use_width)
        desc->width = spec.width;
    // The bits themselves travel in the brush. The state's pattern handle gets an empty bitmap
    // object, which belongs to the state until OSDeletePenState deletes it.
    if (flags & (pen_use_pattern_bits | pen_use_std_pattern)) {
        desc->brush.pattern = pattern_bits(spec.pattern);
        OSDeleteObject(state->pattern);
        state->pattern = add_object(BitmapObject{});
    }
    if (flags & pen_use_color)
        desc->brush.color = spec.color;
    // The mode goes straight to the port, not into the description. OSDeletePenState does not undo
    // it; OSPopPenState does, from the saved mode.
    if (flags & pen_use_mode)
        state->previous_mode = OSSetPenMode(spec.mode);
}

int32_t frame_width()
{
    return std::max(1, current_pen(port_dc().state).width);
}

// The edge of `region` that is `w` pixels deep.
QRegion region_edge(const QRegion& region, int32_t w)
{
    // A pixel stays in the inner part only if the pixels w away on all four sides are in the
    // region too. For a 10 by 10 square and w 2 the inner part is 6 by 6, so the edge has 64
    // pixels. A shape no wider than 2 * w has no inner part and is filled whole.
    QRegion inner = region;
    for (QPoint shift : {QPoint(w, 0), QPoint(-w, 0), QPoint(0, w), QPoint(0, -w)})
        inner &= region.translated(shift);
    return region - inner;
}

void paint_region(const QRegion& region, const BrushObject& brush)
{
    Dc& dc = port_dc();
    if (PortPainter painter{dc})
        fill_region(*painter, region, brush, dc.state);
}

void paint_pixel_if_odd(QPainter& painter, int32_t x, int32_t y)
{
    // The test uses the port coordinates, not the distance along the line, so dots of neighbouring
    // lines form one checkerboard.
    if ((x + y) & 1)
        painter.fillRect(x, y, 1, 1, Qt::black);
}

// Every pixel of the line but its last.
template <typename Plot>
void walk_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Plot plot)
{
    // Bresenham's method in whole numbers, with dy kept negative. From (0, 0) to (4, 2) the error
    // starts at 2 and the plotted pixels are (0, 0), (1, 1), (2, 1) and (3, 2). Both tests must
    // use the same doubled error, taken before either step changes it.
    int32_t dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    int32_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1, error = dx + dy;
    while (x1 != x2 || y1 != y2) {
        plot(x1, y1);
        int32_t twice = 2 * error;
        if (twice >= dy)
            error += dy, x1 += sx;
        if (twice <= dx)
            error += dx, y1 += sy;
    }
}

} // namespace

int32_t OSSetPenState(PenState* state, int32_t flags, const PenSpec* spec)
{
    PenDescription desc;
    // On failure the function returns before it has changed the state or the port.
    if (!starting_description(state, flags, spec, &desc))
        return 0;
    state->pen = no_object;
    state->brush = no_object;
    // An own pattern is kept, because apply_spec has to delete it when it puts a new one in its
    // place. For the other starting points the old field is not taken as a handle to be deleted.
    if (!(flags & pen_from_own))
        state->pattern = no_object;
    if (spec)
        apply_spec(state, flags, *spec, &desc);
    state->pen = add_object(PenObject{desc.width});
    state->brush = add_object(desc.brush);
    port_dc().state.pen = state->pen;
    port_dc().state.brush = state->brush;
    count(DrawCounter::pen_states, 1);
    return 1;
}

void OSDeletePenState(PenState* state)
{
    DcState& dc = port_dc().state;
    // The port must let go of the objects before they are deleted. A brush handle that no longer
    // finds anything would be read by current_brush as the stock white brush, so black is selected
    // explicitly. Only the current port is checked.
    if (dc.pen == state->pen || dc.brush == state->brush) {
        dc.pen = stock_black_pen();
        dc.brush = stock_black_brush();
    }
    OSDeleteObject(state->pen);
    OSDeleteObject(state->brush);
    OSDeleteObject(state->pattern);
    *state = PenState{};
    count(DrawCounter::pen_states, -1);
}

void OSPushPenState(PushedPenState* pushed, int32_t flags, const PenSpec* spec)
{
    // The save must come first, or it would record the new pen and brush instead of those to
    // return to.
    OSSavePenAndBrush(&pushed->saved);
    (void)OSSetPenState(&pushed->state, flags, spec);
}

void OSPopPenState(PushedPenState* pushed)
{
    // The delete may leave the stock pen and brush selected; the restore then overwrites both and
    // also brings back the background colour and the mode.
    OSDeletePenState(&pushed->state);
    OSRestorePenAndBrush(&pushed->saved);
}

int32_t OSSetPenMode(int32_t mode)
{
    // The port keeps a raster operation while callers speak in pen modes, so the value is
    // translated both ways. The result can be passed back in to undo the change.
    RasterOp previous = port_dc().state.mode;
    port_dc().state.mode = raster_op_of_pen_mode(mode);
    return pen_mode_of_raster_op(previous);
}

void OSSavePenAndBrush(PenAndBrushState* state)
{
    // Only the handles are saved, so the pen and brush objects must still exist when they are
    // restored.
    const DcState& dc = port_dc().state;
    *state = {dc.pen, dc.brush, dc.back, pen_mode_of_raster_op(dc.mode)};
}

void OSRestorePenAndBrush(const PenAndBrushState* state)
{
    DcState& dc = port_dc().state;
    dc.pen = state->pen;
    dc.brush = state->brush;
    dc.back = state->back;
    dc.mode = raster_op_of_pen_mode(state->mode);
}

void OSFrameRect(const Rect& rect)
{
    // The frame lies wholly inside the rectangle.
    paint_region(region_edge(QRegion(to_qrect(rect)), frame_width()), current_brush(port_dc().state));
}

void OSFrameRoundRect(const Rect& rect, int32_t corner_width, int32_t corner_height)
{
    QPainterPath outer, inner;
    int32_t w = frame_width();
    QRectF r(rect.left, rect.top, rect.width(), rect.height());
    outer.addRoundedRect(r, corner_width / 2.0, corner_height / 2.0);
    // Corner sizes are full diameters and Qt wants radii, hence the halves. The inner radius
    // shrinks by the frame width to keep the band even: a corner of 16 with width 3 gives 8
    // outside and 5 inside, while a corner of 4 gives 2 and 0, a square inner corner.
    inner.addRoundedRect(r.adjusted(w, w, -w, -w), std::max(0.0, corner_width / 2.0 - w),
                         std::max(0.0, corner_height / 2.0 - w));
    Dc& dc = port_dc();
    if (PortPainter painter{dc}) {
        // An outline pen would add its own thickness to the band.
        painter->setPen(Qt::NoPen);
        painter->setBrush(make_qbrush(current_brush(dc.state), dc.state));
        painter->drawPath(outer.subtracted(inner));
    }
}

void OSFrameRgn(DrawObject region)
{
    paint_region(region_edge(region_of(region), frame_width()), current_brush(port_dc().state));
}

void OSDrawDottedLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (x1 == x2 || y1 == y2) {
        Rect line;
        OSRectFromPoints(&line, x1, y1, x2, y2);
        // A rectangle without thickness would paint nothing: if top and bottom are both 5, bottom
        // becomes 6.
        line.right = std::max(line.right, line.left + 1);
        line.bottom = std::max(line.bottom, line.top + 1);
        // A copy, so that the grey pattern takes the current brush's colours without changing the
        // port's brush.
        BrushObject grey = current_brush(port_dc().state);
        grey.pattern = pattern_bits(pattern_grey);
        paint_region(QRegion(to_qrect(line)), grey);
        return;
    }
    if (PortPainter painter{})
        walk_line(x1, y1, x2, y2, [&](int32_t x, int32_t y) { paint_pixel_if_odd(*painter, x, y); });
}

void OSDrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    Dc& dc = port_dc();
    const BrushObject& brush = current_brush(dc.state);
    int32_t w = frame_width();
    if (x1 == x2 || y1 == y2) {
        // Straight lines are filled bands, as frames are, so that they stay sharp on a page.
        Rect band;
        OSRectFromPoints(&band, x1, y1, x2, y2);
        // The thickness grows right and down from the line. With width 3, a band whose top and
        // bottom are both 20 gets bottom 23, and a single point becomes a 3 by 3 square.
        band.right = std::max(band.right, band.left + w);
        band.bottom = std::max(band.bottom, band.top + w);
        paint_region(QRegion(to_qrect(band)), brush);
        return;
    }
    if (PortPainter painter{dc}) {
        // The flat cap ends the stroke at the given points instead of half a width beyond them.
        painter->setPen(QPen(make_qbrush(brush, dc.state), w, Qt::SolidLine, Qt::FlatCap));
        painter->drawLine(x1, y1, x2, y2);
    }
}

void OSMovePen(int32_t dx, int32_t dy)
{
    port_dc().state.position += QPoint(dx, dy);
}

void OSGetPen(Point* point)
{
    QPoint at = port_dc().state.position;
    *point = {at.x(), at.y()};
}

int32_t OSDrawBevel(const Rect& rect, int32_t flags, const Color* base)
{
    Dc& dc = port_dc();
    // One painter serves for all the strips.
    PortPainter painter{dc};
    if (!painter)
        return 0;
    for (const BevelStrip& strip : bevel_strips(rect, flags, base, dc.state.back)) {
        BrushObject brush{strip.color, {}};
        if (strip.pattern)
            brush.pattern = pattern_bits(*strip.pattern);
        fill_rect(*painter, strip.area, brush, dc.state);
    }
    return 0;
}

// The disabled look: what is drawn there goes half way to the background colour, as a checkerboard
// merged over it does from a distance; blended rather than dithered, so that the text of a disabled
// field stays sharp and readable and its ground stays flat.
void OSShadeRgn(DrawObject region)
{
    Dc& dc = port_dc();
    PortPainter painter{dc};
    if (!painter)
        return;
    QColor half = to_qcolor(dc.state.back);
    // 128 of 255 is about half: black on a white ground turns mid grey, and the white stays white.
    half.setAlpha(128);
    // The painter may be a printer page's own, which stays open after this call, so the changed
    // composition mode must not remain on it.
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The rectangles of a QRegion do not overlap, so no pixel is blended twice.
    for (const QRect& r : region_of(region))
        painter->fillRect(r, half);
    painter->restore();
}

void OSShadeRect(const Rect& rect)
{
    DrawObject region = OSNewRectRgn(&rect);
    OSShadeRgn(region);
    OSDeleteObject(region);
}

} // namespace velto
