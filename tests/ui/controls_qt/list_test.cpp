/*
 * Drives a list control through its LS calls and checks the result in three places: the list's own
 * record, its scroll bar, and the row numbers it asked the row procedure for. make ties a new list
 * to the fixture's rows, where those requests pile up in order, so tests clear rows.drawn before
 * the step they measure. A record is a copy and goes stale once the list changes, so it is fetched
 * again after a step. Where the picture matters, canvas pixels are compared too.
 */
#include "control_fixture.h"
#include "platform/core/text.h"
#include "platform/host/text_draw.h"
#include "platform/shell/clock.h"
#include "platform/shell/controls.h"
#include "ui/controls/list.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace velto {
namespace {

using namespace velto::literals;

// Counts what the list asks for, and gives each row a text of its own.
struct Rows
{
    std::vector<int32_t> drawn;
    int32_t headers = 0;

    // Static because the list calls it as a plain function; the Rows object comes back through
    // user, which LSNew received as param_of(&rows). The answer is the text length snprintf
    // reports.
    static int32_t proc(Param user, int32_t message, Param argument, const Rect*, ListHandle)
    {
        Rows& rows = *reinterpret_cast<Rows*>(user);
        char* text = reinterpret_cast<char*>(argument);
        if (message == list_draw_header) {
            ++rows.headers;
            return std::snprintf(text, list_text_size, "Codice   Descrizione");
        }
        // Row numbers start at 1, so a message below that names no row.
        if (message < 1)
            return 0;
        if (text)
            rows.drawn.push_back(message);
        return std::snprintf(text, list_text_size, "%06d   Articolo numero %d", message, message);
    }
};

class ListTest : public ControlTest
{
protected:
    // The default rectangle is 180 pixels high, and a one-pixel outline above and below leaves
    // 178: 11 whole rows of 16 and 2 pixels over. The numbers in the tests rest on that. list is
    // overwritten without disposing of what it held, so a test that calls this twice must dispose
    // of the first list itself.
    ListHandle make(int32_t count, uint32_t flags, Rect rect = {10, 10, 250, 190}, int32_t row_height = 16)
    {
        FontSpec font{11, style_plain, 12};
        list = LSNew(window, rect, row_height, 0, 0, count, 0, flags, Rows::proc, &font, param_of(&rows), 77);
        return list;
    }
    void TearDown() override
    {
        // The list goes before the base fixture it was built on. Whatever handle is in list gets
        // disposed of here, so a test must not leave one it has already disposed of.
        LSDispose(list);
        ControlTest::TearDown();
    }
    ListRecord record()
    {
        HandleLock lock(list);
        return *lock.get<ListRecord>();
    }
    void scroll_thumb(int32_t position)
    {
        // The position is a bar value and not a row number: row n at the top stands at n +
        // list_scroll_origin.
        ControlNotification notice{277, host::scroll_word(host::scroll_thumb_released, position),
                                   static_cast<Param>(record().vertical_bar)};
        LSHandleScroll(list, &notice);
        EXPECT_EQ(notice.handled, 1);
    }

