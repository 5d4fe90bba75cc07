// An archive's list window on the real desktop, off screen: its rows come
// from the archive, typing finds a record, and its place is kept when it closes.
#include "app/cards/card_descriptions.h"
#include "app/cards/columns.h"
#include "app/cards/find_dialog.h"
#include "app/cards/list_elements.h"
#include "app/cards/list_fixture.h"
#include "app/cards/list_rows.h"
#include "app/cards/list_window.h"
#include "app/shell/member_procs.h"
#include "app/shell/placements.h"
#include "app/shell/settings.h"
#include "app/shell/window_openers.h"
#include "platform/graphics/cursors.h"
#include "platform/host/qt/qt_desktop.h"
#include "platform/shell/shell_events.h"
#include "resources/accounts/ledger_accounts.h"
#include "resources/cards/columns.h"
#include "resources/cards/elements.h"
#include "resources/cards/find.h"
#include "resources/cards/lists.h"
#include "resources/program_resources.h"
#include "storage/check/check.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/members.h"
#include "ui/grid/grid_item.h"
#include "ui/items/button_group.h"
#include "ui/items/items.h"
#include "ui/items/popup.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <array>
#include <cstring>

namespace velto::testing {
namespace {

// The table is just long enough for archive_list to be its last valid index; the other slots stay
// empty, so archive_list_proc is the one form procedure these tests can reach through it.
std::array<ProcSlot, proc_slot::archive_list + 1> proc_table()
{
    std::array<ProcSlot, proc_slot::archive_list + 1> table{};
    table[proc_slot::archive_list].form = archive_list_proc;
    return table;
}

// Puts a real list window on a Qt desktop whose frame stays hidden. The tests drive it as the
// shell would, with window events and member messages, and read the outcome from desc, the archive
// description shared with the base fixture. The fixtures further down build on this one and add
// the program's own members and dialogs.
class ListWindow : public ListTest
{
protected:
    // The order matters: the base prepares the archive, then the frame and event sink exist before
    // any window, and the item types and members are set up before a list member is added.
    void SetUp() override
    {
        ListTest::SetUp();
        ASSERT_TRUE(desktop.create_frame("velto"));
        desktop.set_event_sink(&events);
        desktop.show_frame(false);
        SHNewWindowTable(nullptr);
        ASSERT_EQ(CKInit(), 0);
        ASSERT_TRUE(FMRegisterItemTypes());
        register_item_kinds();
        FMRegisterGridItemType();
        ASSERT_EQ(FMInitMembers(procs), 0);
        register_program_resources();
        init_window_placements();
        show_code_and_description();
        // The number FMAddMember returns is how the tests reach the list from here on: messages go
        // to it, and FMGetMember turns it into the member's window and form.
        desc->list_member = FMAddMember(1, Tag("MXSK"), 0, window_member_class, 0, nullptr, 0);
        ASSERT_GT(desc->list_member, 0);
    }
    void TearDown() override
    {
        // The sink is a member of this fixture and is destroyed before the desktop, which is
        // declared earlier, so the desktop must let go of it first.
        desktop.set_event_sink(nullptr);
        ListTest::TearDown();
    }

    // Opens the list through its member and hands back the window. The check is an EXPECT because
    // an ASSERT cannot be used in a function that returns a value; callers therefore test the
    // result against no_window.
    WindowId open_list()
    {
        EXPECT_EQ(FMSendMemberMessage(desc->list_member, MEMBER_MSG_OPEN, 0, window::dbsk_list), 0);
        QCoreApplication::processEvents();
        return FMGetMember(desc->list_member)->window;
    }

    // Renders the widget straight into an image, which works without the frame being visible. The
    // image has twice the view's size and a pixel ratio of 2, so a view of 500 x 290 gives a
    // picture of 1000 x 580 pixels with sharper text.
    void shoot(WindowId window, const char* name)
    {
        QCoreApplication::processEvents();
        QWidget* view = desktop.view(window);
        ASSERT_NE(view, nullptr);
        QImage image(view->size() * 2, QImage::Format_RGB32);
        image.setDevicePixelRatio(2.0);
        view->render(&image);
        QDir().mkpath(VELTO_SCREENSHOTS);
        image.save(QString(VELTO_SCREENSHOTS) + "/" + name + ".png");
    }

    // Sends one key event per byte. The cast to unsigned char keeps a byte above 127 from turning
    // into a negative key value.
    void type(WindowId window, std::string_view text)
    {
        for (char c : text)
            (void)SHSendWindowEvent(window, window_event_key, 0, static_cast<unsigned char>(c));
    }

