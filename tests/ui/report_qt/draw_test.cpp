// Items drawn on a page: strokes, frame sides and the sample mode's filter,
// read back from the pixels of an off-screen canvas at 72 dots per inch.
#include "platform/host/qt/canvas.h"
#include "platform/host/qt/port.h"
#include "report_fixture.h"

namespace velto {
namespace {

// Each test draws into an in-memory picture: SetUp ties the canvas to a window and makes that
// window the current port, RPDrawItem draws there, and dark() reads the pixels back.
class DrawItems : public ::testing::Test
{
protected:
    host::Canvas canvas;
    ReportJob job;
    ReportSection section;

    void SetUp() override
    {
        canvas.window = WindowId{0xFFE00001};
        canvas.image = QImage(600, 800, QImage::Format_RGB32);
        canvas.image.fill(Qt::white);
        // At 72 dots per inch the item rectangles of these tests can be read directly as pixel
        // positions.
        canvas.dots_per_inch = QPoint(72, 72);
        host::attach_canvas(canvas);
        OSSetPort(canvas.window, no_dc);
        (void)RPInitJob(job, "Prova");
    }
    void TearDown() override
    {
        // Detached while the canvas still exists. The engine reset after it drops the callback of
        // the sample mode test, so later tests don't inherit it.
        host::detach_canvas(canvas.window);
        (void)RPInitEngine(nullptr, nullptr);
    }
    bool dark(int x, int y) const { return qGray(canvas.image.pixel(x, y)) < 128; }
    // Anything dark within a pixel of (x, y).
    bool dark_near(int x, int y) const
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dark(x + dx, y + dy))
                    return true;
        return false;
    }
};

TEST_F(DrawItems, TheCancelStrokeRunsAlongTheTopAndBackDown)
{
    ReportItem stroke;
    stroke.kind = static_cast<int32_t>(ItemKind::cancel_stroke);
    RPDrawItem(job, section, stroke, {10, 100, 500, 700});
    EXPECT_TRUE(dark(10, 100));
    EXPECT_TRUE(dark(250, 100));
    EXPECT_TRUE(dark(499, 100));
    // From (500, 100) to (10, 700) the midpoint is (255, 400); a slanted line may be rasterised a
    // pixel aside, hence dark_near.
    EXPECT_TRUE(dark_near(255, 400)); // half way along the diagonal to the bottom-left corner
    // At height 300 the diagonal is near x = 337, so this point shows that the triangle isn't
    // filled.
    EXPECT_FALSE(dark(255, 300));
    EXPECT_FALSE(dark(100, 400));
}

TEST_F(DrawItems, OnlyTheFrameSidesAskedForAreDrawn)
{
    ReportItem framed;
    framed.kind = static_cast<int32_t>(ItemKind::text);
    framed.flags = 0x1 | 0x4; // top and bottom
    RPDrawItem(job, section, framed, {20, 20, 120, 60});
    EXPECT_TRUE(dark(70, 20));
    // Right and bottom are exclusive: a bottom of 60 puts the line on row 59, and row 60 has to
    // stay white.
    EXPECT_TRUE(dark(70, 59));
    EXPECT_FALSE(dark(20, 40));
    EXPECT_FALSE(dark(119, 40));
    EXPECT_FALSE(dark(70, 60));
}

TEST_F(DrawItems, InSampleModeTheCallbackFiltersItemsAndTheirFrames)
{
    // Static, so that the lambda can count without a capture; set back to 0 below in case the test
    // is repeated in one process.
    static int asked = 0;
    asked = 0;
    (void)RPInitEngine(nullptr, [](ReportJob&, ReportSection&, const ReportItem& item, const Rect&, Param) {
        ++asked;
        return item.id == 1 ? 1 : 0;
    });
    job.flags |= job_sample_mode;
    ReportItem kept, dropped;
    // The two items differ in id and place only, so the callback's answer alone decides which
    // frame appears.
    kept.id = 1, dropped.id = 2;
    kept.kind = dropped.kind = static_cast<int32_t>(ItemKind::frame);
    kept.flags = dropped.flags = 0xF;
    RPDrawItem(job, section, kept, {20, 20, 120, 60});
    RPDrawItem(job, section, dropped, {200, 20, 300, 60});
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(dark(20, 40));
    EXPECT_FALSE(dark(200, 40));
    EXPECT_FALSE(dark(250, 20));
}

} // namespace
} // namespace velto
