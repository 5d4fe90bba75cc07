// Field grids over layouts written as their resource bytes, in an off-screen window.
#include "canvas_fixture.h"
#include "form_bytes.h"
#include "platform/core/text.h"
#include "platform/graphics/setup.h"
#include "platform/numbers/decimal_value.h"
#include "storage/check/check.h"
#include "storage/layout/field_text.h"
#include "ui/grid/grid_draw.h"
#include "ui/grid/grid_input.h"
#include "ui/grid/grid_rows.h"

#include <cstring>

namespace velto {
namespace {

// Drives field grids the way a window would: a test describes a form, open() turns it into layout
// bytes, reads them back and creates a grid on the canvas, then keys, clicks and calls are sent to
// it. What comes out is read at three places: the edit text, the record's bytes and the text of
// the drawn cell, with pixels compared where drawing matters. On the way the grid calls callback()
// to check a value and hook() to report an error. Both share the global calls record, which steers
// their answers and keeps what they were told, so a test sets it before sending the key concerned.
struct Calls
{
    std::vector<int32_t> operations;
    std::vector<Result> errors;
    Result refuse_with = 0;      // answered for a field holding "BAD"
    Param keep_caret = 1;        // the hook's answer to an error
    int32_t refuse_field = -100; // an operation refused whatever the field holds
    // Compared with the callback's operation, which is the field's number when a value is checked;
    // -100 stands for no field.
    int32_t step_zero_field = -100;
    FieldGrid* echo_to = nullptr; // a field accepted is shown again in this grid's first field
};
Calls calls;

// Runs inside the callback, so the second grid changes while the first is still busy with its own
// key. The caller has to make sure echo_to is set.
void echo(const char* data, int32_t length)
{
    (void)GRSetFieldData(calls.echo_to, 1, data, length);
    GRUpdateField(calls.echo_to, 0);
}

// The order matters to the tests: the operation is noted first, so refused checks are listed too,
// and the echo comes before the refusals, so a refused value would still be shown in the other
// grid. Data is used as a pointer to the field's bytes when the operation is positive.
Result callback(FieldGrid*, uint8_t*, Tag, int32_t operation, Param data, int32_t length)
{
    calls.operations.push_back(operation);
    if (operation == calls.step_zero_field)
        GRSetNextFieldStep(0);
    if (operation > 0 && calls.echo_to)
        echo(reinterpret_cast<const char*>(data), length);
    if (operation == calls.refuse_field)
        return calls.refuse_with;
    // The length is tested first so that a shorter field is not read past its end. Just the first
    // three bytes count, so a ten-character field holding "BAD" and seven blanks is refused as
    // well.
    if (operation > 0 && length >= 3 && std::memcmp(reinterpret_cast<const char*>(data), "BAD", 3) == 0)
        return calls.refuse_with;
    return 0;
}

// An error is answered with keep_caret: 1 holds the caret in the refused field, 0 lets the value
// through. Other operations are answered with 0.
Param hook(FieldGrid*, int32_t operation, Param data, Param, int32_t)
{
    if (operation == hook_error) {
        calls.errors.push_back(static_cast<Result>(data));
        return calls.keep_caret;
    }
    return 0;
}

class GridTest : public CanvasTest
{
protected:
    void SetUp() override
    {
        (void)OSInitGraphics(graphics_fonts);
        ASSERT_EQ(CKInit(), 0);
        make_canvas(440, 300, 2.0);
        Color form = rgb(192, 192, 192);
        OSFillRectColor({0, 0, 440, 300}, &form);
        GRRegisterClasses(hook, nullptr);
        // The record is global and outlives a test. Without this reset an echo_to left by an
        // earlier test would point to a grid already destroyed.
        calls = Calls{};
    }
    void TearDown() override
    {
        // The grid goes before the canvas it draws on is taken down.
        GRDestroy(grid);
        CanvasTest::TearDown();
    }

