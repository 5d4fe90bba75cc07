/*
 * Exercises a list item bound to a form's record, from opening to hiding. The list takes its row
 * count and selection from the record, and writes the selected row back when keys, clicks or a new
 * count change it. Input enters as window events, as a user's would, while settings are sent as
 * item messages; tests then compare the record, the list control and the actions told to the form
 * procedure.
 */
#include "control_fixture.h"
#include "platform/shell/app.h"
#include "platform/shell/window_table.h"
#include "ui/forms/form_resources.h"
#include "ui/forms/item_dispatch.h"
#include "ui/items/control_items.h"
#include "ui/items_qt/item_bytes.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>
#include <vector>

namespace velto {
namespace {

struct Told
{
    int32_t event;
    Param p1, p2;
};
std::vector<Told> told;

// Logs action events of an item and drops the rest, so the size of the log counts the choices made
// in the list.
int32_t form_proc(WindowId, FormRecord*, FormItem* item, Tag, int32_t event, Param p1, Param p2)
{
    if (item && event == form_event_action)
        told.push_back({event, p1, p2});
    return 0;
}

// A message of 1 or more is a row number: the text is written to the buffer whose address is in
// argument, and its length is returned. Other messages get 0.
int32_t row_text(Param, int32_t message, Param argument, const Rect*, ListHandle)
{
    return message >= 1 ? std::snprintf(reinterpret_cast<char*>(argument), list_text_size, "Riga %d", message)
                        : 0;
}

// A data-bound list of 16-pixel rows filling a form's only item; the record
// holds its row count and then its selected row.
class ListItemForm : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        told.clear();
        ASSERT_TRUE(FMRegisterItemTypes());
        register_control_items();
    }
    void TearDown() override
    {
        // Disposed of before the base TearDown takes away the window the form lives in.
        if (form_alive(form))
            FMDisposeForm(window, form);
        ControlTest::TearDown();
    }

    // Opens the form in steps: the record is filled first, the form is created unopened, the row
    // procedure is attached, and only then are layout and open sent. The list therefore has its
    // count, selection and source of text when it opens.
    void open(int32_t count, int32_t selected, uint16_t flags = 0x4000)
    {
        test::Bytes data = test::list_item_bytes(flags, 16, count, selected);
        auto source = std::make_shared<FormTemplate>();
        source->record_size = 8;
        FormItem item;
        item.tag = Tag("LIST");
        item.type = item_list;
        item.number = 1;
        item.template_rect = {10, 10, 210, 110};
        source->items.push_back(item);
        std::string bytes = data.str();
        source->type_data.assign(bytes.begin(), bytes.end());
        // The count takes bytes 0 to 3 and the selected row bytes 4 to 7, the places that
        // stored_row and the tests rely on.
        std::memcpy(record, &count, 4);
        std::memcpy(record + 4, &selected, 4);
        form = FMCreateForm(source, window, record, create_unopened, nullptr, form_proc, 0);
        ASSERT_TRUE(set_list_item_rows(form, Tag("LIST"), row_text, 0));
        (void)FMSendItemMessage(window, form, 0, WLayout, 0, 0);
        (void)FMSendItemMessage(window, form, 0, WOpen, 0, 0);
    }

    // Asks the item each time instead of keeping the handle, because hiding disposes of the list
    // and showing makes another.
    ListHandle list()
    {
        ListHandle handle = null_handle;
        (void)FMSendItemMessage(window, form, Tag("LIST"), list_item_control, 0, param_of(&handle));
        return handle;
    }
    int32_t stored_row() const
    {
        int32_t row = 0;
        std::memcpy(&row, record + 4, 4);
        return row;
    }
    // Rows count from 1 and are 16 pixels high, so row 3 gives top + 2 * 16 + 8 = top + 40. This
    // holds only while the list is not scrolled and the row is within its visible part.
    Point middle_of_row(int32_t row)
    {
        Rect rows;
        LSGetRect(list(), list_rect_rows, &rows);
        return {rows.left + 20, rows.top + (row - 1) * 16 + 8};
    }
    void click(Point at)
    {
        EventRecord event;
        event.position = {at.x, at.y};
        (void)SHSendWindowEvent(window, window_event_mouse_down, 0, param_of(&event));
    }
    void key(int32_t character) { (void)SHSendWindowEvent(window, window_event_key, 0, character); }

    FormRecord* form = nullptr;
    // The form works on this memory directly, so the rows it stores can be read here; it must
    // outlive the form.
    uint8_t record[8] = {};
};

