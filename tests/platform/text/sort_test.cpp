/*
 * Checks sorting and binary search over plain arrays of records, 32-bit and 16-bit integers.
 * Callers may pass a comparison procedure or a null one for the built-in order. Places returned by
 * the searches count from 1, which leaves 0 free for "not found" or "before the first". The tests
 * cover stability, refused arguments, the search modes and the number of comparisons.
 */
#include "platform/text/sort.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace velto {
namespace {

// A record with a one-byte key and its original position.
struct Row
{
    unsigned char key;
    uint32_t order;
    // Makes the record large, about 600 bytes, so that moving whole records is tested as well as
    // ordering.
    char padding[595];
};

TEST(Sort, StableAtAnyRecordSize)
{
    std::vector<Row> rows(500);
    // A fixed seed gives the same rows on every run.
    std::mt19937 random(7);
    // Ten key values over 500 rows make many ties, without which stability would not show.
    for (uint32_t i = 0; i < rows.size(); ++i)
        rows[i] = Row{static_cast<unsigned char>(random() % 10), i, {}};
    ASSERT_EQ(UTSortRecords(rows.data(), rows.size(), sizeof(Row), 1, nullptr, 0, nullptr), 0);
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_LE(rows[i - 1].key, rows[i].key);
        if (rows[i - 1].key == rows[i].key) {
            ASSERT_LT(rows[i - 1].order, rows[i].order); // ties keep their order
        }
    }
    // A single record is already sorted, so even a record size of 0 is accepted.
    EXPECT_EQ(UTSortRecords(rows.data(), 1, 0, 1, nullptr, 0, nullptr), 0);
    EXPECT_EQ(UTSortRecords(nullptr, 3, 8, 1, nullptr, 0, nullptr), GEN_ERR_BAD_PARAM);
}

TEST(Sort, AByteKeyLongerThanItsRecordIsRefused)
{
    char records[3][4] = {"ccc", "bbb", "aaa"};
    EXPECT_EQ(UTSortRecords(records, 3, 4, 5, nullptr, 0, nullptr), GEN_ERR_BAD_PARAM);
    // A field from offset 1 with length 4 would end at byte 5 of a 4-byte record; length 3 just
    // fits.
    EXPECT_EQ(UTSortRecordsByField(records, 3, 4, 1, 4, nullptr), GEN_ERR_BAD_PARAM);
    EXPECT_STREQ(records[0], "ccc"); // left as they were
    ASSERT_EQ(UTSortRecordsByField(records, 3, 4, 1, 3, nullptr), 0);
    EXPECT_STREQ(records[0], "aaa");
}

TEST(Sort, CallerProceduresAndFields)
{
    int32_t values[] = {3, -1, 2, -5};
    UTSortInts(values, 4, nullptr, 0);
    EXPECT_EQ(std::vector<int32_t>(values, values + 4), (std::vector<int32_t>{-5, -1, 2, 3}));
    // Copies the values out because the pointers have no type. The subtraction is done in int, so
    // two 16-bit values cannot overflow it.
    auto descending = [](Param, const void* a, const void* b, size_t) {
        int16_t x, y;
        std::memcpy(&x, a, 2);
        std::memcpy(&y, b, 2);
        return y - x;
    };
    int16_t shorts[] = {1, 3, 2};
    UTSortShorts(shorts, 3, descending, 0);
    EXPECT_EQ(std::vector<int16_t>(shorts, shorts + 3), (std::vector<int16_t>{3, 2, 1}));

    char names[3][8] = {"x Bruno", "x Anna", "x Carlo"};
    // Offset 2 steps over the "x " that the names share, so the names themselves decide the order.
    ASSERT_EQ(UTSortRecordsByField(names, 3, 8, 2, 0, nullptr), 0);
    EXPECT_STREQ(names[0], "x Anna");
    EXPECT_STREQ(names[2], "x Carlo");
}

TEST(Search, ModesFoundAndNotFound)
{
    const int32_t keys[] = {10, 20, 20, 30};
    struct Expect
    {
        int32_t key;
        size_t any, first, last;
    };
    // A missing key still has a place in the first and last modes: first gives the first key not
    // below it, last the last key not above it. For 25 among 10, 20, 20, 30 that is 4 and 3, while
    // search_any gives 0.
    const Expect cases[] = {{20, 2, 2, 3}, {25, 0, 4, 3}, {5, 0, 1, 0}, {40, 0, 5, 4}, {10, 1, 1, 1}};
    for (const Expect& c : cases) {
        EXPECT_EQ(UTSearchSortedRecords(
                      keys, &c.key, 4, 4, 4, search_any,
                      [](Param, const void* a, const void* b, size_t) {
                          int32_t x, y;
                          std::memcpy(&x, a, 4);
                          std::memcpy(&y, b, 4);
                          // Gives -1, 0 or 1 without a subtraction, which could overflow for
                          // 32-bit keys.
                          return x < y ? -1 : x > y;
                      },
                      0),
                  c.any)
            << c.key;
        EXPECT_EQ(UTSearchInts(keys, c.key, 4, search_first, nullptr, 0), c.first) << c.key;
        EXPECT_EQ(UTSearchInts(keys, c.key, 4, search_last, nullptr, 0), c.last) << c.key;
    }
    EXPECT_EQ(UTSearchInts(keys, 20, 0, search_first, nullptr, 0), 0u);
    EXPECT_EQ(UTFindInt(keys, 20, 4, search_any, nullptr, 0), 2u);
    EXPECT_EQ(UTFindInt(keys, 20, 4, search_last, nullptr, 0), 3u);
    const int16_t shorts[] = {4, 8};
    EXPECT_EQ(UTFindShort(shorts, 9, 2, search_any, nullptr, 0), 0u);
    EXPECT_EQ(UTSearchShorts(shorts, 8, 2, search_any, nullptr, 0), 2u);
    const char records[] = "AAxBBxCCx";
    // Three records of 3 bytes with a 2-byte key, so the 'x' does not take part.
    EXPECT_EQ(UTFindRecord(records, "BB", 3, 3, 2, search_any, nullptr, 0), 2u);
}

TEST(Search, FirstAndLastAmongManyEqualKeysStayLogarithmic)
{
    // All but the two ends are equal, so the run of sevens goes from place 2 to place 4095.
    std::vector<int32_t> keys(4096, 7);
    keys.front() = 1;
    keys.back() = 9;
    // Static, so the lambda can count without a capture and still convert to a plain function
    // pointer.
    static int compares = 0;
    auto counted = [](Param, const void* a, const void* b, size_t) {
        ++compares;
        int32_t x, y;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        return x < y ? -1 : x > y;
    };
    for (auto [mode, expected] : {std::pair{search_first, 2u}, std::pair{search_last, 4095u}}) {
        compares = 0;
        EXPECT_EQ(UTSearchInts(keys.data(), 7, keys.size(), mode, counted, 0), expected);
        // Halving 4096 keys takes about 12 or 13 comparisons, so 26 leaves room for two such
        // passes. Walking along the equal keys would take thousands.
        EXPECT_LE(compares, 26) << mode;
    }
}

} // namespace
} // namespace velto
