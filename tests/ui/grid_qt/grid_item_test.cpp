// A grid in a form: opened by the form, driven by keys, clicks and the grid messages.
#include "form_bytes.h"
#include "platform/shell/app.h"
#include "platform/shell/resources.h"
#include "storage/check/check.h"
#include "ui/controls/scroll_pane.h"
#include "ui/controls_qt/control_fixture.h"
#include "ui/forms/form_resources.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"
#include "ui/grid/grid_draw.h"
#include "ui/grid/grid_input.h"
#include "ui/grid/grid_item.h"
#include "ui/grid/grid_rows.h"
#include "ui/grid/grid_scroll.h"
#include "ui/items/control_items.h"
#include "ui/items_qt/item_bytes.h"

#include <cstring>

namespace velto {
namespace {

struct Heard
{
    std::vector<std::pair<int32_t, Param>> events;
    int32_t failing_field = 0; // the final check refuses this 0-based field, -1 none
};
Heard heard;

int32_t proc(WindowId, FormRecord*, FormItem* item, Tag, int32_t event, Param p1, Param)
{
    if (item)
        heard.events.emplace_back(event, p1);
    return 0;
}

Result cell(FieldGrid*, uint8_t*, Tag, int32_t operation, Param data, int32_t)
{
    if (operation == cell_final_check && heard.failing_field >= 0) {
        *reinterpret_cast<int32_t*>(data) = heard.failing_field;
        return -2200;
    }
    return 0;
}

Param keep_caret(FieldGrid*, int32_t operation, Param data, Param, int32_t)
{
    return operation == hook_error || operation == hook_key ? (operation == hook_error ? 1 : data) : 0;
}

class GridItemTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_EQ(CKInit(), 0);
        GRRegisterClasses(keep_caret, nullptr);
        ASSERT_TRUE(FMRegisterItemTypes());
        FMRegisterGridItemType();
        heard = Heard{};
        heard.failing_field = -1;
        Color grey = rgb(192, 192, 192);
        OSFillRectColor({0, 0, width, height}, &grey);
    }
    void TearDown() override
    {
        if (form && form_alive(form))
            (void)FMSendItemMessage(window, form, 0, WClose, 0, 0);
        ControlTest::TearDown();
    }

    // One grid item over FORM `layout_id`, the form's record holding its grid at 0.
    void open(const test::FormSpec& spec, uint16_t flags, Rect item_rect)
    {
        std::vector<uint8_t> bytes = test::form_bytes(spec);
        register_program_resource(grid_layout_resource_type, "#7001",
                                  std::string(bytes.begin(), bytes.end()));
        auto t = std::make_shared<FormTemplate>();
        t->tag = Tag("GRPG");
        t->record_size = 16;
        FormItem item;
        item.tag = Tag("GRID");
        item.type = item_grid;
        item.flags = item_focusable;
        item.template_rect = item_rect;
        item.number = 1;
        t->items.push_back(item);
        std::string data = test::grid_item_bytes(flags, 7001).str();
        t->type_data.assign(data.begin(), data.end());
        record.assign(16, 0);
        form = FMCreateForm(t, window, record.data(), 0, nullptr, proc, 0);
        ASSERT_TRUE(form);
        FMSetGridCallback(form, 1, cell);
        grid = FMGetItemGrid(form, 1);
        ASSERT_TRUE(grid);
    }
    int32_t send(int32_t message, Param p1, Param p2)
    {
        return FMSendItemMessage(window, form, 1, message, p1, p2);
    }
    int32_t key(uint32_t word) { return FMSendItemMessage(window, form, 0, WKey, 0, word); }
    void type(std::string_view text)
    {
        for (char c : text)
            (void)key(static_cast<uint8_t>(c));
    }
    int32_t click_field(int32_t index)
    {
        Rect r = grid->cell_rects[static_cast<size_t>(index)].rect.offset(grid->origin.left - grid->scroll.x,
                                                                          grid->origin.top - grid->scroll.y);
        EventRecord event;
        event.position = {r.left + 3, r.top + 3};
        return FMSendItemMessage(window, form, 0, WClick, 0, param_of(&event));
    }
    std::string field(uint32_t n)
    {
        char out[16] = {};
        (void)send(WMFORM_MSG_GET_FIELD, n, param_of(out));
        FieldDesc d;
        (void)GRGetFieldDesc(grid, n, &d);
        return std::string(out, d.size);
    }
    std::vector<uint8_t> record;
    FormRecord* form = nullptr;
    FieldGrid* grid = nullptr;
};

