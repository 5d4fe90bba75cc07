// Gauges: drawing the parts and redrawing what a change of value uncovers.
#include "ui/controls/gauge.h"

#include "platform/host/draw.h"
#include "ui/controls/frame.h"
#include "ui/controls/port_scope.h"

#include <algorithm>
#include <new>

namespace velto {
namespace {

// Ascending, so a higher level gives a stronger channel.
constexpr uint8_t shade_levels[] = {0x31, 0x63, 0x9C, 0xCE};

Rect bar_of(const Gauge& g)
{
    // One pixel on each side is left to the frame, which is why change_value can redraw parts
    // without drawing the frame again.
    return g.rect.inset(1, 1);
}

void fill(const Rect& rect, Color colour)
{
    if (!rect.empty())
        OSFillRectColor(rect, &colour);
}

void draw_ticks(const Gauge& g)
{
    Rect bar = bar_of(g);
    // Ticks stand at the inner tenths, none at the ends: a bar 200 wide has one every 20 pixels.
    // The fifth takes two thirds of the height, the others one third.
    for (int32_t n = 1; n <= 9; ++n) {
        int32_t x = bar.left + bar.width() * n / 10;
        int32_t high = bar.height() * (n == 5 ? 2 : 1) / 3;
        fill({x, bar.bottom - high, x + 1, bar.bottom}, black);
    }
}

void plain_part(GaugeHandle handle, const Gauge& g, int32_t part, const Rect* rect)
{
    switch (part) {
    case gauge_empty_part:
        // With a rectangle this is the strip a shrinking fill uncovers. The white covers its
        // ticks, so the strip is invalidated and a later full draw can put them back.
        if (rect) {
            OSFillRectPattern(*rect, pattern_bits(pattern_white));
            if (g.flags & gauge_ticks)
                OSInvalidateRect(g.window, rect, invalidate);
            return;
        }
        // This clears the whole gauge, frame pixels included, so the filled part and the frame
        // have to be drawn after it.
        if (!(g.flags & gauge_no_erase))
            OSEraseRect(g.rect);
        if (g.flags & gauge_ticks)
            draw_ticks(g);
        return;
    case gauge_filled_part:
        // Drawn over what is there, so that the fill shows on any background.
        if (g.flags & gauge_fill_colour)
            fill(*rect, g.colour);
        else
            OSFillRectPattern(*rect, pattern_bits(pattern_grey));
        return;
    case gauge_frame:
        frame_in_colour(g.rect, black);
        return;
    default:
        (void)handle;
        return;
    }
}

// The sunken well both styles share.
void well(const Rect& r)
{
    // At three pixels or less only the edge lines are drawn.
    if (r.width() > 3)
        fill(r, rgb(128, 128, 128));
    fill({r.left, r.top, r.right, r.top + 1}, rgb(64, 64, 64));
    fill({r.left, r.top, r.left + 1, r.bottom}, rgb(64, 64, 64));
    fill({r.left, r.bottom - 1, r.right, r.bottom}, rgb(192, 192, 192));
    fill({r.right - 1, r.top, r.right, r.bottom}, rgb(192, 192, 192));
}

// Blues from the edge inwards, then white: a tube that fills out as it widens.
void tube(const Rect& r)
{
    static constexpr Color blues[] = {0x520000, 0x9C3131, 0xCE6363, 0xFF9C9C, 0xFFCECE};
    Rect ring = r;
    // Each colour fills the whole remaining rectangle and the next covers all but its outer pixel.
    // An area 14 by 14 gets five blue rings and a white core of 4 by 4; a thin one stops at the
    // darker blues.
    for (Color blue : blues) {
        if (ring.empty())
            return;
        fill(ring, blue);
        ring = ring.inset(1, 1);
    }
    if (r.width() >= 6)
        fill(ring, white);
}

void bevel(const Gauge& g, const Rect& r)
{
    // Two bits can also give 3, which UTShadeColor refuses; all shades then fall back to the
    // gauge's own colour.
    int32_t channel = static_cast<int32_t>((g.flags >> gauge_channel_shift) & 3);
    bool dark = g.flags & gauge_dark_shades;
    Color shades[4] = {};
    for (int32_t level = 0; level < 4; ++level)
        if (failed(UTShadeColor(g.colour, channel, level, dark, &shades[level])))
            shades[level] = g.colour;
    // The light edges go on after the dark ones, so they win the two corners where both meet.
    fill(r, shades[2]);
    fill({r.left, r.bottom - 1, r.right, r.bottom}, shades[1]);
    fill({r.right - 1, r.top, r.right, r.bottom}, shades[1]);
    fill({r.left, r.top, r.right, r.top + 1}, shades[3]);
    fill({r.left, r.top, r.left + 1, r.bottom}, shades[3]);
    fill({r.right - 1, r.top, r.right, r.top + 1}, shades[3]);
}

void styled_part(const Gauge& g, int32_t part, const Rect* rect)
{
    // The well and the tube are shaped to the rectangle they get, edges included, so a style has
    // to be given its whole part and not just a changed strip.
    Rect area = rect ? *rect : bar_of(g);
    if (part == gauge_empty_part)
        well(area);
    else if (part == gauge_filled_part)
        g.routine == gauge_style_tube ? tube(area) : bevel(g, area);
    else if (part == gauge_frame)
        frame_in_colour(g.rect, black);
}

void draw_part(GaugeHandle handle, const Gauge& g, int32_t part, const Rect* rect)
{
    // The two built-in styles are marker values, not functions, and must be ruled out before the
    // routine is called.
    if (g.routine == gauge_style_tube || g.routine == gauge_style_bevel)
        styled_part(g, part, rect);
    else if (g.routine)
        g.routine(handle, part, rect);
    else
        plain_part(handle, g, part, rect);
}

void draw_all(GaugeHandle handle, const Gauge& g)
{
    PortScope port(g.window);
    Rect bar = bar_of(g);
    Rect filled = gauge_filled_rect(g);
    Rect empty{filled.empty() ? bar.left : filled.right, bar.top, bar.right, bar.bottom};
    bool plain = !g.routine;
    // The plain gauge gets null, so its background and ticks cover the full width and the fill
    // goes on top; a style or routine gets just the piece right of the fill.
    draw_part(handle, g, gauge_empty_part, plain ? nullptr : &empty);
    if (!filled.empty())
        draw_part(handle, g, gauge_filled_part, &filled);
    draw_part(handle, g, gauge_frame, &g.rect);
}

void change_value(GaugeHandle handle, Gauge& g, int32_t value)
{
    // The old edge has to be measured before the value is replaced. It comes from the stored
    // fields, not from the screen, so the gauge must have been drawn with its present range and
    // value.
    Rect before = gauge_filled_rect(g);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    g.value = std::clamp(value, g.minimum, std::max(g.minimum, g.maximum));
    Rect after = gauge_filled_rect(g);
    Rect bar = bar_of(g);
    int32_t old_right = before.empty() ? bar.left : before.right;
    int32_t new_right = after.empty() ? bar.left : after.right;
    PortScope port(g.window);
    if (g.flags & gauge_redraw_both) {
        if (!after.empty())
            draw_part(handle, g, gauge_filled_part, &after);
        Rect rest{new_right, bar.top, bar.right, bar.bottom};
        draw_part(handle, g, gauge_empty_part, &rest);
        return;
    }
    // Only the strip between the two edges is drawn. With a bar from 1 to 101 and a range of 0 to
    // 100, going from 30 to 45 fills 31 to 46; an unchanged edge draws nothing.
    if (new_right > old_right) {
        Rect strip{old_right, bar.top, new_right, bar.bottom};
        draw_part(handle, g, gauge_filled_part, &strip);
    } else if (new_right < old_right) {
        Rect strip{new_right, bar.top, old_right, bar.bottom};
        draw_part(handle, g, gauge_empty_part, &strip);
    }
}

} // namespace

Rect gauge_filled_rect(const Gauge& g)
{
    Rect bar = bar_of(g);
    // An empty range would divide by zero below; it counts as nothing filled.
    if (g.maximum == g.minimum)
        return {bar.left, bar.top, bar.left, bar.bottom};
    // In 64 bits: a wide gauge times a large value passes 32.
    int64_t part = int64_t{bar.width()} * (int64_t{g.value} - g.minimum) / (int64_t{g.maximum} - g.minimum);
    // The setters for one limit leave the value alone, so it can lie outside the range; the clamp
    // keeps the edge inside the bar.
    int32_t right = static_cast<int32_t>(std::clamp<int64_t>(bar.left + part, bar.left, bar.right));
    return {bar.left, bar.top, right, bar.bottom};
}

GaugeHandle GGCreate(WindowId window, const Rect& rect, Color colour, uint32_t flags, GaugeRoutine routine,
                     Param user_value)
{
    GaugeHandle handle = MHAllocHandleZeroed(sizeof(Gauge));
    if (is_null(handle))
        return null_handle;
    {
        HandleLock lock(handle);
        // The range starts as 0 to 0, so the gauge shows no fill until a range is set. Nothing is
        // drawn here.
        Gauge* g = new (lock.get()) Gauge{window, 0, 0, 0, flags, colour, user_value, rect, routine};
        // The styles need both parts drawn on every change; a caller's routine is told of its
        // creation instead, while the block is locked.
        if (routine == gauge_style_tube || routine == gauge_style_bevel)
            g->flags |= gauge_redraw_both;
        else if (routine)
            routine(handle, gauge_created, nullptr);
    }
    return handle;
}

void GGDispose(GaugeHandle handle)
{
    {
        // The inner scope ends the lock before the block is freed. The routine hears of the
        // disposal first, while the record is still whole.
        HandleLock lock(handle);
        Gauge* g = lock.get<Gauge>();
        if (!g)
            return;
        if (g->routine && g->routine != gauge_style_tube && g->routine != gauge_style_bevel)
            g->routine(handle, gauge_disposed, nullptr);
        PortScope port(g->window);
        OSEraseRect(g->rect);
    }
    MHFreeHandle(handle);
}

void GGSetRange(GaugeHandle handle, int32_t value, int32_t minimum, int32_t maximum, bool redraw)
{
    HandleLock lock(handle);
    if (Gauge* g = lock.get<Gauge>()) {
        g->minimum = minimum;
        g->maximum = maximum;
        g->value = std::clamp(value, minimum, std::max(minimum, maximum));
        // Without a redraw the screen keeps the old picture; call GGDraw before the next
        // GGSetValue, which draws only a difference.
        if (redraw)
            draw_all(handle, *g);
    }
}

void GGSetMinimum(GaugeHandle handle, int32_t minimum, bool redraw)
{
    HandleLock lock(handle);
    if (Gauge* g = lock.get<Gauge>()) {
        // The value is not clamped to the new limit, so moving the limit back restores the earlier
        // fill.
        g->minimum = minimum;
        if (redraw)
            draw_all(handle, *g);
    }
}

void GGSetMaximum(GaugeHandle handle, int32_t maximum, bool redraw)
{
    HandleLock lock(handle);
    if (Gauge* g = lock.get<Gauge>()) {
        g->maximum = maximum;
        if (redraw)
            draw_all(handle, *g);
    }
}

void GGSetValue(GaugeHandle handle, int32_t value)
{
    HandleLock lock(handle);
    if (Gauge* g = lock.get<Gauge>())
        change_value(handle, *g, value);
}

void GGDraw(GaugeHandle handle)
{
    HandleLock lock(handle);
    if (Gauge* g = lock.get<Gauge>())
        draw_all(handle, *g);
}

void GGDrawOnce(WindowId window, const Rect& rect, int32_t value, int32_t minimum, int32_t maximum,
                uint32_t flags, Color colour)
{
    // The record lives on the stack and has no handle. That works because a null routine leads to
    // plain_part, which makes no use of the handle.
    Gauge g{window, minimum, maximum, std::clamp(value, minimum, std::max(minimum, maximum)), flags, colour,
            0,      rect,    nullptr};
    draw_all(null_handle, g);
}

Result UTShadeColor(Color colour, int32_t channel, int32_t level, bool dark, Color* out)
{
    if (channel < 0 || channel > 2 || level < 0 || level > 3)
        return GEN_ERR_BAD_PARAM;
    // For rgb(10, 20, 30), channel 0 and level 2 give rgb(0x9C, 20, 30); with dark set, green and
    // blue become 0x31 as well.
    uint8_t parts[3] = {red_of(colour), green_of(colour), blue_of(colour)};
    for (int32_t c = 0; c < 3; ++c)
        if (c == channel)
            parts[c] = shade_levels[level];
        else if (dark)
            parts[c] = 0x31;
    *out = rgb(parts[0], parts[1], parts[2]);
    return 0;
}

} // namespace velto