    std::array<ProcSlot, proc_slot::archive_list + 1> procs = proc_table();
    int argc = 0;
    // Members are initialised in the order they are declared, so argc has its value before the
    // desktop is built from it.
    host::QtDesktop desktop{argc, nullptr};
    ShellEvents events;
};

TEST_F(ListWindow, ShowsTheArchiveAndTypingInTheListFindsIt)
{
    WindowId window = open_list();
    ASSERT_NE(window, no_window);
    // The count is compared with the fixture's own expected rows, so an archive row lost or shown
    // twice is noticed here.
    EXPECT_EQ(desc->list_count, static_cast<int32_t>(expected.size()));
    EXPECT_NE(desktop.window_title(window).find("Schede Contabili - "), std::string::npos);
    shoot(window, "archive_list");
    // With all its buttons the list fits an 800-pixel desktop.
    EXPECT_LE(desktop.window_rect(window).width(), 800);

    // A list opens on its first row, so "Apri" is ready at once, and takes the row found at the same pause.
    FormRecord* form = FMGetMember(desc->list_member)->form;
    // Looks the button group up afresh at every call, so it reports the state after the latest
    // event. Bit 1 of the mask belongs to "Apri"; a missing item state counts as disabled.
    auto open_enabled = [&] {
        auto* group =
            dynamic_cast<ButtonGroupState*>(FMGetItemRecord(form, item::archive_list::idx)->state.get());
        return group && (group->enabled_mask & 0b10) != 0;
    };
    (void)SHSendWindowEvent(window, window_event_idle, 0, 0);
    // Positions in the list count from 1; 0 would mean that no row is current.
    EXPECT_EQ(desc->list_pos, 1);
    EXPECT_TRUE(open_enabled());
    // Typed with a comma, yet it has to find the code 01.02: in this search the comma stands for
    // the full stop.
    type(window, "01,02");
    // The search waits for a pause in typing. Clearing the time of the last key makes the pause
    // look long past, so the idle event below searches at once and the test need not sleep.
    list_search().last_key = 0; // the keys paused
    (void)SHSendWindowEvent(window, window_event_idle, 0, 0);
    ASSERT_GT(desc->list_pos, 0);
    EXPECT_EQ(code_at(desc->list_pos), "01.02");
    EXPECT_TRUE(open_enabled());
    shoot(window, "archive_list_found");

    // Copy takes the row's code; the arrows move the row the list works on.
    (void)SHSendWindowEvent(window, window_event_copy, 0, 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("01.02"));
    (void)SHSendWindowEvent(window, window_event_key, 0, 31);
    // Key 31 is the down arrow: from 01.02 the list moves to the next code in key order, its first
    // subaccount.
    EXPECT_EQ(code_at(desc->list_pos), "01.02.001");

    // Closing is what stores the placement, so the lookup below must come after it.
    EXPECT_EQ(FMSendMemberMessage(desc->list_member, MEMBER_MSG_CLOSE, 0, closed_by_user), 0);
    QCoreApplication::processEvents();
    Rect placed;
    EXPECT_GT(find_window_placement(placed, desc->list_member), 0);
    EXPECT_GT(placed.width(), 300);
}

// The popup's entry as the user would choose it from its menu.
void choose_popup_entry(WindowId window, FormRecord* form, Tag popup, int32_t entry)
{
    // The notification is a local variable passed by its address, so it has to be dealt with
    // before this function returns.
    ControlNotification note{0, entry, 1};
    (void)FMSendItemMessage(window, form, popup, WWinCommand, 0, param_of(&note));
}

TEST_F(ListWindow, TheOrderPopupOffersTheKeysAndShiftWithAnArrowGoesToAnEnd)
{
    WindowId window = open_list();
    ASSERT_NE(window, no_window);
    FormRecord* form = FMGetMember(desc->list_member)->form;
    auto* sort = dynamic_cast<PopupItemState*>(FMGetItemRecord(form, item::archive_list::sort)->state.get());
    ASSERT_NE(sort, nullptr);
    ASSERT_GE(sort->list->entries.size(), 2u);
    // Entries count from 1, as the keys do: entry 1 is the key the list opens with, and entry 2
    // leads to key_no 2 below.
    EXPECT_EQ(sort->list->chosen, 1);

    choose_popup_entry(window, form, item::archive_list::sort, 2);
    EXPECT_EQ(desc->key_no, 2);
    EXPECT_EQ(desc->sort_column, 2) << "the description's column is the sorted one";
    // The row at position 1 must be the first of the expected rows sorted by description, which
    // proves that the rows were read again in the new order and not just the header changed.
    EXPECT_EQ(code_at(1), expected_by_description().front().code.str());
    shoot(window, "archive_list_by_description");

    // The event's parameter carries the modifiers in its upper half and the key in the lower 16
    // bits, so shift | 31 is Shift with the down arrow and shift | 30 Shift with the up arrow.
    constexpr Param shift = Param{modifier_shift} << 16;
    (void)SHSendWindowEvent(window, window_event_key, 0, shift | 31);
    EXPECT_EQ(desc->list_pos, desc->list_count);
    (void)SHSendWindowEvent(window, window_event_key, 0, shift | 30);
    EXPECT_EQ(desc->list_pos, 1);

    // A click in the header of a keyed column goes back to that key, and the popup follows it.
    ASSERT_TRUE(sort_by_header(*desc, 1));
    (void)FMSendItemMessage(window, form, item::archive_list::sort, WSet, 0, desc->key_no);
    EXPECT_EQ(sort->list->chosen, 1);

    (void)SHSendWindowEvent(window, window_event_key, 0, 27);
    QCoreApplication::processEvents();
    EXPECT_EQ(FMGetMember(desc->list_member)->window, no_window) << "Esc closes the list";
}

// Covers three ways of changing the size: the zoom event sent directly, Qt's own maximise, and a
// resize below the minimum.
TEST_F(ListWindow, TheZoomBoxTogglesTheListBetweenTheDesktopAndASmallWindow)
{
    WindowId window = open_list();
    ASSERT_NE(window, no_window);
    host::Rect whole, small;
    // Each call to on_zoom fills in the rectangle to take next: the first gives the desktop less
    // 20 pixels of width, the second the small window of 500 x 290.
    ASSERT_TRUE(events.on_zoom(window, whole));
    EXPECT_EQ(whole.width(), desktop.desktop_rect().width() - 20) << "the desktop less its margins";
    ASSERT_TRUE(events.on_zoom(window, small));
    EXPECT_EQ(small.width(), 500);
    EXPECT_EQ(small.height(), 290);

    // The zoom box itself: the list takes the place instead of being maximised.
    QMdiSubWindow* sub = nullptr;
    // The list's view sits somewhere inside its MDI subwindow, so the loop climbs the parents
    // until it meets one. If there is none, sub stays null and the assertion stops the test.
    for (QWidget* up = desktop.view(window); up && !sub; up = up->parentWidget())
        sub = qobject_cast<QMdiSubWindow*>(up);
    ASSERT_NE(sub, nullptr);
    sub->showMaximized();
    // Two rounds, so that events posted while the first one handles the maximise are delivered as
    // well.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The maximised state must be gone while the width equals that of the first zoom: the list was
    // moved into that place as an ordinary window.
    EXPECT_FALSE(sub->isMaximized());
    EXPECT_EQ(desktop.window_rect(window).width(), whole.width());

    // Nor can the user make it smaller than its counters and buttons need.
    sub->resize(100, 100);
    QCoreApplication::processEvents();
    // The request for 100 x 100 is not an error; the window simply stops at its minimum of at
    // least 515 x 210.
    EXPECT_GE(desktop.window_rect(window).width(), 515);
    EXPECT_GE(desktop.window_rect(window).height(), 210);
}

} // namespace
} // namespace velto::testing