    Rows rows;
    ListHandle list = null_handle;
};

TEST_F(ListTest, AMillionRowsScrollToTheLastAndDrawOnlyWhatShows)
{
    make(1'000'000, list_vertical_bar);
    ListRecord r = record();
    ASSERT_EQ(r.visible_rows, 11); // 178 pixels of 16-pixel rows, 2 left over
    LSUpdate(list);
    EXPECT_EQ(rows.drawn.size(), 12u); // the visible rows and the one showing in part
    EXPECT_EQ(rows.drawn.front(), 1);

    // The thumb carries its full position: far beyond what 16 bits hold.
    int32_t maximum = bar(r.vertical_bar).maximum;
    // The last page starts at row 1,000,000 - 10 = 999,990, and the maximum is 967,290, so the bar
    // runs 32,700 below the row numbers. Row 1 sits at -32,699, the lowest position.
    EXPECT_EQ(maximum, 1'000'000 - 11 - 32699);
    rows.drawn.clear();
    scroll_thumb(maximum);
    r = record();
    EXPECT_EQ(r.first_visible, 1'000'000 - 10);
    EXPECT_EQ(r.last_visible, 1'000'000);
    EXPECT_EQ(bar(r.vertical_bar).position, maximum);
    // Eleven this time and not twelve: no row follows the last, so nothing is asked for in the
    // strip left over.
    EXPECT_EQ(rows.drawn.size(), 11u);
    EXPECT_EQ(rows.drawn.back(), 1'000'000);
    // A step of 0 moves nothing and tells which end the list is at: 1 at the bottom, -1 at the
    // top.
    EXPECT_EQ(LSScrollStep(list, 0), 1);

    // Back to the top a line and a page at a time, a page being the rows in sight; the thumb is as
    // long against the trough as they are against the whole list.
    EXPECT_EQ(bar(r.vertical_bar).page, 11);
    EXPECT_EQ(LSScrollStep(list, -1), maximum - 1);
    ControlNotification page{277, host::scroll_word(host::scroll_page_up, 0),
                             static_cast<Param>(r.vertical_bar)};
    LSHandleScroll(list, &page);
    // The line step left row 999,989 on top, and a page of 11 goes back to 999,978.
    EXPECT_EQ(record().first_visible, 1'000'000 - 22);
    scroll_thumb(-40000); // kept inside the range
    EXPECT_EQ(record().first_visible, 1);
    EXPECT_EQ(LSScrollStep(list, 0), -1);
}

TEST_F(ListTest, AScrollMovesTheRowsThatStayAndDrawsOnlyTheNewOnes)
{
    make(100, list_vertical_bar);
    (void)LSSelectRow(list, 3);
    LSUpdate(list);
    rows.drawn.clear();
    EXPECT_EQ(LSScrollStep(list, 1), 2 + list_scroll_origin);
    // Before the step rows 1 to 11 showed whole and 12 in part; after it 2 to 12 are whole and 13
    // is in part. Rows 3 to 11 are moved as pixels and not asked for.
    EXPECT_EQ(rows.drawn, (std::vector<int32_t>{13, 12, 13})); // the row left in part, the one that was
    // A full update must give the same picture as the scroll did. A row moved by the wrong
    // distance, or a highlight on row 3 left behind, would show up as a difference.
    QImage scrolled = canvas.image.copy();
    LSUpdate(list);
    EXPECT_EQ(scrolled, canvas.image);

    rows.drawn.clear();
    (void)LSScrollStep(list, -1);
    EXPECT_EQ(rows.drawn, (std::vector<int32_t>{12, 1, 2})); // the row now in part, then the new top
    scrolled = canvas.image.copy();
    LSUpdate(list);
    EXPECT_EQ(scrolled, canvas.image);
}

TEST_F(ListTest, SelectingARowBringsItIntoView)
{
    make(100'000, list_vertical_bar);
    EXPECT_EQ(LSSelectRow(list, 70'000), 70'000);
    ListRecord r = record();
    // The list scrolls just far enough. Going down, the chosen row ends up last in sight, with
    // 69,990 on top; going up, it ends up first.
    EXPECT_EQ(r.last_visible, 70'000);
    EXPECT_EQ(bar(r.vertical_bar).position, r.first_visible + list_scroll_origin);
    EXPECT_EQ(LSSelectRow(list, 5), 5);
    EXPECT_EQ(record().first_visible, 5);
    // A row past the end also takes the selection away from row 5.
    EXPECT_EQ(LSSelectRow(list, 100'001), 0); // none
    EXPECT_EQ(LSIsSelected(list, 5), 0);
}

TEST_F(ListTest, KeysMoveTheSelectionOneRowAtATime)
{
    // answer is what LSKey returns, 1 when the selection moved and 0 when it did not; after is the
    // row selected afterwards.
    struct Case
    {
        int32_t count, selected, key, answer, after;
    };
    const Case cases[] = {
        {3, 0, 31, 1, 1},           // down with nothing selected takes the first row
        {3, 1, 31, 1, 2},           //
        {3, 3, 31, 0, 3},           // not past the last
        {3, 2, 30, 1, 1},           //
        {3, 1, 30, 0, 1},           // not above the first
        {3, 2, 28, 0, 2},           // left and right do nothing
        {3, 2, 29, 0, 2},           //
        {3, 2, 'a', 0, 2},          //
        {3, 2, 31 | 0x10000, 0, 2}, // with a modifier
    };
    for (const Case& c : cases) {
        make(c.count, list_vertical_bar);
        EXPECT_FALSE(bar_enabled(record().vertical_bar)); // 3 rows fit
        (void)LSSelectRow(list, c.selected);
        EXPECT_EQ(LSKey(list, c.key), c.answer) << c.selected << " " << c.key;
        EXPECT_EQ(LSGetCurrentRow(list, nullptr), c.after) << c.selected << " " << c.key;
        // Each round disposes of its own list because make overwrites the handle; the one made
        // after the loop is left to TearDown.
        LSDispose(list);
    }
    // Down from the last visible row scrolls the list by one row.
    make(50, list_vertical_bar);
    (void)LSSelectRow(list, 11);
    rows.drawn.clear();
    EXPECT_EQ(LSKey(list, 31), 1);
    EXPECT_EQ(record().first_visible, 2);
    EXPECT_EQ(record().last_visible, 12);
}

TEST_F(ListTest, ClicksSelectAndTwoQuickOnesAreADoubleClick)
{
    // Being static, now can be read by a lambda without captures, and the test moves time by hand.
    static uint64_t now = 10'000;
    MillisecondClock previous = set_millisecond_clock([] { return now; });
    make(20, list_vertical_bar);
    // y is 45, which is 34 pixels below the top of the rows at 11; 34 / 16 leaves 2 whole rows
    // above it.
    EXPECT_EQ(LSClick(list, 20, 10 + 16 * 2 + 3), list_click_single); // line 3
    EXPECT_EQ(LSGetCurrentRow(list, nullptr), 3);
    now += 200;
    EXPECT_EQ(LSClick(list, 20, 10 + 16 * 2 + 3), list_click_double);
    now += 200;
    EXPECT_EQ(LSClick(list, 20, 10 + 16 * 2 + 3), list_click_single); // a third starts again
    now += 2000;
    EXPECT_EQ(LSClick(list, 20, 10 + 16 * 2 + 3), list_click_single); // too slow
    EXPECT_EQ(LSClick(list, 300, 20), list_click_outside);
    set_millisecond_clock(previous);
}

TEST_F(ListTest, TheHeaderCountsInRowAtButNotInClicks)
{
    FontSpec font{11, style_plain, 12};
    list =
        LSNew(window, {0, 0, 200, 200}, 20, 20, 0, 30, 0, list_header, Rows::proc, &font, param_of(&rows), 1);
    EXPECT_EQ(record().rows_rect.top, 20);
    // y 25 lies in the second 20-pixel band. LSRowAt counts the header as the first band and
    // answers 2, while a click there selects row 1, so the two numberings must not be mixed.
    EXPECT_EQ(LSRowAt(list, 10, 25), 2);
    EXPECT_EQ(LSClick(list, 10, 25), list_click_single);
    EXPECT_EQ(LSGetCurrentRow(list, nullptr), 1);
}

TEST_F(ListTest, FewerRowsClearTheSelectionAndShowTheFirst)
{
    make(500, list_vertical_bar);
    (void)LSSelectRow(list, 400);
    LSSetRowCount(list, 0);
    ListRecord r = record();
    // Row 400 no longer exists, so the selection goes. An empty list has first_visible 1 and
    // last_visible 0, a range that holds no row.
    EXPECT_EQ(r.selected_row, 0);
    EXPECT_EQ(r.first_visible, 1);
    EXPECT_EQ(r.last_visible, 0);
    EXPECT_FALSE(bar_enabled(r.vertical_bar));
    rows.drawn.clear();
    LSUpdate(list);
    EXPECT_TRUE(rows.drawn.empty());

    LSSetRowCount(list, 300); // the selection and position stay where they were
    LSSetRowCount(list, 200);
    EXPECT_EQ(record().first_visible, 1);
}

TEST_F(ListTest, RowsFromABufferOfRecords)
{
    make(7, list_vertical_bar);
    DDSBuffer buffer{};
    ASSERT_EQ(DDSInit(&buffer), 0);
    ASSERT_EQ(DDSAppendData(&buffer, nullptr, 100), 0);
    // 100 bytes do not divide into records of 30, and a refused call leaves neither buffer flag
    // set. Records of 25 fit, and give 4 rows in place of 7.
    EXPECT_EQ(LSSetRowData(list, &buffer, 30, nullptr, list_data_nul_text), GEN_ERR_OUT_OF_RANGE);
    EXPECT_EQ(record().flags & (list_buffer_rows | list_owns_buffer), 0u);
    EXPECT_EQ(LSSetRowData(list, &buffer, 25, nullptr, list_data_nul_text), 0);
    EXPECT_EQ(record().row_count, 4);
    EXPECT_EQ(LSSetRowData(list, &buffer, 25, nullptr, 0x1), GEN_ERR_BAD_PARAM);

    // An empty buffer has no rows, whatever the list showed before.
    DDSBuffer empty{};
    EXPECT_EQ(LSSetRowData(list, &empty, 25, nullptr, list_data_nul_text), 0);
    EXPECT_EQ(record().row_count, 0);
    EXPECT_EQ(LSSetRowData(list, nullptr, 25, nullptr, list_data_nul_text), 0);
    EXPECT_EQ(record().row_count, 0);
    EXPECT_TRUE(record().flags & list_owns_buffer);
    DDSFree(&buffer);
}

TEST_F(ListTest, TheRowProcedureAnswersHowItsTextEnds)
{
    struct Case
    {
        int32_t answer;
        char text[10]; // the row buffer takes ten bytes, whatever the text's own end
        bool inked;
    };
    // The first text is cut at 4 of its 8 letters by the length answered. The second ends at its
    // zero byte after 2, the third counts 2 in its first byte, and the last draws nothing although
    // the buffer holds letters.
    const Case cases[] = {{4, "MMMMMMMM", true},
                          {list_text_nul, "MM\0MMMMMM", true},
                          {list_text_prefixed, "\x02MM", true},
                          {list_no_text, "MMMM", false}};
    for (const Case& c : cases) {
        static const Case* current;
        current = &c;
        auto proc = [](Param, int32_t message, Param argument, const Rect*, ListHandle) {
            if (message >= 1)
                std::memcpy(reinterpret_cast<char*>(argument), current->text, sizeof current->text);
            return message >= 1 ? current->answer : 0;
        };
        // Any pixel that is not white counts as ink, so the canvas is wiped for each case and the
        // list is made without an outline.
        canvas.image.fill(Qt::white);
        FontSpec font{11, style_plain, 12};
        list = LSNew(window, {0, 0, 200, 20}, 16, 0, 0, 1, 0, list_no_outline, proc, &font, 0, 1);
        LSUpdate(list);
        SavedFont saved;
        OSPushFont(&saved, &font);
        int32_t m = OSGetCharWidth('M');
        OSPopFont(&saved);
        int inked_to = 0;
        for (int x = 0; x < 200; ++x)
            for (int y = 0; y < 16; ++y)
                if (at(x, y) != white)
                    inked_to = x + 1;
        int expected = c.answer == 4 ? 4 : 2;
        if (c.inked) {
            // The text starts 3 pixels in. For 4 letters the ink must end beyond 3 + 3m and no
            // later than 3 + 4m, which settles the number of letters without relying on the exact
            // shape of an M.
            EXPECT_GT(inked_to, 3 + (expected - 1) * m) << c.answer;
            EXPECT_LE(inked_to, 3 + expected * m) << c.answer;
        } else {
            EXPECT_EQ(inked_to, 0);
        }
        LSDispose(list);
    }
    // The loop has disposed of the last list, so the handle is cleared to keep TearDown from
    // disposing of it again.
    list = null_handle;
}

TEST_F(ListTest, ALookAtAListWithHeaderAndSelection)
{
    FontSpec font{11, style_plain, 12};
    Color form = rgb(192, 192, 192);
    OSFillRectColor({0, 0, width, height}, &form);
    // The row height is passed as 0, so the coordinates below come from the record and not from
    // constants.
    list =
        LSNew(window, {10, 10, 300, 200}, 0, 0, 0, 1000, 400,
              list_vertical_bar | list_horizontal_bar | list_header, Rows::proc, &font, param_of(&rows), 3);
    LSUpdate(list);
    EXPECT_EQ(rows.headers, 1);
    ListRecord r = record();
    // The row the list cannot show whole is asked for, but no letter is cut in half.
    ASSERT_GT(r.leftover_height, 0);
    EXPECT_EQ(rows.drawn.back(), r.last_visible + 1);
    int32_t whole_bottom = r.rows_rect.top + r.visible_rows * r.row_height;
    for (int32_t y = whole_bottom; y < r.rows_rect.bottom; ++y)
        for (int32_t x = r.rows_rect.left + 1; x < r.rows_rect.right; ++x)
            ASSERT_EQ(at(x, y), white) << x << "," << y;
    (void)LSSelectRow(list, 3);
    save("list");
    Rect third = {r.rows_rect.left, r.rows_rect.top + 2 * r.row_height, r.rows_rect.right,
                  r.rows_rect.top + 3 * r.row_height};
    Color selected = at(third.right - 3, third.top + 1);
    EXPECT_EQ(selected, rgb(0, 84, 147));
    EXPECT_EQ(at(third.right - 3, third.top - 2), white);
    LSActivate(list, 0); // an inactive list shows no selection
    EXPECT_EQ(at(third.right - 3, third.top + 1), white);
    LSActivate(list, 1);
    EXPECT_EQ(at(third.right - 3, third.top + 1), selected);
    (void)LSSelectRow(list, 4);
    EXPECT_EQ(at(third.right - 3, third.top + 1), white);
    EXPECT_EQ(at(third.right - 3, third.bottom + 1), selected);
}

} // namespace
} // namespace velto
