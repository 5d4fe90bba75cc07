/*
 * Checks list_copy_rows, which turns the current list into id and position entries. Without a
 * selection it reads the archive and reports its progress to a callback that can stop it; with one
 * it returns the selection's entries.
 */
#include "app/cards/list_copy.h"
#include "app/cards/list_fixture.h"

namespace velto::testing {
namespace {

using ListCopyRows = ListTest;

// The whole archive in the list's order, or as much of it as was read before the stop.
TEST_F(ListCopyRows, AnArchiveWithoutSelectionIsReadInItsListOrderUntilStopped)
{
    std::vector<SelectionEntry> rows = list_copy_rows(*desc, [](int32_t) { return true; });
    ASSERT_EQ(rows.size(), expected.size());
    for (int32_t position : {1, 2, 37, static_cast<int32_t>(expected.size())}) {
        EXPECT_EQ(rows[static_cast<size_t>(position - 1)].record_id, get_list_record_id(*desc, position));
        EXPECT_EQ(rows[static_cast<size_t>(position - 1)].found, position);
    }
    int32_t heard = 0;
    // The callback gets the number of rows read so far and returns false to stop. At 50 it stops,
    // and the fiftieth row is kept.
    rows = list_copy_rows(*desc, [&heard](int32_t read) { return (heard = read) < 50; });
    EXPECT_EQ(rows.size(), 50u);
    EXPECT_EQ(heard, 50);
}

TEST_F(ListCopyRows, ASelectionIsCopiedAsItStands)
{
    int32_t a = get_list_record_id(*desc, 5), b = get_list_record_id(*desc, 9);
    desc->selection = {{b, 9}, {a, 5}};
    desc->sel_count = 2;
    // A callback that refuses at once still leaves both rows, in the selection's order of 9 before
    // 5.
    std::vector<SelectionEntry> rows = list_copy_rows(*desc, [](int32_t) { return false; });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].record_id, b);
    EXPECT_EQ(rows[1].record_id, a);
}

} // namespace
} // namespace velto::testing