namespace velto::testing {
namespace {

// Swaps the single hand-made member of the base for the members loaded from the program's
// resources. The list is then member 14 and its card member 139, and windows are opened through
// open_archive_window, which brings user rights, saved placements and the cascade into play.
class ProgramListWindow : public ListWindow
{
protected:
    void SetUp() override
    {
        ListWindow::SetUp();
        install_list_windows();
        // The second FMInitMembers installs the program's full procedure table in place of the
        // one-entry table of the base; the members are loaded after it.
        ASSERT_EQ(FMInitMembers(form_proc_table()), 0);
        ASSERT_EQ(FMLoadMembers(1), 0);
        // The cascade starts again from its first place, which the placement test relies on for
        // its exact coordinates.
        reset_cascade_slots();
        // The number the base stored refers to the member it added itself, so it is replaced by
        // that of the program's list.
        desc->list_member = 14;
        desc->card_member = 139;
        desc->card_window_id = window::account_card;
    }

    // Opens the list, notes where it landed and closes it as the user would, which also stores
    // that place. The rectangle is read before the close, while the window still exists.
    Rect open_and_close()
    {
        EXPECT_NE(open_archive_window(14, window::dbsk_list, 139), 0);
        WindowId window = FMGetMember(14)->window;
        EXPECT_NE(window, no_window);
        host::Rect where = desktop.window_rect(window);
        // A second opening of the same list makes no new window and answers -1; this differs from
        // the 0 given to a user without the right.
        EXPECT_EQ(open_archive_window(14, window::dbsk_list, 139), -1); // already open: to the front
        EXPECT_EQ(FMSendMemberMessage(14, MEMBER_MSG_CLOSE, 0, closed_by_user), 0);
        QCoreApplication::processEvents();
        return {where.left, where.top, where.right, where.bottom};
    }
};

TEST_F(ProgramListWindow, AUserWithoutTheArchivesRightGetsNoList)
{
    User clerk = blank_record<User>();
    auto tags = get_member(clerk, &User::right_tags);
    auto rights = get_member(clerk, &User::rights);
    // The two arrays run in parallel: right_tags[0] names the archive and rights[0] holds the
    // right to it, here none. They are changed as copies and written back with set_member.
    tags[0] = static_cast<int32_t>(Tag("DBSK").value);
    rights[0] = 0;
    set_member(clerk, &User::right_tags, tags);
    set_member(clerk, &User::rights, rights);
    company_state().user = clerk;
    EXPECT_EQ(open_archive_window(14, window::dbsk_list, 139), 0);
    // Besides the return value, the member itself must be left without a window.
    EXPECT_EQ(FMGetMember(14)->window, no_window);
}

TEST_F(ProgramListWindow, ASavedPlacementComesBackAndAnOffScreenOneDoesNot)
{
    host::Rect desk = desktop.desktop_rect();
    // A place of 700 x 500 wholly inside the desktop, so it must come back to the pixel.
    store_window_placement(14, {desk.left + 60, desk.top + 90, desk.left + 760, desk.top + 590});
    Rect placed = open_and_close();
    EXPECT_EQ(placed.left, desk.left + 60);
    EXPECT_EQ(placed.top, desk.top + 90);

    // Where it was closed is kept; moved off the screen, it opens in the first cascade place.
    Rect kept;
    ASSERT_GT(find_window_placement(kept, 14), 0);
    EXPECT_EQ(kept.left, placed.left);
    // From 900 to 200 pixels left of the desktop, no part of the window would be visible. The
    // height is kept in range, so the left side alone causes the refusal.
    store_window_placement(14, {desk.left - 900, desk.top + 90, desk.left - 200, desk.top + 590});
    Rect cascaded = open_and_close();
    // The first cascade place lies 10 pixels in and 45 down from the desktop's corner.
    EXPECT_EQ(cascaded.left, desk.left + 10);
    EXPECT_EQ(cascaded.top, desk.top + 45);
}

} // namespace
} // namespace velto::testing