TEST_F(GridItemTest, KeysAndClicksReachTheGridThroughTheForm)
{
    open(test::range_form(), grid_item_data_bound, {10, 10, 430, 80});
    FieldGrid* stored = nullptr;
    std::memcpy(&stored, record.data(), sizeof stored);
    EXPECT_EQ(stored, grid); // a data-bound grid is in the form's record
    FieldGrid* described = nullptr;
    (void)send(WMFORM_MSG_GET_FMDESC, 0, param_of(&described));
    EXPECT_EQ(described, grid);

    ASSERT_EQ(FMMoveFocus(window, form, 1, 2), 0);
    EXPECT_EQ(GRGetCurrentField(grid), 2); // the position counts from 1
    EXPECT_EQ(FMMoveFocus(window, form, 0, 0), 0);
    ASSERT_EQ(FMMoveFocus(window, form, 1, 1), 0);
    EXPECT_EQ(GRGetCurrentField(grid), 1);
    type("ab");
    (void)SHSendWindowEvent(window, window_event_edit_key, 0, edit_key_home); // as the shell sends it
    EXPECT_EQ(FMSendItemMessage(window, form, 0, WEditKey, 0, edit_key_delete), int32_t(answer_consumed));
    EXPECT_EQ(grid->editor->text(), "B");
    heard.events.clear();
    EXPECT_EQ(key(char_tab), int32_t(answer_consumed));
    EXPECT_EQ(field(1), "B         ");
    EXPECT_EQ(GRGetCurrentField(grid), 2);
    EXPECT_EQ(heard.events, (std::vector<std::pair<int32_t, Param>>{{form_event_changed, 1}}));
    EXPECT_TRUE(FMGetFormModified(form) & modified_grid);

    heard.events.clear();
    type("x");
    EXPECT_EQ(heard.events.front(), (std::pair<int32_t, Param>{form_event_field_filled, 1}));
    EXPECT_EQ(click_field(2), int32_t(answer_consumed));
    EXPECT_EQ(GRGetCurrentField(grid), 3);
    EXPECT_EQ(field(2), "X         ");
    EXPECT_EQ(key(char_escape), -1); // not used: left to the form's buttons

    (void)send(WMFORM_MSG_GOTO_FIELD, 0, 1); // the whole text selected
    heard.events.clear();
    type("c");
    EXPECT_NE(std::find(heard.events.begin(), heard.events.end(),
                        std::pair<int32_t, Param>{form_event_selection_changed, 1}),
              heard.events.end());
}

TEST_F(GridItemTest, GridMessagesStoreShowAndMoveTheCaret)
{
    open(test::range_form(), grid_item_data_bound, {10, 10, 430, 80});
    (void)send(WMFORM_MSG_SET_FIELD, 1, param_of("ROSSI     "));
    EXPECT_EQ(field(1), "ROSSI     ");
    EXPECT_EQ(std::string(grid->cell_text(0), 5), "ROSSI");
    (void)send(WMFORM_MSG_SET_FIELD | WFlagUpdate, Tag("ACOD").value, param_of("VERDI     "));
    EXPECT_EQ(field(2), "VERDI     ");

    (void)send(WMFORM_MSG_FIELD_OPT, 2, Param{0x80000001});
    EXPECT_EQ(GRIsFieldSkipped(grid, 2), 1);
    (void)send(WMFORM_MSG_FIELD_OPT, 2, 1);
    EXPECT_EQ(GRIsFieldSkipped(grid, 2), 0);

    ASSERT_EQ(FMMoveFocus(window, form, 1, 1), 0);
    (void)send(WMFORM_MSG_GOTO_FIELD, 0, 3);
    EXPECT_EQ(GRGetCurrentField(grid), 3);
    (void)send(WMFORM_MSG_STRINGTOFIELD, 2, param_of("ZZ"));
    (void)send(WMFORM_MSG_LOCK, Param{-2040}, 0);
    EXPECT_EQ(send(WMFORM_MSG_GOTO_FIELD_NOFORCE, 1, 1), 0); // a lock stops typing, not moving
    EXPECT_EQ(field(3), "ZZ");
    (void)send(WMFORM_MSG_LOCK, 0, 0);

    RecordImage image;
    (void)send(WMFORM_MSG_GET_FQ2IMAGE, 0, param_of(&image));
    EXPECT_EQ(image.data, grid->record.data());
    EXPECT_EQ(image.fields.size(), 3u);
}

