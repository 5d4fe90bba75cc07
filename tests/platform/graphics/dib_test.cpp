/*
 * Checks stock and counted palettes, images decoded from BMP bytes held in memory, and BMP files
 * loaded into picture handles. A BmpSpec describes an image, make_bmp turns it into bytes, and the
 * tests compare decoded pixels as 32-bit values holding alpha, red, green and blue from the top
 * byte down. Damaged inputs are cut short or made by changing a good BmpSpec, and must give an
 * error code. The file tests write those bytes to a temporary folder first and reuse one picture
 * handle within a test.
 */
#include "bmp_builder.h"
#include "platform/files/file_spec.h"
#include "platform/files/temp_folder.h"
#include "platform/graphics/dib.h"
#include "platform/graphics/picture.h"
#include "platform/host/dialogs.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace velto {
namespace {

using testing::BmpSpec;
using testing::make_bmp;

TEST(Palettes, StockHalftoneAndTable)
{
    std::optional<Palette> greys = OSNewStockPalette(palette_all_greys);
    ASSERT_TRUE(greys);
    ASSERT_EQ(greys->entries.size(), 256u);
    EXPECT_EQ(greys->entries[0], (PaletteEntry{0, 0, 0, 0}));
    EXPECT_EQ(greys->entries[200], (PaletteEntry{200, 200, 200, 0}));
    EXPECT_FALSE(OSNewStockPalette(0x23));
    // Index 15 is black here, while the 256-grey palette has black at index 0.
    EXPECT_EQ(OSNewStockPalette(palette_sixteen_greys)->entries[15], (PaletteEntry{}));
    std::optional<Palette> web = OSNewStockPalette(palette_web_colours);
    ASSERT_EQ(web->entries.size(), 256u);
    EXPECT_EQ(web->entries[0], (PaletteEntry{255, 255, 255, 0}));
    // The first 215 entries follow a six-level cube counting down from white in steps of 51, blue
    // fastest. Index 214 is 5*36 + 5*6 + 4, so red and green are 0 and blue is 255 - 4*51 = 51.
    // Black would come next in the cube, but index 215 already holds a red of 238.
    EXPECT_EQ(web->entries[214], (PaletteEntry{0, 0, 51, 0}));
    EXPECT_EQ(web->entries[215], (PaletteEntry{238, 0, 0, 0}));
    EXPECT_EQ(web->entries[254], (PaletteEntry{17, 17, 17, 0}));
    // 73 is binary 01 001 001: two bits of blue on top, then three each for green and red, worth
    // 64, 32 and 32 a step.
    EXPECT_EQ(OSHalftonePalette().entries[73], (PaletteEntry{32, 32, 64, 0}));
    // Table entries are blue, green, red and a fourth byte, so 4, 5, 6, 99 becomes red 6, green 5,
    // blue 4, and the 99 is dropped.
    const uint8_t table[] = {1, 2, 3, 99, 4, 5, 6, 99};
    EXPECT_EQ(OSPaletteFromTable(table, 2).entries[1], (PaletteEntry{6, 5, 4, 0}));
}

TEST(Palettes, SettingEntries)
{
    Palette p = *OSNewStockPalette(palette_black_white);
    EXPECT_EQ(OSSetPaletteEntry(nullptr, 1, 0, 0, 0, 0), GEN_ERR_NULL_POINTER);
    // Indices count from one: 0 just gives back the number of entries, 1 reaches entries[0], and 3
    // is past the end of a two-colour palette.
    EXPECT_EQ(OSSetPaletteEntry(&p, 0, 0, 0, 0, 0), 2);
    EXPECT_EQ(OSSetPaletteEntry(&p, 3, 0, 0, 0, 0), GEN_ERR_OUT_OF_RANGE);
    // Components are 16 bits wide by default and the high byte is kept, so 0x1234 becomes 0x12.
    // With palette_eight_bit_components, as used for entry 2, they are taken as they are.
    EXPECT_EQ(OSSetPaletteEntry(&p, 1, 0x1234, 0xFF00, 0, 0), 2);
    EXPECT_EQ(p.entries[0], (PaletteEntry{0x12, 0xFF, 0, 0}));
    EXPECT_EQ(OSSetPaletteEntry(&p, 2, 10, 20, 30, palette_eight_bit_components), 2);
    EXPECT_EQ(p.entries[1], (PaletteEntry{10, 20, 30, 0}));
}

TEST(Palettes, MostFrequentColoursComeFirst)
{
    // Counts of 3, 1 and 2 are added in that order, so the result must be sorted by count, not by
    // first appearance. Red 255 comes back as 248 because its low three bits are dropped, while
    // green keeps 252. Unused slots stay black up to 256 entries.
    ColourHistogram h;
    for (int i = 0; i < 3; ++i)
        h.add(0, 0, 248);
    h.add(255, 0, 0);
    for (int i = 0; i < 2; ++i)
        h.add(0, 252, 0);
    Palette p = h.most_frequent();
    ASSERT_EQ(p.entries.size(), 256u);
    EXPECT_EQ(p.entries[0], (PaletteEntry{0, 0, 248, 0}));
    EXPECT_EQ(p.entries[1], (PaletteEntry{0, 252, 0, 0}));
    EXPECT_EQ(p.entries[2], (PaletteEntry{248, 0, 0, 0}));
    EXPECT_EQ(p.entries[3], (PaletteEntry{}));
}

TEST(Dib, ReadsEachDepthIntoPixels)
{
    DibRecord dib;
    BmpSpec two_by_two; // 24 bits: rows of 8 bytes
    two_by_two.pixels =
        testing::rows24(2, 2, [](int32_t x, int32_t y) { return uint32_t(x ? 0xFF0000 : 0x0000FF) + y; });
    ASSERT_EQ(read_bmp_image(&dib, make_bmp(two_by_two)), 0);
    // Two pixels of three bytes make 6, padded to a multiple of four.
    EXPECT_EQ(OSGetDibRowBytes(&dib), 8);
    std::vector<uint32_t> px = decode_dib(dib);
    ASSERT_EQ(px.size(), 4u);
    EXPECT_EQ(px[0], 0xFF0000FFu); // top left
    EXPECT_EQ(px[3], 0xFFFF0001u); // bottom right
    // Rows are numbered from 0, so 2 is the first index outside a two-row image.
    EXPECT_EQ(OSGetDibRow(&dib, 2), nullptr);

    BmpSpec indexed; // 4 bits, two colours, top row first
    indexed.bits = 4;
    indexed.height = -2;
    indexed.colors_used = 2;
    // Entry 0 is red and entry 1 is blue, stored blue byte first. The high half of a byte is the
    // left pixel: 0x01 gives red then blue, and 0x10 starts the second row with blue.
    indexed.table = {0, 0, 255, 0, 255, 0, 0, 0};
    indexed.pixels = {0x01, 0, 0, 0, 0x10, 0, 0, 0};
    ASSERT_EQ(read_bmp_image(&dib, make_bmp(indexed)), 0);
    px = decode_dib(dib);
    EXPECT_EQ(px[0], 0xFFFF0000u);
    EXPECT_EQ(px[1], 0xFF0000FFu);
    EXPECT_EQ(px[2], 0xFF0000FFu);

    BmpSpec wide_green; // 16 bits, 5-6-5 masks
    wide_green.bits = 16;
    wide_green.width = 1;
    wide_green.height = 1;
    wide_green.compression = compression_bit_fields;
    // With bit fields the table holds three little-endian masks: 0xF800, 0x07E0 and 0x001F. The
    // pixel 0x07E0 sets the six green bits, which must widen to a full 255.
    wide_green.table = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
    wide_green.pixels = {0xE0, 0x07, 0, 0};
    ASSERT_EQ(read_bmp_image(&dib, make_bmp(wide_green)), 0);
    EXPECT_EQ(decode_dib(dib)[0], 0xFF00FF00u);
}

TEST(Dib, DamagedImagesAreRefused)
{
    BmpSpec good;
    good.pixels = testing::rows24(2, 2, [](int32_t, int32_t) { return 0u; });
    std::vector<uint8_t> whole = make_bmp(good);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> data;
        Result expected;
    };
    auto with = [&](auto change) {
        BmpSpec s = good;
        change(s);
        return make_bmp(s);
    };
    // Thirty bytes cover the 14-byte file header and only 16 of the 40 bytes that follow.
    // 0x40000000 colours of four bytes come to 2^32, which wraps to zero in 32 bits, and 30000
    // rows of 90000 bytes exceed a signed 32-bit size. These must be refused from the header
    // alone.
    std::vector<Case> cases = {
        {"no header", {'B', 'M', 0}, GEN_ERR_BAD_FORMAT},
        {"short header", std::vector<uint8_t>(whole.begin(), whole.begin() + 30), GEN_ERR_BAD_FORMAT},
        {"short pixels", std::vector<uint8_t>(whole.begin(), whole.end() - 1), GEN_ERR_BAD_FORMAT},
        {"large header", with([](BmpSpec& s) { s.header_size = 108; }), GEN_ERR_BAD_FORMAT},
        {"no width", with([](BmpSpec& s) { s.width = 0; }), GEN_ERR_BAD_FORMAT},
        {"odd depth", with([](BmpSpec& s) { s.bits = 7; }), GEN_ERR_BAD_FORMAT},
        {"too many colours", with([](BmpSpec& s) { s.bits = 8, s.colors_used = 0x40000000; }),
         GEN_ERR_BAD_FORMAT},
        {"huge", with([](BmpSpec& s) { s.width = 30000, s.height = 30000; }), GEN_ERR_BAD_FORMAT},
        {"run-length", with([](BmpSpec& s) {
             // One colour with its four table bytes keeps the table consistent, so the compression
             // is what gets refused, with its own error code.
             s.bits = 8, s.compression = compression_rle8, s.colors_used = 1, s.table = {0, 0, 0, 0};
         }),
         GEN_ERR_UNSUPPORTED},
    };
    for (const Case& c : cases) {
        DibRecord dib;
        EXPECT_EQ(read_bmp_image(&dib, c.data), c.expected) << c.what;
        // A refused image must leave the record empty, and decoding an empty record yields no
        // pixels.
        EXPECT_TRUE(dib.block.empty()) << c.what;
        EXPECT_TRUE(decode_dib(dib).empty()) << c.what;
    }
}

