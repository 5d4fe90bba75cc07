/*
 * Checks reading and writing of lines through one fixture that writes righe.txt, opens it and
 * closes it after the test. The line helper calls FAReadLine on the open handle and returns the
 * stored text with the result, so a test reads the file by calling it repeatedly. Each call goes
 * on from the position the last one left, which makes the order of the expectations part of the
 * test. Later tests go on to damaged input, short buffers and the exact file position after a
 * line.
 */
#include "platform/files/file_lines.h"
#include "platform/files/temp_folder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velto {
namespace {

using testing::TempFolder;

class Lines : public ::testing::Test
{
protected:
    // Overwrites the file, then keeps the handle in the fixture so that TearDown closes it. A test
    // that opens twice must close the first handle itself, or it is lost here.
    FAFileHandle* open(std::string_view bytes, int flags = fa_read)
    {
        dir.write("righe.txt", bytes);
        FileSpec spec = dir.spec("righe.txt");
        file = FAOpenFile(&spec, flags);
        return file;
    }
    void TearDown() override
    {
        // Null after a failed open, or when the test has closed the file itself.
        if (file) {
            EXPECT_EQ(FACloseFile(file), 0);
        }
    }
    // Reads one line into a buffer of `size`; the text stored and the result.
    std::pair<std::string, Result> line(uint32_t mode, int32_t size = 32)
    {
        // The text is cut by the returned count, not by a NUL, so it is right with or without
        // line_add_nul.
        std::string buffer(static_cast<size_t>(size) + 1, '#');
        int32_t count = size;
        Result result = FAReadLine(file, buffer.data(), &count, mode);
        EXPECT_LE(count, size);
        return {buffer.substr(0, static_cast<size_t>(count)), result};
    }

    TempFolder dir;
    FAFileHandle* file = nullptr;
};

TEST_F(Lines, AnyLineEnd)
{
    ASSERT_NE(open("ab\r\ncd"), nullptr);
    EXPECT_EQ(line(line_any_end), std::make_pair(std::string("ab\r\n"), Result{line_end_crlf}));
    // A last line without an end gives 0 along with its text; the end of the file is reported by
    // the next call.
    EXPECT_EQ(line(line_any_end), std::make_pair(std::string("cd"), Result{0}));
    EXPECT_EQ(line(line_any_end), std::make_pair(std::string(), FA_ERR_EOF));
}

TEST_F(Lines, DroppingTheEndAndAddingANul)
{
    ASSERT_NE(open("ab\r\ncd\nx\ry\rz"), nullptr);
    char buffer[8];
    int32_t count = 8;
    EXPECT_EQ(FAReadLine(file, buffer, &count, line_any_end | line_drop_end | line_add_nul), line_end_crlf);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(line(line_any_end | line_drop_end), std::make_pair(std::string("cd"), Result{line_end_lf}));
    // A lone CR ends the line and leaves the next byte to be read.
    EXPECT_EQ(line(line_any_end | line_drop_end), std::make_pair(std::string("x"), Result{line_end_cr}));
    // In this mode the result is the byte that follows the CR. It is only looked at: the next call
    // still returns that z.
    EXPECT_EQ(line(line_cr_end), std::make_pair(std::string("y\r"), Result{'z'}));
    EXPECT_EQ(line(line_cr_end), std::make_pair(std::string("z"), FA_ERR_EOF));
}

TEST_F(Lines, ALongLineIsConsumedButNeverOverflows)
{
    ASSERT_NE(open(std::string(100, 'a') + "\nbc;d"), nullptr);
    // Ten of the 100 letters are stored, yet the whole line is passed over, so the next call
    // starts at bc;d.
    EXPECT_EQ(line(line_any_end | line_drop_end, 10),
              std::make_pair(std::string(10, 'a'), Result{line_end_lf}));
    EXPECT_EQ(line(line_any_end | line_drop_end, 10), std::make_pair(std::string("bc;d"), Result{0}));

    ASSERT_EQ(FASetFilePos(file, fa_from_start, 0), 0);
    char small[4];
    int32_t count = 4;
    ASSERT_EQ(FAReadLine(file, small, &count, line_any_end | line_add_nul), line_end_lf);
    EXPECT_EQ(count, 3); // the NUL took the place of the last byte
    EXPECT_STREQ(small, "aaa");
    // A plain character as the mode ends the line at that character, which is kept in the text and
    // returned.
    EXPECT_EQ(line(';'), std::make_pair(std::string("bc;"), Result{';'}));
}

TEST_F(Lines, ReadsInMemoryModeAndLargeFilesThroughTheBuffer)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "riga " + std::to_string(i) + "\r\n";
    ASSERT_NE(open(text, fa_read | fa_memory), nullptr);
    int lines = 0;
    while (line(line_any_end | line_drop_end).second == line_end_crlf)
        ++lines;
    EXPECT_EQ(lines, 20000);
}

