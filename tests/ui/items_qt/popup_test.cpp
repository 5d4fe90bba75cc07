/*
 * Opens popups over a three-entry menu and checks what drops, what is chosen and how the box is
 * drawn. Most tests install a tracker that stands in for the user and notes each dropped menu;
 * others remove it, so that the fake desktop shows the menu and gives the answer. Choices are read
 * back from the form record and the heard action events. One test paints into an image and
 * examines its pixels.
 */
#include "platform/host/qt/canvas.h"
#include "platform/host/qt/port.h"
#include "platform/shell/app.h"
#include "platform/shell/resources.h"
#include "ui/items/draw_guards.h"
#include "ui/items/popup.h"
#include "ui/items_qt/item_fixture.h"

#include <cstring>

namespace velto {
namespace {

struct Dropped
{
    std::vector<std::string> labels;
    Point at;
};
// Global because the tracker is a plain function that cannot reach the fixture; SetUp empties it.
std::vector<Dropped> dropped;

// The user presses Down once and then Return in the dropped menu.
uint16_t down_and_return(WindowId, const std::vector<PopupEntry>& entries, Point at, int32_t chosen)
{
    Dropped seen{{}, at};
    for (const PopupEntry& entry : entries)
        seen.labels.push_back(entry.label);
    dropped.push_back(seen);
    // With entry 1 chosen, index 1 is the second entry and returns 302. With entry 3 chosen, index
    // 3 is past the end and 0 is returned, which stands for no command.
    auto next = static_cast<size_t>(chosen); // the entry after the chosen one, from 0
    return next < entries.size() ? entries[next].command : 0;
}

void register_menu(int32_t number, const std::vector<std::pair<uint16_t, std::string>>& entries)
{
    register_program_resource(menu_resource_type, "M" + std::to_string(number),
                              test::menu_resource_bytes("'TIPO'Tipo", entries));
}

class Popups : public ItemForm
{
protected:
    void SetUp() override
    {
        // The base goes first and must be called by hand, since this override replaces it.
        ItemForm::SetUp();
        dropped.clear();
        (void)set_popup_menu_tracker(down_and_return);
        // Commands 301 to 303 stand for choices 1 to 3; the tests use both numberings.
        register_menu(300, {{301, "'CLIE'Clienti"}, {302, "'FORN'Fornitori"}, {303, "'ALTR'Altri"}});
    }
    // The tracker is set outside the fixture and would otherwise stay in place for later tests.
    void TearDown() override { (void)set_popup_menu_tracker(nullptr); }

    void open_popup(uint16_t flags, uint16_t style, uint8_t chosen = 1, uint8_t disabled = 0,
                    int32_t right = 220)
    {
        test::TypeArea area;
        int32_t label = area.text("Tipo");
        test::Bytes b = test::popup_item_bytes(flags, style, 300, label);
        int32_t popup = area.add(b);
        open({{"TIPO", item_popup, item_focusable, {20, 20, right, 40}, popup}}, area, {{0, 0}});
        // The record exists only once open() has returned, and by then the item is already open.
        // Closing and reopening it lets it start from the values written here.
        form->record[0] = chosen;
        form->record[1] = disabled;
        (void)FMSendItemMessage(window, form, Tag("TIPO"), WClose, 0, 0);
        (void)FMSendItemMessage(window, form, Tag("TIPO"), WOpen, 0, 0);
    }

    void click_box()
    {
        EventRecord event;
        // A point inside the box at the default width. A popup opened with right at 110 ends
        // before x 180 and would not be hit.
        event.position = {180, 30};
        (void)SHSendWindowEvent(window, window_event_mouse_down, 0, param_of(&event));
    }

    std::vector<Param> choices()
    {
        std::vector<Param> found;
        for (const FormEventHeard& h : heard(form_event_action))
            found.push_back(h.p2);
        return found;
    }
};

TEST_F(Popups, AClickDropsTheEntriesAndReturnChoosesOne)
{
    open_popup(popup_data_bound, popup_arrow);
    click_box();
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].labels, (std::vector<std::string>{"Clienti", "Fornitori", "Altri"}));
    EXPECT_EQ(choices(), (std::vector<Param>{2}));
    EXPECT_EQ(form->record[0], 2) << "the choice is kept in the record";
    EXPECT_TRUE(form->modified & modified_popup);

    // The second drop starts from entry 2, so the tracker moves on to 3.
    click_box();
    EXPECT_EQ(form->record[0], 3);
}

