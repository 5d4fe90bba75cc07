// Fonts made from a description: kept parts, default sizes and point sizes on a printer page.
#include "canvas_fixture.h"
#include "platform/graphics/setup.h"
#include "platform/host/text_draw.h"

namespace velto {
namespace {

class FontTest : public CanvasTest
{
protected:
    void SetUp() override
    {
        (void)OSInitGraphics(graphics_fonts);
        CanvasTest::SetUp();
    }
    void TearDown() override
    {
        (void)OSSetFontPointScaling(0);
        CanvasTest::TearDown();
    }
    FontSpec made(FontSpec spec)
    {
        DrawObject font = OSSetFont(&spec);
        FontSpec out;
        OSGetFont(&out);
        OSDeleteFont(font);
        return out;
    }
    void become_printer_page(int dpi)
    {
        OSReleaseWindowPort(&port);
        host::detach_canvas(window);
        canvas.dots_per_inch = QPoint(dpi, dpi);
        host::attach_canvas(canvas);
        OSSetWindowPort(window, &port);
    }
};

TEST_F(FontTest, KeptPartsAndDefaultSizes)
{
    FontSpec bold{20, style_bold, 14};
    DrawObject font = OSSetFont(&bold);
    FontSpec copy = made({keep_face, keep_style, keep_size});
    EXPECT_EQ(copy.number, 20);
    EXPECT_EQ(copy.style, style_bold);
    EXPECT_EQ(copy.size, 14);
    OSDeleteFont(font);
    EXPECT_EQ(made({7, style_plain, 0}).size, 12);    // "Zuvedoz9" by its default size
    EXPECT_EQ(made({24, style_plain, 10}).number, 3); // found again by its face, "Courier New"
}

TEST_F(FontTest, PointSizesOnAPrinterPage)
{
    become_printer_page(600);
    EXPECT_EQ(made({20, style_plain, 10}).size, 10); // pixels while scaling is off
    (void)OSSetFontPointScaling(1);
    EXPECT_EQ(made({20, style_plain, 10}).size, 83); // 10 points at 600 dots per inch
    FontSpec twelve{20, style_plain, 12};
    DrawObject font = OSSetFont(&twelve);
    EXPECT_EQ(made({keep_face, style_bold, keep_size}).size, 100); // kept as 12 points
    OSDeleteFont(font);
    EXPECT_NE(made({7, style_plain, 0}).size, 12); // no default pixel size on paper
}

TEST_F(FontTest, PointScalingLeavesTheScreenInPixels)
{
    (void)OSSetFontPointScaling(1);
    EXPECT_EQ(made({20, style_plain, 10}).size, 10);
}

} // namespace
} // namespace velto