TEST(Dib, NewImagesFlipsAndPalettes)
{
    DibRecord dib;
    Palette greys = *OSNewStockPalette(palette_four_greys);
    ASSERT_EQ(OSNewDib(&dib, {0, 0, 3, 2}, 8, &greys), 0);
    EXPECT_EQ(dib.header.compression, compression_none);
    // Byte 4 is the first byte of the second four-byte table entry, which is grey 170.
    EXPECT_EQ(dib.table()[4], 170);
    OSGetDibRow(&dib, 0)[0] = 1;
    // Flipping reverses the rows in memory and negates the height, so the picture itself stays the
    // same. The marked byte moves from row 0 to row 1, yet index 3 (row 1, column 0 of three
    // columns) decodes to the same grey before and after.
    OSFlipDibRows(&dib);
    EXPECT_EQ(OSGetDibRow(&dib, 1)[0], 1);
    EXPECT_EQ(dib.header.height, -2);
    EXPECT_EQ(decode_dib(dib)[3], 0xFFAAAAAAu); // still the bottom-left pixel
    ASSERT_EQ(OSMakeDibPalette(&dib), 0);
    // A record takes one palette; a second request is an error and the first palette stays.
    EXPECT_EQ(OSMakeDibPalette(&dib), GEN_ERR_DUPLICATE);
    EXPECT_EQ(dib.palette->entries[1], (PaletteEntry{170, 170, 170, 0}));
    EXPECT_EQ(decode_dib(dib)[3], 0xFFAAAAAAu); // drawn through the palette now

    DibRecord deep;
    ASSERT_EQ(OSNewDib(&deep, {0, 0, 2, 2}, 32, nullptr), 0);
    EXPECT_EQ(deep.header.compression, compression_bit_fields);
    EXPECT_EQ(OSMakeDibPalette(&deep), 0); // counted: one colour, black
    EXPECT_EQ(deep.palette->entries[0], (PaletteEntry{}));
    DibRecord empty;
    EXPECT_EQ(OSMakeDibPalette(&empty), GEN_ERR_NOT_READY);
}

