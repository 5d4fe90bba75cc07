// The body of a PDF page: a printer's margins, narrowed only as far as the
// layout's widest line needs.
#include "app/print/paper.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

TEST(Paper, APdfBodyKeepsAPrintersMarginsUnlessTheLayoutNeedsTheRoom)
{
    struct Case
    {
        bool landscape;
        int32_t width; // the layout's widest line
        Rect body;
    } cases[] = {
        {false, 480, {17, 17, 578, 823}}, // 80 columns: room to spare
        {false, 576, {9, 17, 586, 823}},  // 96 columns: the sides narrowed evenly
        {true, 792, {17, 17, 823, 578}},  // 132 columns on their side
        {false, 700, {5, 17, 590, 823}},  // wider than the page: the least margin on the left
    };
    for (const Case& c : cases) {
        Rect page = file_page(c.landscape);
        Rect body = pdf_body(page, c.width);
        EXPECT_EQ(body, c.body) << c.width;
        if (c.width <= page.width() - 10) {
            EXPECT_GE(body.width(), c.width) << "no column falls off the page";
        }
    }
}

} // namespace
} // namespace velto