TEST_F(GridItemTest, GetPutsTheCaretOnTheFieldTheRecordCheckRefuses)
{
    open(test::range_form(), grid_item_data_bound, {10, 10, 430, 80});
    heard.failing_field = 1;
    int32_t error = 0;
    int32_t answer = send(WGet, param_of(&error), 0);
    EXPECT_NE(error, 0);
    EXPECT_TRUE(answer & answer_take_focus);
    EXPECT_EQ(GRGetCurrentField(grid), 2);

    ASSERT_EQ(GREndInput(grid, -1), 0);
    FormDataResult result;
    EXPECT_EQ(send(WGet, 0, param_of(&result)), int32_t(answer_consumed));
    EXPECT_NE(result.error, 0);
    EXPECT_EQ(result.item, Tag("GRID"));
    EXPECT_EQ(result.field, 2);
}

// A grid in a scroll pane at the window's top-left, 300 pixels down its content.
class PaneGridTest : public GridItemTest
{
protected:
    void SetUp() override
    {
        GridItemTest::SetUp();
        (void)FMRegisterItemType(FMScrollPaneHandler, item_scroll_pane);
        std::vector<uint8_t> bytes = test::form_bytes(test::range_form());
        register_program_resource(grid_layout_resource_type, "#7002",
                                  std::string(bytes.begin(), bytes.end()));
        auto t = std::make_shared<FormTemplate>();
        t->tag = Tag("PNPG");
        t->record_size = 16;
        FormItem holder;
        holder.tag = Tag("PANE");
        holder.type = item_scroll_pane;
        holder.flags = item_nested;
        holder.first_child = 2;
        holder.template_rect = {0, 0, 240, 120};
        holder.number = 1;
        FormItem item;
        item.tag = Tag("GRID");
        item.type = item_grid;
        item.flags = item_focusable | item_nested;
        item.parent = 1;
        item.template_rect = {0, 300, 430, 370};
        item.data_offset = 40;
        item.number = 2;
        t->items = {holder, item};
        t->type_data.assign(40, 0);
        int32_t flags = pane_vertical_bar | pane_horizontal_bar;
        Rect content{0, 0, 600, 700};
        std::memcpy(t->type_data.data(), &flags, 4);
        std::memcpy(t->type_data.data() + 18, &content, 16);
        std::string grid_data = test::grid_item_bytes(0, 7002).str();
        t->type_data.insert(t->type_data.end(), grid_data.begin(), grid_data.end());
        record.assign(16, 0);
        form = FMCreateForm(t, window, record.data(), 0, nullptr, proc, 0);
        ASSERT_TRUE(form);
        grid = FMGetItemGrid(form, 2);
        ASSERT_TRUE(grid);
        pane = FMGetItemScrollPane(form, 1);
        ASSERT_TRUE(pane);
    }
    int32_t send_pane(int32_t message, Param p1, Param p2)
    {
        return FMSendItemMessage(window, form, 1, message, p1, p2);
    }
    ScrollPane* pane = nullptr;
};

