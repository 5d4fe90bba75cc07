/*
 * Tests forms, their items and the tree of members that own form windows. Most tests register a
 * stored window, add a member below root member 1, open it with MEMBER_MSG_OPEN, then send
 * messages to the form or close the window; others parse a template and create the form directly.
 * Items of recorded_type go to recorded_item and form events to test_proc, and both write to the
 * global script, which also holds the answers they give. SetUp resets script, so a test sets just
 * the answers it needs and clears the lists after opening if it counts what follows.
 */
#include "platform/shell/app.h"
#include "platform/shell/fake_desktop.h"
#include "platform/shell/window_table.h"
#include "ui/forms/form_bytes.h"
#include "ui/forms/form_resources.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/members.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velto {
namespace {

constexpr int32_t recorded_type = 12;

struct Heard
{
    Tag item;
    int32_t message;
    Param p2;
};

// What the test's item kind and form procedure heard, and how they answer.
struct Script
{
    std::vector<Heard> items;
    std::vector<int32_t> events;
    int32_t close_answer = 0;
    int32_t closing_answer = 0;
    int32_t key_answer = 0;
    bool dispose_on_click = false;
    Point click_at;
    bool drawn_into_pane = false;
};
// Global because the item and form procedures are plain functions and have no other way to reach
// the running test.
Script script;

// Notes every message before deciding on an answer, so a test sees it even when the form is
// disposed of during the call. The answers steer the form: a key is answered from the script,
// hiding and showing are carried out on the item's rectangle, and taking focus is granted on
// request.
int32_t recorded_item(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param, Param p2)
{
    script.items.push_back({item->tag, message_number(message), p2});
    if (message == WClick && p2) {
        const auto* event = pointer_of<const EventRecord>(p2);
        script.click_at = {event->position.x, event->position.y};
    }
    script.drawn_into_pane = FMGetCurrentPane(form) != nullptr;
    if (message == WKey)
        return script.key_answer;
    if (message == WHide)
        FMHideItemRect(form, item);
    if (message == WShow)
        FMShowItemRect(form, item);
    // WSelect with -1 is answered by offering to take the focus; any other value gets the plain 0
    // at the end.
    if (message == WSelect && p2 == -1)
        return static_cast<int32_t>(answer_take_focus);
    if (message == WClick && script.dispose_on_click) {
        // Once this returns, form and item are gone, so nothing after it may touch them. The
        // script is global and stays readable.
        FMDisposeForm(window, form);
        return static_cast<int32_t>(answer_consumed);
    }
    return 0;
}

// A nonzero close_answer or closing_answer makes the form refuse to close at that stage; all other
// events get 0.
int32_t test_proc(WindowId, FormRecord*, FormItem*, Tag, int32_t event, Param, Param)
{
    script.events.push_back(event);
    if (event == form_event_close)
        return script.close_answer;
    if (event == form_event_member_closing)
        return script.closing_answer;
    return 0;
}

// Slot 0 is left empty, and slot 1 leads to test_proc; that is the slot the tests pass to
// register_window.
const ProcSlot procs[] = {{}, {nullptr, test_proc}};

class Forms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        script = Script{};
        SHNewWindowTable(nullptr);
        // The library's item types are registered first and the recording type after them, so type
        // 12 is sure to reach recorded_item. The members come last and take their procedures from
        // procs.
        ASSERT_TRUE(FMRegisterItemTypes());
        FMRegisterItemType(recorded_item, recorded_type);
        ASSERT_EQ(FMInitMembers(procs), 0);
    }

    // Tags of the items that got this message, in the order they got it, with repeats kept.
    std::vector<Tag> heard(int32_t message) const
    {
        std::vector<Tag> tags;
        for (const Heard& h : script.items)
            if (h.message == message)
                tags.push_back(h.item);
        return tags;
    }

    // Root member 1 is the parent, so the number returned is above 1. No handler is passed, which
    // leaves the work to the window class.
    int32_t add_window_member(Tag id) { return FMAddMember(1, id, 0, window_member_class, 0, nullptr, 0); }

    test::FakeDesktop desktop;
};

std::vector<test::StoredItem> three_items()
{
    return {{"AAAA", recorded_type, item_focusable},
            {"BBBB", recorded_type, item_focusable},
            {"CCCC", recorded_type, item_focusable}};
}

