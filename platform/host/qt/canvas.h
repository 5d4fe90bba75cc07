#pragma once
// Seen only inside platform/host/qt. Every window draws into an image of its
// own at any time, not only while painting; the widget's paint event just
// copies the exposed part of the image to the screen.

#include "platform/host/window.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRegion>
#include <functional>

namespace velto::host {

struct Canvas
{
    WindowId window = no_window;
    QImage image;    // device pixels: logical size x device pixel ratio
    QRegion invalid; // the framework's own invalid region, in logical pixels
    QColor background{192, 192, 192};
    QPoint dots_per_inch{96, 96}; // of a logical pixel; a page canvas has its printer's
    // A printer page open for drawing: drawing goes straight to it, in its device units.
    QPainter* page = nullptr;
    QSize page_size;
    // Asks for the canvas to be shown again soon: drawing and invalidation happen at any time.
    std::function<void()> show_later;
};

// The canvas's size in logical pixels.
inline QSize canvas_size(const Canvas& canvas)
{
    return canvas.page ? canvas.page_size : canvas.image.deviceIndependentSize().toSize();
}

} // namespace velto::host
