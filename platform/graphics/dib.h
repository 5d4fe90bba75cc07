#pragma once
// Device-independent bitmaps: a 40-byte information header, a colour table
// and pixel rows (bottom row first unless the height is negative), kept in one
// block with the image's palette. BMP images in memory are read into them and
// they are decoded into plain pixels for drawing. The host adds the device
// bitmap made from them (platform/host/bitmaps.h).

#include "platform/core/error.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/palette.h"
#include "platform/host/draw.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velto {

inline constexpr size_t bitmap_header_size = 40;
inline constexpr size_t core_header_size = 12; // the old style, with 16-bit sizes
inline constexpr size_t bmp_file_header_size = 14;
inline constexpr uint16_t bmp_signature = 0x4D42; // "BM"

enum BitmapCompression : uint32_t
{
    compression_none = 0,
    compression_rle8 = 1,
    compression_rle4 = 2,
    compression_bit_fields = 3,
};

struct BitmapHeader
{
    uint32_t size = bitmap_header_size;
    int32_t width = 0;
    int32_t height = 0; // negative: top row first
    uint16_t planes = 1;
    uint16_t bit_count = 0;
    uint32_t compression = compression_none;
    uint32_t image_size = 0;
    int32_t x_per_metre = 0;
    int32_t y_per_metre = 0;
    uint32_t colors_used = 0;
    uint32_t colors_important = 0;

    int32_t rows() const { return height < 0 ? -height : height; }
    int64_t row_bytes() const { return (int64_t{bit_count} * width + 31) / 32 * 4; }
};

// The stored 40-byte form, little-endian.
BitmapHeader read_bitmap_header(std::span<const uint8_t, bitmap_header_size> in);
void write_bitmap_header(std::span<uint8_t, bitmap_header_size> out, const BitmapHeader& header);

// Entries in the colour table: the header's count, else every colour of an
// indexed depth, else none.
int32_t dib_colour_count(const BitmapHeader& header);
// Bytes of the colour table (with the three masks of bit-field images).
int64_t dib_table_size(const BitmapHeader& header);

struct DibRecord
{
    BitmapHeader header;
    uint16_t row_bytes = 0;
    uint16_t colour_count = 0;
    Rect rect;
    std::vector<uint8_t> block; // header, colour table, pixel rows; empty when allocation failed
    std::optional<Palette> palette;
    DrawObject device_bitmap = no_object;
    int32_t header_and_table_size = 0;
    int32_t pixel_size = 0;
    bool table_holds_indices = false; // rewritten to draw through the palette

    std::span<uint8_t> table() { return std::span(block).subspan(bitmap_header_size, table_bytes()); }
    std::span<const uint8_t> table() const
    {
        return std::span(block).subspan(bitmap_header_size, table_bytes());
    }
    std::span<uint8_t> pixels() { return std::span(block).subspan(size_t(header_and_table_size)); }
    std::span<const uint8_t> pixels() const
    {
        return std::span(block).subspan(size_t(header_and_table_size));
    }

private:
    size_t table_bytes() const
    {
        return block.empty() ? 0 : size_t(header_and_table_size) - bitmap_header_size;
    }
};

// An empty image of the rectangle's size; the table comes from the palette
// for 8 bits or fewer. Answers 0, leaving no block when allocation fails.
Result OSNewDib(DibRecord* record, const Rect& rect, int32_t bit_count, const Palette* palette);
// A header, colour table and rows, checked against each other.
[[nodiscard]] Result dib_from_parts(DibRecord* record, const BitmapHeader& header,
                                    std::span<const uint8_t> table, std::span<const uint8_t> pixels);
// A BMP file image in memory; GEN_ERR_BAD_FORMAT (the record left empty) when a part comes short.
[[nodiscard]] Result read_bmp_image(DibRecord* record, std::span<const uint8_t> data);
// The block without the device bitmap and the palette.
void free_dib_block(DibRecord* record);

int32_t OSGetDibRowBytes(const DibRecord* record);
// Row n as stored; null beyond the height.
uint8_t* OSGetDibRow(DibRecord* record, int32_t n);
void OSGetDibRect(const DibRecord* record, Rect* out);
void OSFlipDibRows(DibRecord* record);

// The palette an image draws with: its own table, or one counted from its colours.
std::optional<Palette> OSPaletteForDib(const BitmapHeader& header, std::span<const uint8_t> table,
                                       std::span<const uint8_t> pixels);
[[nodiscard]] Result OSMakeDibPalette(DibRecord* record);

// The image as 0xAARRGGBB pixels, top row first; empty when it cannot be decoded.
std::vector<uint32_t> decode_dib(const DibRecord& record);

} // namespace velto