TEST_F(Forms, ACommandOpensItsWindowAndGivenAgainOnlyRaisesIt)
{
    test::register_window(901, 901, 1, three_items());
    int32_t member = add_window_member(Tag("MXCF"));
    ASSERT_GT(member, 1);

    EXPECT_EQ(FMSendMemberMessage(member, MEMBER_MSG_OPEN, 0, 901), 0);
    ASSERT_TRUE(FMTestMemberFlags(member, MEMBER_OPEN));
    WindowId window = FMGetMember(member)->window;
    EXPECT_EQ(desktop.windows.at(window).title, "Prova");
    // The layout comes before the form procedure hears that it is opening, and the opened event
    // comes last. The second open below must not run any of this again on a new window.
    EXPECT_EQ(script.events,
              (std::vector<int32_t>{form_event_layout, form_event_opening, form_event_opened}));
    EXPECT_EQ(heard(WOpen), (std::vector<Tag>{Tag("AAAA"), Tag("BBBB"), Tag("CCCC")}));

    (void)FMSendMemberMessage(member, MEMBER_MSG_OPEN, 0, 901);
    EXPECT_EQ(window_count(), 1);
    EXPECT_EQ(FMGetMember(member)->window, window);
    EXPECT_EQ(desktop.active, window);
}

TEST_F(Forms, AMissingDescriptionOrTemplateLeavesTheMemberClosed)
{
    // Description 7 exists but names template 8, which is not registered, and description 6 does
    // not exist at all. Both attempts must leave no half-made window behind.
    register_program_resource(Tag("WCDA"), "#7", test::window_desc_bytes(8, 1, "Senza modulo"));
    int32_t member = add_window_member(Tag("MXCF"));
    (void)FMSendMemberMessage(member, MEMBER_MSG_OPEN, 0, 6);
    (void)FMSendMemberMessage(member, MEMBER_MSG_OPEN, 0, 7);
    EXPECT_FALSE(FMTestMemberFlags(member, MEMBER_OPEN));
    EXPECT_EQ(window_count(), 0);
}

TEST_F(Forms, ARefusedCloseKeepsTheWindowAndItsForm)
{
    test::register_window(901, 901, 1, three_items());
    int32_t member = add_window_member(Tag("MXCF"));
    (void)FMSendMemberMessage(member, MEMBER_MSG_OPEN, 0, 901);
    WindowId window = FMGetMember(member)->window;

    script.close_answer = 1;
    // shell_close answers true while the window stays. The form procedure can refuse twice over,
    // first at form_event_close and then at form_event_member_closing.
    EXPECT_TRUE(shell_close(window));
    script.close_answer = 0;
    script.closing_answer = 1;
    EXPECT_TRUE(shell_close(window));
    ASSERT_TRUE(form_alive(FMGetMember(member)->form));
    // A refused close must also take back its request, or the form would go on carrying a close
    // nobody wants.
    EXPECT_EQ(FMGetMember(member)->form->close_request, 0);
    EXPECT_TRUE(FMTestMemberFlags(member, MEMBER_OPEN));
    EXPECT_EQ(window_count(), 1);

    script.closing_answer = 0;
    EXPECT_FALSE(shell_close(window));
    EXPECT_FALSE(FMTestMemberFlags(member, MEMBER_OPEN));
    EXPECT_EQ(FMGetMember(member)->window, no_window);
    EXPECT_EQ(window_count(), 0);
    // Three items give three messages each, so the two refused attempts sent neither WClose nor
    // WDispose.
    EXPECT_EQ(heard(WClose).size(), 3u);
    EXPECT_EQ(heard(WDispose).size(), 3u);
}

TEST_F(Forms, AMemberWhoseFormHasNoProcedureStillCloses)
{
    test::register_window(901, 901, 1, three_items());
    int32_t member = add_window_member(Tag("MXCF"));
    (void)FMSendMemberMessage(member, MEMBER_MSG_OPEN, 0, 901);
    // With no procedure there is nobody to refuse, and the close has to go through all the same.
    FMGetMember(member)->form->callback = nullptr;
    EXPECT_EQ(FMSendMemberMessage(member, MEMBER_MSG_CLOSE, 0, 0), 0);
    EXPECT_FALSE(FMTestMemberFlags(member, MEMBER_OPEN));
    EXPECT_EQ(window_count(), 0);
}

