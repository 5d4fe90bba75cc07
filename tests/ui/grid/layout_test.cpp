/*
 * Checks the layout reader and loader against numbers that can be worked out by hand. Bytes from
 * form_bytes are read directly, then compared with a registered resource, so both tests rest on
 * the same description. A repeated layout is loaded to see its rows multiplied, and shortened
 * bytes and an unknown id must give no layout.
 */
#include "form_bytes.h"
#include "resources/test_resources.h"
#include "ui/forms/form_resources.h"
#include "ui/grid/layout.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

using test::form_bytes;

TEST(GridLayout, RangeSelectionReadsAsWritten)
{
    std::vector<uint8_t> bytes = form_bytes(test::range_form());
    ASSERT_EQ(bytes.size(), 376u);
    // 168 of header, 36 of fields, 12 of formats and 132 of cells make 348; 22 of labels and 6 of
    // font bring the total to 376.
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 348); // labels
    EXPECT_EQ(bytes[6] | bytes[7] << 8, 216); // cells
    // The tag DCOD is stored with its characters reversed.
    EXPECT_EQ(std::string(bytes.begin() + 168, bytes.begin() + 172), "DOCD");

    auto layout = read_grid_layout(bytes);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->record_length, 22);
    EXPECT_EQ(layout->cell_count, 3);
    EXPECT_EQ(layout->outer_rect, (Rect{10, 130, 410, 250}));
    ASSERT_EQ(layout->fields.size(), 3u);
    EXPECT_EQ(layout->fields[2].tag, Tag("GRUP"));
    EXPECT_EQ(layout->fields[1].offset, 10);
    // Reads 9 characters from offset 11, just after the first label and its zero byte.
    EXPECT_EQ(layout->label_of(layout->cells[1]), "al Codice");
    EXPECT_EQ(layout->cells[0].char_kind(), 0x10);
    EXPECT_TRUE(layout->cells[0].has(cell_upper_case));
    EXPECT_FALSE(layout->cells[0].has_expression());
    ASSERT_EQ(layout->fonts.size(), 1u);
    EXPECT_EQ(layout->fonts[0].spec.number, 9);
    EXPECT_EQ(layout->fonts[0].text_colour(), 6);
    // The font's text colour is an index into this table, so entry 6 has to be the blue.
    EXPECT_EQ(layout->colours[6], rgb(0, 0, 255));
    EXPECT_TRUE(layout->decorations.empty());
}

// The compiler writes the range selection byte for byte as laid out by hand.
TEST(GridLayout, CompiledRangeSelectionIsTheStoredOne)
{
    register_test_resources();
    std::span<const uint8_t> compiled = program_resource_bytes(grid_layout_resource_type, 1001);
    std::vector<uint8_t> by_hand = form_bytes(test::range_form());
    // Stops here on a difference in size, since the loop indexes both by the length of by_hand.
    ASSERT_EQ(compiled.size(), by_hand.size());
    for (size_t i = 0; i < by_hand.size(); ++i)
        EXPECT_EQ(compiled[i], by_hand[i]) << "at byte " << i;
    auto layout = GRLoadLayout(1001);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->cells[2].field_x, 175);
    EXPECT_EQ(layout->cells[2].field_y, 26);
}

TEST(GridLayout, RepeatedRowsExpandOnce)
{
    register_test_resources();
    auto layout = GRLoadLayout(2544);
    ASSERT_TRUE(layout);
    // Loading sets the expanded flag itself, so it is masked out before comparing with the stored
    // flags.
    EXPECT_EQ(layout->flags & ~layout_rows_expanded, 0x4300);
    EXPECT_EQ(layout->record_length, 12 * 18);
    EXPECT_EQ(layout->row_step, 18);
    EXPECT_EQ(layout->visible_rows, 9);
    EXPECT_EQ(layout->cell_count, 18);
    // 12 rows of 2 fields; the 18 cells above cover just the 9 visible rows.
    ASSERT_EQ(layout->fields.size(), 24u);
    EXPECT_EQ(layout->fields[2].tag, Tag("RPSC"));
    EXPECT_EQ(layout->fields[2].offset, 18);
    // The last field is the second of the twelfth row: 11 steps of 18 bytes, plus its own offset
    // of 2.
    EXPECT_EQ(layout->fields[23].offset, 11 * 18 + 2);
    // The whole pair, shown in one currency through its rule of the pool.
    EXPECT_EQ(layout->fields[1].size, 16);
    EXPECT_EQ(layout->fields[1].type(), FieldType::coded_number);
    EXPECT_TRUE(layout->flags & layout_rows_expanded);
    // The rows are already expanded, so a second call must leave 24 fields and not multiply them
    // again.
    expand_grid_rows(*layout);
    EXPECT_EQ(layout->fields.size(), 24u);
    EXPECT_TRUE(layout->labels.empty()); // the decoration list starts the labels section

    // The column heads are the fields' captions; the cells of row 5 sit in its line.
    ASSERT_EQ(layout->decorations.size(), 1u);
    const GridTable& table = layout->decorations[0].table;
    EXPECT_EQ(table.titles, (std::vector<std::string>{"Scadenza", "Importo"}));
    EXPECT_EQ(table.rows, 9);
    EXPECT_EQ(table.cell_count, 18);
    EXPECT_EQ(layout->cells[8].field_y, 5);
    // Cell 8 opens the fifth row, after four rows of 8 + 14 characters: offset 88.
    EXPECT_EQ(layout->cells[8].text_offset, 4 * (8 + 14));
    EXPECT_EQ(layout->cells[1].field_x, table.column_widths[0]);
}

TEST(GridLayout, TruncatedBytesGiveNoLayout)
{
    std::vector<uint8_t> bytes = form_bytes(test::range_form());
    // Byte 300 falls inside the cells, which run from 216 to 348: the header is whole, but the
    // sections it announces are not.
    bytes.resize(300);
    EXPECT_FALSE(read_grid_layout(bytes));
    EXPECT_FALSE(GRLoadLayout(424242));
}

} // namespace
} // namespace velto