TEST_F(PaneGridTest, AGridInAPaneScrollsThePaneToItsCaretAndHearsClicksThroughIt)
{
    EXPECT_EQ(grid->make_visible, &FMGridMakeVisible);
    EXPECT_EQ(form->item(2)->rect, (Rect{0, 300, 430, 370})); // laid out in the content
    ASSERT_EQ(FMMoveFocus(window, form, 2, 1), 0);
    Point shown = pane->position;
    Rect cell = grid->cell_rects[0].rect.offset(grid->origin.left, grid->origin.top);
    EXPECT_GT(shown.y, 0);
    EXPECT_LE(shown.y, cell.top);
    EXPECT_GE(shown.y + 104, cell.bottom);      // the view is 104 high beside the bars
    EXPECT_EQ(form->drawing_origin, (Point{})); // restored once the message is done

    // A click at the second field where the window shows it.
    Rect second = grid->cell_rects[1].rect.offset(grid->origin.left, grid->origin.top);
    ASSERT_EQ(send_pane(1024, 0, param_of(&second)), 0); // the pane's own: show a rectangle
    shown = pane->position;
    EXPECT_GE(shown.x + 224, second.right);
    EventRecord event;
    event.position = {second.left + 3 - shown.x, second.top + 3 - shown.y};
    (void)FMSendItemMessage(window, form, 0, WClick, 0, param_of(&event));
    EXPECT_EQ(GRGetCurrentField(grid), 2);
    EXPECT_EQ(event.position.x, second.left + 3 - shown.x); // given back as it came

    // A control an item makes inside the pane lies where its content shows, and moves with it.
    Rect area{0, 300, 414, 340};
    (void)FMSendItemMessage(window, form, 2, WMFORM_MSG_SCROLL_OPEN, 0, param_of(&area));
    ASSERT_NE(grid->vertical_bar, no_window);
    host::Rect bar = desktop.controls[grid->vertical_bar].spec.rect;
    EXPECT_EQ(bar.left, 414 + pane->view.left - shown.x);
    EXPECT_EQ(bar.top, 300 + pane->view.top - shown.y);

    // The wheel over the view scrolls by ten pixels a line.
    Point before = shown;
    EXPECT_EQ(send_pane(WWheel, 0, -2), int32_t(answer_consumed));
    EXPECT_EQ(pane->position.y, before.y - 20);
    EXPECT_EQ(desktop.controls[grid->vertical_bar].spec.rect.top, bar.top + 20);
}

TEST_F(GridItemTest, AGridThatNeverMarksTheFormLeavesItUnmodified)
{
    open(test::range_form(), grid_item_data_bound, {10, 10, 430, 80});
    form->item(1)->flags |= item_never_modifies;
    ASSERT_EQ(FMMoveFocus(window, form, 1, 1), 0);
    type("ab");
    EXPECT_EQ(key(char_tab), int32_t(answer_consumed));
    EXPECT_EQ(FMGetFormModified(form), 0);
}

TEST_F(GridItemTest, CollectingTheFormReportsTheGridsRefusal)
{
    open(test::range_form(), grid_item_data_bound, {10, 10, 430, 80});
    heard.failing_field = 1;
    FormDataResult result;
    Result error = FMGetFormData(window, form, &result);
    EXPECT_NE(error, 0); // the form's values must not be taken as good
    EXPECT_EQ(result.error, error);
    EXPECT_EQ(result.item, Tag("GRID"));
    EXPECT_EQ(result.field, 2);
    EXPECT_EQ(GRGetCurrentField(grid), 0); // the caller was told where: the caret stays put

    EXPECT_EQ(FMGetFormData(window, form, nullptr), error);
    EXPECT_EQ(GRGetCurrentField(grid), 2); // no one was told: the caret goes to the field
    EXPECT_EQ(form->current_item, 1);

    ASSERT_EQ(GREndInput(grid, -1), 0);
    heard.failing_field = -1;
    EXPECT_EQ(FMGetFormData(window, form, &result), 0);
}

// A save refused after the form was collected leaves the caret's grid focused with its editor
// closed: the next click or key must reach the grid again.
TEST_F(GridItemTest, AfterCollectingTheFormTheFocusedGridTakesClicksAndKeys)
{
    open(test::range_form(), grid_item_data_bound, {10, 10, 430, 80});
    ASSERT_EQ(FMMoveFocus(window, form, 1, 1), 0);
    type("ab");
    ASSERT_EQ(FMGetFormData(window, form, nullptr), 0);
    EXPECT_EQ(field(1), "AB        ");
    ASSERT_EQ(form->current_item, 1);
    EXPECT_EQ(click_field(1), int32_t(answer_consumed));
    EXPECT_EQ(GRGetCurrentField(grid), 2);
    type("x");
    EXPECT_EQ(grid->editor->text(), "X");

    ASSERT_EQ(FMGetFormData(window, form, nullptr), 0);
    type("y");
    EXPECT_EQ(grid->editor->text(), "XY") << "typing goes on in the cell that held the caret";
}

