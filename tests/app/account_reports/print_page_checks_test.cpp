// The print windows' page checks over a grid laid out shorter than their page:
// each refuses, and nothing is written past the grid's record.
#include "app/account_reports/print_options.h"
#include "app/areas.h"
#include "app/shell/page_image.h"
#include "ui/grid/layout.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace velto {
namespace {

TEST(PrintPageChecks, AShortGridIsRefusedAndLeftWhole)
{
    register_program_areas();
    ASSERT_FALSE(accounting_print_windows().empty());
    constexpr size_t laid_out = 1; // shorter than any page, the smallest of which is a year
    constexpr uint8_t untouched = 0xAB;
    GridLayout layout;
    FieldGrid grid;
    grid.layout = &layout;
    grid.record.assign(laid_out, untouched);
    int checked = 0;
    for (const AccountingPrintWindow& window : accounting_print_windows()) {
        if (!window.grid_check)
            continue;
        ++checked;
        for (int32_t operation : {int32_t{cell_record_changed}, int32_t{cell_final_check}}) {
            std::vector<uint8_t> bytes(4096, untouched);
            Result answer = window.grid_check(&grid, bytes.data(), Tag(), operation, 0, 0);
            EXPECT_TRUE(answer == 0 || answer == short_page_refused)
                << window.tag.text() << " " << operation << ": " << answer;
            EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == untouched; }))
                << window.tag.text() << " " << operation;
        }
    }
    EXPECT_GT(checked, 10);
}

} // namespace
} // namespace velto
