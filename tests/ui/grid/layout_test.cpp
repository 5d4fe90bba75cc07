#include "form_bytes.h"
#include "ui/grid/layout.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

using test::form_bytes;

TEST(GridLayout, RangeSelectionReadsAsWritten)
{
    std::vector<uint8_t> bytes = form_bytes(test::range_form());
    ASSERT_EQ(bytes.size(), 376u);
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 348); // labels
    EXPECT_EQ(bytes[6] | bytes[7] << 8, 216); // cells
    EXPECT_EQ(std::string(bytes.begin() + 168, bytes.begin() + 172), "DOCD");

    auto layout = read_grid_layout(bytes);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->record_length, 22);
    EXPECT_EQ(layout->cell_count, 3);
    EXPECT_EQ(layout->outer_rect, (Rect{10, 130, 410, 250}));
    ASSERT_EQ(layout->fields.size(), 3u);
    EXPECT_EQ(layout->fields[2].tag, Tag("GRUP"));
    EXPECT_EQ(layout->fields[1].offset, 10);
    EXPECT_EQ(layout->label_of(layout->cells[1]), "al Codice");
    EXPECT_EQ(layout->cells[0].char_kind(), 0x10);
    EXPECT_TRUE(layout->cells[0].has(cell_upper_case));
    EXPECT_FALSE(layout->cells[0].has_expression());
    ASSERT_EQ(layout->fonts.size(), 1u);
    EXPECT_EQ(layout->fonts[0].spec.number, 9);
    EXPECT_EQ(layout->fonts[0].text_colour(), 6);
    EXPECT_EQ(layout->colours[6], rgb(0, 0, 255));
    EXPECT_TRUE(layout->decorations.empty());
}

TEST(GridLayout, RepeatedRowsExpandOnce)
{
    test::FormSpec s;
    s.fields = {{Tag("RPSC"), 5, 2, 0, 1}, {Tag("RPI1"), 11, 16, 2, 1}};
    s.cells = {{0, 0, 10, 5, "", 6, 8, 8, 0x8000, 0, 0x408}, {0, 0, 80, 5, "", 12, 12, 12, 0x8000, 0, 0x20C}};
    s.flags = 0x4300;
    s.rows = 12, s.visible_rows = 9, s.row_step = 18;
    s.decorations = {0, 0};
    auto layout = read_grid_layout(form_bytes(s));
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->fields.size(), 24u);
    EXPECT_EQ(layout->fields[2].tag, Tag("RPSC"));
    EXPECT_EQ(layout->fields[2].offset, 18);
    EXPECT_EQ(layout->fields[23].offset, 11 * 18 + 2);
    EXPECT_TRUE(layout->flags & layout_rows_expanded);
    expand_grid_rows(*layout);
    EXPECT_EQ(layout->fields.size(), 24u);
    EXPECT_TRUE(layout->labels.empty()); // the decoration list starts the labels section
}

TEST(GridLayout, TruncatedBytesGiveNoLayout)
{
    std::vector<uint8_t> bytes = form_bytes(test::range_form());
    bytes.resize(300);
    EXPECT_FALSE(read_grid_layout(bytes));
    EXPECT_FALSE(GRLoadLayout(424242));
}

} // namespace
} // namespace velto
