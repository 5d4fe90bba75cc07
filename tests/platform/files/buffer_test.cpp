/*
 * Checks the DDSBuffer calls by the numbers they answer and by the bytes left behind. Each test
 * starts from a value-initialised buffer, allocates it with DDSInit or DDSInitEx, and gives it up
 * through a BufferGuard, DDSFree or a detached handle. Many answers are offsets or lengths that
 * follow from the calls before, so moving or dropping one step changes the numbers expected
 * further down. The contents helper turns the bytes in use into a string for comparison.
 */
#include "platform/files/buffer.h"
#include "platform/text/small.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace velto {
namespace {

// Copies the bytes in use while the buffer is locked, so the string stays valid after the unlock.
// The buffer must be allocated, since DDSLock answers null otherwise.
std::string contents(DDSBuffer& buf)
{
    auto* bytes = static_cast<const char*>(DDSLock(&buf, 0));
    std::string text(bytes, static_cast<size_t>(buf.length));
    DDSUnlock(&buf);
    return text;
}

TEST(Buffers, GrowInStepsAndShrinkOnDelete)
{
    DDSBuffer buf{};
    ASSERT_EQ(DDSInit(&buf), 0);
    BufferGuard guard(buf);
    ASSERT_EQ(DDSSetCapacity(&buf, 0), 0);
    // DDSAppendData answers the offset at which the new bytes begin: 0, then 1, then 1 + 1024 =
    // 1025. The last append ends at 2048, exactly two steps of 1024.
    EXPECT_EQ(DDSAppendData(&buf, "x", 1), 0);
    EXPECT_EQ(DDSGetCapacity(&buf), 1024);
    EXPECT_EQ(DDSAppendData(&buf, nullptr, 1024), 1);
    EXPECT_EQ(DDSGetCapacity(&buf), 2048);
    EXPECT_EQ(DDSAppendData(&buf, nullptr, 1023), 1025);
    EXPECT_EQ(DDSGetCapacity(&buf), 2048); // exactly a multiple: no rounding

    // The answer is the number of bytes in use, 2048, and not the old or new capacity.
    ASSERT_EQ(DDSSetCapacity(&buf, 4096), 2048);
    EXPECT_EQ(DDSDeleteData(&buf, 1, 2047, true), 0);
    EXPECT_EQ(DDSGetDataLen(&buf), 1);
    EXPECT_EQ(DDSGetCapacity(&buf), 1024); // less than one step stays free
    ASSERT_EQ(DDSSetCapacity(&buf, 4096), 1);
    // Deleting the last byte with shrinking on leaves no step behind: the capacity drops to 0, not
    // to 1024.
    EXPECT_EQ(DDSDeleteData(&buf, 0, 1, true), 0);
    EXPECT_EQ(DDSGetDataLen(&buf), 0);
    EXPECT_EQ(DDSGetCapacity(&buf), 0);
}

TEST(Buffers, InitialisingAndStates)
{
    DDSBuffer buf{};
    EXPECT_FALSE(DDSIsAllocated(&buf));
    EXPECT_EQ(DDSGetDataLen(&buf), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(DDSLock(&buf, 0), nullptr);
    DDSFree(&buf); // nothing to free

    EXPECT_EQ(DDSInitEx(&buf, 10, 65536), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(DDSInitEx(&buf, -1, 0), GEN_ERR_BAD_PARAM);
    ASSERT_EQ(DDSInitEx(&buf, 10, 0), 0);
    EXPECT_EQ(buf.growth_step, 1024);
    // The answer is the step in force before the call. A step of 0 therefore leaves 1024 in place,
    // as the next call shows.
    EXPECT_EQ(DDSSetGrowthStep(&buf, 0), 1024);
    EXPECT_EQ(DDSSetGrowthStep(&buf, 16), 1024);
    // The length may reach the capacity of 10 but not pass it; this call does not grow the buffer.
    EXPECT_EQ(DDSSetDataLen(&buf, 11), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(DDSSetDataLen(&buf, 10), 0);
    EXPECT_EQ(contents(buf), std::string(10, '\0')); // allocated zero-filled
    EXPECT_EQ(DDSClear(&buf), 0);
    EXPECT_EQ(DDSGetCapacity(&buf), 0);
    EXPECT_TRUE(DDSIsAllocated(&buf));
    // Detaching hands the memory to the caller, who must free it; the buffer counts as unallocated
    // from then on.
    MemHandle detached = DDSDetachHandle(&buf);
    EXPECT_FALSE(DDSIsAllocated(&buf));
    MHFreeHandle(detached);
}

TEST(Buffers, EditingInsideTheBytesInUse)
{
    DDSBuffer buf{};
    ASSERT_EQ(DDSInitEx(&buf, 0, 4), 0);
    BufferGuard guard(buf);
    ASSERT_EQ(append_text(buf, "acd"), 0);
    EXPECT_EQ(DDSInsertData(&buf, 1, "b", 1), 0);
    // Offset -1 means the end of the data, so "abcd" becomes "abcde". Offset 6 lies past the 5
    // bytes in use and is refused.
    EXPECT_EQ(DDSInsertData(&buf, -1, "e", 1), 0);
    EXPECT_EQ(DDSInsertData(&buf, 6, "x", 1), GEN_ERR_OUT_OF_RANGE);
    EXPECT_EQ(contents(buf), "abcde");
    EXPECT_EQ(DDSWriteData(&buf, 4, "XY", 2), GEN_ERR_OUT_OF_RANGE);
    // A write of no bytes succeeds and changes nothing: the "e" at offset 4 is still there below.
    EXPECT_EQ(DDSWriteData(&buf, 4, "X", 0), 0);
    EXPECT_EQ(DDSFillData(&buf, '-', 1, 2), 0);
    EXPECT_EQ(DDSDeleteData(&buf, 4, 2, false), GEN_ERR_OUT_OF_RANGE);
    EXPECT_EQ(DDSDeleteData(&buf, 0, 1, false), 0);
    EXPECT_EQ(contents(buf), "--de");

    char out[4] = {};
    // The answer is the offset just after the bytes read, 2 + 2 = 4. Unlike a write, a read of 0
    // bytes is refused.
    EXPECT_EQ(DDSReadData(&buf, 2, out, 2), 4);
    EXPECT_EQ(std::string(out, 2), "de");
    EXPECT_EQ(DDSReadData(&buf, 0, out, 0), GEN_ERR_OUT_OF_RANGE);
    EXPECT_EQ(DDSReadData(&buf, 3, out, 2), GEN_ERR_OUT_OF_RANGE);

    // Answers the old length, 4, and pads the data to the next multiple of 3, which is 6.
    EXPECT_EQ(DDSAlign(&buf, 3), 4);
    EXPECT_EQ(DDSGetDataLen(&buf), 6);
    // Locking at the very end, offset 6 of 6, is allowed. Both locks taken here need their own
    // unlock.
    EXPECT_EQ(static_cast<char*>(DDSLock(&buf, 6)), static_cast<char*>(DDSLock(&buf, 0)) + 6);
    DDSUnlock(&buf);
    DDSUnlock(&buf);
    EXPECT_EQ(DDSLock(&buf, 7), nullptr);

    EXPECT_EQ(DDSAppendBuffer(&buf, &buf), 6); // doubling itself
    EXPECT_EQ(DDSGetDataLen(&buf), 12);
    DDSBuffer copy{};
    ASSERT_EQ(DDSInit(&copy), 0);
    BufferGuard copy_guard(copy);
    EXPECT_EQ(DDSCopy(&copy, &buf), 0);
    EXPECT_EQ(contents(copy), contents(buf));
}

TEST(Buffers, AppendCharGrowsByOneAndStaysLinear)
{
    DDSBuffer buf{};
    ASSERT_EQ(DDSInitEx(&buf, 2, 1024), 0);
    BufferGuard guard(buf);
    // The answer is the new length. With true, a character that already ends the buffer is not
    // added again, so the second backslash leaves the length at 1.
    EXPECT_EQ(DDSAppendChar(&buf, '\\', true), 1);
    EXPECT_EQ(DDSAppendChar(&buf, '\\', true), 1);
    EXPECT_EQ(DDSAppendChar(&buf, 'a', true), 2);
    EXPECT_EQ(DDSAppendChar(&buf, 'b', false), 3);
    EXPECT_EQ(DDSGetCapacity(&buf), 3);
    for (int i = 0; i < 1'000'000; ++i)
        ASSERT_GE(DDSAppendChar(&buf, 'x', false), 0);
    EXPECT_EQ(DDSGetCapacity(&buf), 1'000'003);
}

TEST(Buffers, TranslatingLineEndsMovesTheRest)
{
    DDSBuffer buf{};
    ASSERT_EQ(DDSInitEx(&buf, 4, 4), 0);
    std::string text = "a\r\nb\r\n|c\r\n";
    ASSERT_EQ(DDSAppendData(&buf, text.data(), static_cast<int32_t>(text.size())), 0);
    constexpr uint32_t crlf_to_lf = line_ends_crlf | line_ends_lf << line_ends_target_shift;
    constexpr uint32_t lf_to_crlf = line_ends_lf | line_ends_crlf << line_ends_target_shift;
    // The answer is the new length of the translated range: "a\r\nb\r\n" shrinks from 6 bytes to
    // 4, and the rest from "|" on moves down unchanged.
    EXPECT_EQ(DDSTranslateLineEnds(&buf, 0, 6, crlf_to_lf | line_ends_keep_charset), 4);
    EXPECT_EQ(contents(buf), "a\nb\n|c\r\n");
    EXPECT_EQ(DDSTranslateLineEnds(&buf, 0, 4, lf_to_crlf | line_ends_keep_charset), 6);
    EXPECT_EQ(contents(buf), text);
    // A count of -1 reaches to the end of the data: "c\r\n" at offset 7 becomes 2 bytes.
    EXPECT_EQ(DDSTranslateLineEnds(&buf, 7, -1, crlf_to_lf | line_ends_keep_charset), 2);
    EXPECT_EQ(contents(buf), "a\r\nb\r\n|c\n");
    EXPECT_EQ(DDSTranslateLineEnds(&buf, 0, 99, crlf_to_lf), GEN_ERR_OUT_OF_RANGE);
    EXPECT_EQ(DDSTranslateLineEnds(&buf, -1, -1, crlf_to_lf), GEN_ERR_OUT_OF_RANGE);
    DDSFree(&buf);
    EXPECT_EQ(DDSTranslateLineEnds(&buf, 0, -1, crlf_to_lf), GEN_ERR_BAD_PARAM);
}

TEST(Buffers, FindingRecords)
{
    struct Row
    {
        char key[4];
        int32_t value;
    };
    DDSBuffer buf{};
    ASSERT_EQ(DDSInit(&buf), 0);
    BufferGuard guard(buf);
    EXPECT_EQ(DDSFindRecord(&buf, "AA", 2, sizeof(Row), 0, 0, nullptr, 0), -1);
    for (Row row : {Row{"AA", 1}, Row{"BB", 2}, Row{"BB", 3}})
        ASSERT_GE(DDSAppendData(&buf, &row, sizeof row), 0);
    // Rows are 8 bytes long and the answer is a byte offset, not a row number. The search starts
    // at the offset given after the record size, so starting at 16 skips the first "BB".
    EXPECT_EQ(DDSFindRecord(&buf, "BB", 2, sizeof(Row), 0, 0, nullptr, 0), 8);
    EXPECT_EQ(DDSFindRecord(&buf, "BB", -2, sizeof(Row), 16, 0, nullptr, 0), 16);
    // Answers 0 for a match. The value sits 4 bytes into the record, and memcpy reads it without
    // relying on the record's alignment.
    auto by_value = [](const void* record, const void* key, int32_t, int32_t, Param) {
        int32_t value;
        std::memcpy(&value, static_cast<const char*>(record) + 4, sizeof value);
        return value == *static_cast<const int32_t*>(key) ? 0 : 1;
    };
    int32_t wanted = 3;
    EXPECT_EQ(DDSFindRecord(&buf, &wanted, 4, sizeof(Row), 0, 0, by_value, 0), 16);
}

} // namespace
} // namespace velto
