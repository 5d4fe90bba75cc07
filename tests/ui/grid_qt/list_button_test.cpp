// A coded cell chosen from the list of its list button.
#include "form_bytes.h"
#include "platform/shell/app.h"
#include "platform/shell/resources.h"
#include "storage/check/check.h"
#include "storage/layout/field_text.h"
#include "ui/controls_qt/control_fixture.h"
#include "ui/grid/grid_draw.h"
#include "ui/grid/grid_input.h"

#include <cstring>

namespace velto {
namespace {

// Tests cells whose value is chosen and not just typed: first a coded cell with a list button,
// then a cell with a popup menu. The application's side is played by a global table of texts,
// which the hook hands to the button when its list drops and which the two translation functions
// use to turn a stored code into text and back. A choice in the list changes the edit text alone;
// the code reaches the record when the field is accepted. A popup choice is stored at once. The
// table, translations and menu tracker are global, so the fixtures set them before a grid is
// created and clear them after it is destroyed.
constexpr int32_t kinds_list = 7;
// The hook gives out this table's address, so the table has to outlive a grid that may still show
// its list.
IdTableRef kinds;

// Gives the text at a position, or an empty string when the table cannot be read there. At most 63
// bytes are read into 64 zeroed ones, and going through c_str() ends the text at its first zero
// byte.
std::string entry(int32_t position)
{
    char buffer[64] = {};
    int32_t length = 0;
    if (SDReadIdTableEntry(kinds, static_cast<uint32_t>(position), &length, buffer, 63) < 0)
        return {};
    return std::string(buffer, static_cast<size_t>(length)).c_str();
}

// The application's rule for the list: a code is the position of its text.
Result code_to_text(uint16_t, const uint8_t* field, size_t, char* text, size_t width, uint16_t, uint8_t)
{
    // Copied byte by byte because a field may lie at an odd place in the record.
    int16_t code = 0;
    std::memcpy(&code, field, 2);
    std::string shown = entry(code);
    std::memset(text, ' ', width);
    // The cell is blanked before, so a short text is padded and a long one is cut at the width.
    // Code 2 in a cell of ten gives "Fornitore" and one blank, and the answer is 9.
    std::memcpy(text, shown.data(), std::min(width, shown.size()));
    return static_cast<Result>(shown.size());
}

// The way back from text to code: a search through the table, comparing whole texts and their
// case. The first match wins, and an unknown text is refused with -2300, leaving the field as it
// was.
Result text_to_code(uint16_t, uint8_t* field, size_t, char* text, size_t length, uint16_t, uint8_t)
{
    std::string typed(text, length);
    // The cell's padding is taken off, so "Fornitore " matches its entry. In a text of blanks
    // nothing is found, and npos + 1 wraps to 0, which erases it all.
    typed.erase(typed.find_last_not_of(' ') + 1);
    int32_t count = SDCountIdTableEntries(kinds);
    // Starts at 0, before the first entry: when position 0 cannot be read its text is empty, so a
    // blank cell is stored as code 0.
    for (int16_t code = 0; code <= count; ++code)
        if (entry(code) == typed) {
            std::memcpy(field, &code, 2);
            return 0;
        }
    return -2300;
}

int32_t lists_asked = 0;
// Counts how often the list is asked for, so that a test can tell when that happens. An error is
// answered with 1, which keeps the caret in the field.
Param hook(FieldGrid*, int32_t operation, Param data, Param, int32_t)
{
    if (operation == hook_list && data == kinds_list) {
        ++lists_asked;
        return param_of(&kinds);
    }
    return operation == hook_error ? 1 : 0;
}

class ListButtonTest : public ControlTest
{
protected:
    // The table, the translations and the hook are in place before GRCreate, since the coded cell
    // depends on them from then on.
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_EQ(CKInit(), 0);
        fill_kinds({"Cliente", "Fornitore", "Agente"});
        RLSetCodedFieldTranslations({code_to_text, text_to_code});
        GRRegisterClasses(hook, nullptr);
        lists_asked = 0;