TEST_F(Lines, WritingLineEnds)
{
    ASSERT_NE(open("", fa_read | fa_write), nullptr);
    EXPECT_EQ(FAWriteLineEnd(file, line_end_cr), 1);
    EXPECT_EQ(FAWriteLineEnd(file, line_end_lf), 1);
    EXPECT_EQ(FAWriteLineEnd(file, line_end_crlf), 2);
    EXPECT_EQ(FAWriteLineEnd(file, line_end_crlf_too), 2);
    // An unknown line end writes nothing, so the file holds 1 + 1 + 2 + 2 = 6 bytes.
    EXPECT_EQ(FAWriteLineEnd(file, 7), 0);
    EXPECT_EQ(FACloseFile(file), 0);
    // Keeps TearDown from closing the handle a second time.
    file = nullptr;
    EXPECT_EQ(dir.read("righe.txt"), "\r\n\r\n\r\n");
}

} // namespace
} // namespace velto

namespace velto {
namespace {

TEST_F(Lines, TruncatedAndDamagedFilesGiveErrors)
{
    std::string junk;
    for (int i = 0; i < 3000; ++i)
        junk += static_cast<char>((i * 131) % 256);
    ASSERT_NE(open(junk.substr(0, 2999)), nullptr);
    char record[4096];
    EXPECT_EQ(FAReadExact(file, record, 3000, fa_from_start, 0), FA_ERR_EOF);
    // 2990 + 16 is 3006, past the 2999 bytes present: a partly available record counts as the end
    // of the file.
    EXPECT_EQ(FAReadExact(file, record, 16, fa_from_start, 2990), FA_ERR_EOF);
    // A position before the start reads 0 bytes; only the last error tells this from an ordinary
    // empty read.
    EXPECT_EQ(FAReadFile(file, record, 16, fa_from_start, -1), 0);
    EXPECT_LT(FAGetLastError(file), 0);
    ASSERT_EQ(FASetFilePos(file, fa_from_start, 0), 0);
    Result result = 0;
    // 2999 bytes cannot hold 10000 lines, so the bound is reached only if a call stops moving
    // forward.
    for (int lines = 0; lines < 10000 && result != FA_ERR_EOF; ++lines)
        result = line(line_any_end | line_add_nul, 8).second;
    EXPECT_EQ(result, FA_ERR_EOF);
}

} // namespace
} // namespace velto

namespace velto {
namespace {

// Lines are read ahead in chunks; each call must still leave the file just
// past its line, whatever the line's length and wherever a CR falls.
TEST_F(Lines, EachLineLeavesThePositionJustPastIt)
{
    std::string text;
    std::vector<int32_t> ends;
    // Odd lengths end in CR LF and even ones in a lone CR: length 0 ends at 1, length 1 at 1 + 1 +
    // 2 = 4. The sizes gather around 256 and 512 and also run far beyond them.
    for (int length : {0, 1, 254, 255, 256, 511, 512, 1000, 5000, 9000}) {
        text += std::string(static_cast<size_t>(length), 'a');
        text += length % 2 ? "\r\n" : "\r";
        ends.push_back(static_cast<int32_t>(text.size()));
    }
    text += "\nz";
    ends.back() += 1; // the last CR and the LF after it are one line end
    for (int flags : {int{fa_read}, fa_read | fa_memory}) {
        SCOPED_TRACE(flags);
        ASSERT_NE(open(text, flags), nullptr);
        for (int32_t end : ends) {
            // Most lines are longer than the 64 bytes offered, so the position must count the
            // bytes consumed, not those stored.
            ASSERT_GT(line(line_any_end, 64).second, 0);
            EXPECT_EQ(FAGetFilePos(file), end);
            // Reading ahead may touch the end of the file early; that must not show as an error
            // before a line really ends there.
            EXPECT_EQ(FAGetLastError(file), 0);
            EXPECT_EQ(FAGetLastError(nullptr), 0);
        }
        EXPECT_EQ(line(line_any_end), std::make_pair(std::string("z"), Result{0}));
        EXPECT_EQ(FAGetLastError(file), FA_ERR_EOF);
        ASSERT_EQ(FACloseFile(file), 0);
        file = nullptr;
    }
}

} // namespace
} // namespace velto