// Rows scrolled by the form's scroller, then a click from outside the grid: the caret goes to
// the row clicked, however far down, and the rows stay where they were.
TEST_F(GridItemTest, AClickFromOutsideAScrolledGridTakesTheRowClicked)
{
    open(test::hundred_rows(), grid_item_data_bound, {10, 10, 250, 290});
    ASSERT_EQ(grid->layout->visible_rows, 10);
    for (int32_t rows : {50, 40}) {
        (void)send(WMFORM_MSG_VMOVE, rows, 0);
        ASSERT_EQ(form->current_item, 0);
        int32_t first = grid->first_shown;
        EXPECT_EQ(click_field(16), int32_t(answer_consumed)); // the code of the ninth row shown
        EXPECT_EQ(GRGetCurrentField(grid), first + 17);
        EXPECT_EQ(grid->first_shown, first);
        ASSERT_EQ(FMMoveFocus(window, form, 0, 0), 0);
    }
    EXPECT_EQ(grid->first_shown, 180); // rows 91 to 100
}

TEST_F(GridItemTest, ATallGridScrollsInsideItsItemAndFollowsTheCaret)
{
    open(test::hundred_rows(), grid_item_data_bound | grid_item_fit, {10, 10, 250, 70});
    ASSERT_NE(grid->vertical_bar, no_window);
    EXPECT_EQ(grid->clip, (Rect{10, 10, 234, 70})); // 16 pixels narrower than the item
    host::Rect bar = desktop.controls[grid->vertical_bar].spec.rect;
    EXPECT_EQ(bar.left, 234);
    EXPECT_EQ(bar.right, 250);
    EXPECT_EQ(bar.bottom, 71);

    ASSERT_EQ(FMMoveFocus(window, form, 1, 1), 0);
    EXPECT_EQ(grid->scroll.y, 0);
    (void)send(WMFORM_MSG_GOTO_FIELD, 0, 9); // row 5: below the visible part
    EXPECT_GT(grid->scroll.y, 0);
    Rect cell = grid->cell_rects[8].rect.offset(grid->origin.left, grid->origin.top - grid->scroll.y);
    EXPECT_LE(cell.bottom, grid->clip.bottom);
    int32_t shown = grid->scroll.y;
    (void)send(WMFORM_MSG_GOTO_FIELD, 0, 8); // already in view: no scrolling
    EXPECT_EQ(grid->scroll.y, shown);

    ControlNotification notice{host::control_vertical_scroll, host::scroll_line_up,
                               Param(grid->vertical_bar)};
    EXPECT_EQ(send(WWinCommand, 0, param_of(&notice)), 0);
    EXPECT_EQ(notice.handled, 1);
    EXPECT_EQ(grid->scroll.y, shown - 5);
    GRUpdate(grid);
    // A page is the height in sight.
    EXPECT_EQ(desktop.controls[grid->vertical_bar].scroll.page, grid->clip.height());
    notice = {host::control_vertical_scroll, host::scroll_page_down, Param(grid->vertical_bar)};
    (void)send(WWinCommand, 0, param_of(&notice));
    EXPECT_EQ(grid->scroll.y, shown - 5 + grid->clip.height());
    QImage scrolled = canvas.image.copy(); // the pixels moved: as a full drawing shows it
    GRUpdate(grid);
    EXPECT_EQ(scrolled, canvas.image);

    (void)send(WMFORM_MSG_GOTO_FIELD, 0, 1);
    EXPECT_EQ(grid->scroll.y, 0); // the first field scrolls home

    // The wheel over the grid or its bar moves it a page step a notch, within its range; elsewhere not.
    desktop.mouse = {240, 40};
    EXPECT_EQ(send(WWheel, 0, 1), int32_t(answer_consumed));
    EXPECT_EQ(grid->scroll.y, scroll_wheel_step);
    EXPECT_EQ(send(WWheel, 0, -3), int32_t(answer_consumed));
    EXPECT_EQ(grid->scroll.y, 0);
    desktop.mouse = {300, 40};
    EXPECT_EQ(send(WWheel, 0, 1), 0);
    EXPECT_EQ(grid->scroll.y, 0);
    Rect area{10, 10, 200, 70};
    (void)send(WMFORM_MSG_SCROLL_OPEN, 0, param_of(&area));
    EXPECT_EQ(desktop.controls.size(), 1u); // the first area was closed
    (void)send(WMFORM_MSG_SCROLL_CLOSE, 0, 0);
    (void)send(WMFORM_MSG_SCROLL_CLOSE, 0, 0);
    EXPECT_EQ(GRHasScrollBars(grid), 0);
}

