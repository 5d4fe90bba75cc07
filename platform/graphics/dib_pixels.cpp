/*
 * Turns stored pixel rows into 0xAARRGGBB values for drawing, or counts their colours to make a
 * palette. Both jobs first check that the rows are complete, because the pixel reader does no
 * bounds checks, then walk the image from the top whatever its storage order. Indexed pixels go
 * through a colour list built once per image, 16- and 32-bit ones through channel masks, and
 * 24-bit ones are taken as they are. Bad masks make decoding answer nothing, while counting falls
 * back to the halftone palette.
 */
#include "platform/graphics/dib_pixels.h"

#include "platform/graphics/bytes.h"
#include "platform/graphics/dialogs.h"

#include <bit>

namespace velto {

namespace {

std::optional<ChannelMask> channel(uint32_t mask)
{
    if (mask == 0)
        return std::nullopt;
    int32_t shift = std::countr_zero(mask);
    int32_t bits = std::popcount(mask);
    // For a single run, the zeros above it, the zeros below it and its own bits add up to 32.
    // 0x07E0 gives 21 + 5 + 6 = 32; 0x5, with a gap, gives 29 + 0 + 2 = 31 and is refused.
    if (std::countl_zero(mask) + shift + bits != 32)
        return std::nullopt; // not one run of bits
    // Only the top 8 bits of a wide channel are kept, so a value fits a byte. The ten-bit mask
    // 0x3FF00000 becomes 0x3FC00000 and its shift goes from 20 to 22.
    while (bits > 8) {
        mask &= mask - 1; // drops the lowest bit
        ++shift;
        --bits;
    }
    return ChannelMask{mask, shift, bits};
}

// A bit-field table under 12 bytes falls through to the defaults: five bits per channel for 16-bit
// pixels, eight for the others.
std::array<uint32_t, 3> raw_masks(const BitmapHeader& header, std::span<const uint8_t> table)
{
    if (header.compression == compression_bit_fields && table.size() >= 12)
        return {load_le<uint32_t>(table.data(), 0), load_le<uint32_t>(table.data(), 4),
                load_le<uint32_t>(table.data(), 8)};
    if (header.bit_count == 16)
        return {0x7C00, 0x03E0, 0x001F};
    return {0xFF0000, 0xFF00, 0xFF};
}

constexpr uint32_t argb(uint8_t r, uint8_t g, uint8_t b)
{
    return 0xFF000000u | uint32_t{r} << 16 | uint32_t{g} << 8 | b;
}

// The leftmost pixel sits in the highest bits of a byte: at 1 bit, x = 10 reads byte 1 shifted
// right by 5. The caller must keep x within the row.
uint32_t pixel_value(const uint8_t* row, int32_t x, int32_t bits)
{
    switch (bits) {
    case 1:
        return row[x / 8] >> (7 - x % 8) & 1;
    case 4:
        return row[x / 2] >> (x % 2 ? 0 : 4) & 0xF;
    case 8:
        return row[x];
    case 16:
        return load_le<uint16_t>(row, size_t(x) * 2);
    case 24:
        // Blue is stored first, so the result is already 0xRRGGBB.
        return uint32_t{row[x * 3]} | uint32_t{row[x * 3 + 1]} << 8 | uint32_t{row[x * 3 + 2]} << 16;
    default:
        return load_le<uint32_t>(row, size_t(x) * 4);
    }
}

struct IndexedColours
{
    std::vector<uint32_t> colours;
    // A pixel may index past a short table; it then shows as opaque black.
    uint32_t at(uint32_t index) const { return index < colours.size() ? colours[index] : argb(0, 0, 0); }
};

IndexedColours indexed_colours(const BitmapHeader& header, std::span<const uint8_t> table,
                               const Palette* through)
{
    IndexedColours out;
    auto count = static_cast<size_t>(dib_colour_count(header));
    for (size_t i = 0; i < count; ++i) {
        if (through) {
            // Here the table holds 16-bit palette indices. One missing from a short table counts
            // as 0, and one past the palette's end gives a default entry.
            uint16_t n = i * 2 + 2 <= table.size() ? load_le<uint16_t>(table.data(), i * 2) : 0;
            PaletteEntry e = n < through->entries.size() ? through->entries[n] : PaletteEntry{};
            out.colours.push_back(argb(e.red, e.green, e.blue));
        } else if (i * 4 + 3 <= table.size()) {
            // Colours are stored blue, green, red. Entries past the table's end are left out,
            // which shortens the list that at() checks against.
            out.colours.push_back(argb(table[i * 4 + 2], table[i * 4 + 1], table[i * 4]));
        }
    }
    return out;
}

// The product is taken in 64 bits, so large dimensions can't wrap round and pass the check.
bool rows_present(const BitmapHeader& header, std::span<const uint8_t> pixels)
{
    return header.width > 0 && header.height != 0 &&
           header.row_bytes() * header.rows() <= int64_t(pixels.size());
}

// Row y counted from the top.
const uint8_t* row_from_top(const BitmapHeader& header, std::span<const uint8_t> pixels, int32_t y)
{
    // With three rows stored bottom first, y = 0 reads stored row 2.
    int32_t stored = header.height < 0 ? y : header.rows() - 1 - y;
    return pixels.data() + size_t(stored) * size_t(header.row_bytes());
}

} // namespace

// One empty or broken mask fails the whole set, so callers never get a partial one.
std::optional<std::array<ChannelMask, 3>> channel_masks(const BitmapHeader& header,
                                                        std::span<const uint8_t> table)
{
    std::array<uint32_t, 3> raw = raw_masks(header, table);
    std::array<ChannelMask, 3> out;
    for (size_t i = 0; i < 3; ++i) {
        std::optional<ChannelMask> one = channel(raw[i]);
        if (!one)
            return std::nullopt;
        out[i] = *one;
    }
    return out;
}

std::vector<uint32_t> decode_pixels(const BitmapHeader& header, std::span<const uint8_t> table,
                                    std::span<const uint8_t> pixels, const Palette* through)
{
    if (!rows_present(header, pixels) ||
        (header.compression != compression_none && header.compression != compression_bit_fields))
        return {};
    bool indexed = header.bit_count <= 8;
    IndexedColours colours = indexed ? indexed_colours(header, table, through) : IndexedColours{};
    std::optional<std::array<ChannelMask, 3>> masks;
    // For other depths the masks stay unset, and the loop below uses that to tell 24-bit pixels
    // apart.
    if (header.bit_count == 16 || header.bit_count == 32)
        if (!(masks = channel_masks(header, table)))
            return {};
    std::vector<uint32_t> out;
    out.reserve(size_t(header.width) * size_t(header.rows()));
    for (int32_t y = 0; y < header.rows(); ++y) {
        const uint8_t* row = row_from_top(header, pixels, y);
        for (int32_t x = 0; x < header.width; ++x) {
            // A 24-bit value needs just the opaque alpha added, as its channels are already in
            // place.
            uint32_t p = pixel_value(row, x, header.bit_count);
            if (indexed)
                out.push_back(colours.at(p));
            else if (masks)
                out.push_back(argb((*masks)[0].full(p), (*masks)[1].full(p), (*masks)[2].full(p)));
            else
                out.push_back(0xFF000000u | p);
        }
    }
    return out;
}

Palette counted_palette(const BitmapHeader& header, std::span<const uint8_t> table,
                        std::span<const uint8_t> pixels)
{
    if (!rows_present(header, pixels))
        return OSHalftonePalette();
    std::optional<std::array<ChannelMask, 3>> masks;
    // 24-bit images have no masks and skip this test.
    if (header.bit_count != 24 && !(masks = channel_masks(header, table))) {
        (void)alert_with_caption(
            alert_information, "Problem?",
            "These DWORD masks look strange!\n\nI'm going to substitute a halftone palette.");
        return OSHalftonePalette();
    }
    // Rows of 16-bit images count their padding pixel too.
    int32_t width = header.bit_count == 16 ? (header.width + 1) & ~1 : header.width;
    // Counting the padding pixel stays inside the row: a width of 5 becomes 6, and six 16-bit
    // pixels take the 12 bytes that row_bytes() gives for five.
    ColourHistogram histogram;
    for (int32_t y = 0; y < header.rows(); ++y) {
        const uint8_t* row = row_from_top(header, pixels, y);
        for (int32_t x = 0; x < width; ++x) {
            uint32_t p = pixel_value(row, x, header.bit_count);
            // take() only shifts a channel up, so a full five-bit value counts as 248, where
            // full() would draw it as 255.
            if (masks)
                histogram.add((*masks)[0].take(p), (*masks)[1].take(p), (*masks)[2].take(p));
            else
                histogram.add(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p));
        }
    }
    return histogram.most_frequent();
}

} // namespace velto
