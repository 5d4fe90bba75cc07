#pragma once
// Inside the Qt host: the drawing objects, each window's drawing state, and
// a painter set up from that state for one operation.

#include "platform/graphics/color.h"
#include "platform/graphics/fonts.h"
#include "platform/host/draw.h"
#include "platform/host/qt/canvas.h"

#include <QFont>
#include <QPainter>
#include <QPoint>
#include <QRegion>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace velto::host {

// Where a window's client area lies on the screen; given by the shell.
using ScreenOrigin = std::function<QPoint()>;

// Makes `canvas` drawable as its window's port; the shell calls it for every window.
void attach_canvas(Canvas& canvas, ScreenOrigin screen_origin = {});
void detach_canvas(WindowId window);

QColor to_qcolor(Color color);
Color from_qcolor(const QColor& color);
QRect to_qrect(const Rect& rect);
Rect from_qrect(const QRect& rect);

struct PenObject
{
    int32_t width = 1;
};
struct BrushObject
{
    Color color = black;
    std::optional<PatternBits> pattern;
};
struct RegionObject
{
    QRegion region;
};
struct FontObject
{
    QFont font;
    FontSpec spec;
    int32_t height = 0; // as the caller asked, in pixels
};
struct BitmapObject
{
    QImage image;
};
using Object = std::variant<PenObject, BrushObject, RegionObject, FontObject, BitmapObject>;

DrawObject add_object(Object object);
Object* find_object(DrawObject id);
template <typename T>
T* find(DrawObject id)
{
    Object* object = find_object(id);
    return object ? std::get_if<T>(object) : nullptr;
}
void remove_object(DrawObject id);
QRegion region_of(DrawObject id);
void count(DrawCounter counter, int32_t step);

// Stock objects, never deleted.
DrawObject stock_black_pen();
DrawObject stock_white_brush();
DrawObject stock_black_brush();
DrawObject stock_font();

struct DcState
{
    Color back = white;
    Color text = black;
    RasterOp mode = RasterOp::copy;
    DrawObject pen = no_object;   // no_object: the stock pen
    DrawObject brush = no_object; // no_object: the stock brush
    DrawObject font = no_object;  // no_object: the stock font
    std::optional<QRegion> clip;  // in device coordinates
    QPoint origin;                // the logical point at device (0, 0)
    QPoint brush_origin;
    QPoint position;
    int32_t char_extra = 0;
};

struct Dc
{
    Canvas* canvas = nullptr;
    ScreenOrigin screen_origin;
    DcState state;
    std::vector<DcState> saved;
    bool from_desktop = false; // else attached by attach_canvas
};

// The current port's drawing state; a detached port has one that draws nowhere.
Dc& port_dc();
Dc* dc_of(WindowId window);
// The port's own for no_dc.
Dc* find_dc(DeviceContext dc);
// The port's dots per inch; below 150 vertically it is a screen, else a printer page.
QPoint port_dots_per_inch();
bool port_is_screen();
QPainter::CompositionMode composition_of(RasterOp op);

const PenObject& current_pen(const DcState& state);
const BrushObject& current_brush(const DcState& state);
const FontObject& current_font(const DcState& state);
// The face, style and size of a font description, as the port would draw it.
QFont qt_font_of(const FontSpec& spec);

// A painter over the port's canvas with its clip, origin and mix; inactive
// when the port has no canvas.
class PortPainter
{
public:
    explicit PortPainter(Dc& dc = port_dc());
    ~PortPainter();
    PortPainter(const PortPainter&) = delete;
    PortPainter& operator=(const PortPainter&) = delete;
    QPainter& operator*() { return *painter_; }
    QPainter* operator->() { return painter_; }
    explicit operator bool() const { return painter_->isActive(); }

private:
    QPainter own_;
    QPainter* painter_ = &own_; // a printer page's own painter, which stays open across calls
    Canvas* canvas_ = nullptr;
};

QBrush make_qbrush(const BrushObject& brush, const DcState& state);
// Fills in port coordinates with a brush of the port's state.
void fill_rect(QPainter& painter, const Rect& rect, const BrushObject& brush, const DcState& state);
void fill_region(QPainter& painter, const QRegion& region, const BrushObject& brush, const DcState& state);

} // namespace velto::host