TEST_F(Forms, ATemporaryMemberLeavesTheTreeWhenItsWindowCloses)
{
    test::register_window(901, 901, 1, three_items());
    int32_t member = FMAddMember(1, Tag("BRWS"), 0, window_member_class, MEMBER_TEMPORARY, nullptr, 0);
    (void)FMSendMemberMessage(member, MEMBER_MSG_OPEN, 0, 901);
    EXPECT_FALSE(shell_close(FMGetMember(member)->window));
    // The slot was removed from the tree along with the window, so the member number must not be
    // used any more.
    EXPECT_EQ(UTTreeValidate(member_tree(), member), GEN_ERR_NOT_FOUND);
}

TEST_F(Forms, MessagesReachTheItemNamedByTagOrNumber)
{
    test::register_window(901, 901, 1, three_items());
    int32_t member = add_window_member(Tag("MXCF"));
    (void)FMSendMemberMessage(member, MEMBER_MSG_OPEN, 0, 901);
    FormRecord* form = FMGetMember(member)->form;
    script.items.clear();

    (void)FMSendItemMessage(no_window, form, Tag("BBBB"), WSet, 0, 7);
    (void)FMSendItemMessage(no_window, form, 3, WSet, 0, 8);
    // An unknown tag gets 0 and reaches no item, which is why two messages are counted below and
    // not three. Number 3 is CCCC, since items count from 1.
    EXPECT_EQ(FMSendItemMessage(no_window, form, Tag("ZZZZ"), WSet, 0, 9), 0);
    ASSERT_EQ(script.items.size(), 2u);
    EXPECT_EQ(script.items[0].item, Tag("BBBB"));
    EXPECT_EQ(script.items[0].p2, 7);
    EXPECT_EQ(script.items[1].item, Tag("CCCC"));
}

TEST_F(Forms, DisabledItemsHearOnlyWhatTheyMust)
{
    auto items = three_items();
    items[1].flags |= item_disabled;
    test::register_window(901, 901, 1, items);
    int32_t member = add_window_member(Tag("MXCF"));
    (void)FMSendMemberMessage(member, MEMBER_MSG_OPEN, 0, 901);
    FormRecord* form = FMGetMember(member)->form;
    script.items.clear();

    // Of these five messages a disabled item hears WSet, so its value can still be changed while
    // the user cannot act on it.
    for (int32_t message : {WClick, WGet, WKey, WSet, WSelect})
        (void)FMSendItemMessage(no_window, form, Tag("BBBB"), message, 0, 0);
    EXPECT_EQ(heard(WSet).size(), 1u);
    EXPECT_TRUE(heard(WClick).empty());
    EXPECT_TRUE(heard(WGet).empty());
    EXPECT_TRUE(heard(WKey).empty());
    EXPECT_TRUE(heard(WSelect).empty());

    // Hidden while disabled, it stays hidden once enabled again.
    (void)FMSendItemMessage(no_window, form, Tag("BBBB"), WHide, 0, 0);
    (void)FMSendItemMessage(no_window, form, Tag("BBBB"), WEnable, 0, 1);
    // Hiding and disabling are separate flags: WEnable with 1 clears one and leaves the other. The
    // click that follows is dropped because the item is still hidden.
    FormItem* item = FMGetItemRecord(form, Tag("BBBB"));
    EXPECT_FALSE(item->has(item_disabled));
    EXPECT_TRUE(item->has(item_hidden));
    (void)FMSendItemMessage(no_window, form, Tag("BBBB"), WClick, 0, 0);
    EXPECT_TRUE(heard(WClick).empty());
}

