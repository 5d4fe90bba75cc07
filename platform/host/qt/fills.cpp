#include "platform/host/qt/port.h"

namespace velto {

using namespace velto::host;

namespace {

void fill_solid(const Rect& rect, Color color)
{
    Dc& dc = port_dc();
    if (PortPainter painter{dc})
        fill_rect(*painter, rect, BrushObject{color, {}}, dc.state);
}

void fill_solid(DrawObject region, Color color)
{
    Dc& dc = port_dc();
    if (PortPainter painter{dc})
        fill_region(*painter, region_of(region), BrushObject{color, {}}, dc.state);
}

Rect canvas_rect(const Dc& dc)
{
    if (!dc.canvas)
        return {};
    QSize size = canvas_size(*dc.canvas);
    return {0, 0, size.width(), size.height()};
}

} // namespace

void OSGetBackColor(Color* out)
{
    *out = port_dc().state.back;
}

void OSSetBackColor(const Color* color)
{
    port_dc().state.back = *color;
}

Color OSSwapBackColor(const Color* new_color, Color* old_color)
{
    Color previous = port_dc().state.back;
    if (old_color)
        *old_color = previous;
    if (new_color)
        port_dc().state.back = *new_color;
    return previous;
}

void OSGetForeColor(Color* out)
{
    *out = port_dc().state.text;
}

void OSSetForeColor(const Color* color)
{
    port_dc().state.text = *color;
}

void OSGetTextColor(Color* out)
{
    OSGetForeColor(out);
}

void OSSetTextColor(const Color* color)
{
    OSSetForeColor(color);
}

// The window keeps the colour in every saved state too, so it outlives the current use.
void OSSetWindowBackColor(WindowId window, const Color* color)
{
    Dc* dc = dc_of(window);
    if (!dc)
        return;
    dc->state.back = *color;
    for (DcState& saved : dc->saved)
        saved.back = *color;
    dc->canvas->background = to_qcolor(*color);
}

void OSEraseRect(const Rect& rect)
{
    fill_solid(rect, port_dc().state.back);
}

void OSEraseRgn(DrawObject region)
{
    fill_solid(region, port_dc().state.back);
}

void OSFillRectColor(const Rect& rect, const Color* color)
{
    fill_solid(rect, *color);
}

void OSFillRgnColor(DrawObject region, const Color* color)
{
    fill_solid(region, *color);
}

void OSFillWindowStdColor(WindowId window, int32_t n)
{
    PortRecord port;
    OSSetWindowPort(window == no_window ? current_port_window() : window, &port);
    Dc& dc = port_dc();
    QRect area = dc.state.clip ? dc.state.clip->boundingRect() : to_qrect(canvas_rect(dc));
    fill_solid(from_qrect(area).offset(dc.state.origin.x(), dc.state.origin.y()), std_color(n));
    OSReleaseWindowPort(&port);
}

void OSFillClientStdColor(WindowId window)
{
    PortRecord port;
    OSSetWindowPort(window == no_window ? current_port_window() : window, &port);
    fill_solid(canvas_rect(port_dc()), std_color(3));
    OSReleaseWindowPort(&port);
}

void OSFillRectPattern(const Rect& rect, const PatternBits& bits)
{
    Dc& dc = port_dc();
    if (PortPainter painter{dc})
        fill_rect(*painter, rect, BrushObject{black, bits}, dc.state);
}

} // namespace velto