// Rows of a code, a description and a quantity far to the right, wider than their item: they scroll
// sideways under a bar, and the caret taken into a column out of sight brings the column into sight.
TEST_F(GridItemTest, WideRowsScrollSidewaysToTheCaret)
{
    test::FormSpec spec = test::hundred_rows();
    spec.fields.push_back({Tag("RQTA"), 0, 8, 26, 1});
    spec.cells.push_back({0, 0, 400, 5, "", 8, 8, 8, 0x8000, 0, 8});
    spec.row_step = 34;
    spec.grid = Rect{0, 0, 480, 200};
    open(spec, grid_item_data_bound | grid_item_fit, {10, 10, 250, 226});
    ASSERT_NE(grid->horizontal_bar, no_window);
    EXPECT_EQ(grid->vertical_bar, no_window) << "the rows fit the item's height with the bar under them";
    EXPECT_EQ(grid->clip, (Rect{10, 10, 250, 210}));
    host::Rect bar = desktop.controls[grid->horizontal_bar].spec.rect;
    EXPECT_EQ(bar.top, 210);
    EXPECT_EQ(bar.bottom, 226);
    EXPECT_EQ(bar.left, 10);

    auto in_sight = [&](int32_t field) {
        Rect cell = grid->cell_rects[static_cast<size_t>(field - 1 - grid->first_shown)].rect.offset(
            grid->origin.left - grid->scroll.x, grid->origin.top - grid->scroll.y);
        return cell.left >= grid->clip.left && cell.right <= grid->clip.right;
    };
    ASSERT_EQ(FMMoveFocus(window, form, 1, 1), 0);
    EXPECT_EQ(grid->scroll.x, 0);
    EXPECT_FALSE(in_sight(3));
    (void)key(char_tab);
    (void)key(char_tab);
    ASSERT_EQ(GRGetCurrentField(grid), 3);
    EXPECT_GT(grid->scroll.x, 0);
    EXPECT_TRUE(in_sight(3));
    EXPECT_EQ(grid->scroll.y, 0);
    // The pixels moved with the heads and the rows: as a full drawing shows them.
    QImage scrolled = canvas.image.copy();
    GRUpdate(grid);
    EXPECT_EQ(scrolled, canvas.image);

    (void)key(char_tab); // the next row's code, back at the left
    ASSERT_EQ(GRGetCurrentField(grid), 4);
    EXPECT_TRUE(in_sight(4));
    (void)key(uint32_t{char_tab} | key_shift);
    EXPECT_TRUE(in_sight(3));
    (void)send(WMFORM_MSG_GOTO_FIELD, 0, 1);
    EXPECT_EQ(grid->scroll.x, 0);

    // The bar moves the rows, a page being what the area shows, and its thumb is as long; a click on
    // a column it has half hidden brings the column whole into sight.
    EXPECT_EQ(desktop.controls[grid->horizontal_bar].scroll.page, grid->clip.width());
    auto bar_command = [&](int32_t code, int32_t thumb) {
        ControlNotification notice{host::control_horizontal_scroll, host::scroll_word(code, thumb),
                                   Param(grid->horizontal_bar)};
        (void)send(WWinCommand, 0, param_of(&notice));
        EXPECT_EQ(notice.handled, 1);
    };
    bar_command(host::scroll_page_down, 0);
    EXPECT_EQ(grid->scroll.x, desktop.controls[grid->horizontal_bar].scroll.maximum)
        << "the rows are less than two widths wide: a page takes them to their end";
    bar_command(host::scroll_page_up, 0);
    EXPECT_EQ(grid->scroll.x, 0);
    bar_command(host::scroll_thumb_released, 40);
    EXPECT_EQ(grid->scroll.x, 40);
    ASSERT_FALSE(in_sight(4));
    Rect code = grid->cell_rects[3].rect.offset(grid->origin.left - grid->scroll.x, grid->origin.top);
    EventRecord event;
    event.position = {code.right - 3, code.top + 3};
    EXPECT_EQ(FMSendItemMessage(window, form, 0, WClick, 0, param_of(&event)), int32_t(answer_consumed));
    EXPECT_EQ(GRGetCurrentField(grid), 4);
    EXPECT_TRUE(in_sight(4));
}

} // namespace
} // namespace velto