// Stands in for the user: it records caption and text joined by a bar and answers OK at once, so a
// test can count alerts without a dialog opening.
class CountingAlerts : public host::AnswerSource
{
public:
    int32_t alert(const host::AlertRequest& request) override
    {
        texts.push_back(request.caption + "|" + request.text);
        return host::alert_ok;
    }
    host::FileDialogAnswer ask_file(const host::FileDialogRequest&) override { return {}; }
    std::vector<std::string> texts;
};

TEST(Dib, StrangeMasksGiveTheHalftonePalette)
{
    CountingAlerts alerts;
    host::set_answer_source(&alerts);
    // Builds a single row of two 16-bit pixels with every bit set, so the first palette entry
    // shows what each mask lets through.
    auto palette_with_masks = [](uint32_t red, uint32_t green, uint32_t blue) {
        BitmapHeader h;
        h.width = 2;
        h.height = 1;
        h.bit_count = 16;
        h.compression = compression_bit_fields;
        std::vector<uint8_t> table(12);
        std::memcpy(table.data(), &red, 4);
        std::memcpy(table.data() + 4, &green, 4);
        std::memcpy(table.data() + 8, &blue, 4);
        const uint8_t pixels[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        return *OSPaletteForDib(h, table, pixels);
    };
    // The blue mask has four bits: 0xFFFF & 0x1E is 30, and 30 * 8 = 240, while the five-bit masks
    // give 31 * 8 = 248.
    EXPECT_EQ(palette_with_masks(0x7C00, 0x03E0, 0x001E).entries[0], (PaletteEntry{248, 248, 240, 0}));
    EXPECT_TRUE(alerts.texts.empty());
    // Bit 0 lies apart from bits 10 to 14, so the red mask has a gap. One alert is raised and the
    // halftone palette is returned.
    EXPECT_EQ(palette_with_masks(0x7C01, 0x03E0, 0x001F).entries[73], (PaletteEntry{32, 32, 64, 0}));
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0].substr(0, 9), "Problem?|");
    // The answer source is a local object, so it must be unset before the test returns.
    host::set_answer_source(nullptr);
}