TEST_F(Popups, TheSameEntryChosenAgainIsReportedOnlyWhenAsked)
{
    for (uint16_t style : {uint16_t{0}, uint16_t{popup_report_again}}) {
        open_popup(popup_data_bound, style, 1);
        // Forget whatever opening the form reported, so that only the command below is counted.
        heard_events.clear();
        // 301 is the command of entry 1, which is already the chosen one.
        ControlNotification note{host::control_command, 301, 0};
        // The control event carries only a menu command, so the popup it is meant for is named
        // first. The popup is entry 0 of the control map, hence the form's base id.
        set_popup_command_id(form->base_control_id);
        (void)SHSendWindowEvent(window, window_event_control, 301, param_of(&note));
        EXPECT_EQ(choices().size(), style ? 1u : 0u) << "style " << style;
    }
}

TEST_F(Popups, APopupDisabledInTheRecordIgnoresClicks)
{
    open_popup(popup_data_bound | popup_enabled_in_record, 0, 1, 1);
    click_box();
    EXPECT_TRUE(dropped.empty());
    EXPECT_TRUE(choices().empty());
}

// The entry's text shares the box with the arrow: cut to fit, it ends in "_" left of the arrow.
TEST_F(Popups, AnEntryTooLongForTheBoxIsCutWithAnUnderscoreBeforeTheArrow)
{
    // A right edge of 110 leaves the item 90 pixels wide instead of 200, too narrow for label,
    // entry and arrow together.
    open_popup(0, popup_arrow, 2, 0, 110);
    host::Canvas canvas;
    canvas.window = window;
    canvas.background = Qt::white;
    canvas.image = QImage(200, 60, QImage::Format_RGB32);
    // Start from plain white, so that the dark pixels counted later can come only from painting.
    canvas.image.fill(Qt::white);
    host::attach_canvas(canvas);
    PortRecord port;
    OSSetWindowPort(window, &port);
    (void)SHSendWindowEvent(window, window_event_paint, 0, 0);
    OSReleaseWindowPort(&port);
    // The canvas is a local, so it is detached before it goes out of scope. Its image can still be
    // read afterwards.
    host::detach_canvas(window);
    canvas.image.save(QString::fromStdString(::testing::TempDir() + "velto_popup.png"));

    const PopupList& list = *dynamic_cast<PopupItemState*>(form->item(1)->state.get())->list;
    const Rect& box = list.draw_box;
    auto dark = [&canvas](int x, int y) { return qGray(canvas.image.pixel(x, y)) < 100; };
    EXPECT_TRUE(dark(box.left, box.top + 8) && dark(box.right - 1, box.top + 8)) << "the box is framed";

    // "Clienti" has no descender: only the underscore reaches below the baseline.
    FontMetrics metrics;
    {
        // The metrics must be those of the popup's own font, so they are read while the guard is
        // in force.
        FontGuard font(list.font);
        (void)OSGetFontMetrics(&metrics);
    }
    int baseline = box.top + 1 + metrics.ascent;
    int arrow_left = box.right - 2 - 15;
    // Counts dark pixels under the baseline. The bounds leave out the frame and the arrow, whose
    // own dark pixels would pass for an underscore.
    int below = 0;
    for (int y = baseline + 1; y < box.bottom - 1; ++y)
        for (int x = box.left + 13; x < arrow_left; ++x)
            below += dark(x, y);
    EXPECT_GE(below, 3);
}