namespace velto {
namespace {

std::vector<uint8_t> text_block(Rect r, const std::string& text)
{
    test::GridBytes b;
    size_t length = 14 + text.size() + 1;
    b.u16(uint32_t(length)), b.u16(0x8000);
    for (int32_t edge : {r.top, r.left, r.bottom, r.right})
        b.u16(uint32_t(edge));
    b.u16(1);
    for (char c : text)
        b.b.push_back(uint8_t(c));
    b.b.push_back(0);
    if (b.b.size() % 2)
        b.b.push_back(0);
    b.u16(0);
    return b.b;
}

// A maximized window shows more of a page that scrolls, and its bar reaches the new bottom.
TEST_F(GridItemTest, AScrollingGridFollowsItsItemAsTheWindowGrows)
{
    open(test::hundred_rows(), grid_item_data_bound | grid_item_fit, {10, 10, 250, -170}); // 60 high
    ASSERT_NE(grid->vertical_bar, no_window);
    Rect shown = grid->clip;
    ASSERT_EQ(FMMoveFocus(window, form, 1, 1), 0);
    (void)send(WMFORM_MSG_GOTO_FIELD, 0, 9);
    ASSERT_GT(grid->scroll.y, 0);

    host::Rect client = desktop.window_rect(window);
    desktop.move_window(window, {client.left, client.top, client.right, client.bottom + 30}, false);
    (void)FMSendItemMessage(window, form, 0, WResize, 0, 0);
    ASSERT_NE(grid->vertical_bar, no_window);
    EXPECT_EQ(grid->clip, (Rect{shown.left, shown.top, shown.right, shown.bottom + 30}));
    EXPECT_EQ(desktop.controls[grid->vertical_bar].spec.rect.bottom, shown.bottom + 31);
    Rect cell = grid->cell_rects[8].rect.offset(grid->origin.left, grid->origin.top - grid->scroll.y);
    EXPECT_LE(cell.bottom, grid->clip.bottom) << "the caret's field stays in view";
}

TEST_F(GridItemTest, DrawnFormShowsRowsAndATextBlockInItsStyles)
{
    test::FormSpec s = test::hundred_rows();
    s.decorations = text_block({0, 0, 220, 30}, "Righe del |bdocumento|n: codice e descrizione");
    for (auto& c : s.cells)
        c.field_y = 34;
    open(s, grid_item_data_bound | grid_item_fit, {10, 10, 250, 120});
    for (uint32_t row = 0; row < 100; ++row) {
        std::string code = "A" + std::to_string(row);
        (void)send(WMFORM_MSG_SET_FIELD, 2 * row + 1, param_of((code + "      ").c_str()));
        (void)send(WMFORM_MSG_SET_FIELD, 2 * row + 2, param_of("Articolo di prova        "));
    }
    ASSERT_EQ(FMMoveFocus(window, form, 1, 3), 0);
    (void)send(WUpdate, 0, 0);
    save("grid_form");
    EXPECT_EQ(std::string(grid->cell_text(12), 3), "A6 ");
    Rect clip = grid->clip;
    EXPECT_EQ(at(clip.left + 1, clip.top + 1), rgb(192, 192, 192));
}

} // namespace
} // namespace velto
