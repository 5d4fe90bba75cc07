// Drawings a person looks at: each test also leaves a PNG in the test folder.
#include "canvas_fixture.h"
#include "platform/core/text.h"
#include "platform/graphics/bevel.h"
#include "platform/graphics/setup.h"
#include "platform/host/text_draw.h"

namespace velto {
namespace {

using namespace velto::literals;

// Draws bevels, text and condensed or formatted strings on a grey canvas, then checks chosen
// pixels, returned widths and the pen. SetUp prepares the fonts before the canvas, then fills it
// with the form's grey and makes that the background colour. Font, text colour and pen are current
// state that outlives a call, so a test sets them before drawing and deletes each font it made.
class LookTest : public CanvasTest
{
protected:
    void SetUp() override
    {
        (void)OSInitGraphics(graphics_fonts);
        make_canvas(320, 200, 2.0); // a high-density screen
        Color form = rgb(192, 192, 192);
        OSFillRectColor({0, 0, 320, 200}, &form);
        OSSetBackColor(&form);
    }
    void move_to(int x, int y)
    {
        // OSMovePen moves by a distance, so the target is reached by subtracting where the pen is
        // now.
        Point pen;
        OSGetPen(&pen);
        OSMovePen(x - pen.x, y - pen.y);
    }
};

TEST_F(LookTest, BevelsOfEachKind)
{
    const int32_t kinds[] = {0, bevel_sunken, bevel_sunken | bevel_thin, bevel_etched | bevel_thin,
                             bevel_sunken | bevel_from_background};
    // Boxes 50 wide and 40 high, one every 60 pixels: the second spans 70 to 120. Right and bottom
    // are exclusive, so the first ends at pixel (59, 49).
    for (int i = 0; i < 5; ++i)
        OSDrawBevel({10 + i * 60, 10, 60 + i * 60, 50}, kinds[i], nullptr);
    save("bevels");
    EXPECT_EQ(at(10, 10), white); // raised: light top-left
    EXPECT_EQ(at(59, 49), rgb(128, 128, 128));
    EXPECT_EQ(at(60, 10), rgb(192, 192, 192)); // nothing outside
    EXPECT_EQ(at(70, 10), rgb(128, 128, 128)); // sunken: dark top-left
    EXPECT_EQ(at(71, 11), rgb(128, 128, 128)); // two pixels wide
    EXPECT_EQ(at(72, 12), rgb(192, 192, 192));
}

TEST_F(LookTest, TextOnItsBaselineAndInBoxes)
{
    FontSpec label{9, style_plain, 0}; // "Zuvedoz12", 15 pixels by default
    DrawObject font = OSSetFont(&label);
    FontMetrics metrics;
    OSGetFontMetrics(&metrics);
    EXPECT_EQ(metrics.widest, OSGetCharWidth('M'));
    EXPECT_GT(metrics.ascent, 8);
    Color blue = rgb(0, 0, 255);
    OSSetTextColor(&blue);
    move_to(10, 30);
    // With text_answer_width the call answers the width drawn, which must equal the measured one;
    // the pen ends that far right of 10.
    int32_t width = OSDrawString("Ragione sociale: Caffè Città"_w, text_answer_width);
    EXPECT_EQ(width, OSMeasureText("Ragione sociale: Caffè Città"_w, nullptr));
    Point pen;
    OSGetPen(&pen);
    EXPECT_EQ(pen.x, 10 + width);
    OSDeleteFont(font);

    FontSpec mono{11, style_plain, 13};
    font = OSSetFont(&mono);
    // Narrow and wide letters measure alike only if the fixed-width font was really selected.
    EXPECT_EQ(OSMeasureText("iiii", nullptr), OSMeasureText("MMMM", nullptr));
    Color black_ = black;
    OSSetTextColor(&black_);
    Color paper = white;
    OSSetBackColor(&paper);
    OSDrawTextBox("Totale documento  1.234,50 €"_w, {10, 40, 300, 56}, 0);
    OSDrawTextBox("Una nota lunga che va a capo dentro il suo riquadro."_w, {10, 60, 150, 120}, 0);
    OSDrawTextBox("segreto", {160, 60, 300, 76}, box_secret);
    OSDeleteFont(font);

    FontSpec bars{code39_font, style_plain, 12};
    font = OSSetFont(&bars);
    move_to(10, 150);
    (void)OSDrawString("*VELTO-39*", 0);
    OSDeleteFont(font);
    save("text");
    EXPECT_EQ(at(10, 149), black);              // the start character opens with a bar
    EXPECT_EQ(at(11, 149), rgb(192, 192, 192)); // then a wide gap
}

TEST_F(LookTest, CondensingByTighterSpacingOrASmallerFont)
{
    FontSpec sans{20, style_plain, 14};
    DrawObject font = OSSetFont(&sans);
    const std::string_view text = "Fornitore di esempio";
    int32_t width = OSMeasureText(text, nullptr);
    CondenseState state;
    // The answer tells the method used: 0 when the text already fits, 1 for tighter spacing, 2 for
    // a smaller font.
    EXPECT_EQ(OSCondenseTextToFit(&state, text, {0, 0, width, 10}, 0), 0);
    // 20 pixels over 20 characters: one pixel less between letters.
    EXPECT_EQ(OSCondenseTextToFit(&state, text, {0, 0, width - 20, 10}, 0), 1);
    EXPECT_LE(OSMeasureText(text, nullptr), width - 20);
    // Undone before the next attempt, so that each one starts from the original width.
    OSUndoCondenseText(&state);
    EXPECT_EQ(OSMeasureText(text, nullptr), width);
    EXPECT_EQ(OSCondenseTextToFit(&state, text, {0, 0, width / 2, 10}, 0), 2);
    EXPECT_LE(OSMeasureText(text, nullptr), width / 2);
    OSUndoCondenseText(&state);
    EXPECT_EQ(OSMeasureText(text, nullptr), width);
    OSDeleteFont(font);
}

TEST_F(LookTest, FormattedTextIsDrawnAsTheStringItMakes)
{
    FontSpec sans{20, style_plain, 14};
    DrawObject font = OSSetFont(&sans);
    move_to(300, 40);
    // Answers the number of characters: "Totale euro 1220" has 16.
    EXPECT_EQ(OSDrawFormattedString(text_right, "Totale %s %d", "euro", 1220), 16);
    Point pen;
    OSGetPen(&pen);
    // Right-aligned text ends at x = 300 and leaves the pen at its left end.
    EXPECT_EQ(pen.x, 300 - OSMeasureText("Totale euro 1220", nullptr)) << "right-aligned at the pen";
    move_to(10, 80);
    EXPECT_EQ(OSDrawFormattedString(0, "%s", std::string(600, 'x')), 511) << "cut at the formatter's limit";
    OSDeleteFont(font);
    save("formatted");
}

} // namespace
} // namespace velto