namespace velto::testing {
namespace {

// Opens the archive list first and keeps its window and form, because the dialogs tested from here
// on work on a list that is already open.
class FindWindow : public ProgramListWindow
{
protected:
    void SetUp() override
    {
        ProgramListWindow::SetUp();
        // The two columns are described before the list opens. The 40 given to the description is
        // the width that the column options test finds later.
        descriptions.add("PCCD", 10, "Codice");
        descriptions.add("PCDE", 40, "Descrizione");
        ASSERT_NE(open_archive_window(14, window::dbsk_list, 139), 0);
        list_window = FMGetMember(14)->window;
        list_form = FMGetMember(14)->form;
    }

    // The dialog's number is not known to the test, so the members are searched by tag. Requiring
    // a window skips a member that is loaded but not open; with no dialog open the result is null.
    Member* find_member() const
    {
        for (int32_t number = 1; number < 400; ++number)
            if (Member* member = FMGetMember(number);
                member && member->id == Tag("FIND") && member->window != no_window)
                return member;
        return nullptr;
    }

    // Fills in the search text and confirms the dialog by calling its procedure directly with
    // button 1, without any mouse event.
    void search(std::string_view text)
    {
        Member* member = find_member();
        ASSERT_NE(member, nullptr);
        std::string value(text);
        // The record's field is 40 characters wide, filled with spaces and without a terminator. A
        // longer text would be cut, so the copy below cannot run past the field.
        value.resize(40, ' ');
        std::memcpy(member->form->record + item::find_dialog::strn_offset, value.data(), value.size());
        (void)FMSendItemMessage(member->window, member->form, item::find_dialog::srch, WSet | WFlagUpdate, 0,
                                0);
        shoot(member->window, "find_dialog");
        (void)find_dialog_proc(member->window, member->form, nullptr, item::find_dialog::buts,
                               form_event_action, 0, 1);
        QCoreApplication::processEvents();
    }