        test::FormSpec s;
        s.fields = {{Tag("TIPO"), 9, 2, 0, 1}, {Tag("DESC"), 0, 10, 2, 1}};
        // The last number carries two values: 7 << 16 puts the list's number in the high word, and
        // the low word keeps the 10 that the plain cell below has too.
        s.cells = {{10, 10, 60, 10, "Tipo", 10, 10, 10, 0xC000, 0, 10 | (kinds_list << 16)},
                   {10, 40, 60, 40, "Nome", 10, 10, 10, 0x8000, 0, 10}};
        layout = read_grid_layout(test::form_bytes(s));
        ASSERT_TRUE(layout);
        layout->grid_rect = Rect{0, 0, 300, 200};
        GridCreateSpec create;
        create.window = window;
        create.layout = layout.get();
        create.first_font = create.second_font = GridFont{FontSpec{11, style_plain, 13}, -1};
        grid = GRCreate(std::move(create));
        ASSERT_TRUE(grid);
        // Owned by the grid: the pointer is good until GRDestroy and is not to be freed here.
        button = grid->button(0);
        ASSERT_NE(button, nullptr);
    }
    void TearDown() override
    {
        // The grid goes first, while the translations and the table it uses are still there.
        GRDestroy(grid);
        RLSetCodedFieldTranslations({});
        SDFreeIdTable(kinds);
        ControlTest::TearDown();
    }
    // Replaces the whole table, so a test can call it again for a longer list. The ids count up
    // from a fixed start, but the codes stored in a record are positions: the first text is 1.
    void fill_kinds(std::initializer_list<std::string> texts)
    {
        SDFreeIdTable(kinds);
        ASSERT_EQ(SDNewIdTable(kinds, id_table_movable, 0, 32, 40), 0);
        uint32_t id = 0x1000001;
        for (const std::string& t : texts)
            ASSERT_GE(SDInsertIdTableEntry(kinds, id++, 0, t.data(), int32_t(t.size())), 0);
    }
    // Reads the two bytes of the coded field, which lies at the start of the record.
    int16_t code()
    {
        int16_t value = 0;
        std::memcpy(&value, grid->record.data(), 2);
        return value;
    }
    std::string cell_text() { return std::string(grid->cell_text(0), 10); }
    // Speaks to the list's own window, so the list must be dropped when it is called. Keys for the
    // grid go through GRHandleKey instead.
    int32_t send_list(int32_t event, Param p1, Param p2)
    {
        return SHSendWindowEvent(button->list_window, event, p1, p2);
    }

    // Returns a copy, taken while the handle is locked, so the caller may keep it after the lock
    // has ended. It does not follow later changes to the list.
    ListRecord list_record() { return *HandleLock(button->list).get<ListRecord>(); }