TEST_F(Forms, UnopenedItemsIgnoreValuesButKeepHideAndEnable)
{
    auto items = three_items();
    test::chain_siblings(items);
    // The size is given as 0 on purpose, while the bytes behind the pointer are complete.
    auto source =
        parse_form_template({reinterpret_cast<const uint8_t*>(test::form_template_bytes(items).data()), 0});
    EXPECT_EQ(source, nullptr); // a template shorter than its items says is refused
    std::string bytes = test::form_template_bytes(items);
    source = parse_form_template({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    ASSERT_NE(source, nullptr);

    WindowId window =
        OSCreateWindow({0, 0, 300, 200}, "", attr_visible, Tag("page"), nullptr, 0, 0, no_window);
    // create_unopened makes the form without opening its items, so they are not ready for values
    // yet.
    FormRecord* form = FMCreateForm(source, window, nullptr, create_unopened, nullptr, test_proc, 0);
    (void)FMSendItemMessage(window, form, Tag("AAAA"), WSet, 0, 1);
    (void)FMSendItemMessage(window, form, Tag("AAAA"), WHide, 0, 0);
    (void)FMSendItemMessage(window, form, Tag("BBBB"), WEnable, 0, 0);
    // No item heard anything, yet the hide and the disable were kept as flags for when the form
    // opens. The value sent to AAAA is dropped for good and not delivered later, as the count of
    // WSet below shows.
    EXPECT_TRUE(script.items.empty());
    EXPECT_TRUE(form->item(1)->has(item_hidden));
    EXPECT_TRUE(form->item(2)->has(item_disabled));

    (void)FMSendItemMessage(window, form, 0, WLayout, 0, 0);
    (void)FMSendItemMessage(window, form, 0, WOpen, 0, 0);
    (void)FMSendItemMessage(window, form, Tag("CCCC"), WSet, 0, 2);
    EXPECT_EQ(heard(WSet), (std::vector<Tag>{Tag("CCCC")}));
    FMDisposeForm(window, form);
}

TEST_F(Forms, RectanglesDrawingLocksAndCopiedRecords)
{
    auto items = three_items();
    test::chain_siblings(items);
    // The record size of 8 matches the eight letters in caller, without its closing zero; for that
    // reason the string below is built with an explicit length.
    std::string bytes = test::form_template_bytes(items, 0, 8);
    auto source = parse_form_template({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    WindowId window =
        OSCreateWindow({0, 0, 300, 200}, "", attr_visible, Tag("page"), nullptr, 0, 0, no_window);
    char caller[] = "ABCDEFGH";
    FormRecord* form = FMCreateForm(source, window, reinterpret_cast<uint8_t*>(caller), create_copy_record,
                                    nullptr, test_proc, 0);
    ASSERT_TRUE(form);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(form->record), 8), "ABCDEFGH");
    form->record[0] = 'Z';
    EXPECT_EQ(caller[0], 'A'); // the form works on a copy of its own

    // An edge of INT32_MIN means keep the old one, so just top and bottom change from 10 and 30 to
    // 15 and 40.
    Rect wanted{INT32_MIN, 15, INT32_MIN, 40};
    (void)FMSendItemMessage(window, form, 1, WSetRect, 0, param_of(&wanted));
    EXPECT_EQ(form->item(1)->rect, (Rect{10, 15, 60, 40}));           // left and right kept
    EXPECT_EQ(FMSendItemMessage(window, form, 1, WSetRect, 0, 0), 0); // no rectangle: nothing moves
    EXPECT_EQ(form->item(1)->rect, (Rect{10, 15, 60, 40}));

    // Locks nest, and each call answers the count from before it: 0, then 1, then 2 from the
    // reset, which drops all of them at once. Redraws asked for while locked reach no item.
    EXPECT_EQ(FMLockDrawing(form), 0);
    EXPECT_EQ(FMLockDrawing(form), 1);
    script.items.clear();
    FMRedrawForm(window, form, true);
    EXPECT_TRUE(heard(WRedraw).empty());
    EXPECT_EQ(FMChangeDrawingLock(form, drawing_lock_reset), 2);
    FMRedrawForm(window, form, true);
    EXPECT_EQ(heard(WRedraw).size(), 3u);
    FMDisposeForm(window, form);
}

TEST_F(Forms, FocusMovesOnToTheNextItemThatTakesIt)
{
    auto items = three_items();
    items[1].flags |= item_hidden;
    test::register_window(901, 901, 1, items, form_auto_focus);
    int32_t member = add_window_member(Tag("MXCF"));
    (void)FMSendMemberMessage(member, MEMBER_MSG_OPEN, 0, 901);
    FormRecord* form = FMGetMember(member)->form;
    // form_auto_focus gives the focus to the first item as the window opens.
    EXPECT_EQ(heard(WAccept).front(), Tag("AAAA"));
    ASSERT_EQ(FMMoveFocus(no_window, form, Tag("AAAA"), 1), 0);
    EXPECT_EQ(form->current_item, 1);

    // The item answers its key by passing the focus on. Item 2 would be next, but it is hidden, so
    // the focus goes from 1 to 3.
    script.key_answer = static_cast<int32_t>(answer_focus_on_too);
    (void)FMSendItemMessage(no_window, form, Tag("AAAA"), WKey, 0, 9);
    EXPECT_EQ(form->current_item, 3); // the hidden one is passed over
}

TEST_F(Forms, FocusOrderGoesDownToTheDeepestFirstChildAndRoundTheForm)
{
    // AAAA holds the focusable group BBBB, which holds CCCC; DDDD follows AAAA.
    std::vector<test::StoredItem> items = {{"AAAA", recorded_type, 0, 4, 2, 0},
                                           {"BBBB", recorded_type, item_focusable, 0, 3, 1},
                                           {"CCCC", recorded_type, item_focusable, 0, 0, 2},
                                           {"DDDD", recorded_type, item_focusable}};
    std::string bytes = test::form_template_bytes(items);
    auto source = parse_form_template({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    WindowId window =
        OSCreateWindow({0, 0, 300, 200}, "", attr_visible, Tag("page"), nullptr, 0, 0, no_window);
    FormRecord* form = FMCreateForm(source, window, nullptr, create_unopened, nullptr, test_proc, 0);
    ASSERT_TRUE(form);
    struct Step
    {
        int32_t from, next_in_order, next_focus;
    };
    // From 1 the order goes down past group 2 to its child 3. From 3 it climbs back to AAAA and on
    // to its sibling 4, and from 4 it goes round to 1. For the focus, 1 does not count as it is
    // not focusable, so 4 leads to 3, and so does -1, the start with no item.
    for (Step step : {Step{1, 3, 3}, Step{3, 4, 4}, Step{4, 1, 3}, Step{-1, 1, 3}}) {
        if (step.from > 0) {
            EXPECT_EQ(FMNextItemInOrder(form, step.from), step.next_in_order) << step.from;
        }
        EXPECT_EQ(FMNextFocusItem(form, step.from), step.next_focus) << step.from;
    }
    FMDisposeForm(window, form);
}

TEST_F(Forms, AKeyAnsweredWithMinusOneStillReachesTheFormProcedure)
{
    test::register_window(901, 901, 1, three_items());
    int32_t member = add_window_member(Tag("MXCF"));
    (void)FMSendMemberMessage(member, MEMBER_MSG_OPEN, 0, 901);
    FormRecord* form = FMGetMember(member)->form;
    // -1 has every bit set, so a plain test for the consumed bit would stop the key at the first
    // item.
    script.key_answer = -1; // Escape in a field
    script.events.clear();
    (void)SHSendWindowEvent(form->window, window_event_key, 0, 27);
    EXPECT_EQ(heard(WKey).size(), 3u); // not taken as consumed
    EXPECT_EQ(script.events, (std::vector<int32_t>{form_event_key}));
    // No item took the focus, so there is still no current one.
    EXPECT_EQ(form->current_item, 0);
}

TEST_F(Forms, AWindowDisposedOfInsideItsOwnEventIsLeftAlone)
{
    auto items = three_items();
    test::chain_siblings(items);
    std::string bytes = test::form_template_bytes(items);
    auto source = parse_form_template({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    WindowId window =
        OSCreateWindow({0, 0, 300, 200}, "", attr_visible, Tag("page"), nullptr, 0, 0, no_window);
    FormRecord* form = FMCreateForm(source, window, nullptr, 0, nullptr, test_proc, 0);
    script.dispose_on_click = true;
    (void)SHSendWindowEvent(window, window_event_mouse_down, 0, 0);
    // After the disposal the pointer may be passed to form_alive, but the form behind it must not
    // be read.
    EXPECT_FALSE(form_alive(form));
    EXPECT_EQ(window_count(), 0);
    EXPECT_EQ(heard(WClick).size(), 1u);

    // The user's close of a plain form window disposes of it at the end of that event.
    window = OSCreateWindow({0, 0, 300, 200}, "", attr_visible, Tag("page"), nullptr, 0, 0, no_window);
    // The same parsed template serves a second form, so disposing of the first must leave it
    // intact.
    form = FMCreateForm(source, window, nullptr, 0, nullptr, test_proc, 0);
    EXPECT_FALSE(shell_close(window));
    EXPECT_FALSE(form_alive(form));
}

TEST_F(Forms, AControlListAppliesItsChosenGroup)
{
    test::register_window(901, 901, 1, three_items());
    test::Bytes list;
    list.put<uint16_t>(1);
    // The two groups differ in the value sent with WEnable: 0 in the first disables BBBB, 1 in the
    // second enables it again. Groups are chosen by number from 1.
    for (uint16_t value : {0, 1})
        list.put<uint16_t>(6)
            .put<uint16_t>(WEnable)
            .put<uint32_t>(value)
            .put(Tag("BBBB").value)
            .put<uint16_t>(0xFFFF);
    list.put<uint16_t>(0);
    register_program_resource(Tag("WMCL"), "#1081", list.str());
    int32_t member = add_window_member(Tag("MXCF"));
    (void)FMSendMemberMessage(member, MEMBER_MSG_OPEN, 0, 901);
    FormRecord* form = FMGetMember(member)->form;

    (void)FMApplyControlList(no_window, form, 1081, 1);
    EXPECT_TRUE(form->item(2)->has(item_disabled));
    (void)FMApplyControlList(no_window, form, 1081, 2);
    EXPECT_FALSE(form->item(2)->has(item_disabled));
}

// ---- The member tree ------------------------------------------------------------------

std::vector<Tag> closed;
// Number of the member that refuses to close, with 0 for none. SetUp resets neither this nor
// closed, so a test sets them before it relies on them.
int32_t refusing = 0;

// The message is compared by its low 12 bits, so bits set above them do not hide a close.
int32_t closing_member(int32_t member, int32_t message, Param, Param)
{
    if ((message & 0xFFF) != MEMBER_MSG_CLOSE)
        return 0;
    closed.push_back(FMGetMember(member)->id);
    return member == refusing ? 1 : 0;
}

TEST_F(Forms, CloseReachesChildrenFirstAndARefusalStopsTheRest)
{
    int32_t parent = FMAddMember(1, Tag("PARE"), 0, null_member_class, 0, closing_member, 0);
    int32_t first = FMAddMember(parent, Tag("KID1"), 0, null_member_class, 0, closing_member, 0);
    int32_t second = FMAddMember(parent, Tag("KID2"), 0, null_member_class, 0, closing_member, 0);
    (void)FMAddMember(parent, Tag("KID3"), 0, null_member_class, 0, closing_member, 0);
    (void)first;

    closed.clear();
    refusing = 0;
    EXPECT_EQ(FMSendMemberMessage(parent, MEMBER_MSG_CLOSE, 0, 0), 0);
    // Children close in the order they were added and the parent follows, so it still exists while
    // they shut down.
    EXPECT_EQ(closed, (std::vector<Tag>{Tag("KID1"), Tag("KID2"), Tag("KID3"), Tag("PARE")}));

    closed.clear();
    refusing = second;
    // The second child's 1 comes back as the answer for the whole tree. KID3 and the parent are
    // not asked, but KID1 has already been told to close.
    EXPECT_EQ(FMSendMemberMessage(parent, MEMBER_MSG_CLOSE, 0, 0), 1);
    EXPECT_EQ(closed, (std::vector<Tag>{Tag("KID1"), Tag("KID2")}));
}

TEST_F(Forms, MemberIdsAndSlotsAreReused)
{
    // The two low bytes are zero, which asks for an id to be completed: the first member gets 1
    // there and the next one 2. An id that is complete and not in use comes back unchanged.
    Tag mx(static_cast<uint32_t>('M') << 24 | static_cast<uint32_t>('X') << 16);
    int32_t a = FMAddMember(1, mx, 0, null_member_class, 0, nullptr, 0);
    EXPECT_EQ(FMGetMember(a)->id.value, mx.value | 1);
    int32_t b = FMAddMember(1, mx, 0, null_member_class, 0, nullptr, 0);
    EXPECT_EQ(FMGetMember(b)->id.value, mx.value | 2);
    EXPECT_EQ(FMUniqueMemberId(Tag("MXCF")), Tag("MXCF"));

    int32_t child = FMAddMember(a, Tag("KIDS"), 0, null_member_class, 0, nullptr, 0);
    FMRemoveMember(a);
    EXPECT_EQ(UTTreeValidate(member_tree(), child), GEN_ERR_NOT_FOUND);
    // Removing a takes its child along, so two slots are free. The next member gets a's old
    // number, which means a number kept after removal may later name a different member.
    EXPECT_EQ(member_tree().free_count, 2);
    EXPECT_EQ(FMAddMember(1, Tag("NEW1"), 0, null_member_class, 0, nullptr, 0), a);
}

TEST_F(Forms, ARemovedMemberHearsNothingMore)
{
    int32_t gone = FMAddMember(1, Tag("GONE"), 0, null_member_class, 0, closing_member, 0);
    FMRemoveMember(gone);
    closed.clear();
    // Both ways in, through the tree and straight to the class, must answer 0 without calling the
    // old handler. A number that was not given out has no flags.
    EXPECT_EQ(FMSendMemberMessage(gone, MEMBER_MSG_CLOSE, 0, 0), 0);
    EXPECT_EQ(FMCallMemberClass(gone, MEMBER_MSG_CLOSE, 0, 0), 0);
    EXPECT_TRUE(closed.empty());
    EXPECT_EQ(FMTestMemberFlags(99, MEMBER_OPEN), 0u);
}

TEST_F(Forms, TheStoredMemberTableLoadsWithItsHandlers)
{
    EXPECT_EQ(FMLoadMembers(42), GEN_ERR_DAMAGED);
    test::Bytes table;
    // The header takes 52 bytes and each of the two records 50. Record 1 names 2 as its first
    // child, and record 2 names 1 as its parent.
    table.put<int32_t>(2).put<int32_t>(0).put<int32_t>(1).put<int32_t>(50).put<int32_t>(0).zeros(32);
    table.put<int16_t>(2).put<int16_t>(0).put<int16_t>(0).put<int16_t>(0).tag("APPL").put<int32_t>(0);
    table.put<int32_t>(-1).put<uint32_t>(0).put<int32_t>(0).zeros(22);
    table.put<int16_t>(0).put<int16_t>(1).put<int16_t>(0).put<int16_t>(0).tag("MBAS").put<int32_t>(0);
    table.put<int32_t>(2).put<uint32_t>(1).put<int32_t>(0).zeros(22);
    register_program_resource(Tag("MEMB"), "#1", table.str());
    ASSERT_EQ(FMLoadMembers(1), 0);
    EXPECT_EQ(FMGetMember(2)->id, Tag("MBAS"));
    // Slot 0 of the table is empty, so the class's handler stands in.
    EXPECT_EQ(FMGetMember(2)->handler, &FMWindowMemberClass);
    EXPECT_FALSE(FMTestMemberFlags(2, MEMBER_HANDLER_OFFSET));

    // A link past the last slot is a table that cannot be read; the loaded one stays.
    std::string broken = table.str();
    // 52 + 50 is where the second record begins. Its link becomes 9 in a table of two slots, so
    // the load is refused.
    broken[52 + 50] = 9; // the second record's first child
    register_program_resource(Tag("MEMB"), "#2", broken);
    EXPECT_EQ(FMLoadMembers(2), GEN_ERR_BAD_PARAM);
    // Links are checked before the new table takes the place of the old one, so a failed load
    // leaves the members usable.
    EXPECT_EQ(FMGetMember(2)->id, Tag("MBAS"));
}

TEST_F(Forms, TheStoredPrintPreviewDescriptionReadsBack)
{
    test::Bytes b;
    b.put<int32_t>(20).put<int32_t>(40).put<int32_t>(550).put<int32_t>(400).tag("page");
    b.put<uint32_t>(0x170000).put<int32_t>(901).put<uint32_t>(1).put<int32_t>(-1).put<int32_t>(196);
    // The fixed fields take 40 bytes and the title 14. One zero ends it and a second fills the
    // description up to 56.
    b.text("Stampa a Video").zeros(2);
    ASSERT_EQ(b.size(), 56u);
    register_program_resource(Tag("WCDA"), "#901", b.str());

    WindowDesc desc;
    ASSERT_EQ(FMLoadWindowDesc(901, &desc), 0);
    EXPECT_EQ(desc.rect, (Rect{20, 40, 550, 400}));
    EXPECT_EQ(desc.tag, Tag("page"));
    EXPECT_EQ(desc.attributes, 0x170000u);
    EXPECT_EQ(desc.template_id, 901);
    EXPECT_EQ(desc.flags, 1u);
    EXPECT_EQ(desc.background, -1);
    // The offset is handed back as stored and not turned into a slot number; with four bytes to a
    // slot, 196 stands for slot 49.
    EXPECT_EQ(desc.proc_offset, 196);
    EXPECT_EQ(desc.title, "Stampa a Video");
    EXPECT_EQ(FMLoadWindowDesc(902, &desc), -1);
}

} // namespace
} // namespace velto
