#include "platform/shell/app.h"
#include "platform/shell/resources.h"
#include "ui/items/popup.h"
#include "ui/items_qt/item_fixture.h"

namespace velto {
namespace {

struct Dropped
{
    std::vector<std::string> labels;
    Point at;
};
std::vector<Dropped> dropped;

// The user presses Down once and then Return in the dropped menu.
uint16_t down_and_return(WindowId, const std::vector<PopupEntry>& entries, Point at, int32_t chosen)
{
    Dropped seen{{}, at};
    for (const PopupEntry& entry : entries)
        seen.labels.push_back(entry.label);
    dropped.push_back(seen);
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
        ItemForm::SetUp();
        dropped.clear();
        (void)set_popup_menu_tracker(down_and_return);
        register_menu(300, {{301, "'CLIE'Clienti"}, {302, "'FORN'Fornitori"}, {303, "'ALTR'Altri"}});
    }
    void TearDown() override { (void)set_popup_menu_tracker(nullptr); }

    void open_popup(uint16_t flags, uint16_t style, uint8_t chosen = 1, uint8_t disabled = 0)
    {
        test::TypeArea area;
        int32_t label = area.text("Tipo");
        test::Bytes b = test::popup_item_bytes(flags, style, 300, label);
        int32_t popup = area.add(b);
        open({{"TIPO", item_popup, item_focusable, {20, 20, 220, 40}, popup}}, area, {{0, 0}});
        form->record[0] = chosen;
        form->record[1] = disabled;
        (void)FMSendItemMessage(window, form, Tag("TIPO"), WClose, 0, 0);
        (void)FMSendItemMessage(window, form, Tag("TIPO"), WOpen, 0, 0);
    }

    void click_box()
    {
        EventRecord event;
        event.position = {180, 30};
        (void)SHSendWindowEvent(window, window_event_mouse_down, 0, reinterpret_cast<Param>(&event));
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

    click_box();
    EXPECT_EQ(form->record[0], 3);
}

TEST_F(Popups, TheSameEntryChosenAgainIsReportedOnlyWhenAsked)
{
    for (uint16_t style : {uint16_t{0}, uint16_t{popup_report_again}}) {
        open_popup(popup_data_bound, style, 1);
        heard_events.clear();
        ControlNotification note{host::control_command, 301, 0};
        set_popup_command_id(form->base_control_id);
        (void)SHSendWindowEvent(window, window_event_control, 301, reinterpret_cast<Param>(&note));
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

} // namespace
} // namespace velto

namespace velto {
namespace {

// Closing gives the focus on, but never back to the popup that is closing.
TEST_F(Popups, AFormClosesWhileItsPopupHoldsTheFocus)
{
    open_popup(popup_data_bound, popup_arrow);
    ASSERT_EQ(FMMoveFocus(window, form, Tag("TIPO"), 0), 0);
    ASSERT_EQ(form->current_item, 1);
    (void)FMSendItemMessage(window, form, 0, WClose, 0, 0);
    EXPECT_EQ(form->current_item, 0);
    EXPECT_FALSE(form->item(1)->has(item_open));
}

} // namespace
} // namespace velto