TEST_F(ListItemForm, OpensWithTheRecordsCountAndSelection)
{
    open(30, 4);
    ASSERT_NE(list(), null_handle);
    EXPECT_EQ(LSGetCurrentRow(list(), nullptr), 4);
    int32_t selected = 0;
    (void)FMSendItemMessage(window, form, Tag("LIST"), list_item_selected_row, 0, param_of(&selected));
    EXPECT_EQ(selected, 4);
}

TEST_F(ListItemForm, ArrowKeysMoveTheSelectionAndTellTheFormProcedure)
{
    open(30, 4);
    // 31 moves down and 30 up: from row 4 the selection goes to 5, 6 and back to 5, telling the
    // form procedure at each step.
    key(31);
    key(31);
    key(30);
    EXPECT_EQ(stored_row(), 5);
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told.back().p1, 0);
    EXPECT_EQ(told.back().p2, 5);

    key('a'); // only the arrows belong to the list
    EXPECT_EQ(told.size(), 3u);
}

TEST_F(ListItemForm, ADoubleClickOnARowTellsTheFormProcedureWithFlagOne)
{
    open(30, 0);
    click(middle_of_row(3));
    // The second press at the same point makes the double click. The first has already been told
    // as a plain choice with p1 = 0, so a double click gives two actions.
    click(middle_of_row(3));
    EXPECT_EQ(stored_row(), 3);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ((std::pair{told[0].p1, told[0].p2}), (std::pair<Param, Param>{0, 3}));
    EXPECT_EQ((std::pair{told[1].p1, told[1].p2}), (std::pair<Param, Param>{1, 3}));

    click({250, 150}); // outside the item
    EXPECT_EQ(told.size(), 2u);
}

TEST_F(ListItemForm, SetAndSelectTakeTheRecordsValuesOnAsk)
{
    open(30, 2);
    int32_t values[2] = {5, 4};
    // Copies the count alone. WSet writes the current selection, 2, back into the record, so a 4
    // placed there now would be lost before WSelect could read it.
    std::memcpy(record, values, 4);
    (void)FMSendItemMessage(window, form, Tag("LIST"), WSet | WFlagUpdate, 0, 0);
    EXPECT_EQ(stored_row(), 2) << "the count stores the selection it leaves";
    std::memcpy(record + 4, values + 1, 4);
    (void)FMSendItemMessage(window, form, Tag("LIST"), WSelect | WFlagUpdate, 0, 0);
    EXPECT_EQ(LSGetCurrentRow(list(), nullptr), 4);
    (void)FMSendItemMessage(window, form, Tag("LIST"), WSet, 0, 3); // the selection goes with the rows
    // With three rows left, row 4 is gone. The test does not fix which row replaces it, only that
    // the record and the list agree and that it is no higher than 3.
    EXPECT_EQ(stored_row(), LSGetCurrentRow(list(), nullptr));
    EXPECT_LE(stored_row(), 3);
}

TEST_F(ListItemForm, GivenANewRectangleTheListFollowsItsItem)
{
    open(30, 2);
    // The size stays 200 by 100; only the position changes.
    Rect moved{20, 30, 220, 130};
    (void)FMSendItemMessage(window, form, Tag("LIST"), WSetRect, 0, param_of(&moved));
    Rect whole;
    LSGetRect(list(), list_rect_whole, &whole);
    EXPECT_EQ((std::tuple{whole.left, whole.top, whole.right, whole.bottom}), (std::tuple{20, 30, 221, 130}))
        << "one pixel wider than the item";
}

TEST_F(ListItemForm, HidingDisposesOfTheListAndShowingMakesItAgain)
{
    open(30, 2);
    (void)FMSendItemMessage(window, form, Tag("LIST"), WHide, 0, 0);
    EXPECT_EQ(list(), null_handle);
    // Starting from 77 shows that a hidden list really writes null and 0, and does not just leave
    // the caller's variables alone.
    auto asked = static_cast<ListHandle>(77);
    int32_t row = 77;
    (void)FMSendItemMessage(window, form, Tag("LIST"), list_item_control, 0, param_of(&asked));
    (void)FMSendItemMessage(window, form, Tag("LIST"), list_item_selected_row, 0, param_of(&row));
    EXPECT_EQ((std::pair{asked, row}), (std::pair{null_handle, 0})) << "what a hidden list answers";
    (void)FMSendItemMessage(window, form, Tag("LIST"), WShow, 0, 0);
    ASSERT_NE(list(), null_handle);
    // The old list is gone, but the record still holds row 2 for the new one.
    EXPECT_EQ(LSGetCurrentRow(list(), nullptr), 2);
}

} // namespace
} // namespace velto