    CardDescriptions descriptions;
    WindowId list_window = no_window;
    FormRecord* list_form = nullptr;
};

TEST_F(FindWindow, FindNarrowsTheListAndAllRecordsRestoresIt)
{
    int32_t all = desc->list_count;
    ASSERT_EQ(open_find_dialog(*desc), 0);
    ASSERT_NE(find_member(), nullptr);
    Member* member = find_member();
    search("99.99");
    EXPECT_EQ(member->form->close_request, 0) << "nothing found: the dialog stays";
    // After a search without result the cursor is back in the search field, ready for another
    // text.
    EXPECT_EQ(member->form->current_item, FMFindItem(member->form, item::find_dialog::srch));
    search("01.01");
    // close_request is no more than a request: the window is still there, which is why member and
    // its form can be read after the search.
    EXPECT_EQ(member->form->close_request, 1); // found: the dialog asks to close
    EXPECT_EQ(desc->sel_count, 6);
    EXPECT_EQ(desc->list_count, 6);
    shoot(list_window, "archive_list_selection");

    (void)archive_list_proc(list_window, list_form, nullptr, item::archive_list::idx, form_event_action, 0,
                            5);
    // A sel_count of -1 means that no selection is active, and the list counts the whole archive
    // again.
    EXPECT_EQ(desc->sel_count, -1);
    EXPECT_EQ(desc->list_count, all);
}

TEST_F(FindWindow, TheSecondPartialModeComesFirstWhenTheProgramPrefersIt)
{
    // The flags are shared program state, so they are saved here and put back at the end.
    auto flags = program_config().flags;
    program_config().flags.set(ProgramConfig::Flags::find_prefers_second_partial);
    ASSERT_EQ(open_find_dialog(*desc), 0);
    Member* member = find_member();
    ASSERT_NE(member, nullptr);
    auto* mode =
        dynamic_cast<PopupItemState*>(FMGetItemRecord(member->form, item::find_dialog::modo)->state.get());
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->chosen, 3) << "the third entry is the second partial mode";
    program_config().flags = flags;
}

} // namespace
} // namespace velto::testing

namespace velto::testing {
namespace {

// Adds what the column chooser needs: finding its open member, finding the number of a member, and
// pressing a button through the form procedure.
class ChooserWindow : public FindWindow
{
protected:
    // The reverse of FMGetMember. MEMBER_MSG_CLOSE is sent to a number, while the search by tag
    // yields a pointer. The result is 0 when the pointer is not among the members 1 to 399.
    static int32_t member_number(const Member* wanted)
    {
        for (int32_t number = 1; number < 400; ++number)
            if (FMGetMember(number) == wanted)
                return number;
        return 0;
    }
    Member* chooser() const
    {
        for (int32_t number = 1; number < 400; ++number)
            if (Member* member = FMGetMember(number);
                member && member->id == Tag("CHOO") && member->window != no_window)
                return member;
        return nullptr;
    }
    void press(Member* member, int32_t button)
    {
        (void)column_chooser_proc(member->window, member->form, nullptr, item::column_chooser::vbut,
                                  form_event_action, 0, button);
    }
};

TEST_F(ChooserWindow, ChosenColumnsReachTheListAndCancelLeavesThem)
{
    // Added before the chooser opens, so the choice has three fields: Codice, Descrizione and this
    // one, the third.
    descriptions.add("PCTC", 12, "Tipologia");
    ASSERT_EQ(open_column_chooser(*desc), 0);
    Member* member = chooser();
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(desc->fields.size(), 3u);
    (void)FMSendItemMessage(member->window, member->form, item::column_chooser::fava, WSelect, 0, 3);
    press(member, ColumnChooser::add_button);
    // The add button already changes the columns of the archive's description, before OK is
    // pressed.
    ASSERT_EQ(desc->columns.size(), 3u);
    EXPECT_STREQ(desc->columns[2].caption.data(), "Tipologia");
    shoot(member->window, "column_chooser");
    press(member, ColumnChooser::ok_button);
    EXPECT_EQ(member->form->close_request, 1);
    // OK only sets close_request; the window goes when this message is sent, and with it the list
    // of fields the chooser had to offer.
    EXPECT_EQ(FMSendMemberMessage(member_number(member), MEMBER_MSG_CLOSE, 1, 1), 0);
    EXPECT_TRUE(desc->fields.empty());
    EXPECT_EQ(desc->columns.size(), 3u);
    shoot(list_window, "archive_list_columns");

    ASSERT_EQ(open_column_chooser(*desc), 0);
    member = chooser();
    press(member, ColumnChooser::defaults_button);
    // The defaults also take effect at once and leave one column, so cancel has a visible change
    // to undo: it must bring back the three columns present when the chooser opened.
    EXPECT_EQ(desc->columns.size(), 1u);
    press(member, ColumnChooser::cancel_button);
    EXPECT_EQ(desc->columns.size(), 3u);
    EXPECT_EQ(FMSendMemberMessage(member_number(member), MEMBER_MSG_CLOSE, 1, 1), 0);
}

} // namespace
} // namespace velto::testing

