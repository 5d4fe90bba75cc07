/*
 * Lets drawing tests run without a real window: SetUp attaches a white image to a fixed window id
 * and opens a port on it, the test draws, and at() reads colours back. Calling make_canvas again
 * with another ratio gives a scaled canvas.
 */
#pragma once
// An off-screen window canvas made the current port, with pixel read-back.

#include "platform/host/draw.h"
#include "platform/host/qt/canvas.h"
#include "platform/host/qt/port.h"

#include <QImage>
#include <gtest/gtest.h>
#include <string>

namespace velto {

class CanvasTest : public ::testing::Test
{
protected:
    static constexpr WindowId window{4242};

    void SetUp() override { make_canvas(120, 80, 1.0); }
    void TearDown() override
    {
        // Undone in reverse order: the port goes before the canvas it draws on.
        OSReleaseWindowPort(&port);
        host::detach_canvas(window);
    }

    void make_canvas(int width, int height, double ratio)
    {
        canvas.window = window;
        canvas.background = Qt::white;
        // Sizes are logical, so 120 by 80 at ratio 2 needs 240 by 160 real pixels, and at(10, 5)
        // then reads pixel 20, 10.
        canvas.image = QImage(int(width * ratio), int(height * ratio), QImage::Format_RGB32);
        canvas.image.setDevicePixelRatio(ratio);
        canvas.image.fill(Qt::white);
        host::attach_canvas(canvas);
        OSSetWindowPort(window, &port);
    }

    // The colour at a logical pixel, as the framework writes colours.
    Color at(int x, int y) const
    {
        qreal ratio = canvas.image.devicePixelRatio();
        return host::from_qcolor(canvas.image.pixelColor(int(x * ratio), int(y * ratio)));
    }

    void save(const char* name) const { canvas.image.save(QString::fromStdString(png_path(name))); }
    static std::string png_path(const char* name) { return ::testing::TempDir() + "velto_" + name + ".png"; }

    host::Canvas canvas;
    PortRecord port;
};

} // namespace velto
