/*
 * Builds palettes from fixed lists, formulas, stored tables or counted colours. Each builder
 * returns a new Palette that the caller owns, and OSSetPaletteEntry changes one in place. A
 * histogram is filled by calls to add, after which most_frequent reduces it to 256 entries. The
 * colour-count switch is only stored here and affects none of the palettes built.
 */
#include "platform/graphics/palette.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace velto {

namespace {

constexpr PaletteEntry grey(int level)
{
    auto c = static_cast<uint8_t>(level);
    return {c, c, c, 0};
}

Palette from_list(std::initializer_list<PaletteEntry> list)
{
    return Palette{std::vector<PaletteEntry>(list)};
}

// Levels must stay within 0 to 255, as grey keeps only the low byte: 16 entries in steps of 17 run
// from 255 down to 0.
Palette grey_steps(int count, int step, bool descending)
{
    Palette out;
    for (int i = 0; i < count; ++i)
        out.entries.push_back(grey(descending ? 255 - i * step : i * step));
    return out;
}

// The cube of six levels per channel, red slowest, without its all-zero corner;
// then ramps of red, green, blue and grey, and black last.
Palette web_colours()
{
    constexpr std::array<int, 6> cube = {255, 204, 153, 102, 51, 0};
    // These are the multiples of 17 that the cube lacks, so no colour comes twice.
    constexpr std::array<int, 10> ramp = {238, 221, 187, 170, 136, 119, 85, 68, 34, 17};
    Palette out;
    for (int r : cube)
        for (int g : cube)
            for (int b : cube)
                if (r || g || b)
                    out.entries.push_back({uint8_t(r), uint8_t(g), uint8_t(b), 0});
    // Channel 3 sets all three components, for grey. The total is 215 + 4 * 10 + 1 = 256 entries.
    for (int channel = 0; channel < 4; ++channel)
        for (int level : ramp) {
            auto c = static_cast<uint8_t>(level);
            out.entries.push_back({channel == 0 || channel == 3 ? c : uint8_t(0),
                                   channel == 1 || channel == 3 ? c : uint8_t(0),
                                   channel == 2 || channel == 3 ? c : uint8_t(0), 0});
        }
    out.entries.push_back(grey(0));
    return out;
}

Palette sixteen_colours()
{
    return from_list({grey(255),
                      {178, 252, 1, 0},
                      {255, 100, 2, 0},
                      {221, 8, 6, 0},
                      {242, 8, 132, 0},
                      {70, 0, 165, 0},
                      {0, 0, 212, 0},
                      {2, 171, 234, 0},
                      {31, 183, 20, 0},
                      {0, 100, 17, 0},
                      {86, 44, 5, 0},
                      {144, 113, 58, 0},
                      grey(192),
                      grey(128),
                      grey(64),
                      grey(0)});
}

bool colour_count_on = true;

// Five bits of red, six of green and five of blue, so the result runs from 0 to 65535. (255, 128,
// 0) gives 63488 + 1024 + 0 = 64512.
int32_t cell_of(uint8_t red, uint8_t green, uint8_t blue)
{
    return (red / 8) * 2048 + (green / 4) * 32 + blue / 8;
}

// The bits dropped by cell_of come back as zeros: 64512 gives (248, 128, 0), and white becomes
// (248, 252, 248).
PaletteEntry colour_of_cell(int32_t index)
{
    return {static_cast<uint8_t>(index / 2048 * 8), static_cast<uint8_t>((index & 0x7E0) / 8),
            static_cast<uint8_t>((index * 8) & 0xFF), 0};
}

} // namespace

std::optional<Palette> OSNewStockPalette(int32_t code)
{
    switch (code) {
    case palette_black_white:
        return from_list({grey(255), grey(0)});
    case palette_four_greys:
        return from_list({grey(255), grey(170), grey(85), grey(0)});
    case palette_sixteen_greys:
        return grey_steps(16, 17, true);
    case palette_all_greys:
        return grey_steps(256, 1, false);
    case palette_four_colours:
        return from_list({grey(255), grey(127), {153, 255, 0, 0}, grey(0)});
    case palette_sixteen_colours:
        return sixteen_colours();
    case palette_web_colours:
        return web_colours();
    default:
        return std::nullopt;
    }
}

Result OSSetPaletteEntry(Palette* palette, int32_t n, int32_t red, int32_t green, int32_t blue, int32_t flags)
{
    if (!palette)
        return GEN_ERR_NULL_POINTER;
    auto count = static_cast<int32_t>(palette->entries.size());
    if (n == 0)
        return count;
    if (n < 0 || n > count)
        return GEN_ERR_OUT_OF_RANGE;
    auto component = [flags](int32_t value) {
        // A 16-bit 0xFF00 gives 255; with the flag, the low byte is taken and anything above it is
        // lost.
        return static_cast<uint8_t>(flags & palette_eight_bit_components ? value : value >> 8);
    };
    palette->entries[n - 1] = {component(red), component(green), component(blue), 0};
    return count;
}

Result OSDisposePalette(std::optional<Palette>& palette)
{
    palette.reset();
    return 0;
}

Palette OSHalftonePalette()
{
    Palette out;
    // Eight levels of red change fastest, then eight of green, then four of blue. The last entry
    // is (224, 224, 192), so there is no pure white.
    for (int i = 0; i < 256; ++i)
        out.entries.push_back({static_cast<uint8_t>(i % 8 * 32), static_cast<uint8_t>(i / 8 % 8 * 32),
                               static_cast<uint8_t>(i / 64 * 64), 0});
    return out;
}

Palette OSPaletteFromTable(std::span<const uint8_t> table, int32_t count)
{
    Palette out;
    // Only the three bytes read must be present, so 11 bytes still give 3 entries. A negative
    // count gives none.
    for (size_t i = 0; i < static_cast<size_t>(std::max(count, 0)) && i * 4 + 3 <= table.size(); ++i)
        out.entries.push_back({table[i * 4 + 2], table[i * 4 + 1], table[i * 4], 0});
    return out;
}

void set_palette_colour_count(bool on)
{
    colour_count_on = on;
}

bool palette_colour_count()
{
    return colour_count_on;
}

void ColourHistogram::add(uint8_t red, uint8_t green, uint8_t blue)
{
    uint16_t& cell = counts_[static_cast<size_t>(cell_of(red, green, blue))];
    // Stopping at the limit keeps a very common colour from wrapping to 0 and dropping out of the
    // palette.
    if (cell < 65535)
        ++cell;
}

// Each round takes the largest count left; ties among the later cells go to the
// one nearest the end, and the front cell keeps its turn unless a later one beats it.
Palette ColourHistogram::most_frequent() const
{
    struct Cell
    {
        uint16_t count;
        int32_t index;
    };
    std::vector<Cell> used;
    for (size_t i = 0; i < counts_.size(); ++i)
        if (counts_[i])
            used.push_back({counts_[i], static_cast<int32_t>(i)});
    Palette out;
    for (size_t front = 0; front < 256; ++front) {
        // Black pads the result, so it has 256 entries however few colours were counted.
        if (front >= used.size()) {
            out.entries.push_back({});
            continue;
        }
        size_t taken = front;
        // Counts 5, 9, 9, 2 pick the third cell first, then after the swap the second, the first
        // and the fourth.
        for (size_t i = front + 1; i < used.size(); ++i)
            if (used[i].count > used[front].count && used[i].count >= used[taken].count)
                taken = i;
        std::swap(used[front], used[taken]);
        out.entries.push_back(colour_of_cell(used[front].index));
    }
    return out;
}

} // namespace velto
