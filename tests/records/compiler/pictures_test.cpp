// Pictures drawn in a source or read from a BMP file beside it become pictures
// that the framework's reader decodes to the same pixels.
#include "platform/core/memory.h"
#include "platform/graphics/dib.h"
#include "platform/graphics/picture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace velto {
namespace {

namespace fs = std::filesystem;

// The outcome of one compiler run, read from the run's folder before that is removed. The pictures
// are checked through resources, the C++ source that registers their bytes, which is searched as
// text and never compiled here.
struct Compiled
{
    int status = 0;
    std::string errors;
    std::string resources; // the generated program_resources.cpp
};

std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A 2 x 2 BMP of 24 bits: red, green on top; blue, white below (rows are stored bottom first).
std::string two_by_two_bmp()
{
    std::string bmp(70, '\0');
    // Writes the lowest byte first, as BMP requires, whatever the machine's own order: put(2, 70,
    // 4) stores 46 00 00 00 in hex.
    auto put = [&](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp[at + i] = static_cast<char>(value >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, 70, 4);
    // Pixels start at 54, right after the two headers; the memcpy below has to use the same
    // offset.
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, 2, 4);
    // A positive height means the bottom row is stored first.
    put(22, 2, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, 16, 4);
    // Each pixel is blue, green, red, so FF 00 00 is blue. Two pixels take 6 bytes and a row is
    // padded to a multiple of 4, hence the two zeros that end each row.
    const char rows[] = "\xFF\x00\x00\xFF\xFF\xFF\x00\x00"  // blue, white
                        "\x00\x00\xFF\x00\xFF\x00\x00\x00"; // red, green
    // The length is given because the data contains zero bytes, at which a string copy would stop.
    std::memcpy(bmp.data() + 54, rows, 16);
    return bmp;
}

Compiled compile(const std::string& source)
{
    fs::path folder = fs::temp_directory_path() / ("velto-rc-pictures-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "pictures.vr") << source;
    std::ofstream(folder / "square.bmp", std::ios::binary) << two_by_two_bmp();
    std::ofstream(folder / "broken.bmp", std::ios::binary) << "BM not a bitmap";
    std::string command = std::string(VELTO_RC) + " --out " + (folder / "out").string() + " --root " +
                          folder.string() + " " + (folder / "pictures.vr").string() + " 2>" +
                          (folder / "errors").string();
    Compiled run;
    run.status = std::system(command.c_str());
    run.errors = read(folder / "errors");
    run.resources = read(folder / "out" / "resources" / "program_resources.cpp");
    fs::remove_all(folder);
    return run;
}

// The bytes registered under `name`, from their octal escapes in the generated source.
std::string blob(const std::string& resources, const std::string& name)
{
    // The quote and comma are part of the search, so "#70" can't match "#700". An unknown name
    // gives an empty string.
    size_t at = resources.find("\"" + name + "\",");
    std::string out;
    if (at == std::string::npos)
        return out;
    size_t end = resources.find(");", at);
    // Starts at the first quote followed by a backslash, past the name, and ends at the call's
    // closing bracket. Quotes and line breaks between pieces are skipped, so every byte must be
    // written as an escape of three octal digits; a plain character would be lost.
    for (at = resources.find("\"\\", at); at < end; ++at)
        if (resources[at] == '\\') {
            // For example, \377 is read in base 8 as 255 and becomes the byte FF.
            out += static_cast<char>(std::stoi(resources.substr(at + 1, 3), nullptr, 8));
            at += 3;
        }
    return out;
}

// Runs the bytes through the framework's own reader, so the test compares decoded pixels and
// doesn't depend on how the compiler stores a picture.
std::vector<uint32_t> pixels_of(const std::string& bytes)
{
    OwnedHandle handle(MHAllocHandle(bytes.size()));
    {
        // The inner block ends the lock before dib_of_picture is given the handle.
        HandleLock lock(handle.get());
        std::memcpy(lock.get(), bytes.data(), bytes.size());
    }
    DibRecord dib;
    // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns one.
    EXPECT_EQ(dib_of_picture(handle.get(), &dib), 0);
    return decode_dib(dib);
}

// The drawn rows are written top first, "rg" then "bw", while the BMP stores them bottom first;
// equal results show that the file's rows were turned over.
TEST(PictureCompiler, ADrawnPictureAndABmpFileGiveTheSamePixels)
{
    Compiled run = compile("picture 700 drawn\n"
                           "    colour r FF0000\n"
                           "    colour g 00FF00\n"
                           "    colour b 0000FF\n"
                           "    colour w FFFFFF\n"
                           "    \"rg\"\n"
                           "    \"bw\"\n"
                           "picture 701 from_file \"square.bmp\"\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    std::vector<uint32_t> drawn = pixels_of(blob(run.resources, "#700"));
    // Guards the indexing below, which would read past the end of a shorter vector.
    ASSERT_EQ(drawn.size(), 4u);
    // The mask drops the top byte, so only red, green and blue are compared with the colours in
    // the source.
    EXPECT_EQ(drawn[0] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(drawn[1] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(drawn[2] & 0xFFFFFF, 0x0000FFu);
    // Compares whole values, top byte included, and covers the fourth, white pixel, which has no
    // check of its own.
    EXPECT_EQ(pixels_of(blob(run.resources, "#701")), drawn);
}

TEST(PictureCompiler, RefusesFaultsAtTheirLine)
{
    struct Bad
    {
        const char* source;
        const char* error;
    } cases[] = {
        {"picture a\n    colour x 000000\n    \"xx\"\n    \"x\"\n",
         "pictures.vr:4: every row of a picture is as wide"},
        {"picture a\n    colour x 000000\n    \"xy\"\n", "pictures.vr:3: 'y' has no colour"},
        {"picture a\n    colour x 0000\n    \"x\"\n", "pictures.vr:2: expected colour, one character"},
        {"picture a\n", "pictures.vr:1: a picture is a BMP file or rows under it"},
        {"picture a \"missing.bmp\"\n", "pictures.vr:1: 'missing.bmp' is no readable, uncompressed BMP file"},
        {"picture a \"broken.bmp\"\n", "pictures.vr:1: 'broken.bmp' is no readable"},
        {"picture 5 a \"square.bmp\"\npicture 5 b \"square.bmp\"\n",
         "pictures.vr:2: picture 5 is declared twice"},
    };
    for (const Bad& bad : cases) {
        Compiled run = compile(bad.source);
        EXPECT_NE(run.status, 0) << bad.source;
        EXPECT_NE(run.errors.find(bad.error), std::string::npos) << bad.source << "\nsaid: " << run.errors;
    }
}

} // namespace
} // namespace velto