    std::unique_ptr<GridLayout> layout;
    std::unique_ptr<FieldGrid> grid;
    ListButton* button = nullptr;
};

TEST_F(ListButtonTest, TheButtonIsShadedUntilTheCellIsEntered)
{
    Rect arrow = button->button_rect;
    EXPECT_EQ(arrow.width(), 16);
    // The button reaches one point past the cell's right edge.
    EXPECT_EQ(arrow.right, grid->cell_rects[0].rect.right + grid->origin.left + 1);
    GRUpdate(grid.get());
    auto pixels = [&] {
        // The border is left out of the comparison. The image has ratio pixels to a point, so the
        // rectangle is scaled before it is cut out.
        Rect r = arrow.inset(1, 1);
        return canvas.image.copy(
            QRect(int(r.left * ratio), int(r.top * ratio), int(r.width() * ratio), int(r.height() * ratio)));
    };
    QImage shaded = pixels();
    ASSERT_EQ(GRStartInput(grid.get(), 1), 0);
    EXPECT_TRUE(button->editing());
    // While the coded cell is being edited, the grid's current edit is the button itself and not
    // the plain editor.
    EXPECT_EQ(grid->edit(), button);
    GRUpdate(grid.get());
    QImage entered = pixels();
    EXPECT_NE(shaded, entered);
    save("list_button");
    EXPECT_EQ(lists_asked, 0); // the entries are asked for only when the list drops
}

// A grid that scrolls erases with the colour the window had before its buttons drew.
TEST_F(ListButtonTest, DrawingTheButtonKeepsThePortsColours)
{
    Color form = rgb(192, 192, 192);
    OSSetBackColor(&form);
    LBDraw(button, false);
    Color back;
    OSGetBackColor(&back);
    EXPECT_EQ(back, form);
}

TEST_F(ListButtonTest, ValuesFlagsAndTextsOutsideAndInsideInput)
{
    EXPECT_EQ(button->value, list_button_none);
    LBSetValue(button, list_button_keep, 2, "Fornitore e altro", 17); // fitted to the cell's 10 characters
    EXPECT_EQ(button->value, 2);
    EXPECT_EQ(button->list_id, kinds_list);
    EXPECT_EQ(button->value_text, "Fornitore ");
    // The text and the value are set apart from each other: keeping the value leaves it at 2
    // although the text now reads "Ag", padded to the cell's ten characters.
    LBSetValue(button, list_button_keep, list_button_keep, "Ag", 2);
    EXPECT_EQ(button->value_text, "Ag        ");
    EXPECT_EQ(button->value, 2);

    int16_t code = 0;
    // The last argument chooses what is asked for: 0 gives the value as two bytes, 1 the text
    // being edited, which does not exist before input starts.
    EXPECT_EQ(LBGetText(button, &code, 2, 0), 2);
    EXPECT_EQ(code, 2);
    char text[16] = {};
    EXPECT_EQ(LBGetText(button, text, 16, 1), GEN_ERR_DAMAGED); // no edit text before input
    EXPECT_EQ(LBTextLength(button), -1);
    EXPECT_EQ(LBEditCommand(button, 0, true), -1);

    // Only the skip and shading bits may change from outside; the run-time state stays.
    uint32_t before = button->flags;
    // Offers every bit to be cleared, and just the settable ones go. The second call offers the
    // old flags with the same mask and must bring the word back exactly.
    LBSetFlags(button, 0xFFFFFFFF, 0);
    EXPECT_EQ(button->flags, before & ~list_button_settable);
    EXPECT_TRUE(button->has(list_button_editable | list_button_raised));
    LBSetFlags(button, 0xFFFFFFFF, before);
    EXPECT_EQ(button->flags, before);

    // In input the text is the one being typed, not the buffer the cell was drawn from.
    ASSERT_EQ(GRStartInput(grid.get(), 1), 0);
    (void)GRHandleKey(grid.get(), 'C');
    (void)GRHandleKey(grid.get(), 'l');
    // The typed text comes without padding: two characters, not the cell's ten.
    EXPECT_EQ(LBGetText(button, text, 16, 1), 2);
    EXPECT_EQ(std::string(text, 2), "Cl");
    EXPECT_EQ(LBTextLength(button), 2);
    EXPECT_TRUE(LBIsModified(button));
}

TEST_F(ListButtonTest, DownDropsTheListAndReturnChoosesThroughTheNormalAccept)
{
    // Moves the window by 40 and 30 so that a list placed by grid coordinates alone would come out
    // in the wrong spot. The shift has to show in the list window's position below.
    desktop.windows[window].client = {40, 30, 40 + width, 30 + height}; // the window moved in the frame
    ASSERT_EQ(GRStartInput(grid.get(), 1), 0);
    EXPECT_EQ(GRHandleKey(grid.get(), char_down), key_used);
    ASSERT_TRUE(button->has(list_button_dropped));
    ASSERT_NE(button->list_window, no_window);
    host::Rect made = desktop.windows[button->list_window].client; // under the cell, where the window is
    EXPECT_EQ(made.left, button->list_rect.left + 40);
    EXPECT_EQ(made.top, button->list_rect.top + 30);
    EXPECT_EQ(list_record().row_count, 3);
    // Three rows need less than the smallest height, so the list gets the minimum.
    EXPECT_EQ(button->list_rect.height(), list_button_min_height);
    EXPECT_EQ(button->list_rect.top, button->whole.bottom + 1);

    (void)send_list(window_event_key, 0, char_down); // no value yet: the first row
    (void)send_list(window_event_key, 0, char_down);
    (void)send_list(window_event_key, 0, char_return);
    EXPECT_FALSE(button->has(list_button_dropped));
    EXPECT_EQ(button->list_window, no_window);
    // The choice goes to the edit as if typed, without the cell's padding.
    EXPECT_EQ(grid->edit()->text(), "Fornitore");
    EXPECT_EQ(code(), 0); // nothing is stored before the field is accepted

    // Tab accepts the field the usual way: text_to_code finds "Fornitore" at position 2, and that
    // is what the record receives.
    EXPECT_EQ(GRHandleKey(grid.get(), char_tab), key_used);
    EXPECT_EQ(code(), 2);
    EXPECT_EQ(cell_text(), "Fornitore ");
    EXPECT_EQ(GRGetCurrentField(grid.get()), 2);
    EXPECT_FALSE(button->editing());
    EXPECT_EQ(grid->edit(), grid->editor.get());

    // Back on the cell, the list opens on the stored value; Escape leaves it as it was.
    ASSERT_EQ(GRGotoField(grid.get(), false, 0, false), 0);
    (void)GRHandleKey(grid.get(), char_down);
    EXPECT_EQ(list_record().selected_row, 2);
    (void)send_list(window_event_key, 0, char_escape);
    EXPECT_FALSE(button->has(list_button_dropped));
    EXPECT_EQ(grid->edit()->text(), "Fornitore");

    // The same from the grid's own keys, when the list's window does not have the keyboard.
    (void)GRHandleKey(grid.get(), char_down);
    EXPECT_EQ(GRHandleKey(grid.get(), char_escape), key_used); // closes the list, stays in the grid
    EXPECT_FALSE(button->has(list_button_dropped));
    (void)GRHandleKey(grid.get(), char_down);
    (void)GRHandleKey(grid.get(), char_down);
    // The first Down above dropped the list on the stored row 2 and the second moved to row 3.
    // Return given to the grid both chooses and accepts, so code 3 is stored and the caret moves
    // on, while Return sent to the list's window just fills the edit.
    EXPECT_EQ(GRHandleKey(grid.get(), char_return), key_used);
    EXPECT_FALSE(button->has(list_button_dropped));
    EXPECT_EQ(code(), 3);
    EXPECT_EQ(cell_text(), "Agente    ");
    EXPECT_EQ(GRGetCurrentField(grid.get()), 2);
}

TEST_F(ListButtonTest, AListShowsAtMostSixRowsAndAnUnknownEntryAsAnEmptyRow)
{
    fill_kinds(
        {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t"});
    ASSERT_EQ(GRStartInput(grid.get(), 1), 0);
    (void)GRHandleKey(grid.get(), char_down);
    ASSERT_NE(button->list, null_handle);
    EXPECT_EQ(list_record().row_count, 20);
    EXPECT_EQ(list_record().visible_rows, 6);
    EXPECT_LE(button->list_rect.height(), list_button_max_height);
    char text[list_text_size] = {};
    // Row 21 is one past the last of the twenty and has to give an empty text.
    LSGetRowText(button->list, 21, text);
    EXPECT_STREQ(text, "");

    Rect whole{10, 380, 110, 396};
    Rect area{0, 0, 400, 400};
    // Just four points are left between 396 and the area's bottom at 400, so the list goes over
    // the cell and ends at 380 - 1 = 379. It is one point narrower than the cell on either side:
    // 11 to 109.
    EXPECT_EQ(list_button_place(whole, 2, 13, area), (Rect{11, 329, 109, 379})); // no room below: above
    // Moved 20 to the left the cell starts at -10, which would put the list at -9; it is brought
    // in to 0.
    EXPECT_EQ(list_button_place(whole.offset(-20, -300), 2, 13, area).left, 0);  // kept inside on the left
}

TEST_F(ListButtonTest, AClickRightAfterTheListLostTheActivationDoesNotReopenIt)
{
    ASSERT_EQ(GRStartInput(grid.get(), 1), 0);
    Point on_button{button->button_rect.left + 8, button->button_rect.top + 4};
    EXPECT_EQ(GRClick(grid.get(), on_button, false), key_used);
    ASSERT_TRUE(button->has(list_button_dropped));
    (void)send_list(window_event_activate, 0, 0);
    // Losing the activation closes the list. The next click on the button is swallowed once, as it
    // would otherwise open again the list it has just closed; the click after that opens it as
    // usual.
    EXPECT_FALSE(button->has(list_button_dropped));
    (void)GRClick(grid.get(), on_button, false);
    EXPECT_FALSE(button->has(list_button_dropped));
    (void)GRClick(grid.get(), on_button, false);
    EXPECT_TRUE(button->has(list_button_dropped));

    // A double click on a row chooses it and closes the list.
    EventRecord event;
    // Both messages carry this one event with its position unchanged, which makes them a double
    // click on the same row.
    event.position = {5, 2}; // the first row
    (void)send_list(window_event_mouse_down, 0, param_of(&event));
    (void)send_list(window_event_mouse_down, 0, param_of(&event));
    EXPECT_FALSE(button->has(list_button_dropped));
    EXPECT_EQ(grid->edit()->text(), "Cliente");

    GRLock(grid.get(), -2040); // a locked grid tells why the button does nothing
    (void)GRClick(grid.get(), on_button, false);
    EXPECT_FALSE(button->has(list_button_dropped));
}

// The user takes the second entry of the menu.
uint16_t second_entry(WindowId, const std::vector<PopupEntry>& entries, Point, int32_t)
{
    // With fewer than two entries the answer is 0, no command, and nothing past the end is read.
    return entries.size() > 1 ? entries[1].command : 0;
}

// Builds a menu resource byte by byte: four zero bytes, a heading, then for each entry a flag
// word, its command and its text. It is registered under "M" and the number, so 310 becomes
// "M310".
void register_menu(int32_t number, const std::vector<std::pair<uint16_t, std::string>>& entries)
{
    std::string bytes(4, '\0');
    auto word = [&bytes](uint16_t value) {
        // Low byte first: command 311 is 0x137 and is written as 0x37, 0x01.
        bytes.append({static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)});
    };
    // Characters are widened to 16 bits and a zero word ends the text. That holds for plain ASCII,
    // which is what the tests pass.
    auto text = [&word](std::string_view ascii) {
        for (char c : ascii)
            word(static_cast<uint8_t>(c));
        word(0);
    };
    word(0x10 | 0x80);
    text("'STAT'Stato");
    for (size_t i = 0; i < entries.size(); ++i) {
        // Just the last entry carries 0x80, which marks the end of the list.
        word(i + 1 == entries.size() ? 0x80 : 0);
        word(entries[i].first);
        text(entries[i].second);
    }
    register_program_resource(menu_resource_type, "M" + std::to_string(number), bytes);
}

class PopupCellTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_EQ(CKInit(), 0);
        GRRegisterClasses(hook, nullptr);
        (void)set_popup_menu_tracker(second_entry);
        register_menu(310, {{311, "'APER'Aperto"}, {312, "'CHIU'Chiuso"}});
        test::FormSpec s;
        // The ten bytes of DESC come first, so STAT lies at offset 10, where state() reads it.
        s.fields = {{Tag("DESC"), 0, 10, 0, 1}, {Tag("STAT"), 3, 2, 10, 1}};
        s.cells = {{10, 10, 60, 10, "Nome", 10, 10, 10, 0x8000, 0, 10},
                   {10, 40, 60, 40, "Stato", 2, 2, 10, 0xA001, 310, 2}};
        layout = read_grid_layout(test::form_bytes(s));
        ASSERT_TRUE(layout);
        layout->grid_rect = Rect{0, 0, 300, 200};
        GridCreateSpec create;
        create.window = window;
        create.layout = layout.get();
        create.first_font = create.second_font = GridFont{FontSpec{11, style_plain, 13}, -1};
        grid = GRCreate(std::move(create));
        ASSERT_TRUE(grid);
    }
    void TearDown() override
    {
        GRDestroy(grid);
        (void)set_popup_menu_tracker(nullptr);
        ControlTest::TearDown();
    }
    int16_t state()
    {
        int16_t value = 0;
        std::memcpy(&value, grid->record.data() + 10, 2);
        return value;
    }
    std::unique_ptr<GridLayout> layout;
    std::unique_ptr<FieldGrid> grid;
};

