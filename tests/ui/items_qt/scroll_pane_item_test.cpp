// Push buttons inside a scroll pane on the real desktop, off screen: they
// show only where the pane's view is, and follow its content at once when
// the pane is scrolled by a call, not by the user.
#include "platform/host/qt/qt_desktop.h"
#include "platform/shell/controls.h"
#include "platform/shell/shell_events.h"
#include "platform/shell/window_table.h"
#include "ui/controls/scroll_pane.h"
#include "ui/forms/form_resources.h"
#include "ui/forms/item_dispatch.h"
#include "ui/items/button_group.h"
#include "ui/items/control_items.h"
#include "ui/items/items.h"
#include "ui/items_qt/item_bytes.h"

#include <QImage>
#include <QPushButton>
#include <cstring>
#include <gtest/gtest.h>

namespace velto {
namespace {

class PaneButtons : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(desktop.create_frame("velto"));
        desktop.set_event_sink(&events);
        desktop.show_frame(false);
        SHNewWindowTable(nullptr);
        ASSERT_TRUE(FMRegisterItemTypes());
        register_item_kinds();
        window =
            OSCreateWindow({0, 0, 300, 200}, "Prova", attr_visible, Tag("PANE"), nullptr, 0, 0, no_window);
        ASSERT_NE(window, no_window);
        forget_controls_of(window); // what earlier tests left under a window of the same id
        open_form();
    }
    void TearDown() override
    {
        if (form_alive(form))
            FMDisposeForm(window, form);
        OSDisposeWindow(window);
        desktop.set_event_sink(nullptr);
    }

    // A pane of 240 x 120 (a view of 224 x 104 beside its bars) over content
    // of 600 x 700, holding a group of two buttons that lie 210 pixels apart.
    void open_form()
    {
        test::TypeArea area;
        test::Bytes pane_data;
        pane_data.put<int32_t>(pane_vertical_bar | pane_horizontal_bar).zeros(14);
        test::put_rect(pane_data, {0, 0, 600, 700});
        int32_t pane_at = area.add(pane_data);
        int32_t group_at = area.add(test::button_group_bytes(
            area, buttons_push, 0, action_tell_form_proc,
            {{"Primo", 'P', {0, 0, 100, 40}}, {"Secondo", 'S', {0, 210, 100, 240}}}));
        auto t = std::make_shared<FormTemplate>();
        FormItem pane;
        pane.type = item_scroll_pane;
        pane.first_child = 2;
        pane.template_rect = {0, 0, 240, 120};
        pane.data_offset = pane_at;
        pane.number = 1;
        FormItem group;
        group.tag = Tag("BOTT");
        group.type = item_buttons;
        group.parent = 1;
        group.flags = item_nested;
        group.template_rect = {20, 90, 200, 330};
        group.data_offset = group_at;
        group.number = 2;
        t->items = {pane, group};
        t->control_map = {{1, 0}, {1, 1}};
        std::string data = area.str();
        t->type_data.assign(data.begin(), data.end());
        form = FMCreateForm(t, window, nullptr, 0, nullptr, nullptr, 0);
        ASSERT_TRUE(form);
        pane_ = FMGetItemScrollPane(form, 1);
        ASSERT_TRUE(pane_);
        paint();
    }
    // The buttons come out when their group is first drawn.
    void paint()
    {
        PortRecord port;
        OSSetWindowPort(window, &port);
        (void)FMSendItemMessage(window, form, 0, WUpdate, 0, 0);
        OSReleaseWindowPort(&port);
    }

    QPushButton* button(int number)
    {
        auto* state = dynamic_cast<ButtonGroupState*>(form->item(2)->state.get());
        return state ? qobject_cast<QPushButton*>(desktop.control(state->buttons[number - 1].window))
                     : nullptr;
    }
    // What of the button shows, in the window's coordinates; empty when nothing does.
    QRect shown(QPushButton* b)
    {
        if (b->isHidden())
            return {};
        QRegion mask = b->mask();
        return (mask.isEmpty() ? b->rect() : mask.boundingRect()).translated(b->pos());
    }

    int argc = 0;
    host::QtDesktop desktop{argc, nullptr};
    ShellEvents events;
    WindowId window = no_window;
    FormRecord* form = nullptr;
    ScrollPane* pane_ = nullptr;
};

TEST_F(PaneButtons, AButtonShowsOnlyInThePanesViewAndFollowsADirectScroll)
{
    QPushButton* first = button(1);
    QPushButton* second = button(2);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(pane_->view, (Rect{0, 0, 224, 104}));
    EXPECT_EQ(first->geometry(), QRect(20, 90, 100, 40));
    EXPECT_EQ(shown(first), QRect(20, 90, 100, 14)) << "cut at the view's bottom";
    EXPECT_EQ(shown(second), QRect()) << "wholly below the view";
    QImage seen = desktop.view(window)->grab().toImage();
    EXPECT_EQ(seen.pixel(60, 125), seen.pixel(260, 125)) << "below the pane, the window and no button";

    // Scrolled by the framework's call: the buttons move before any message reaches the item.
    (void)SPScrollTo(pane_, pane_keep, 80);
    EXPECT_EQ(first->geometry(), QRect(20, 10, 100, 40));
    EXPECT_EQ(shown(first), QRect(20, 10, 100, 40));
    EXPECT_EQ(shown(second), QRect()) << "still below";

    (void)SPScrollTo(pane_, 30, 280);
    EXPECT_EQ(shown(first), QRect()) << "scrolled out over the top";
    EXPECT_EQ(second->geometry(), QRect(-10, 20, 100, 30));
    EXPECT_EQ(shown(second), QRect(0, 20, 90, 30)) << "cut at the view's left";

    // A group hidden by its item stays hidden whatever the pane shows of it.
    (void)FMSendItemMessage(window, form, 2, WHide, 0, 0);
    (void)SPScrollTo(pane_, 0, 280);
    EXPECT_TRUE(second->isHidden());
    (void)FMSendItemMessage(window, form, 2, WShow, 0, 0);
    paint();
    EXPECT_EQ(shown(second), QRect(20, 20, 100, 30));
}

} // namespace
} // namespace velto
