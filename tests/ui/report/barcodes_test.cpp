/*
 * Checks the bars computed for EAN-13 and Code 39: their positions and guards, the wrapping of the
 * text, and whether a scanner reads the drawn code back. For the last, write_pbm() turns the bars
 * into a picture file and scanned() runs the zbarimg program on it, so that test fails where the
 * program is not installed.
 */
#include "platform/files/temp_folder.h"
#include "ui/report/barcodes.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace velto {
namespace {

// The bars as a black-on-white picture an outside reader can scan: a quiet
// zone of ten modules each side, `scale` pixels a module.
void write_pbm(const BarcodeBars& code, const std::string& path, int scale = 3, int height = 80)
{
    // At 3 pixels a module the quiet zone is 30 pixels a side, so the 95 modules of an EAN-13 make
    // a picture 95 * 3 + 60 = 345 wide.
    int quiet = 10 * scale;
    int width = code.modules * scale + 2 * quiet;
    std::string row(static_cast<size_t>(width), '0');
    for (const BarcodeBar& bar : code.bars)
        for (int x = bar.start * scale; x < (bar.start + bar.width) * scale; ++x)
            row[static_cast<size_t>(quiet + x)] = '1';
    std::ofstream out(path);
    out << "P1\n" << width << " " << height + 20 << "\n";
    for (int y = 0; y < height + 20; ++y) {
        // Ten rows above and ten below the bars stay white: with a height of 80 the bars fill rows
        // 10 to 89 of 100.
        bool in_bars = y >= 10 && y < height + 10;
        for (char c : in_bars ? row : std::string(static_cast<size_t>(width), '0'))
            out << c << ' ';
        out << "\n";
    }
}

std::string scanned(const std::string& path)
{
    std::string command = "zbarimg --quiet --raw '" + path + "' 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    // A missing zbarimg does not end up here: the shell still starts, and the result is an empty
    // text.
    if (!pipe)
        return "(no reader)";
    std::array<char, 256> buffer{};
    std::string text;
    while (std::fgets(buffer.data(), buffer.size(), pipe))
        text += buffer.data();
    pclose(pipe);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

TEST(Barcodes, Ean13HasItsGuardsAndModules)
{
    BarcodeBars code = ean13_bars("4006381333931");
    EXPECT_EQ(code.modules, ean13_modules);
    ASSERT_FALSE(code.bars.empty());
    EXPECT_EQ(code.bars.front().start, 0);
    EXPECT_TRUE(code.bars.front().guard);
    EXPECT_EQ(code.bars.back().start + code.bars.back().width, ean13_modules);
    int dark = 0;
    for (const BarcodeBar& bar : code.bars)
        dark += bar.width;
    // Every digit has two bars; the three guards add six more.
    EXPECT_EQ(code.bars.size(), 12u * 2 + 6);
    EXPECT_GT(dark, 0);
}

TEST(Barcodes, AReaderReadsBackWhatIsDrawn)
{
    testing::TempFolder folder;
    struct Case
    {
        BarcodeBars bars;
        const char* expected;
    } cases[] = {
        {ean13_bars("4006381333931"), "4006381333931"},
        {ean13_bars("8001234567880"), "8001234567880"},
        {code39_bars(wrap_code39("ABC-123 ./$+%    ")), "ABC-123 ./$+%"},
        {code39_bars(wrap_code39("art0042")), "ART0042"},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string path = folder.path() + "/code" + std::to_string(n++) + ".pbm";
        write_pbm(c.bars, path);
        EXPECT_EQ(scanned(path), c.expected);
    }
}

TEST(Barcodes, Code39IsWrappedInStartAndStopCharacters)
{
    EXPECT_EQ(wrap_code39("AB12    "), "*AB12*");
    EXPECT_EQ(wrap_code39("        "), "**");
    // The buffer is two bytes longer than the 16 of the text, which leaves room for both stars
    // even when the text has no blanks to trim.
    char buffer[18] = "XY              ";
    EXPECT_EQ(wrap_code39(buffer, 16, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer, 4), "*XY*");
    // Characters without a pattern are left out rather than drawn as something else.
    EXPECT_EQ(code39_bars("*A#B*").modules, code39_bars("*AB*").modules);
}

} // namespace
} // namespace velto
