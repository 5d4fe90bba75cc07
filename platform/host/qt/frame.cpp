#include "platform/host/control_draw.h"
#include "platform/host/qt/port.h"
#include "platform/host/qt/qt_desktop.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>

namespace velto::host {
namespace {

QImage sized_image(QSize logical, qreal ratio, const QColor& background)
{
    QImage image(logical * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(background);
    return image;
}

uint16_t mouse_keys(const QMouseEvent& event)
{
    uint16_t keys = mouse_left;
    if (event.modifiers() & Qt::ShiftModifier)
        keys |= mouse_shift;
    if (event.modifiers() & Qt::ControlModifier)
        keys |= mouse_ctrl;
    return keys;
}

} // namespace

FrameWindow::FrameWindow(QtDesktop& desktop) : area(new QMdiArea(this)), desktop_(desktop)
{
    setCentralWidget(area);
    area->setBackground(QColor(128, 128, 128));
}

void FrameWindow::closeEvent(QCloseEvent* event)
{
    EventSink* sink = desktop_.sink();
    bool agreed = !sink || (desktop_.closable() && sink->on_close_frame());
    agreed ? event->accept() : event->ignore();
}

WindowView::WindowView(QtDesktop& desktop, WindowId window, const WindowSpec& spec) : desktop_(desktop)
{
    canvas.window = window;
    if (spec.background >= 0)
        canvas.background = colour_of(spec.background);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(false);
    size_box_ = spec.sizable;
    wanted_ = QSize(spec.client.width(), spec.client.height());
    resize(wanted_);
    setMinimumSize(1, 1);
    attach_canvas(canvas, [this] { return mapToGlobal(QPoint(0, 0)); });
    canvas.show_later = [this] {
        if (!painting_)
            update();
    };
}

// Ids come again after a new window table: detach only what is still this canvas.
WindowView::~WindowView()
{
    if (Dc* dc = dc_of(canvas.window); dc && dc->canvas == &canvas)
        detach_canvas(canvas.window);
}

void WindowView::resizeEvent(QResizeEvent* /*event*/)
{
    QImage grown = sized_image(size(), devicePixelRatioF(), canvas.background);
    if (!canvas.image.isNull()) {
        QPainter copy(&grown);
        copy.drawImage(QPoint(0, 0), canvas.image);
    }
    canvas.image = std::move(grown);
    canvas.invalid = QRegion(rect());
    update();
    if (EventSink* sink = desktop_.sink())
        sink->on_size(canvas.window, 0, width(), height());
}

// The framework draws what it holds invalid into the canvas before it is shown.
void WindowView::draw_invalid()
{
    EventSink* sink = desktop_.sink();
    if (canvas.invalid.isEmpty() || !sink)
        return;
    QRect area = canvas.invalid.boundingRect();
    painting_ = true;
    ++views_painting_;
    struct Done
    {
        ~Done() { --views_painting_; }
    } done;
    {
        QPainter erase(&canvas.image);
        for (const QRect& part : canvas.invalid)
            erase.fillRect(part, canvas.background);
    }
    canvas.invalid = QRegion();
    QPointer<WindowView> alive(this);
    sink->on_paint(canvas.window, Rect{area.left(), area.top(), area.right() + 1, area.bottom() + 1});
    if (!alive)
        return;
    if (size_box_)
        draw_size_box();
    painting_ = false;
}

void WindowView::draw_size_box()
{
    PortRecord port;
    OSSetWindowPort(canvas.window, &port);
    OSDrawGrowBox(canvas.window);
    OSReleaseWindowPort(&port);
}

void WindowView::paintEvent(QPaintEvent* event)
{
    WindowId window = canvas.window;
    draw_invalid();
    if (desktop_.view(window) != this)
        return; // disposed of while drawing
    QPainter screen(this);
    for (const QRect& part : event->region())
        screen.drawImage(part, canvas.image,
                         QRectF(part.topLeft() * canvas.image.devicePixelRatio(),
                                part.size() * canvas.image.devicePixelRatio()));
}

void WindowView::mousePressEvent(QMouseEvent* event)
{
    EventSink* sink = desktop_.sink();
    if (event->button() != Qt::LeftButton || !sink)
        return;
    QPoint at = event->position().toPoint();
    sink->on_mouse_down(canvas.window, Point{at.x(), at.y()}, mouse_keys(*event));
}

void WindowView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && desktop_.sink())
        desktop_.sink()->on_mouse_up();
}

void WindowView::closeEvent(QCloseEvent* event)
{
    // The shell decides: it disposes of the window itself when the handler lets it go.
    event->ignore();
    if (EventSink* sink = desktop_.sink())
        (void)sink->on_close(canvas.window);
}

} // namespace velto::host
