#include "platform/host/qt/port.h"

namespace velto::host {

QPainter::CompositionMode composition_of(RasterOp op)
{
    using enum RasterOp;
    switch (op) {
    case copy:
        return QPainter::CompositionMode_SourceOver;
    case merge:
        return QPainter::RasterOp_SourceOrDestination;
    case exclude:
        return QPainter::RasterOp_SourceXorDestination;
    case mask:
        return QPainter::RasterOp_SourceAndDestination;
    case not_copy:
        return QPainter::RasterOp_NotSource;
    case not_merge:
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case not_xor:
        return QPainter::RasterOp_NotSourceXorDestination;
    case not_mask:
        return QPainter::RasterOp_NotSourceOrNotDestination;
    }
    return QPainter::CompositionMode_SourceOver;
}

namespace {

// A clear bit takes the text colour, a set one the background colour.
QImage pattern_image(const PatternBits& bits, const DcState& state)
{
    QImage mono(8, 8, QImage::Format_Mono);
    mono.setColorTable({to_qcolor(state.text).rgb(), to_qcolor(state.back).rgb()});
    for (int row = 0; row < 8; ++row)
        *mono.scanLine(row) = static_cast<uchar>(bits[row]);
    return mono.convertToFormat(QImage::Format_RGB32);
}

} // namespace

PortPainter::PortPainter(Dc& dc)
{
    if (!dc.canvas || (dc.canvas->image.isNull() && !dc.canvas->page))
        return;
    canvas_ = dc.canvas;
    if (dc.canvas->page) {
        painter_ = dc.canvas->page;
        painter_->save();
    } else {
        own_.begin(&dc.canvas->image);
    }
    painter_->setRenderHint(QPainter::Antialiasing, false);
    if (!dc.canvas->page)
        painter_->setCompositionMode(composition_of(dc.state.mode));
    if (dc.state.clip)
        painter_->setClipRegion(*dc.state.clip);
    painter_->translate(-dc.state.origin);
    painter_->setBrushOrigin(dc.state.brush_origin + dc.state.origin);
}

PortPainter::~PortPainter()
{
    if (painter_ != &own_) {
        painter_->restore();
        return;
    }
    if (!own_.isActive())
        return; // no canvas to draw on: nothing was begun
    own_.end();
    if (canvas_ && canvas_->show_later)
        canvas_->show_later();
}

QBrush make_qbrush(const BrushObject& brush, const DcState& state)
{
    if (brush.pattern)
        return QBrush(pattern_image(*brush.pattern, state));
    return QBrush(to_qcolor(brush.color));
}

void fill_rect(QPainter& painter, const Rect& rect, const BrushObject& brush, const DcState& state)
{
    if (!rect.empty())
        painter.fillRect(QRect(rect.left, rect.top, rect.width(), rect.height()), make_qbrush(brush, state));
}

void fill_region(QPainter& painter, const QRegion& region, const BrushObject& brush, const DcState& state)
{
    QBrush qbrush = make_qbrush(brush, state);
    for (const QRect& r : region)
        painter.fillRect(r, qbrush);
}

} // namespace velto::host