class BmpFileTest : public ::testing::Test
{
protected:
    FileSpec write(const std::vector<uint8_t>& bytes)
    {
        // A folder of its own: tests run side by side in separate processes.
        std::string path = folder.path() + "/picture.bmp";
        // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
        // before the path is resolved. A later write in the same test replaces the file.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        FileSpec spec;
        EXPECT_EQ(FAPathToFileSpec(&spec, path, true), 0);
        return spec;
    }
    velto::testing::TempFolder folder;
    OwnedHandle picture{MHAllocHandle(0)};
};

TEST_F(BmpFileTest, ReadsPicturesWithTheirTables)
{
    BmpSpec rgb;
    rgb.width = 3;
    rgb.pixels = testing::rows24(3, 2, [](int32_t x, int32_t) { return uint32_t(x * 0x40); });
    FileSpec spec = write(make_bmp(rgb));
    // The result is the picture's size in bytes: a 92-byte header plus two rows of 9 bytes, each
    // padded to 12.
    EXPECT_EQ(OSReadBMPFile(&spec, picture.get()), 92 + 24);
    {
        HandleLock lock(picture.get());
        PictureInfo info =
            read_picture_header(std::span<const uint8_t, picture_header_size>(lock.get<uint8_t>(), 92));
        EXPECT_EQ(info.row_bytes(), 12);
        EXPECT_EQ(info.image_size(), 24);
    }
    BmpSpec four;
    four.bits = 4;
    // Sixteen colours of four bytes make 64, and two rows of one byte padded to four make 8.
    four.table.assign(64, 0x80);
    four.pixels.assign(8, 0x12);
    spec = write(make_bmp(four));
    EXPECT_EQ(OSReadBMPFile(&spec, picture.get()), 92 + 64 + 8);
    DibRecord dib;
    ASSERT_EQ(dib_of_picture(picture.get(), &dib), 0);
    EXPECT_EQ(dib.colour_count, 16);

    BmpSpec top_down = rgb;
    top_down.height = -2;
    spec = write(make_bmp(top_down));
    EXPECT_EQ(OSReadBMPFile(&spec, picture.get()), 92 + 24);
    ASSERT_EQ(dib_of_picture(picture.get(), &dib), 0);
    // The picture is stored bottom row first whatever the file's order, so the height comes back
    // positive.
    EXPECT_EQ(dib.header.height, 2);
    EXPECT_EQ(decode_dib(dib)[2], 0xFF000080u); // the top row came first
}

