#pragma once
// Palettes: the colours an indexed image draws with, the stock ones the
// program offers, and the palette chosen for a true-colour image by counting
// its most frequent colours. The screen shows every colour, so palettes only
// name colours here; nothing is realised.

#include "platform/core/error.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velto {

struct PaletteEntry
{
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t flags = 0;
    constexpr bool operator==(const PaletteEntry&) const = default;
};

struct Palette
{
    std::vector<PaletteEntry> entries;
};

enum StockPalette : int32_t
{
    palette_black_white = 0x21,
    palette_four_greys = 0x22,
    palette_sixteen_greys = 0x24,
    palette_all_greys = 0x28,
    palette_four_colours = 0x42,
    palette_sixteen_colours = 0x44,
    palette_web_colours = 0x48,
};

// None for a code that names no stock palette.
std::optional<Palette> OSNewStockPalette(int32_t code);

enum PaletteEntryFlags : int32_t
{
    palette_eight_bit_components = 0x2, // else 16-bit components, of which the high bytes count
};
// n 0 only counts; n from 1 sets entry n - 1. Answers the entry count.
[[nodiscard]] Result OSSetPaletteEntry(Palette* palette, int32_t n, int32_t red, int32_t green, int32_t blue,
                                       int32_t flags);
Result OSDisposePalette(std::optional<Palette>& palette);
Palette OSHalftonePalette();
// From `count` 4-byte entries stored blue, green, red and one byte not read.
Palette OSPaletteFromTable(std::span<const uint8_t> table, int32_t count);

// The framework's colour-count switch (on at start): true-colour images get a
// palette of their most frequent colours, else the halftone one.
void set_palette_colour_count(bool on);
[[nodiscard]] bool palette_colour_count();

// Counts 5-6-5 colours: one cell per colour, each stopping at 65535.
class ColourHistogram
{
public:
    ColourHistogram() : counts_(65536) {}
    void add(uint8_t red, uint8_t green, uint8_t blue);
    // The 256 most frequent colours, most frequent first; black where fewer were seen.
    Palette most_frequent() const;

private:
    std::vector<uint16_t> counts_;
};

} // namespace velto