    // Creates the grid under test; tests call it first, since the other helpers use grid without
    // checking it. The layout is kept in the fixture because the grid is given a bare pointer to
    // it.
    void open(const test::FormSpec& spec, Rect item = Rect{8, 8, 432, 292})
    {
        layout = read_grid_layout(test::form_bytes(spec));
        ASSERT_TRUE(layout);
        // The item's place has to be in the layout before GRCreate receives it. Cell rectangles
        // are relative to the grid's origin, which is why tests offset them before looking at
        // pixels or clicking.
        layout->grid_rect = item;
        GridCreateSpec create;
        create.window = window;
        create.layout = layout.get();
        create.callback = callback;
        create.first_font = GridFont{FontSpec{11, style_plain, 13}, -1};
        create.second_font = GridFont{FontSpec{11, style_plain, 13}, -1};
        grid = GRCreate(std::move(create));
        ASSERT_TRUE(grid);
        GRRefreshFields(grid.get());
    }
    // Sends the characters one by one and returns the answer to the last of them, or 0 for an
    // empty text. Refusals of earlier characters do not show in the result.
    int32_t type(std::string_view text)
    {
        int32_t result = 0;
        // The cast to an unsigned byte keeps a character above 127 from turning into a negative
        // number and setting the high bits, where key_shift and its like are carried.
        for (char c : text)
            result = GRHandleKey(grid.get(), static_cast<uint8_t>(c));
        return result;
    }
    // Reads the stored bytes from the record, not what is shown or being typed, with their
    // padding: "ABC" in a ten-byte field comes back with seven blanks. The argument may be a field
    // number or a tag's value.
    std::string field(uint32_t n)
    {
        FieldDesc d;
        EXPECT_GT(GRGetFieldDesc(grid.get(), n, &d), 0);
        return std::string(reinterpret_cast<char*>(grid->record.data()) + d.offset, d.size);
    }
    // The text the cell shows, formatted. Cells count from 0 and fields from 1, so in a form of
    // one row field 1 is read here as cell 0.
    std::string cell_text(int16_t index)
    {
        return std::string(grid->cell_text(index), static_cast<size_t>(grid->cell(index).text_length));
    }
    std::string editing() { return grid->editor->text(); }
    static std::string cell_text_of(FieldGrid& of, int16_t index)
    {
        return std::string(of.cell_text(index), static_cast<size_t>(of.cell(index).text_length));
    }

