// The descriptive rows window's lines over an order's rows: they replace the
// rows they were taken from, push the rows below down, blank the ones left
// over, and change nothing when the rows cannot hold them.

#include "app/orders/customer_order_rows.h"
#include "app/orders/order_card_flows.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

using Work = CustomerOrderWorkRow;
using Kind = OrderDescriptiveRows<Work>;

// Makes a full set of 100 rows, blank but for the given indexes, which are counted from zero while
// their texts count from one: index 1 reads Riga 2. The text goes into both the line and the
// stored row, as the two are separate fields and text_of looks at the stored one. An index must be
// below 100.
std::vector<Work> rows_of(std::initializer_list<std::pair<size_t, std::string_view>> coded)
{
    std::vector<Work> rows(100, cleared_order_row<Work>());
    for (auto [index, code] : coded) {
        rows[index].line.article_code.assign_cut(code);
        std::string text = "Riga " + std::to_string(index + 1);
        rows[index].line.description.assign_cut(text);
        rows[index].stored.description.assign_cut(text);
    }
    return rows;
}

// The window holds its lines in one flat run of characters, each starting at a multiple of
// description_width. A line longer than that width would spill into the next one. Places not
// written count as no line when the rows are filled.
DialogValues window_lines(std::initializer_list<std::string_view> lines)
{
    DialogValues values;
    size_t n = 0;
    for (std::string_view line : lines)
        std::copy(line.begin(), line.end(), values.description.begin() + n++ * description_width);
    values.description_flags.fill(order_row_print_bits);
    return values;
}

std::string code_of(const Work& row)
{
    std::string_view text = row.line.article_code.view();
    // For an all-blank code the search gives npos, and adding one wraps to zero, so the result is
    // an empty string.
    return std::string(text.substr(0, text.find_last_not_of(' ') + 1));
}
std::string text_of(const Work& row)
{
    std::string_view text = row.stored.description.view(); // the grid shows its beginning
    size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

TEST(OrderDescriptionLines, TheLinesReplaceTheirRowsAndPushTheRestDown)
{
    std::vector<Work> rows = rows_of({{0, "A"}, {1, "B"}});
    DialogValues lines = window_lines({"Articolo A", "colore rosso", "consegna al magazzino 2"});
    // One row is replaced by three lines, so two more are needed and B moves from index 1 to 3.
    // The set keeps its 100 rows, the shift using up blank ones at the end.
    ASSERT_TRUE(place_description_lines<Kind>(rows, 0, 1, lines));
    EXPECT_EQ(code_of(rows[0]), "A") << "the article keeps its row and takes the first line";
    EXPECT_EQ(text_of(rows[0]), "Articolo A");
    for (size_t i : {1u, 2u}) {
        EXPECT_EQ(code_of(rows[i]), descriptive_row_code);
        EXPECT_NE(rows[i].figures.flags & OrderRowFigures::in_use, 0);
    }
    EXPECT_EQ(text_of(rows[2]), "consegna al magazzino 2");
    EXPECT_EQ(code_of(rows[3]), "B");
    EXPECT_EQ(rows.size(), 100u);
}

TEST(OrderDescriptionLines, FewerLinesBlankTheRowsNoLongerNeeded)
{
    std::vector<Work> rows =
        rows_of({{0, "################"}, {1, "################"}, {2, "################"}, {3, "B"}});
    // Three rows are given up for one line. The two left over are blanked in place, not removed,
    // so B keeps index 3.
    ASSERT_TRUE(place_description_lines<Kind>(rows, 0, 3, window_lines({"una riga sola"})));
    EXPECT_EQ(text_of(rows[0]), "una riga sola");
    EXPECT_EQ(code_of(rows[1]), "");
    EXPECT_EQ(code_of(rows[2]), "");
    EXPECT_EQ(code_of(rows[3]), "B") << "the rows below stay where they are";
}

// Five lines at row 98 need four rows more, and only two are free after it.
TEST(OrderDescriptionLines, LinesTheRowsCannotHoldChangeNothing)
{
    std::vector<Work> rows = rows_of({{0, "A"}, {97, "B"}});
    std::vector<Work> before = rows;
    DialogValues lines = window_lines({"uno", "due", "tre", "quattro", "cinque"});
    EXPECT_FALSE(place_description_lines<Kind>(rows, 97, 1, lines));
    // All the rows are compared, since a refusal halfway through would show up as shifted or
    // overwritten ones. The many blank rows above index 97 do not help: room is counted below the
    // row.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(code_of(rows[i]) + text_of(rows[i]), code_of(before[i]) + text_of(before[i])) << i;
    DialogValues three = window_lines({"uno", "due", "tre"});
    // Three lines fill indexes 97 to 99 exactly, the largest number that fits there.
    EXPECT_TRUE(place_description_lines<Kind>(rows, 97, 1, three)) << "two more rows are there";
    EXPECT_EQ(text_of(rows[99]), "tre");
}

} // namespace
} // namespace velto::testing
