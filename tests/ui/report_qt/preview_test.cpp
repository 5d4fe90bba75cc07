// The preview window on the real desktop, off screen: the movements drawn
// while they print, recorded in memory, and any page drawn again from its
// recording. The picture of page 2 is left in build/screenshots.
#include "platform/host/draw.h"
#include "platform/host/qt/qt_desktop.h"
#include "platform/shell/shell_events.h"
#include "platform/shell/window_table.h"
#include "platform/text/relative_rect.h"
#include "report_fixture.h"
#include "ui/report/devices.h"
#include "ui/report/page_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

namespace velto {
namespace {

using namespace velto::testing;

// Members are destroyed in reverse order of declaration, so the events go while the desktop still
// exists; TearDown therefore takes them off the desktop first.
class Preview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(desktop.create_frame("velto"));
        desktop.set_event_sink(&events);
        desktop.show_frame(false);
        SHNewWindowTable(nullptr);
    }
    void TearDown() override { desktop.set_event_sink(nullptr); }

    QImage picture(WindowId window)
    {
        QCoreApplication::processEvents();
        QWidget* view = desktop.view(window);
        if (!view)
            return {};
        // The image has twice the view's pixels each way, and the ratio of 2 keeps painting in the
        // view's own units: a view of 400 by 300 gives 800 by 600 pixels.
        QImage image(view->size() * 2, QImage::Format_RGB32);
        image.setDevicePixelRatio(2.0);
        view->render(&image);
        return image;
    }

    int argc = 0;
    host::QtDesktop desktop{argc, nullptr};
    ShellEvents events;
};

// The share of a picture's pixels that are not white.
double inked(const QImage& image)
{
    // A pixel counts when its grey is below 128, so pale edges of letters are left out. An empty
    // image gives 0, as the divisor is at least 1.
    int64_t dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    return double(dark) / double(std::max<int64_t>(1, int64_t(image.width()) * image.height()));
}

TEST_F(Preview, ThePagesStayInTheWindowAndAnyOneIsDrawnAgain)
{
    // 120 movements make three pages: 58 rows fit between heading and footer on 65 lines, so they
    // fall as 58, 58 and 4.
    std::vector<Row> rows = movements(120);
    auto layout = movement_layout();
    OutputFileDesc out;
    RPInitOutputFileSpec(&out);
    out.title = "Elenco movimenti di cassa";
    const Rect body{20, 20, 20 + 480, 20 + 65 * 12};
    WindowId window = no_window;
    {
        ReportJob job;
        (void)RPInitJob(job, "Elenco movimenti");
        RPSetJobRects(job, nullptr, &body);
        ASSERT_EQ(RPStartJob(job, RPPreviewDevice, true, param_of(&out)), 0);
        (void)print_movements(job, *layout, rows);
        EXPECT_EQ(RPEndJob(job), 0);
        EXPECT_TRUE(job.has(job_keep_pictures));
        window = OSGetActiveWindow();
    }
    // The job has gone; its pages stay with the window.
    PageFile* pages = RPGetPreviewPageFile(window);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->header.pages, 3);
    ASSERT_EQ(RPLoadSpooledPage(*pages, false, 2), 0);
    QImage page_two = picture(window);
    ASSERT_FALSE(page_two.isNull());
    QDir().mkpath(VELTO_SCREENSHOTS);
    page_two.save(QString(VELTO_SCREENSHOTS) + "/preview-page-2.png");
    EXPECT_GT(inked(page_two), 0.01);
    ASSERT_EQ(RPLoadSpooledPage(*pages, false, 3), 0);
    (void)OSInvalidateRect(window, nullptr, invalidate | invalidate_erase);
    // Page 3 has only the last four movements and the totals, so its picture must differ from page
    // 2.
    EXPECT_NE(picture(window), page_two);

    (void)SHSendWindowEvent(window, window_event_close, 0, 0);
    EXPECT_EQ(RPGetPreviewPageFile(window), nullptr);
    OSDisposeWindow(window);
}

TEST_F(Preview, AClickOnAFindableFieldAnswersItsStoredValue)
{
    static bool registered = (register_test_resources(), true);
    (void)registered;
    auto layout = RPLoadProgramLayout(CellList::id);
    ASSERT_TRUE(layout);
    // The loop ends on the section's last field, or on null when it has none.
    ReportItem* last_field = nullptr;
    for (ReportItem& item : layout->find(CellList::sections::cells)->items)
        last_field = item.is_field() ? &item : last_field;
    ASSERT_TRUE(last_field);
    // The flag is set before the layout goes to the job, so that it is in force when the section
    // is printed and recorded.
    last_field->flags |= item_findable; // the code
    OutputFileDesc out;
    RPInitOutputFileSpec(&out);
    ReportJob job;
    (void)RPInitJob(job, "Celle");
    ASSERT_EQ(RPStartJob(job, RPPreviewDevice, true, param_of(&out)), 0);
    ASSERT_EQ(RPSetJobLayout(job, layout.get()), 0);
    ASSERT_EQ(RPBeginPage(job), 0);
    RecordImage record;
    ASSERT_EQ(RPClearSectionRecord(job, body_section, &record), 0);
    ExportRow row;
    row.first.assign_cut("Conto");
    row.code.assign_cut("C00123");
    // The row is copied byte for byte, so ExportRow has to match the record layout the section's
    // fields are read with, and the copy must come before the section is printed.
    std::memcpy(record.data, &row, sizeof row);
    (void)RPPrintSection(job, body_section, 0);
    EXPECT_EQ(RPEndPage(job), 0);
    EXPECT_EQ(RPEndJob(job), 0);
    WindowId window = OSGetActiveWindow();
    PageFile* pages = RPGetPreviewPageFile(window);
    ASSERT_TRUE(pages);
    ASSERT_EQ(RPLoadSpooledPage(*pages, false, 1), 0);
    // Printing writes the section's place into the layout, so placed is read only afterwards.
    const ReportSection& printed = *layout->find(CellList::sections::cells);
    const ReportItem* code = nullptr;
    for (const ReportItem& item : printed.items)
        code = item.flags & item_findable ? &item : code;
    ASSERT_TRUE(code);
    Rect at;
    // The item's spec is relative to its section; resolved against placed it gives the rectangle
    // on the page, and the click lands two units inside its corner.
    OSResolveRelativeRect(code->spec, &at, printed.placed);
    FoundItem found;
    EXPECT_EQ(RPFindSpooledItemAt(*pages, {at.left + 2, at.top + 2}, &found), 1);
    EXPECT_EQ(found.field, Tag("CLCD"));
    EXPECT_EQ(found.bytes, "C00123");
    EXPECT_EQ(RPFindSpooledItemAt(*pages, {printed.placed.left + 1, printed.placed.top + 2}, &found),
              GEN_ERR_NOT_FOUND); // plain text
    (void)SHSendWindowEvent(window, window_event_close, 0, 0);
    OSDisposeWindow(window);
}

} // namespace
} // namespace velto
