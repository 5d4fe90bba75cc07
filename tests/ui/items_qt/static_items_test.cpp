/*
 * Builds item data byte by byte, opens forms from it and checks the pixels they paint on an
 * in-memory image. The byte builders fill a TypeArea, and the offsets it returns go into the item
 * descriptions, so the data is added before the form is made. The fixture's paint() binds a canvas
 * to the window and sends one paint event; dark() and white() read the image afterwards and mean
 * nothing before it. The last two tests do not paint: one reads the form's record, the other calls
 * a text routine directly.
 */
#include "platform/host/qt/canvas.h"
#include "platform/host/qt/port.h"
#include "ui/forms/form_resources.h"
#include "ui/items/static_items.h"
#include "ui/items_qt/item_fixture.h"

#include <QImage>
#include <string>

namespace velto {
namespace {

// Lays out one decoration: fixed fields, the title, a pad byte if the title's length is odd, then
// the program's 16-bit words. The title's length is kept in one byte, so a title may have at most
// 255 bytes.
test::Bytes decoration_bytes(uint8_t frame, const std::string& title, const std::vector<uint16_t>& program)
{
    test::Bytes b;
    // The program follows the padded title: a title of 4 bytes puts it at the header size + 4, one
    // of 5 bytes at the header size + 6. An empty program gets offset 0, which cannot be a real
    // place since the header lies there.
    auto program_at =
        static_cast<uint16_t>(program.empty() ? 0 : decoration_header_size + title.size() + title.size() % 2);
    b.put(frame).put<uint8_t>(0).put<uint16_t>(pattern_black).put(program_at);
    b.put(static_cast<uint8_t>(title.size()))
        .put<uint8_t>(0)
        .put<uint8_t>(0)
        .put<uint8_t>(0)
        .put<int16_t>(12);
    // The padding must round the same way as program_at above, or the words would not begin at the
    // offset written in the header.
    b.put<int32_t>(-1).zeros(16).text(title).zeros(title.size() % 2);
    for (uint16_t word : program)
        b.put(word);
    return b;
}

// The text's length stands in 16 bits right before its characters, which have no terminating zero
// here.
test::Bytes static_text_bytes(const std::string& text, uint16_t flags = 0)
{
    test::Bytes b;
    b.put(flags);
    test::put_rect(b, {0, 0, 0, 0});
    b.put<uint8_t>(0).put<uint8_t>(0).put<int16_t>(12).put<int32_t>(-1).zeros(10);
    b.put(static_cast<uint16_t>(text.size())).text(text);
    return b;
}

// The program words of one bevel over the whole item: opcode, flags, then the rectangle's four ints.
const std::vector<uint16_t> one_bevel = {10, 0x22, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Shows one form window on an image of 300 by 160 pixels that the checks read pixel by pixel.
class StaticItems : public ItemForm
{
protected:
    void TearDown() override
    {
        // Tests that do not paint have bound no canvas. For the others the canvas is a member of
        // this fixture, so it is unbound while it still exists.
        if (attached)
            host::detach_canvas(window);
    }

    // A titled frame with a text inside it, and a bevel with a second text inside it. An item
    // takes its decoration's offset as 16 bits, hence the casts, while a text's offset stays at
    // 32.
    void open_look()
    {
        test::TypeArea area;
        auto group = static_cast<uint16_t>(area.add(decoration_bytes(1, "Sede", {})));
        auto bevel = static_cast<uint16_t>(area.add(decoration_bytes(0, "", one_bevel)));
        int32_t text = area.add(static_text_bytes("Banca di Prova"));
        int32_t blank = area.add(static_text_bytes("Nascosto"));
        open({{"GRUP", item_static, 0, {10, 20, 290, 90}, 0, group},
              {"BEVL", item_static, 0, {10, 110, 290, 140}, 0, bevel},
              {"TEXT", item_static_text, 0, {24, 40, 200, 58}, text},
              {"BLNK", item_static_text, 0, {24, 115, 200, 135}, blank}},
             area);
    }

    // The image is filled with `before` while the background colour stays white, so with any other
    // colour the pixels that were erased can be told from those left alone.
    void paint(QColor before = Qt::white)
    {
        canvas.window = window;
        canvas.background = Qt::white;
        canvas.image = QImage(300, 160, QImage::Format_RGB32);
        canvas.image.fill(before);
        host::attach_canvas(canvas);
        attached = true;
        // A paint event finds its window's port already made, as the shell makes it.
        PortRecord port;
        OSSetWindowPort(window, &port);
        (void)SHSendWindowEvent(window, window_event_paint, 0, 0);
        // The port record is a local variable, so it has to be released before this function
        // returns.
        OSReleaseWindowPort(&port);
    }

    // A grey level below 100 of 255 counts as dark. The two tests are not opposites: the 192 grey
    // of a filled item is neither dark nor white.
    bool dark(int x, int y) const { return qGray(canvas.image.pixel(x, y)) < 100; }
    bool white(int x, int y) const { return canvas.image.pixel(x, y) == qRgb(255, 255, 255); }
    // Right and bottom are exclusive: (24, 40, 200, 58) looks at 176 by 18 pixels.
    int dark_pixels(int left, int top, int right, int bottom) const
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                n += dark(x, y);
        return n;
    }

    host::Canvas canvas;
    bool attached = false;
};

TEST_F(StaticItems, ATitledFrameAStaticTextAndABevelDrawWhereTheyShould)
{
    open_look();
    (void)FMSendItemMessage(window, form, Tag("BLNK"), WEnableParts, 0, 0);
    paint();
    canvas.image.save(QString::fromStdString(::testing::TempDir() + "velto_static_items.png"));

    // The frame's top runs through the title's middle, not along the item's top.
    int frame_top = -1;
    // The first row that is dark at both x 12 and x 280 is the frame's top line; the title alone
    // cannot be dark at both ends. If no row above y 40 fits, frame_top stays -1 and the assertion
    // ends the test before the row is used.
    for (int y = 20; y < 40 && frame_top < 0; ++y)
        if (dark(12, y) && dark(280, y))
            frame_top = y;
    ASSERT_GT(frame_top, 20);
    EXPECT_TRUE(dark(10, frame_top + 20)) << "the frame's left side";
    EXPECT_GT(dark_pixels(20, 20, 60, frame_top + 8), 10) << "the title, 10 pixels in";
    EXPECT_FALSE(dark(26, frame_top)) << "the title breaks the frame line";
    EXPECT_TRUE(white(15, 22)) << "nothing above the frame line";

    EXPECT_GT(dark_pixels(24, 40, 200, 58), 40) << "the static text";
    EXPECT_EQ(dark_pixels(210, 40, 280, 58), 0) << "and nothing beside it";

    // The blanked text shows the stripes; the bevel is grey and white, not black.
    EXPECT_GT(dark_pixels(24, 115, 200, 135), 500);
    // This corner belongs to the bevel alone, since the blanked text begins at x 24. Black (0) and
    // white (255) both lie outside the accepted range.
    int edge = qGray(canvas.image.pixel(10, 110));
    EXPECT_TRUE(edge > 60 && edge < 200) << "grey, was " << edge;
}

TEST_F(StaticItems, ABevelInsideAScrolledPaneDrawsWhereThePaneShowsIt)
{
    test::TypeArea area;
    test::Bytes pane_data;
    pane_data.put<int32_t>(0).zeros(14);
    // The content is 600 high in a pane of 160, so the scroll to 100 asked for below stays within
    // it.
    test::put_rect(pane_data, {0, 0, 300, 600});
    int32_t pane_at = area.add(pane_data);
    auto bevel = static_cast<uint16_t>(area.add(decoration_bytes(0, "", one_bevel)));
    auto t = std::make_shared<FormTemplate>();
    FormItem pane;
    pane.type = item_scroll_pane;
    // Links are item numbers counted from 1: first_child 2 means the second entry of t->items,
    // whose parent 1 is the pane.
    pane.first_child = 2;
    pane.template_rect = {0, 0, 300, 160};
    pane.data_offset = pane_at;
    pane.number = 1;
    FormItem inside;
    inside.type = item_static;
    inside.parent = 1;
    inside.flags = item_nested;
    inside.decoration = bevel;
    inside.template_rect = {10, 110, 290, 140};
    inside.number = 2;
    t->items = {pane, inside};
    // The offsets in the items point into these bytes, so the template gets them before the form
    // is created.
    std::string data = area.str();
    t->type_data.assign(data.begin(), data.end());
    window = OSCreateWindow({0, 0, 300, 160}, "", attr_visible, Tag("page"), nullptr, 0, 0, no_window);
    form = FMCreateForm(t, window, nullptr, 0, nullptr, nullptr, 0);
    ASSERT_TRUE(form);
    (void)FMSendItemMessage(window, form, 1, WScrollTo, 0, 100); // content y 100 at the pane's top
    paint();

    // The bevel's y 110 to 140 shows at 10 to 40 after the scroll, so its unscrolled corner must
    // be plain background.
    EXPECT_TRUE(white(10, 110)) << "not where the content has it";
    int edge = qGray(canvas.image.pixel(10, 10));
    EXPECT_TRUE(edge > 60 && edge < 200) << "the bevel's grey edge, 100 pixels up, was " << edge;
}

TEST_F(StaticItems, PaintingErasesOnlyTheBackgroundTheShownItemsLeave)
{
    auto t = std::make_shared<FormTemplate>();
    // An inert item draws nothing of its own, so the black under it shows whether the background
    // was erased there.
    auto item = [](int16_t number, int16_t next, uint16_t flags, Rect rect) {
        FormItem i;
        i.type = item_inert;
        i.number = number;
        i.next = next;
        i.flags = flags;
        i.template_rect = rect;
        return i;
    };
    t->items = {item(1, 2, 0, {10, 10, 60, 30}), item(2, 3, item_hidden, {10, 50, 60, 70}),
                item(3, 0, item_transparent, {100, 10, 200, 100}), item(4, 0, 0, {10, 10, 50, 30})};
    // Indexes count from 0 and item numbers from 1: items[2] is number 3, the transparent group,
    // and items[3] is number 4, its child. The child is reached through first_child and is not in
    // the chain of next links.
    t->items[2].first_child = 4;
    t->items[3].parent = 3;
    window = OSCreateWindow({0, 0, 300, 160}, "", attr_visible, Tag("page"), nullptr, 0, 0, no_window);
    form = FMCreateForm(t, window, nullptr, 0, nullptr, nullptr, 0);
    ASSERT_TRUE(form);
    paint(Qt::black);

    struct Spot
    {
        int x, y;
        bool erased;
        const char* what;
    };
    // A child's rectangle counts from its parent's corner: {10, 10, 50, 30} in the group at (100,
    // 10) covers x 110 to 150 and y 20 to 40. So (120, 30) is in the child and (105, 15) in the
    // group alone.
    for (Spot spot : {Spot{5, 5, true, "the window's background"}, Spot{20, 20, false, "a shown item"},
                      Spot{20, 60, true, "a hidden item"}, Spot{105, 15, true, "a transparent group"},
                      Spot{120, 30, false, "the group's child"}})
        EXPECT_EQ(white(spot.x, spot.y), spot.erased) << spot.what;
}

TEST_F(StaticItems, AnItemWithABackgroundColourAndNoDecorationIsFilledWithIt)
{
    test::TypeArea area;
    // The text is empty so that no letter can fall on the pixel checked at (150, 30).
    int32_t text = area.add(static_text_bytes(""));
    constexpr int16_t grey = 10;
    open({{"PLAI", item_static, 0, {10, 10, 100, 60}, 0, 0xFFFF, grey},
          {"TEXT", item_static_text, 0, {110, 10, 200, 60}, text, 0xFFFF, grey}},
         area);
    paint();
    EXPECT_EQ(canvas.image.pixel(50, 30), qRgb(192, 192, 192));
    EXPECT_EQ(canvas.image.pixel(150, 30), qRgb(192, 192, 192));
    EXPECT_TRUE(white(250, 30));
}

TEST_F(StaticItems, ADataBoundTextIsReplacedAppendedToOrLeftAsAsked)
{
    test::TypeArea area;
    int32_t bound = area.add(static_text_bytes("", static_text_data_bound));
    open({{"SALD", item_static_text, 0, {10, 10, 200, 30}, bound}}, area);
    struct Case
    {
        int32_t message;
        const char* text; // null: the null text; "-1": the value -1
        std::string expected;
    };
    // The cases share one form, and each starts from the text the one before left. A plain WSet
    // replaces, WFlagUpdate appends, and -1 changes nothing either way. Null empties the text with
    // a plain WSet and leaves it alone with WFlagUpdate.
    for (const Case& c : {Case{WSet, "Saldo", "Saldo"}, Case{WSet | WFlagUpdate, " 12", "Saldo 12"},
                          Case{WSet | WFlagUpdate, "-1", "Saldo 12"}, Case{WSet, "-1", "Saldo 12"},
                          Case{WSet | WFlagUpdate, nullptr, "Saldo 12"}, Case{WSet, nullptr, ""}}) {
        // The value -1 is sent as a number, not as a pointer to the characters "-1". The null
        // check comes first because a std::string must not be built from null.
        Param p2 = c.text && std::string(c.text) == "-1" ? -1 : param_of(c.text);
        (void)FMSendItemMessage(window, form, Tag("SALD"), c.message, 0, p2);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(form->record)), c.expected)
            << (c.text ? c.text : "null") << " with message " << c.message;
    }
}

TEST_F(StaticItems, SeparatorsGoBetweenTheIntegerDigitsOnly)
{
    struct Case
    {
        std::string text;
        int32_t leading, trailing;
        std::string expected;
    };
    // The leading and trailing counts mark what is not an integer digit. In "-1234567,89" one sign
    // and three characters at the end are set aside, leaving 1234567 to become 1.234.567; in ",5"
    // both characters are set aside and nothing is left to group.
    for (const Case& c : {Case{"123", 0, 0, "123"}, Case{"1234", 0, 0, "1.234"},
                          Case{"-1234567,89", 1, 3, "-1.234.567,89"}, Case{",5", 0, 2, ",5"}}) {
        // Separators are inserted in place, so the buffer needs room to grow: "-1234567,89" goes
        // from 11 to 13 characters.
        char buffer[32] = {};
        std::memcpy(buffer, c.text.data(), c.text.size());
        int32_t length =
            UTInsertSeparators(buffer, static_cast<int32_t>(c.text.size()), c.leading, c.trailing, 3, '.');
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), c.expected);
    }
}

} // namespace
} // namespace velto