TEST_F(BmpFileTest, DamagedFilesAndPictures)
{
    EXPECT_EQ(OSReadBMPFile(nullptr, null_handle), GEN_ERR_NULL_POINTER);
    FileSpec missing;
    // Making a file spec succeeds for a file that does not exist; the error comes from reading it.
    ASSERT_EQ(FAPathToFileSpec(&missing, ::testing::TempDir() + "velto_none.bmp", true), 0);
    EXPECT_EQ(OSReadBMPFile(&missing, picture.get()), GEN_ERR_NOT_FOUND);
    BmpSpec rgb;
    rgb.pixels = testing::rows24(2, 2, [](int32_t, int32_t) { return 0u; });
    std::vector<uint8_t> whole = make_bmp(rgb);
    // The cuts fall inside the 14-byte file header, inside the image header that ends at byte 54,
    // and one byte before the end of the pixels.
    for (size_t cut : {size_t(10), size_t(40), whole.size() - 1}) {
        FileSpec spec = write(std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(cut)));
        EXPECT_EQ(OSReadBMPFile(&spec, picture.get()), GEN_ERR_BAD_FORMAT) << cut;
    }
    // Four bytes for each of these colours overflow 32 bits, and the count must be refused even at
    // 24 bits a pixel.
    rgb.colors_used = 0x7FFFFFFF;
    FileSpec spec = write(make_bmp(rgb));
    EXPECT_EQ(OSReadBMPFile(&spec, picture.get()), GEN_ERR_BAD_FORMAT);

    // A 4 by 4 image at 24 bits needs 48 bytes of pixels, and only 10 are stored.
    PictureInfo info{4, 4, 1, 24};
    OwnedHandle bad(store_picture(null_handle, info, {}, std::vector<uint8_t>(10)));
    DibRecord dib;
    EXPECT_EQ(dib_of_picture(bad.get(), &dib), GEN_ERR_BAD_FORMAT);
    // Twenty bytes cannot even hold the 92-byte header.
    OwnedHandle tiny(MHAllocHandle(20));
    EXPECT_EQ(dib_of_picture(tiny.get(), &dib), GEN_ERR_BAD_FORMAT);
}

} // namespace
} // namespace velto