    // Declared before the grid so that it is destroyed after it, as the grid refers to it.
    std::unique_ptr<GridLayout> layout;
    std::unique_ptr<FieldGrid> grid;
};

TEST_F(GridTest, RangeCodeIsStoredInUpperCaseAndTheCaretMovesOn)
{
    open(test::range_form());
    ASSERT_EQ(GRStartInput(grid.get(), 1), 0);
    EXPECT_EQ(GRGetCurrentField(grid.get()), 1);
    EXPECT_EQ(type("abc"), key_used);
    EXPECT_EQ(editing(), "ABC");
    // Starting input reports operations of its own. They are dropped here so that the list below
    // holds what Tab alone causes: the check of field 1, then the entry into the next cell.
    calls.operations.clear();
    EXPECT_EQ(GRHandleKey(grid.get(), char_tab), key_used);
    EXPECT_EQ(field(Tag("DCOD").value), "ABC       ");
    EXPECT_EQ(cell_text(0), "ABC       ");
    EXPECT_EQ(calls.operations, (std::vector<int32_t>{1, cell_entered}));
    EXPECT_EQ(GRGetCurrentField(grid.get()), 2);
    EXPECT_EQ(GRIsModified(grid.get()), 1);
    EXPECT_EQ(GRFindFieldByTag(grid.get(), Tag("GRUP")), 3);
    EXPECT_EQ(GRGetFieldDesc(grid.get(), Tag("XXXX").value, nullptr), GEN_ERR_BAD_PARAM);
}

// Nothing is typed in field 3, so its number must not appear among the operations: Tab reports
// just the entry into field 1, where it wraps to.
TEST_F(GridTest, UnchangedFieldIsNotCheckedAndTabWrapsOrLeaves)
{
    open(test::range_form());
    ASSERT_EQ(GRStartInput(grid.get(), 3), 0);
    calls.operations.clear();
    EXPECT_EQ(GRHandleKey(grid.get(), char_tab), key_used);
    EXPECT_EQ(GRGetCurrentField(grid.get()), 1); // wrapped
    EXPECT_EQ(calls.operations, (std::vector<int32_t>{cell_entered}));

    layout->flags |= layout_no_wrap;
    // The grid holds flags of its own beside the layout's, so the bit is set in both to keep them
    // in step.
    grid->layout_flags |= layout_no_wrap;
    // Going back from field 1 has nowhere to wrap to now: the key is answered with left_backwards
    // and no field is current, which reads as 0.
    EXPECT_EQ(GRHandleKey(grid.get(), uint32_t{char_tab} | key_shift), left_backwards);
    EXPECT_EQ(GRGetCurrentField(grid.get()), 0);
}

// Follows two fields round the form twice. A cell shows separators while it is not edited, the
// editor shows the plain text, and a value passed over without typing must come through the change
// between the two forms intact.
TEST_F(GridTest, DateAndAmountAreEnteredPlainAndShownFormatted)
{
    open(test::date_and_amount());
    ASSERT_EQ(GRStartInput(grid.get(), 1), 0);
    type("131226");
    EXPECT_EQ(GRHandleKey(grid.get(), char_tab), key_used);
    EXPECT_EQ(cell_text(0), "13/12/26");
    type("1234,5");
    EXPECT_EQ(GRHandleKey(grid.get(), char_tab), key_used);
    // Twelve characters, aligned to the right: four blanks and the eight of 1.234,50. The single
    // decimal typed is filled up to two.
    EXPECT_EQ(cell_text(1), "    1.234,50");
    ASSERT_EQ(GRGetCurrentField(grid.get()), 1);
    EXPECT_EQ(editing(), "131226"); // as typed, within its six-digit limit

    EXPECT_EQ(GRHandleKey(grid.get(), char_tab), key_used); // left unchanged
    EXPECT_EQ(cell_text(0), "13/12/26");
    EXPECT_EQ(editing(), "1234,50");
    // Typing on entry replaces the text shown: 2500 is stored by itself and not added to the end
    // of 1234,50.
    type("2500");
    EXPECT_EQ(GRHandleKey(grid.get(), char_tab), key_used);
    EXPECT_EQ(cell_text(1), "    2.500,00");
    EXPECT_EQ(editing(), "131226");
    type("010127");
    // Ending input accepts the field being typed in, just as Tab does, so the new date reaches the
    // cell.
    EXPECT_EQ(GREndInput(grid.get(), 0), 0);
    EXPECT_EQ(cell_text(0), "01/01/27");
    EXPECT_EQ(GRGetCurrentField(grid.get()), 0);
}

// The owner's number format: every decimal column at three decimals.
uint32_t three_decimals(const FieldGrid*, const FieldDesc& field, uint32_t format)
{
    if (field.type() != FieldType::decimal)
        return format;
    // The old scale is cleared before 3 is put in its place. Without that a scale of 4 would
    // become 4 | 3 = 7. The remaining format bits pass through, and fields that are not decimal
    // keep their format whole.
    return (format & ~uint32_t{format_scale_bits}) | 3u << 16 | format_rescale_shown | format_half_up;
}

TEST_F(GridTest, TheOwnersNumberFormatShowsTypedAndWorkedOutValuesAlike)
{
    open(test::date_and_amount());
    GRSetNumberFormat(grid.get(), three_decimals);
    ASSERT_EQ(GRStartInput(grid.get(), 1), 0);
    type("131226");
    EXPECT_EQ(GRHandleKey(grid.get(), char_tab), key_used);
    type("2,5");
    EXPECT_EQ(GRHandleKey(grid.get(), char_tab), key_used);
    EXPECT_EQ(cell_text(1), "       2,500");
    // A figure the program worked out at another scale shows at the same three.
    Decimal<8> worked_out(125, 1);
    ASSERT_GE(GRSetFieldData(grid.get(), 2, worked_out.data(), 8), 0);
    GRUpdateField(grid.get(), 2);
    EXPECT_EQ(cell_text(1), "      12,500");
    // Taking the format away changes the shown text by itself; no update call is needed before the
    // cell is read again.
    GRSetNumberFormat(grid.get(), nullptr);
    EXPECT_EQ(cell_text(1), "        12,5"); // as kept, at its own scale
}

int32_t adjusted_with = 0;

// Phase 0 answers with the length it was given, leaving the text as it is. Other phases are noted,
// the last one winning, and answered with 0.
Result note_adjust(int32_t phase, char*, int32_t length)
{
    if (phase != 0)
        adjusted_with = phase;
    return phase == 0 ? length : 0;
}

TEST_F(GridTest, TheProgramsKeyFilterAcceptsTheFieldWithAnAdjustCode)
{
    test::FormSpec spec = test::date_and_amount();
    // 5 << 8 is 0x500, which puts kind 5 in the second byte. The same 5 is used to register the
    // adjust procedure and is what the key filter receives.
    spec.cells[0].check_kinds = 5 << 8; // the date syntax
    open(spec);
    ASSERT_EQ(CKSetAdjustProc(5, note_adjust, nullptr), 0);
    // The filter answers -1 for a plus sign in this kind of field and 0, which lets the key be
    // typed, for the rest. That -1 is the code that then reaches note_adjust as its phase. The
    // earlier filter is kept because the setting is shared by all grids and has to be put back.
    GridKeyFilter previous =
        GRSetKeyFilter([](int32_t kind, int32_t c) { return kind == 5 && c == '+' ? -1 : 0; });
    adjusted_with = 0;
    ASSERT_EQ(GRStartInput(grid.get(), 1), 0);
    type("131226");
    EXPECT_EQ(type("+"), key_used);
    EXPECT_EQ(adjusted_with, -1);
    EXPECT_EQ(editing().find('+'), std::string::npos); // the key was not typed
    GRSetKeyFilter(previous);
}

TEST_F(GridTest, TabIntoTheEleventhOfAHundredRowsScrollsByOne)
{
    test::FormSpec s;
    s.fields = {{Tag("RCOD"), 0, 6, 0, 1}};
    s.cells = {{0, 0, 20, 5, "", 6, 6, 6, 0x8004, 0, 6}};
    s.flags = 0x4100;
    // A hundred rows with ten cells on screen: the cells stay where they are and first_shown tells
    // which row the first of them shows.
    s.rows = 100, s.visible_rows = 10, s.row_step = 6;
    open(s);
    for (int16_t row = 0; row < 100; ++row) {
        std::string code = "R" + std::to_string(row);
        // With one field in a row, field numbers follow the rows: row 0 is field 1 and row 99 is
        // field 100, though just ten rows can be seen.
        ASSERT_GT(
            GRSetFieldData(grid.get(), static_cast<uint32_t>(row + 1), code.data(), int32_t(code.size())), 0);
    }
    GRRefreshFields(grid.get());
    ASSERT_EQ(GRStartInput(grid.get(), 1), 0);
    // Nine Tabs go from field 1 to field 10, the last visible row, so nothing scrolls yet. The
    // tenth enters field 11, which is row 10, and first_shown becomes 1 to bring it into the last
    // cell.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(GRHandleKey(grid.get(), char_tab), key_used);
    EXPECT_EQ(grid->first_shown, 0);
    EXPECT_EQ(GRHandleKey(grid.get(), char_tab), key_used);
    EXPECT_EQ(GRGetCurrentField(grid.get()), 11);
    EXPECT_EQ(grid->first_shown, 1);
    EXPECT_EQ(cell_text(0), "R1    ");
    EXPECT_EQ(cell_text(9), "R10   ");
    EXPECT_EQ(GRGetRowWindow(grid.get()), 10 * 256 + 1);

    // The end is where the last row fills the last cell: 100 - 10 = 90. Three rows back from there
    // is 87, so row 90 is then in cell 3.
    GRScrollRows(grid.get(), rows_to_end, draw_values);
    EXPECT_EQ(grid->first_shown, 90);
    EXPECT_EQ(cell_text(9), "R99   ");
    GRScrollRows(grid.get(), -3, draw_values);
    EXPECT_EQ(cell_text(0), "R87   ");
    EXPECT_EQ(cell_text(3), "R90   ");
    EXPECT_EQ(GRGetRowFieldIndex(grid.get(), 1, 57), 57);

    // The rows that stay are moved as pixels: the result is what a full drawing shows.
    ASSERT_EQ(GREndInput(grid.get(), -1), 0);
    GRUpdate(grid.get());
    GRScrollRows(grid.get(), -2, draw_values);
    // The copy has pixels of its own, so the full drawing that follows cannot alter it.
    QImage scrolled = canvas.image.copy();
    GRUpdate(grid.get());
    EXPECT_EQ(scrolled, canvas.image);
}

// Escape merely reports leave_grid: input stays active, the typed text stays in the editor and the
// record is untouched. Ending the input is left to the grid's owner.
TEST_F(GridTest, EscapeLeavesTheEditAsItIs)
{
    open(test::range_form());
    ASSERT_EQ(GRStartInput(grid.get(), 1), 0);
    type("ab");
    EXPECT_EQ(GRHandleKey(grid.get(), char_escape), leave_grid);
    EXPECT_TRUE(grid->input_active());
    EXPECT_EQ(editing(), "AB");
    EXPECT_EQ(field(1), std::string(10, ' '));
}

TEST_F(GridTest, EditKeysAndTheClipboard)
{
    open(test::range_form());
    ASSERT_EQ(GRStartInput(grid.get(), 1), 0);
    type("abcde");
    EXPECT_EQ(GREditWindowKey(grid.get(), edit_key_home, false), 0);
    // Home and Delete take the A off ABCDE, and the x typed after End goes behind the rest, giving
    // BCDEX.
    EXPECT_EQ(GREditWindowKey(grid.get(), edit_key_delete, false), 0);
    EXPECT_EQ(editing(), "BCDE");
    EXPECT_EQ(GREditWindowKey(grid.get(), edit_key_end, false), 0);
    type("x");
    EXPECT_EQ(editing(), "BCDEX");
    // Here 0 means the edit field took the key and 1 that it did not, unlike GRHandleKey, which
    // answers key_used for a key it took.
    EXPECT_EQ(GREditWindowKey(grid.get(), 38, false), 1); // up is not the edit window's

    grid->editor->select_all();
    EXPECT_EQ(GREditCommand(grid.get(), grid_copy), key_used);
    EXPECT_EQ(GREditCommand(grid.get(), grid_cut), key_used);
    EXPECT_EQ(editing(), "");
    // The first paste fills the emptied field with five characters and the second brings it to
    // ten, the input limit. A third finds no room and is answered with 0.
    EXPECT_EQ(GREditCommand(grid.get(), grid_paste), key_used);
    EXPECT_EQ(GREditCommand(grid.get(), grid_paste), key_used);
    EXPECT_EQ(editing(), "BCDEXBCDEX"); // up to the input limit
    EXPECT_EQ(GREditCommand(grid.get(), grid_paste), 0);

    // The lock's value doubles as the error reported. Cut and typing are both refused under it,
    // yet the list below holds -2040 once.
    GRLock(grid.get(), -2040);
    EXPECT_EQ(GREditCommand(grid.get(), grid_cut), 0);
    EXPECT_EQ(type("q"), 0);
    EXPECT_EQ(calls.errors, (std::vector<Result>{-2040}));
    EXPECT_EQ(GRHandleKey(grid.get(), char_tab), key_used); // Tab still accepts and moves
    EXPECT_EQ(field(1), "BCDEXBCDEX");
    EXPECT_EQ(GRPutText(grid.get(), "x"), GEN_ERR_BUSY);
}

TEST_F(GridTest, RefusedValueNeverStaysInTheRecord)
{
    open(test::range_form());
    calls.refuse_with = -2100;
    ASSERT_EQ(GRStartInput(grid.get(), 1), 0);
    type("bad");
    EXPECT_EQ(GRHandleKey(grid.get(), char_tab), key_used);
    EXPECT_EQ(GRGetCurrentField(grid.get()), 1); // the caret stays
    EXPECT_EQ(editing(), "BAD");                 // with the user's text
    EXPECT_EQ(field(1), std::string(10, ' '));

    // The target counts from 0 while GRGetCurrentField counts from 1, so index 1 means field 2.
    // The answer 1 says that the refused value kept the caret from leaving.
    EXPECT_EQ(GRGotoField(grid.get(), false, 1, false), 1);
    EXPECT_EQ(GRGotoField(grid.get(), false, 1, true), 0); // forced
    EXPECT_EQ(GRGetCurrentField(grid.get()), 2);
    EXPECT_EQ(field(1), std::string(10, ' '));
    // A forced move drops the refused text from the cell as well as keeping it out of the record.
    EXPECT_EQ(cell_text(0), std::string(10, ' '));

    calls.keep_caret = 0; // the user lets it go: the value is accepted
    type("bad");
    EXPECT_EQ(GRHandleKey(grid.get(), char_tab), key_used);
    EXPECT_EQ(field(2), "BAD       ");
}

TEST_F(GridTest, CheckBoxClickRespectsTheLockAndTheCallback)
{
    test::FormSpec s = test::range_form();
    s.cells[2].flags = 0x8100;
    open(s);
    // Clicks come in window coordinates, so the cell's rectangle is moved by the grid's origin
    // first.
    Rect r = grid->cell_rects[2].rect.offset(grid->origin.left, grid->origin.top);
    Point inside{r.left + 2, r.top + 2};
    EXPECT_EQ(GRHitTest(grid.get(), inside), 3);
    // No input was started: a check box takes a click without it. The mark fills both bytes of the
    // two-character field.
    EXPECT_EQ(GRClick(grid.get(), inside, false), key_used);
    EXPECT_EQ(field(3), "\xA4\xA4");
    EXPECT_EQ(cell_text(2), "\xA4\xA4");

    GRLock(grid.get(), 1);
    (void)GRClick(grid.get(), inside, false);
    EXPECT_EQ(field(3), "\xA4\xA4");
    GRLock(grid.get(), 0);

    calls.refuse_with = -2101;
    // The value here is a mark and not "BAD", so the refusal has to go by field number. The grid
    // must then put the old mark back in both the record and the cell.
    calls.refuse_field = 3;
    (void)GRClick(grid.get(), inside, false);
    EXPECT_EQ(field(3), "\xA4\xA4");
    EXPECT_EQ(cell_text(2), "\xA4\xA4");
    // The click under the lock of 1 added nothing here; the refused check is the sole error.
    EXPECT_EQ(calls.errors, (std::vector<Result>{-2101}));
}

TEST_F(GridTest, NextStepZeroAndParkedGrid)
{
    open(test::range_form());
    ASSERT_EQ(GRStartInput(grid.get(), 2), 0);
    calls.step_zero_field = 2;
    type("x");
    EXPECT_EQ(GRHandleKey(grid.get(), char_tab), key_used);
    EXPECT_EQ(GRGetCurrentField(grid.get()), 2); // the first enterable after field 0
    calls.step_zero_field = -100;
    type("y");
    EXPECT_EQ(GRHandleKey(grid.get(), char_tab), key_used);
    EXPECT_EQ(GRGetCurrentField(grid.get()), 3); // the step is 1 again
    ASSERT_EQ(GREndInput(grid.get(), -1), 0);

    for (uint32_t f = 1; f <= 3; ++f)
        (void)GRSetFieldOptions(grid.get(), f, cell_skip, true);
    // With the three fields skipped there is nowhere to put the caret, so the grid parks but
    // remembers that input was asked for. Once field 2 can be entered again the caret goes there
    // without a second GRStartInput.
    EXPECT_EQ(GRStartInput(grid.get(), 1), -1);
    EXPECT_TRUE(grid->state & grid_parked);
    (void)GRSetFieldOptions(grid.get(), 2, cell_skip, false);
    EXPECT_EQ(GRGetCurrentField(grid.get()), 2);
}

TEST_F(GridTest, DrawnGridLooksCalm)
{
    test::FormSpec s = test::date_and_amount();
    s.fields.push_back({Tag("DESC"), 0, 30, 10, 1});
    s.cells.push_back({20, 49, 120, 49, "Descrizione", 30, 30, 30, 0x8000, 0, 30});
    s.cells[0].label_font = s.cells[1].label_font = s.cells[2].label_font = 0;
    open(s);
    // The accented letter is a single byte, which makes the text 14 bytes long.
    ASSERT_GT(GRSetFieldData(grid.get(), 3, "Caff\xE8 in grani", 14), 0);
    GRRefreshFields(grid.get());
    ASSERT_EQ(GRStartInput(grid.get(), 1), 0);
    type("131226");
    (void)GRHandleKey(grid.get(), char_tab);
    type("1234,5");
    (void)GRHandleKey(grid.get(), char_tab);
    GRUpdate(grid.get());
    save("grid");
    Rect value = grid->cell_rects[1].rect.offset(grid->origin.left, grid->origin.top);
    // The amount 1.234,50 is aligned to the right but leaves the corner free, so a pixel just
    // inside it must be plain background. The point one outside the top left belongs to the frame.
    EXPECT_EQ(at(value.right - 2, value.top + 1), white);
    EXPECT_EQ(at(value.left - 1, value.top - 1), rgb(128, 128, 128)); // the sunken edge
}

TEST_F(GridTest, ARelativeMoveCountsOnlyEnterableFields)
{
    open(test::range_form());
    (void)GRSetFieldOptions(grid.get(), 2, cell_skip, true);
    ASSERT_EQ(GRStartInput(grid.get(), 1), 0);
    // With field 2 skipped just fields 1 and 3 count, so one step from 1 lands on 3, and one step
    // back from 3 lands on 1.
    EXPECT_EQ(GRGotoField(grid.get(), true, 1, false), 0);
    EXPECT_EQ(GRGetCurrentField(grid.get()), 3);
    EXPECT_EQ(GRGotoField(grid.get(), true, 2, false), 0); // two on from the third: the first, then the third
    EXPECT_EQ(GRGetCurrentField(grid.get()), 3);
    EXPECT_EQ(GRGotoField(grid.get(), true, -1, false), 0);
    EXPECT_EQ(GRGetCurrentField(grid.get()), 1);
}

TEST_F(GridTest, AFieldRewrittenWhileTypedInStaysAChange)
{
    open(test::range_form());
    ASSERT_EQ(GRStartInput(grid.get(), 1), 0);
    type("ab");
    // Data put from the program while the field is being edited replaces the typed "ab" in the
    // editor too, and must not clear the mark of a change.
    ASSERT_GT(GRPutFieldData(grid.get(), 1, "ROSSI", 5), 0);
    EXPECT_EQ(editing(), "ROSSI");
    EXPECT_EQ(GRIsModified(grid.get()), 1);
    CellEditor::Selection selected;
    EXPECT_EQ(GRGetEditSelection(grid.get(), &selected), 0);
    // The selection ends behind the last of the five letters of ROSSI.
    EXPECT_EQ(selected.end, 5);
    (void)GRHandleKey(grid.get(), char_tab);
    // A null selection is accepted while a field is edited: the call then tells just whether there
    // is one.
    EXPECT_EQ(GRGetEditSelection(grid.get(), nullptr), 0);
    ASSERT_EQ(GREndInput(grid.get(), -1), 0);
    EXPECT_EQ(GRGetEditSelection(grid.get(), &selected), GEN_ERR_NOT_OPEN);
    EXPECT_TRUE(grid->state & grid_modified);
}

TEST_F(GridTest, NothingOfAGridDrawsPastItsItem)
{
    open(test::range_form(), Rect{8, 8, 432, 40}); // the third cell runs past the bottom
    Color form = rgb(192, 192, 192);
    Rect third = grid->cell_rects[2].rect.offset(grid->origin.left, grid->origin.top);
    // Makes sure the cell really crosses the item's bottom at 40; otherwise the pixel checks below
    // would prove nothing.
    ASSERT_GT(third.bottom, 41);
    GRUpdate(grid.get());
    EXPECT_EQ(at(third.left + 2, 38), white);
    EXPECT_EQ(at(third.left + 2, 41), form);
    EXPECT_EQ(at(third.left - 1, third.bottom), form); // nor its frame

    ASSERT_EQ(GRStartInput(grid.get(), 3), 0); // nor the field being edited
    type("ab");
    EXPECT_EQ(at(third.left + 2, 41), form);
}

// A disabled value stands out from those that take typing; a hidden one leaves the form bare.
TEST_F(GridTest, ADisabledValueIsGreyAndAHiddenOneIsNotDrawn)
{
    open(test::range_form());
    (void)GRSetFieldOptions(grid.get(), 2, cell_disabled, true);
    (void)GRSetFieldOptions(grid.get(), 3, cell_hidden, true);
    Color form = rgb(192, 192, 192);
    // Opening the grid may have drawn cells already. The form's colour is laid over them so that
    // the hidden cell's pixel tells what this GRUpdate alone does.
    OSFillRectColor({0, 0, 440, 300}, &form);
    GRUpdate(grid.get());
    // Two pixels side by side: the shade over the grey lets every other one through.
    auto inside = [&](int16_t cell, int32_t dx = 0) {
        Rect r = grid->cell_rects[static_cast<size_t>(cell)].rect.offset(grid->origin.left, grid->origin.top);
        return at(r.right - 3 + dx, r.top + 1);
    };
    EXPECT_EQ(inside(0), white);
    EXPECT_EQ(inside(0, 1), white);
    EXPECT_TRUE(inside(1) != white || inside(1, 1) != white);
    EXPECT_EQ(inside(2), form);
}

// Drawing the cells leaves the port's colours as the window had them: a scroll
// erases what it uncovers with the window's background.
TEST_F(GridTest, DrawingKeepsTheWindowsColours)
{
    open(test::date_and_amount());
    Color form = rgb(192, 192, 192);
    // The cells are drawn on white, so a back colour still grey afterwards shows that the grid put
    // it back.
    OSSetBackColor(&form);
    GRUpdate(grid.get());
    Color back;
    OSGetBackColor(&back);
    EXPECT_EQ(back, form);
}

// A grid drawn again, as when its card comes back from a print, looks as it did: smoothed labels drawn over
// themselves would thicken.
TEST_F(GridTest, ARedrawnGridLooksAsDrawnOnce)
{
    open(test::date_and_amount());
    Color form = rgb(192, 192, 192);
    OSSetBackColor(&form);
    GRUpdate(grid.get());
    QImage once = canvas.image.copy();
    // Three redraws rather than one, so that an edge growing darker with each pass adds up to a
    // difference.
    for (int again = 0; again < 3; ++again)
        GRRedrawRegion(grid.get(), nullptr);
    EXPECT_EQ(canvas.image, once);
}

// What a field's check shows in another grid of the window is drawn there at once.
TEST_F(GridTest, ACheckDrawsInAnotherGridOfTheWindow)
{
    open(test::range_form(), Rect{8, 8, 432, 60});
    std::unique_ptr<GridLayout> other_layout = read_grid_layout(test::form_bytes(test::range_form()));
    ASSERT_TRUE(other_layout);
    // Placed from 150 down, well below the first grid's bottom at 60, so that neither draws over
    // the other.
    other_layout->grid_rect = Rect{8, 150, 432, 200};
    GridCreateSpec create;
    create.window = window;
    create.layout = other_layout.get();
    create.callback = callback;
    create.first_font = create.second_font = GridFont{FontSpec{11, style_plain, 13}, -1};
    std::unique_ptr<FieldGrid> other = GRCreate(std::move(create));
    ASSERT_TRUE(other);
    GRUpdate(other.get());
    Rect cell = other->cell_rects[0].rect.offset(other->origin.left, other->origin.top);
    // Looks for a pixel that is not white, staying one point inside the cell so that the frame
    // does not count as text.
    auto inked = [&] {
        for (int x = cell.left + 1; x < cell.right - 1; ++x)
            for (int y = cell.top + 1; y < cell.bottom - 1; ++y)
                if (at(x, y) != white)
                    return true;
        return false;
    };
    // The cell has to start blank, or ink found at the end could have been there before.
    ASSERT_FALSE(inked());

    // From here a value accepted in the first grid is written into this one by callback(), in the
    // middle of the first grid's Tab.
    calls.echo_to = other.get();
    ASSERT_EQ(GRStartInput(grid.get(), 1), 0);
    type("mmm");
    (void)GRHandleKey(grid.get(), char_tab);
    EXPECT_EQ(cell_text_of(*other, 0).substr(0, 3), "MMM");
    // No update of the second grid is asked for after the Tab, so the ink must come from the check
    // itself.
    EXPECT_TRUE(inked());
    GRDestroy(other);
}

} // namespace
} // namespace velto
