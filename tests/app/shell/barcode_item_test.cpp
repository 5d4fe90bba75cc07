// Label bar codes: which characters of the printed record make the code, and
// how the item's rectangle is filled with bars or with text.
#include "app/shell/barcode_item.h"
#include "ui/report/job.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

TEST(BarcodeItem, TheCodeComesFromThePlaceTheCompanyChose)
{
    // Blanks everywhere, so a code read from the wrong place comes out blank or cut.
    std::vector<uint8_t> record(100, ' ');
    auto put = [&](size_t at, std::string_view text) {
        // Writes over the record without enlarging it, so the text must fit between its start and
        // the end of the 100 bytes.
        std::copy(text.begin(), text.end(), record.begin() + at);
    };
    put(0, "ART0042");
    put(62, "ALT-7");
    put(78, "8001234567880");
    // Place 1 reads from byte 78, place 2 from byte 0 and place 3 from byte 62. The code is always
    // 16 characters, filled up with blanks.
    EXPECT_EQ(barcode_item_code(record, 1), "8001234567880   ");
    EXPECT_EQ(barcode_item_code(record, 2), "ART0042         ");
    EXPECT_EQ(barcode_item_code(record, 3), "ALT-7           ");
    EXPECT_EQ(barcode_item_code(record, 4), std::string(16, ' '));
    // The code at byte 78 needs 94 bytes and the record has 90, so it comes back blank rather than
    // cut short.
    EXPECT_EQ(barcode_item_code(std::span(record).first(90), 1), std::string(16, ' ')) << "a short record";

    // Size 0 gives the same 24 points as 6, and a number as large as 40 is taken as the points
    // themselves.
    const std::pair<int16_t, int16_t> sizes[] = {{1, 9}, {5, 18}, {6, 24}, {0, 24}, {7, 32}, {40, 40}};
    for (auto [code, points] : sizes)
        EXPECT_EQ(code39_point_size(code), points) << code;
}

TEST(BarcodeItem, EanBarsFillAWideItemAndANarrowOneShowsText)
{
    BarcodeSettings ean{1, 1, 0, "Code 39"};
    // The item is 120 wide, which is over 112, so the bars begin at 100 + 11.
    Rect wide{100, 200, 220, 260};
    BarcodeDrawing bars = lay_out_barcode("8001234567880   ", wide, ean, 1.0, 1.0);
    ASSERT_FALSE(bars.bars.empty());
    EXPECT_TRUE(bars.text.empty());
    EXPECT_EQ(bars.bars.front().left, 111) << "11 in from an item wider than 112";
    EXPECT_EQ(bars.bars.front().bottom, 260) << "the start guard reaches the bottom";
    EXPECT_EQ(bars.bars.back().right, 111 + 95) << "95 modules";
    int32_t short_bars = 0;
    for (const Rect& bar : bars.bars)
        short_bars += bar.bottom == 255;
    EXPECT_GT(short_bars, 0) << "digit bars stop 5 above the bottom";

    // At scale 2 the item's 200 are 100 layout units, below 112, so the margin is 6 units, or 12
    // on the page.
    BarcodeDrawing twice = lay_out_barcode("8001234567880   ", {200, 400, 400, 520}, ean, 2.0, 2.0);
    EXPECT_EQ(twice.bars.front().left, 212) << "6 in from an item of 100 layout units";
    EXPECT_EQ(twice.bars.front().right - twice.bars.front().left, 2) << "a module is the scale";

    // The item is 95 wide, just the bars' own 95 modules with no room for a margin, so the code is
    // written as text 12 below the top.
    BarcodeDrawing narrow = lay_out_barcode("8001234567880   ", {100, 200, 195, 260}, ean, 1.0, 1.0);
    EXPECT_TRUE(narrow.bars.empty());
    EXPECT_EQ(narrow.text, "8001234567880   ");
    EXPECT_EQ(narrow.text_at, (Point{100, 212}));
}

TEST(BarcodeItem, Code39IsTheCodeBetweenStarsInItsFont)
{
    BarcodeSettings code39{2, 2, 3, "Code 39"};
    BarcodeDrawing drawing = lay_out_barcode("ART0042         ", {10, 20, 300, 80}, code39, 1.0, 2.0);
    EXPECT_TRUE(drawing.bars.empty());
    // The blanks that fill the code must go before the stars are added, or they would be part of
    // the bar code.
    EXPECT_EQ(drawing.text, "*ART0042*");
    EXPECT_EQ(drawing.font_name, "Code 39");
    EXPECT_EQ(drawing.font_size, 12);
    EXPECT_EQ(drawing.text_at, (Point{10, 44})) << "the size below the top, at the vertical scale";
}

TEST(BarcodeItem, ASamplePrintKeepsItsItems)
{
    ReportJob job;
    ReportSection section;
    ReportItem item;
    EXPECT_EQ(draw_barcode_item(job, section, item, {0, 0, 100, 40}, 0), 1) << "asked about an item: draw it";
    EXPECT_EQ(draw_barcode_item(job, section, item, {0, 0, 100, 40}, 7), 0)
        << "a job without a layout draws nothing";
}

} // namespace
} // namespace velto
