#pragma once
// A document window of a desktop without a screen, drawn into an off-screen
// canvas that is the current port, so that controls make real scroll bars
// and their drawing can be read back pixel by pixel.

#include "platform/graphics/setup.h"
#include "platform/host/draw.h"
#include "platform/host/qt/canvas.h"
#include "platform/host/qt/port.h"
#include "platform/shell/fake_desktop.h"
#include "platform/shell/window_table.h"

#include <QImage>
#include <gtest/gtest.h>
#include <string>

namespace velto {

class ControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        (void)OSInitGraphics(graphics_fonts);
        SHNewWindowTable(nullptr);
        window = OSCreateWindow({0, 0, width, height}, "Prova", attr_visible, Tag("LIST"), handler, 0, 0,
                                no_window);
        canvas.window = window;
        canvas.background = Qt::white;
        canvas.image = QImage(int(width * ratio), int(height * ratio), QImage::Format_RGB32);
        canvas.image.setDevicePixelRatio(ratio);
        canvas.image.fill(Qt::white);
        host::attach_canvas(canvas);
        OSSetWindowPort(window, &port);
    }
    void TearDown() override
    {
        OSReleaseWindowPort(&port);
        host::detach_canvas(window);
        OSDisposeWindow(window);
    }

    Color at(int x, int y) const
    {
        return host::from_qcolor(canvas.image.pixelColor(int(x * ratio), int(y * ratio)));
    }
    // Left in the test folder for a person to look at.
    void save(const char* name) const
    {
        canvas.image.save(QString::fromStdString(::testing::TempDir() + "velto_" + name + ".png"));
    }
    const host::ScrollValues& bar(WindowId control) { return desktop.controls[control].scroll; }
    bool bar_enabled(WindowId control) { return desktop.controls[control].spec.enabled; }

    static int32_t handler(WindowId, const WindowInfo&, int32_t, Param, Param) { return 0; }

    static constexpr int width = 320;
    static constexpr int height = 240;
    double ratio = 2.0; // a high-density screen
    test::FakeDesktop desktop;
    WindowId window = no_window;
    host::Canvas canvas;
    PortRecord port;
};

} // namespace velto