TEST_F(PopupCellTest, AClickOnAPopupCellStoresTheEntryChosen)
{
    ASSERT_NE(grid->popup(1), nullptr);
    EXPECT_EQ(grid->cell_rects[1].rect.height(), 20);
    Rect box = grid->cell_rects[1].rect.offset(grid->origin.left, grid->origin.top);
    Point inside{box.left + 4, box.top + 4};
    // Before input starts the click is answered with 0 and the record keeps its 0. A lock has the
    // same effect on the record once input is active.
    EXPECT_EQ(GRClick(grid.get(), inside, false), 0); // only while input is active
    EXPECT_EQ(state(), 0);
    ASSERT_EQ(GRStartInput(grid.get(), 1), 0);
    GRLock(grid.get(), 5);
    (void)GRClick(grid.get(), inside, false);
    EXPECT_EQ(state(), 0);
    GRLock(grid.get(), 0);
    EXPECT_EQ(GRClick(grid.get(), inside, false), key_used);
    // The entry's position is stored, not its command: the second entry has command 312 but is
    // kept as 2.
    EXPECT_EQ(state(), 2);
    EXPECT_EQ(grid->popup(1)->chosen, 2); // the cell is drawn with it
    EXPECT_TRUE(GRIsModified(grid.get()));
    EXPECT_EQ(GRGetCurrentField(grid.get()), 1); // the caret stays where it was
}

} // namespace
} // namespace velto
