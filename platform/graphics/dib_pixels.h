#pragma once
// Inside the bitmap layer: reading pixels of every depth, for drawing and for
// counting colours.

#include "platform/graphics/dib.h"

#include <array>
#include <optional>

namespace velto {

// One colour channel of a bit-field pixel: its mask reduced to at most 8 bits.
struct ChannelMask
{
    uint32_t mask = 0;
    int32_t shift = 0; // the mask's lowest bit
    int32_t bits = 0;
    uint8_t take(uint32_t pixel) const
    {
        return static_cast<uint8_t>(((pixel & mask) >> shift) << (8 - bits));
    }
    // The same stretched to the whole 0 to 255 range, for showing it.
    uint8_t full(uint32_t pixel) const
    {
        uint32_t top = (1u << bits) - 1;
        return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / top);
    }
};

// The red, green and blue masks of a 16- or 32-bit image; none when one is not a single run of bits.
std::optional<std::array<ChannelMask, 3>> channel_masks(const BitmapHeader& header,
                                                        std::span<const uint8_t> table);

// Top row first, 0xAARRGGBB; `through` maps indices when the table holds palette indices.
std::vector<uint32_t> decode_pixels(const BitmapHeader& header, std::span<const uint8_t> table,
                                    std::span<const uint8_t> pixels, const Palette* through);

// The 256 most frequent colours of a 16-, 24- or 32-bit image, or the halftone
// palette when its masks are strange (the user is told) or its rows are short.
Palette counted_palette(const BitmapHeader& header, std::span<const uint8_t> table,
                        std::span<const uint8_t> pixels);

} // namespace velto
