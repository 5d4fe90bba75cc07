// Pictures and bitmaps drawn scaled and clipped; the PNG shows them to a person.
#include "canvas_fixture.h"
#include "platform/graphics/picture.h"
#include "platform/host/bitmaps.h"
#include "platform/host/draw_state.h"

#include <cstdlib>
#include <vector>

namespace velto {
namespace {

// Draws one generated picture through the picture, bitmap and packed bitmap calls, then exercises
// the drawing state they depend on. The red frame shows where an image ends and the blue field
// shows where it was cut, so single pixels reveal scale and clipping. The state tests change
// origin and clip, fill far beyond the canvas and look at what got through. Saved states are
// records held by the caller, restored in reverse order of nesting.
constexpr Color frame_colour = rgb(200, 0, 0);
constexpr Color field_colour = rgb(0, 90, 200);

// A 40 x 30 picture: a red frame a pixel wide round a blue field with a white diagonal.
OwnedHandle sample_picture(int32_t per_metre)
{
    PictureInfo info{40, 30, 1, 24, per_metre, per_metre};
    std::vector<uint8_t> rows(size_t(info.image_size()));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // The edge is tested before the diagonal, so the corners (0, 0) and (29, 29) are red,
            // not white.
            bool edge = x == 0 || y == 0 || x == 39 || y == 29;
            Color c = edge ? frame_colour : x == y ? white : field_colour;
            // Rows are stored bottom-up: y = 0 goes to row 29 and y = 29 to row 0. row_bytes()
            // gives the stride, and each pixel holds blue, green, red.
            uint8_t* p = rows.data() + size_t(29 - y) * size_t(info.row_bytes()) + size_t(x) * 3;
            p[0] = blue_of(c), p[1] = green_of(c), p[2] = red_of(c);
        }
    return OwnedHandle(store_picture(null_handle, info, {}, rows));
}

class PictureTest : public CanvasTest
{
protected:
    void SetUp() override { make_canvas(320, 200, 2.0); }
    // Smoothed and quantised colours come within a few steps of their own.
    bool near(int x, int y, Color wanted) const
    {
        Color got = at(x, y);
        // Each channel may differ by up to 12, so 200 accepts 188 to 212.
        auto close = [](int a, int b) { return std::abs(a - b) <= 12; };
        return close(red_of(got), red_of(wanted)) && close(green_of(got), green_of(wanted)) &&
               close(blue_of(got), blue_of(wanted));
    }
};

TEST_F(PictureTest, ScaledClippedAndStretched)
{
    OwnedHandle screen = sample_picture(3780); // 96 dots per inch
    OwnedHandle fine = sample_picture(7559);   // 192: half the size on the screen
    Color grey = rgb(230, 230, 230);
    OSFillRectColor({0, 0, 320, 200}, &grey);
    EXPECT_EQ(OSDrawPictureScaled(screen.get(), {10, 10, 60, 50}, 0, 0), 0); // whole
    EXPECT_EQ(OSDrawPictureScaled(screen.get(), {70, 10, 95, 30}, 0, 0), 0); // clipped
    EXPECT_EQ(OSDrawPictureScaled(fine.get(), {110, 10, 160, 50}, 0, 0), 0);
    EXPECT_EQ(OSDrawPictureScaled(screen.get(), {170, 10, 310, 90}, 0, bitmap_stretch), 0);
    // The target of 192 dots per inch doubles a 96 dpi picture to 80 x 60, so from (10, 60) its
    // last pixel is (89, 119).
    EXPECT_EQ(OSDrawPictureScaled(screen.get(), {10, 60, 160, 190}, 192, 0), 0); // twice the size
    Rect part{0, 0, 20, 15};
    // The 20 x 15 part grows four times to fill 80 x 60.
    EXPECT_EQ(OSDrawPicture(screen.get(), {170, 100, 250, 160}, &part, bitmap_stretch), 0);
    save("pictures");

    EXPECT_EQ(at(10, 10), frame_colour);
    EXPECT_EQ(at(49, 39), frame_colour); // natural size ends at 50 x 40
    EXPECT_EQ(at(50, 40), grey);
    EXPECT_EQ(at(94, 29), field_colour); // cut at the rectangle
    EXPECT_EQ(at(95, 20), grey);
    // This is column 1, row 19 of the picture, inside the frame on all sides.
    EXPECT_EQ(at(71, 29), field_colour);      // no bottom frame: the picture went on below
    EXPECT_TRUE(near(120, 17, field_colour)); // 20 x 15 at 192 dots per inch
    EXPECT_EQ(at(130, 20), grey);
    EXPECT_EQ(at(120, 25), grey);
    EXPECT_TRUE(near(309, 89, frame_colour)); // stretched to the corner
    EXPECT_EQ(at(310, 50), grey);
    EXPECT_TRUE(near(89, 119, frame_colour)); // 80 x 60 from the target resolution
    EXPECT_EQ(at(90, 100), grey);
    EXPECT_TRUE(near(249, 130, field_colour)); // the top-left quarter, no right frame
}

TEST_F(PictureTest, DamagedPicturesDrawNothing)
{
    // The header promises 4000 x 4000 x 3 = 48,000,000 bytes but only 16 are stored, so drawing
    // has to refuse before reading rows.
    PictureInfo info{4000, 4000, 1, 24};
    OwnedHandle bad(store_picture(null_handle, info, {}, std::vector<uint8_t>(16)));
    EXPECT_EQ(OSDrawPictureScaled(bad.get(), {0, 0, 50, 50}, 0, 0), GEN_ERR_BAD_FORMAT);
    EXPECT_EQ(OSDrawPicture(bad.get(), {0, 0, 50, 50}, nullptr, 0), GEN_ERR_BAD_FORMAT);
    EXPECT_EQ(at(0, 0), white);
}

TEST_F(PictureTest, BitmapsPackedAndBackAgain)
{
    OwnedHandle picture = sample_picture(0);
    DibRecord dib;
    ASSERT_EQ(dib_of_picture(picture.get(), &dib), 0);
    ASSERT_EQ(OSMakeDeviceBitmap(&dib), 0);
    // A record that already has a device bitmap is refused, not given a second one.
    EXPECT_EQ(OSMakeDeviceBitmap(&dib), GEN_ERR_DUPLICATE);
    Rect size;
    ASSERT_EQ(OSGetBitmapRect(dib.device_bitmap, &size), 1);
    EXPECT_EQ(size, (Rect{0, 0, 40, 30}));
    OSDrawDib(nullptr, rect_of_destination, &dib, rect_of_image);
    // The 20 x 15 rectangle cuts the 40 x 30 bitmap: pixel (24, 19) shows its column 19, row 14.
    EXPECT_EQ(OSDrawBitmap(dib.device_bitmap, {5, 5, 25, 20}, nullptr, 0), 1); // clipped
    // Natural size uses only the left and top, so the zero right and bottom do no harm: the bitmap
    // covers 30 to 70 by 5 to 35.
    EXPECT_EQ(OSDrawBitmap(dib.device_bitmap, {30, 5, 0, 0}, nullptr, bitmap_natural_size), 1);

    OwnedHandle packed(OSPackBitmap(dib.device_bitmap, 0, 8, nullptr));
    ASSERT_TRUE(packed);
    EXPECT_EQ(OSStretchPackedDib(no_dc, {80, 5, 160, 65}, packed.get(), {0, 0, 40, 30}, RasterOp::copy), 1);
    // Takes a width and height, not a right and bottom: 170 + 20 ends the drawing before x = 190.
    EXPECT_EQ(OSDrawPackedDib(no_dc, 170, 5, 20, 50, packed.get(), RasterOp::copy), 1);
    OwnedHandle back(OSBitmapToPicture(null_handle, dib.device_bitmap));
    EXPECT_EQ(OSDrawPictureScaled(back.get(), {200, 5, 300, 100}, 0, 0), 0);
    save("bitmaps");
    OSDisposeDib(&dib);

    EXPECT_EQ(at(0, 0), frame_colour);
    EXPECT_EQ(at(24, 19), field_colour);
    EXPECT_EQ(at(25, 10), field_colour); // the rectangle ends; the one beneath goes on
    EXPECT_EQ(at(29, 29), frame_colour);
    EXPECT_EQ(at(69, 34), frame_colour);
    EXPECT_TRUE(near(159, 64, frame_colour));
    EXPECT_TRUE(near(189, 20, field_colour)); // packed at 8 bits keeps its colours near enough
    EXPECT_EQ(at(190, 20), white);
    EXPECT_EQ(at(200, 5), frame_colour);
    EXPECT_EQ(at(239, 34), frame_colour); // a bitmap turned picture keeps its rows upright
}

class DrawStateTest : public CanvasTest
{
protected:
    // An empty optional means no clip at all, which is different from a clip that lets nothing
    // through.
    bool clipped() const { return host::port_dc().state.clip.has_value(); }
    Point origin() const
    {
        Point p;
        OSGetPortOrigin(&p);
        return p;
    }
    void fill_all()
    {
        Color ink = black;
        // Reaches far past the canvas on all sides even with a shifted origin, so only the clip
        // decides what turns black.
        OSFillRectColor({-500, -500, 500, 500}, &ink);
    }
};

TEST_F(DrawStateTest, PushAndPopPutEverythingBack)
{
    Point shifted{-10, -5};
    DrawState state;
    OSPushDrawState(&state, &shifted, region_none, nullptr, 0); // no region, no rect: nothing shows
    EXPECT_EQ(origin(), shifted);
    fill_all();
    EXPECT_EQ(at(50, 50), white);
    OSPopDrawState(&state);
    EXPECT_FALSE(clipped());
    EXPECT_EQ(origin(), (Point{0, 0}));

    Rect cell{0, 0, 10, 10};
    OSPushDrawState(&state, &shifted, region_unclipped, nullptr, 0);
    EXPECT_EQ(origin(), (Point{0, 0})); // removing the clip takes the origin back to 0
    EXPECT_FALSE(clipped());
    // Changes the state already pushed, without a second push, so the single pop below still
    // undoes both. The cell counts in canvas coordinates here: taken relative to the origin (-10,
    // -5) it would cover 10 to 20 across.
    OSChangeDrawState(&state, &shifted, region_none, &cell, 0);
    EXPECT_EQ(origin(), shifted);
    fill_all();
    EXPECT_EQ(at(9, 9), black);
    EXPECT_EQ(at(10, 10), white);
    OSPopDrawState(&state);
    EXPECT_FALSE(clipped());
}

TEST_F(DrawStateTest, SecondSchemeWithinTheClip)
{
    Rect outer{20, 20, 60, 60};
    OSSetClipRect(&outer);
    Point scrolled{5, 5};
    DrawState shift;
    OSPushDrawState(&shift, &scrolled, region_none, nullptr, origin_relative | within_current_clip);
    // Subtracting the origin (5, 5) gives 25 to 95, and the outer clip ends it at 60, so black
    // runs from 25 to 59.
    Rect logical{30, 30, 100, 100}; // in the shifted coordinates: 25 to 95 on the canvas
    {
        // The scope puts the previous state back at its closing brace, which is why the origin is
        // scrolled again right after.
        DrawStateScope scope(origin_current, region_none, &logical, within_current_clip | rect_less_current);
        fill_all();
    }
    EXPECT_EQ(origin(), scrolled);
    EXPECT_EQ(at(25, 25), black);
    EXPECT_EQ(at(59, 59), black);
    EXPECT_EQ(at(24, 30), white);
    EXPECT_EQ(at(60, 30), white);
    {
        DrawStateScope nowhere(origin_zero, region_none, nullptr, draw_nowhere);
        Color ink = rgb(0, 255, 0);
        // Green would show at (40, 40) if draw_nowhere let anything through; the pixel stays
        // black.
        OSFillRectColor({-500, -500, 500, 500}, &ink);
    }
    EXPECT_EQ(at(40, 40), black);
    OSPopDrawState(&shift);
    // QRect takes x, y, width and height: the outer clip of 20 to 60 is back.
    EXPECT_EQ(host::port_dc().state.clip->boundingRect(), QRect(20, 20, 40, 40));
    EXPECT_EQ(origin(), (Point{0, 0}));
}

TEST_F(DrawStateTest, WindowStatesNestThroughTheirRecords)
{
    Rect clip{0, 0, 30, 30};
    OSSetClipRect(&clip);
    DrawState saved;
    OSSaveDrawState(&saved);
    Point offset{3, 4};
    OSOffsetClipRegion(&offset);
    EXPECT_EQ(host::port_dc().state.clip->boundingRect(), QRect(3, 4, 30, 30));
    // Moves the origin alone; the clip keeps its place on the canvas at (3, 4).
    OSShiftDrawOrigin(&saved, 2, 2, -1);
    EXPECT_EQ(origin(), (Point{2, 2}));
    EXPECT_EQ(host::port_dc().state.clip->boundingRect(), QRect(3, 4, 30, 30));
    // Brings back the clip as it was when saved, before the offset of (3, 4).
    OSApplyDrawState(&saved);
    EXPECT_EQ(host::port_dc().state.clip->boundingRect(), QRect(0, 0, 30, 30));

    PortDrawState port_state;
    DrawState plain;
    // Entering the window's state lifts the clip, and leaving puts back the one kept in
    // port_state.
    OSEnterWindowDrawState(&port_state, window, &plain);
    EXPECT_FALSE(clipped());
    OSLeaveWindowDrawState(&port_state);
    EXPECT_EQ(host::port_dc().state.clip->boundingRect(), QRect(0, 0, 30, 30));
    // Comes last, since the record is still needed by the shift and the apply above.
    OSDiscardDrawState(&saved);
}

} // namespace
} // namespace velto