namespace velto::testing {
namespace {

class OptionsWindow : public ChooserWindow
{
protected:
    Member* options() const
    {
        for (int32_t number = 1; number < 400; ++number)
            if (Member* member = FMGetMember(number);
                member && member->id == Tag("OPTI") && member->window != no_window)
                return member;
        return nullptr;
    }
    // The width field holds three characters, so "25" is written as "25" and a space. Setting the
    // item and pressing button 1 then follow as in the find dialog.
    void confirm_width(Member* member, std::string_view width)
    {
        std::string text(width);
        text.resize(3, ' ');
        std::memcpy(member->form->record + item::column_options::widt_offset, text.data(), 3);
        (void)FMSendItemMessage(member->window, member->form, item::column_options::opts, WSet | WFlagUpdate,
                                0, 0);
        (void)column_options_proc(member->window, member->form, nullptr, item::column_options::buts,
                                  form_event_action, 0, 1);
    }
};

TEST_F(OptionsWindow, AColumnTakesItsNewWidthAndAWidthOfNoneIsRefused)
{
    // Columns are numbered from 1 here, so column 2 is columns[1], the description.
    ASSERT_EQ(open_column_options(*desc, 2), 0);
    Member* member = options();
    ASSERT_NE(member, nullptr);
    shoot(member->window, "column_options");
    confirm_width(member, "0");
    EXPECT_EQ(member->form->close_request, 0);
    // The low byte of format holds the width. The refused 0 must leave both the old 40 and the
    // open dialog as they were.
    EXPECT_EQ(desc->columns[1].format & 0xFF, 40);
    confirm_width(member, "25");
    EXPECT_EQ(member->form->close_request, 1);
    EXPECT_EQ(desc->columns[1].format & 0xFF, 25);
}

} // namespace
} // namespace velto::testing

namespace velto::testing {
namespace {

class ElementWindow : public FindWindow
{
protected:
    Member* elements() const
    {
        for (int32_t number = 1; number < 400; ++number)
            if (Member* member = FMGetMember(number);
                member && member->id == Tag("ELEM") && member->window != no_window)
                return member;
        return nullptr;
    }
    void press(Member* member, int32_t button)
    {
        (void)table_elements_proc(member->window, member->form, nullptr, item::table_elements::buts,
                                  form_event_action, 0, button);
    }
};

// The list of elements gives its choice back through a callback, the way a field of a card
// receives a code.
TEST_F(ElementWindow, AFieldTakesTheCodeOfTheElementChosen)
{
    // The callback captures this string by reference, so it has to live as long as the window can
    // still call it.
    std::string taken;
    ASSERT_EQ(open_table_element_list(desc->tag, {[&](std::string_view code) { taken = code; }}), 0);
    Member* member = elements();
    ASSERT_NE(member, nullptr);
    std::string text = "01.02";
    // This search field has 12 characters, against the 40 of the find dialog, and is filled with
    // spaces in the same way.
    text.resize(12, ' ');
    std::memcpy(member->form->record + item::table_elements::strn_offset, text.data(), text.size());
    (void)FMSendItemMessage(member->window, member->form, item::table_elements::srch, WSet | WFlagUpdate, 0,
                            0);
    press(member, 3); // Cerca
    shoot(member->window, "table_elements");
    EXPECT_EQ(desc->sel_count, -1); // the list's own copy holds the selection
    press(member, 1);               // Scegli
    EXPECT_EQ(taken, "01.02");
    EXPECT_EQ(member->form->close_request, 1);
}

} // namespace
} // namespace velto::testing