TEST_F(Popups, WithoutATrackerOfItsOwnThePopupDropsTheDesktopsMenuWithTheCheckOnTheChosenEntry)
{
    (void)set_popup_menu_tracker(nullptr);
    open_popup(popup_data_bound, popup_check_chosen, 1);
    auto checks = [this](size_t menu) {
        std::vector<bool> found;
        for (const host::MenuViewItem& item : desktop.popups.at(menu).items)
            found.push_back(item.checked);
        return found;
    };
    // The command the fake desktop returns as if the user had picked it: 303 is the third entry.
    desktop.popup_answer = 303;
    click_box();
    ASSERT_EQ(desktop.popups.size(), 1u);
    EXPECT_EQ(desktop.popups[0].owner, window);
    EXPECT_EQ(desktop.popups[0].at.y, 20) << "over the box, at its top";
    ASSERT_EQ(desktop.popups[0].items.size(), 3u);
    EXPECT_EQ(desktop.popups[0].items[1].label, "Fornitori");
    EXPECT_EQ(desktop.popups[0].items[1].command, 302);
    // The marks are those the menu had when it dropped, so entry 1 is still checked although the
    // record already holds 3.
    EXPECT_EQ(checks(0), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(form->record[0], 3);

    // A choice set by the program moves the check mark too.
    form->record[0] = 2;
    (void)FMSendItemMessage(window, form, Tag("TIPO"), WSet | WFlagUpdate, 0, 0);
    // An answer of 0 means the menu was left without a pick, so the list of choices must not grow.
    desktop.popup_answer = 0;
    click_box();
    EXPECT_EQ(checks(1), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(choices(), (std::vector<Param>{3})) << "leaving the menu chooses nothing";
}

TEST_F(Popups, AMultipleChoicePopupTogglesTheChosenEntrysBit)
{
    (void)set_popup_menu_tracker(nullptr);
    open_popup(popup_data_bound | popup_multiple, 0, 1);
    auto mask = [this] {
        uint32_t value = 0;
        // Offset 6 is not a multiple of four, so the mask is copied out rather than read through a
        // pointer.
        std::memcpy(&value, form->record + 6, sizeof value);
        return value;
    };
    // Each pick flips one bit: 302 gives 0b010, 303 gives 0b110, and 302 again leaves 0b100.
    for (uint16_t command : {302, 303, 302}) {
        desktop.popup_answer = command;
        click_box();
    }
    EXPECT_EQ(choices(), (std::vector<Param>{2, 3, 2})) << "the same entry again is a choice too";
    EXPECT_EQ(mask(), 0b100u);
    auto* popup = dynamic_cast<PopupItemState*>(form->item(1)->state.get());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->list->chosen, 0) << "the box shows no single entry";
    EXPECT_TRUE(popup->list->entries[2].checked) << "the menu shows the chosen ones";
    EXPECT_FALSE(popup->list->entries[1].checked);
}

} // namespace
} // namespace velto

namespace velto {
namespace {

// Closing gives the focus on, but never back to the popup that is closing.
// Popups one under another start their boxes after the column's widest label, across a line of text
// between them; one further down stands alone.
TEST_F(Popups, PopupsInAColumnStartTheirBoxesTogether)
{
    test::TypeArea area;
    // The label goes into the area before the popup's bytes, which hold its offset. The popups
    // share menu 300 but have type data of their own.
    auto popup = [&](const char* label) {
        return area.add(test::popup_item_bytes(0, popup_arrow, 300, area.text(label)));
    };
    int32_t short_label = popup("Tipo"), long_label = popup("Tipo di calcolo"), past_line = popup("Tipo"),
            apart = popup("Tipo");
    // The gap from TIP2 to TIP3 is 28 pixels with the line of text inside it, while TIP4 starts 36
    // below TIP3 with nothing between. The control map skips index 2, the line, which has no
    // control.
    open({{"TIP1", item_popup, item_focusable, {20, 20, 300, 40}, short_label},
          {"TIP2", item_popup, item_focusable, {20, 46, 300, 66}, long_label},
          {"LINE", item_static, 0, {20, 70, 300, 88}},
          {"TIP3", item_popup, item_focusable, {20, 94, 300, 114}, past_line},
          {"TIP4", item_popup, item_focusable, {20, 150, 300, 170}, apart}},
         area, {{0, 0}, {1, 0}, {3, 0}, {4, 0}});
    // Items count from 1, so the popups are 1, 2, 4 and 5, and 3 is the line of text. Asking for 3
    // would dereference a null cast.
    auto box_left = [this](int32_t item) {
        return dynamic_cast<PopupItemState*>(form->item(item)->state.get())->list->draw_box.left;
    };
    EXPECT_EQ(box_left(1), box_left(2));
    EXPECT_EQ(box_left(4), box_left(2)) << "the line between does not part the column";
    // Standing alone, the last popup makes room only for its own short label, so its box starts
    // further left.
    EXPECT_LT(box_left(5), box_left(2));
}

TEST_F(Popups, AFormClosesWhileItsPopupHoldsTheFocus)
{
    open_popup(popup_data_bound, popup_arrow);
    // The focus has to be in the popup before the close, or the test would prove nothing; the two
    // asserts make sure of it.
    ASSERT_EQ(FMMoveFocus(window, form, Tag("TIPO"), 0), 0);
    ASSERT_EQ(form->current_item, 1);
    (void)FMSendItemMessage(window, form, 0, WClose, 0, 0);
    // 0 means that no item holds the focus, as items count from 1.
    EXPECT_EQ(form->current_item, 0);
    EXPECT_FALSE(form->item(1)->has(item_open));
}

} // namespace
} // namespace velto
