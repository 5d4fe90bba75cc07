/*
 * Lays out a BMP image from a BmpSpec as file header, info header, table and pixels, while rows24
 * produces pixel data for it. Fields are written as given, with no check that they agree with each
 * other or with the pixels.
 */
#pragma once
// BMP file images built in memory for the bitmap tests.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace velto::testing {

struct BmpSpec
{
    int32_t width = 2;
    int32_t height = 2; // negative: top row first
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t colors_used = 0;
    uint32_t header_size = 40;
    int32_t x_per_metre = 0;
    std::vector<uint8_t> table; // as stored (masks first for bit fields)
    std::vector<uint8_t> pixels;
};

// Copying bytes works at unaligned offsets such as 10 and keeps the host's byte order, so the
// result is a valid BMP field on little-endian machines. The vector must already reach past at +
// sizeof value.
template <typename T>
void put(std::vector<uint8_t>& out, size_t at, T value)
{
    std::memcpy(out.data() + at, &value, sizeof value);
}

inline std::vector<uint8_t> make_bmp(const BmpSpec& s)
{
    size_t bits_at = 14 + s.header_size + s.table.size();
    std::vector<uint8_t> out(bits_at);
    out[0] = 'B';
    out[1] = 'M';
    put<uint32_t>(out, 2, uint32_t(bits_at + s.pixels.size()));
    put<uint32_t>(out, 10, uint32_t(bits_at));
    put<uint32_t>(out, 14, s.header_size);
    // The 12-byte header stores width and height in 16 bits and has no place for compression,
    // resolution or colour count, so those are dropped. With another size the fields run up to
    // byte 50, so header and table together need at least 36 bytes.
    if (s.header_size == 12) {
        put<uint16_t>(out, 18, uint16_t(s.width));
        put<uint16_t>(out, 20, uint16_t(s.height));
        put<uint16_t>(out, 22, 1);
        put<uint16_t>(out, 24, s.bits);
    } else {
        put<int32_t>(out, 18, s.width);
        put<int32_t>(out, 22, s.height);
        put<uint16_t>(out, 26, 1);
        put<uint16_t>(out, 28, s.bits);
        put<uint32_t>(out, 30, s.compression);
        put<int32_t>(out, 38, s.x_per_metre);
        put<int32_t>(out, 42, s.x_per_metre);
        put<uint32_t>(out, 46, s.colors_used);
    }
    std::copy(s.table.begin(), s.table.end(), out.begin() + 14 + std::ptrdiff_t(s.header_size));
    out.insert(out.end(), s.pixels.begin(), s.pixels.end());
    return out;
}

// 24-bit rows, bottom row first, each pixel blue, green, red.
inline std::vector<uint8_t> rows24(int32_t width, int32_t height, uint32_t (*colour)(int32_t x, int32_t y))
{
    // Rows are padded to a multiple of 4 bytes: width 2 gives (48 + 31) / 32 * 4 = 8, 6 for the
    // pixels and 2 left zero.
    size_t row_bytes = (size_t(width) * 24 + 31) / 32 * 4;
    std::vector<uint8_t> out(row_bytes * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint32_t c = colour(x, height - 1 - y); // 0xRRGGBB, y from the top
            uint8_t* p = out.data() + size_t(y) * row_bytes + size_t(x) * 3;
            p[0] = uint8_t(c);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c >> 16);
        }
    return out;
}

} // namespace velto::testing
