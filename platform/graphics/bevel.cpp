/*
 * Works out the coloured strips that make up a bevelled edge and leaves the painting to the
 * caller. bevel_strips picks the width and colours from the flags, and add_ring adds four strips
 * for each ring. Plain bevels have one ring, etched ones two; in monochrome there is one black
 * ring, optionally patterned.
 */
#include "platform/graphics/bevel.h"

namespace velto {

namespace {

template <typename Shade>
Color per_channel(Color c, Shade shade)
{
    return rgb(shade(red_of(c)), shade(green_of(c)), shade(blue_of(c)));
}

struct EdgePair
{
    Color top_left;
    Color bottom_right;
};

// One ring of width w: the top-left colour owns the top row up to the right
// edge and the left column down to the bottom edge; the corners meet.
void add_ring(std::vector<BevelStrip>& out, const Rect& r, int32_t w, EdgePair colors)
{
    // The strips do not overlap: for a rectangle 0, 0, 10, 10 and width 2 they are (0,0,8,2),
    // (0,2,2,8), (8,0,10,10) and (0,8,8,10). monochrome_strips relies on the two top-left strips
    // coming first.
    out.push_back({{r.left, r.top, r.right - w, r.top + w}, colors.top_left});
    out.push_back({{r.left, r.top + w, r.left + w, r.bottom - w}, colors.top_left});
    out.push_back({{r.right - w, r.top, r.right, r.bottom}, colors.bottom_right});
    out.push_back({{r.left, r.bottom - w, r.right - w, r.bottom}, colors.bottom_right});
}

Color base_color(int32_t flags, const Color* base, Color background)
{
    if (base)
        return *base;
    if (flags & bevel_from_background)
        return per_channel(background, [](uint8_t c) { return static_cast<uint8_t>(c / 2); });
    return rgb(128, 128, 128);
}

// The light falls from the top left, so sunken swaps the pair. With bevel_from_background and no
// base colour, a background channel of 200 gives base 100, then 177 for the light side and 50 for
// the dark.
EdgePair raised_or_sunken(int32_t flags, Color base)
{
    bool sunken = flags & bevel_sunken;
    if (flags & bevel_from_background)
        return sunken ? EdgePair{dark_shade(base), light_shade(base)}
                      : EdgePair{light_shade(base), dark_shade(base)};
    return sunken ? EdgePair{base, white} : EdgePair{white, base};
}

std::vector<BevelStrip> monochrome_strips(const Rect& rect, int32_t flags, int32_t w)
{
    std::vector<BevelStrip> out;
    // Etched turns the patterns off, leaving the ring plain black.
    bool patterns = (flags & bevel_mono_patterns) && !(flags & bevel_etched);
    int32_t first = flags & bevel_sunken ? pattern_black : pattern_grey;
    int32_t second = first == pattern_black ? pattern_grey : pattern_black;
    add_ring(out, rect, w, {black, black});
    if (patterns)
        for (size_t i = 0; i < out.size(); ++i)
            out[i].pattern = i < 2 ? first : second;
    return out;
}

} // namespace

Color dark_shade(Color base)
{
    return per_channel(base, [](uint8_t c) { return static_cast<uint8_t>(c / 2); });
}

Color light_shade(Color base)
{
    // Goes halfway to white: 0 becomes 127 and 255 stays 255.
    return per_channel(base, [](uint8_t c) { return static_cast<uint8_t>((c * 128 + 32767) / 256); });
}

std::vector<BevelStrip> bevel_strips(const Rect& rect, int32_t flags, const Color* base, Color background)
{
    int32_t w = flags & bevel_thin ? 1 : 2;
    if (flags & bevel_monochrome)
        return monochrome_strips(rect, flags, w);
    Color color = base_color(flags, base, background);
    std::vector<BevelStrip> out;
    if (flags & bevel_etched) {
        add_ring(out, rect, w, {color, white});
        // The inner ring lies directly inside the outer one with the colours swapped, which makes
        // the groove; the whole edge is then 2 units wide when thin and 4 otherwise.
        add_ring(out, rect.inset(w, w), w, {white, color});
    } else {
        add_ring(out, rect, w, raised_or_sunken(flags, color));
    }
    return out;
}

} // namespace velto
