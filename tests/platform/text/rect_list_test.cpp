/*
 * Checks a fixed-capacity list of rectangles, each with a value that a hit test returns. The first
 * test follows one list through adding, hitting, removing and replacing; its steps depend on the
 * ones before. The second looks at the stored bytes and at hit tests on a plain byte span.
 */
#include "platform/resources/stored_field.h"
#include "platform/text/rect_list.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

TEST(RectList, HitAddSetAndRemove)
{
    MemHandle list = UTRectListNew(3);
    ASSERT_FALSE(is_null(list));
    UTRectListAdd(list, {0, 0, 10, 10}, 1);
    UTRectListAdd(list, {5, 5, 20, 20}, 2);
    UTRectListAdd(list, {30, 0, 40, 10}, 3);
    UTRectListAdd(list, {0, 0, 100, 100}, 4); // the list is full
    EXPECT_EQ(UTRectListHit(list, 7, 7), 1);  // the first that holds the point
    EXPECT_EQ(UTRectListHit(list, 15, 15), 2);
    EXPECT_EQ(UTRectListHit(list, 10, 3), 0); // the right edge is outside
    EXPECT_EQ(UTRectListHit(list, 50, 50), 0);

    // Removal goes by value, not by place, so a second try finds nothing although two entries
    // remain.
    EXPECT_EQ(UTRectListRemove(list, 1), 0);
    EXPECT_EQ(UTRectListHit(list, 7, 7), 2);
    EXPECT_EQ(UTRectListHit(list, 35, 5), 3); // moved down a place
    EXPECT_EQ(UTRectListRemove(list, 1), GEN_ERR_NOT_FOUND);
    // Setting goes by place, counted from 0: this replaces the entry with value 3. With two
    // entries, place 2 is out of range.
    EXPECT_EQ(UTRectListSet(list, 1, {50, 50, 60, 60}, 9), 0);
    EXPECT_EQ(UTRectListHit(list, 55, 55), 9);
    EXPECT_EQ(UTRectListSet(list, 2, {0, 0, 1, 1}, 8), GEN_ERR_OUT_OF_RANGE);
    UTRectListAdd(list, {0, 0, 100, 100}, 4); // room again
    EXPECT_EQ(UTRectListHit(list, 90, 90), 4);
    UTRectListFree(list);
}

TEST(RectList, StoredLayoutAndLockedLists)
{
    MemHandle list = UTRectListNew(2);
    UTRectListAdd(list, {-1, 2, 300, 400}, 0x0102);
    {
        // The inner block ends the lock before the list is freed.
        HandleLock lock(list);
        const std::byte* bytes = lock.get();
        // Two 16-bit counts, used and capacity, then 18 bytes for each place: four 32-bit edges
        // and a 16-bit value. Unused places take room too.
        ASSERT_EQ(MHGetHandleSize(list), 4u + 2 * 18);
        EXPECT_EQ(load_field<uint16_t>(bytes), 1);
        EXPECT_EQ(load_field<uint16_t>(bytes + 2), 2);
        EXPECT_EQ(load_field<int32_t>(bytes + 4), -1);
        EXPECT_EQ(load_field<int32_t>(bytes + 16), 400);
        EXPECT_EQ(load_field<uint16_t>(bytes + 20), 0x0102);
        EXPECT_EQ(UTRectListHit(std::span(bytes, 22), 0, 3), 0x0102);
        EXPECT_EQ(UTRectListHit(std::span(bytes, 21), 0, 3), 0); // the entry lies past the bytes given
    }
    UTRectListFree(list);
    EXPECT_EQ(UTRectListHit(null_handle, 0, 0), 0);
}

} // namespace
} // namespace velto
