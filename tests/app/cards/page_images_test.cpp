// A card's pages and paged rows as typed copies: a page too short for its
// type is a fault of the layouts, which is reported and refuses; paged rows
// lie at the descriptor's stride, whatever the type read from them.

#include "app/cards/archive_card.h"
#include "app/cards/card_pages.h"
#include "platform/core/report.h"

#include <array>
#include <gtest/gtest.h>
#include <vector>

namespace velto::testing {
namespace {

struct TwoFields
{
    int32_t first;
    int32_t second;
};

RecordImage image_of(std::span<uint8_t> bytes)
{
    return {{}, static_cast<uint16_t>(bytes.size()), bytes.data()};
}

class ReportsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        reports() = 0;
        set_error_reporter([](Result, Tag, std::string_view, int) -> Result {
            ++reports();
            return 0;
        });
    }
    void TearDown() override { set_error_reporter(nullptr); }
    static int& reports()
    {
        static int count = 0;
        return count;
    }
};

using PageImages = ReportsTest;

TEST_F(PageImages, AnImageShorterThanItsTypeIsReportedAndRefused)
{
    std::array<uint8_t, sizeof(TwoFields) - 1> bytes{};
    RecordImage image = image_of(bytes);
    ArchiveDesc desc;
    bool edited = false;
    auto edit = [&](const PageEdit<TwoFields>&) {
        edited = true;
        return Result{0};
    };
    constexpr PageCheck<TwoFields> checks[] = {
        {Tag("SECO"), [](const PageEdit<TwoFields>&) { return Result{0}; }}};

    EXPECT_FALSE(read_page<TwoFields>(image));
    EXPECT_FALSE(write_page(image, TwoFields{1, 2}));
    EXPECT_EQ(edit_page<TwoFields>(image, [](TwoFields&) {}), short_page_refused);
    EXPECT_EQ(edit_page<TwoFields>(desc, image, edit), short_page_refused);
    EXPECT_EQ(run_page_check<TwoFields>(desc, image, Tag("SECO"), checks), short_page_refused)
        << "a field check over it refuses";
    EXPECT_FALSE(edited);
    EXPECT_EQ(bytes, decltype(bytes){}) << "nothing written";
    EXPECT_EQ(reports(), 5);
}

TEST_F(PageImages, AnImageWithoutDataIsNoPageAndNoFault)
{
    ArchiveDesc desc;
    EXPECT_FALSE(read_page<TwoFields>(RecordImage{}));
    EXPECT_EQ(
        edit_page<TwoFields>(desc, RecordImage{}, [](const PageEdit<TwoFields>&) { return Result{-1}; }), 0);
    EXPECT_EQ(reports(), 0);
}

TEST_F(PageImages, AnEditChangesThePageInPlace)
{
    std::array<uint8_t, sizeof(TwoFields) + 4> bytes{};
    RecordImage image = image_of(bytes);
    EXPECT_EQ(edit_page<TwoFields>(image, [](TwoFields& page) { page.second = 7; }), 0);
    EXPECT_EQ(edit_page<TwoFields>(image, [](TwoFields&) { return Result{-3}; }), -3)
        << "its answer is given back";
    EXPECT_EQ(read_page<TwoFields>(image)->second, 7);
    EXPECT_EQ(reports(), 0);
}

using PagedRowsTest = ReportsTest;

// The journal keeps every kind's rows at its widest kind's stride and reads them as its own kind's.
TEST_F(PagedRowsTest, RowsLieAtTheDescriptorsStride)
{
    ArchiveDesc desc;
    desc.paged_row_stride = 12;
    desc.paged_rows.assign(3 * 12, 0);
    PagedRows<TwoFields> rows(desc);
    ASSERT_EQ(rows.size(), 3u);
    rows.put(1, {5, 6});
    rows.put(3, {9, 9}); // one past the last is not kept
    EXPECT_EQ(desc.paged_rows[12], 5);
    EXPECT_EQ(desc.paged_rows[16], 6);
    EXPECT_EQ(rows.at(1).second, 6);
    EXPECT_EQ(rows.at(3).first, 0);

    std::vector<TwoFields> all = rows.all();
    ASSERT_EQ(all.size(), 3u);
    all[2].first = 8;
    rows.put_all(all);
    EXPECT_EQ(desc.paged_rows[24], 8);
    EXPECT_EQ(reports(), 0);
}

TEST_F(PagedRowsTest, ARowWiderThanTheStrideIsReportedAndSeesNoRows)
{
    ArchiveDesc desc;
    desc.paged_row_stride = sizeof(TwoFields) - 1;
    desc.paged_rows.assign(2 * sizeof(TwoFields), 0);
    PagedRows<TwoFields> rows(desc);
    EXPECT_EQ(rows.size(), 0u);
    rows.put(0, {1, 1});
    EXPECT_EQ(desc.paged_rows, std::vector<unsigned char>(2 * sizeof(TwoFields), 0));
    EXPECT_EQ(reports(), 1);
}

// The rows page shows the second page's rows, and gives back what was typed over them.
TEST(DetailPage, TheShownRowsGoToThePageAndBack)
{
    ArchiveDesc desc;
    desc.paged_row_len = 2;
    desc.paged_row_stride = 4;
    desc.paged_rows.assign(2 * rows_per_page * 4, 0);
    desc.page = 1;
    desc.paged_rows[rows_per_page * 4 + 4] = 'a';
    std::vector<uint8_t> page(rows_per_page * 2, 0);
    put_detail_page(desc, image_of(page));
    EXPECT_EQ(page[2], 'a') << "the second row of the second page";
    page[3] = 'b';
    desc.paged_rows[rows_per_page * 4 + 6] = 'z';
    keep_detail_page(desc, image_of(page));
    EXPECT_EQ(desc.paged_rows[rows_per_page * 4 + 5], 'b');
    EXPECT_EQ(desc.paged_rows[rows_per_page * 4 + 6], 'z') << "what the page does not show stays";
}

} // namespace
} // namespace velto::testing
