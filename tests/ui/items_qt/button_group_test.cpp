/*
 * Drives a button group from outside and checks what it reports. Each test opens a form holding
 * one group, then sends clicks, keys or item messages through the window. The outcome is read from
 * the fake desktop's native controls, the group's own state, the form record and the events the
 * recording procedure heard. The group has to be opened first, since the helpers reach it through
 * the form.
 */
#include "ui/items/button_group.h"
#include "ui/items/control_items.h"
#include "ui/items_qt/item_fixture.h"

#include <tuple>

namespace velto {
namespace {

// The defaults give three data-bound radio buttons whose presses go to the form procedure. Tests
// override fields with designated initializers, which must follow the order of declaration here.
struct GroupSpec
{
    uint16_t kind = buttons_radio;
    uint16_t flags = buttons_data_bound;
    int32_t action = action_tell_form_proc;
    std::vector<uint16_t> shortcuts{'A', 'B', 'C'};
};

class ButtonGroups : public ItemForm
{
protected:
    void open_group(const GroupSpec& spec)
    {
        test::TypeArea area;
        std::vector<test::GroupButton> buttons;
        for (size_t i = 0; i < spec.shortcuts.size(); ++i) {
            auto left = static_cast<int32_t>(i) * 60;
            buttons.push_back(
                {"Scelta " + std::to_string(i + 1), spec.shortcuts[i], {left, 0, left + 55, 20}});
        }
        // This call puts the labels into the area itself and keeps their offsets in the returned
        // bytes, so those bytes are added afterwards.
        test::Bytes b = test::button_group_bytes(area, spec.kind, spec.flags, spec.action, buttons);
        int32_t group = area.add(b);
        // One entry per button, in button order: the item counts from 0 here, although the form's
        // item() counts from 1.
        std::vector<test::MapEntry> map;
        for (size_t i = 0; i < spec.shortcuts.size(); ++i)
            map.push_back({0, static_cast<int16_t>(i)});
        open({{"SCEL", item_buttons, 0, {10, 10, 200, 40}, group}}, area, map);
    }

    ButtonGroupState* group() { return dynamic_cast<ButtonGroupState*>(form->item(1)->state.get()); }
    // Buttons are numbered from 1 as in the events, so 0 is not a valid number: it would wrap to a
    // huge index.
    WindowId button(int32_t number) { return group()->buttons[static_cast<size_t>(number - 1)].window; }
    int32_t check(int32_t number) { return desktop.controls.at(button(number)).state; }
    bool enabled(int32_t number) { return desktop.controls.at(button(number)).spec.enabled; }

    // The click of a native button, as the window hears it.
    void click(int32_t number)
    {
        // The note is a local passed by address, so it is valid only until this call returns.
        ControlNotification note{host::control_command, number, static_cast<Param>(button(number))};
        (void)SHSendWindowEvent(window, window_event_control, number, param_of(&note));
    }

    // Pairs of p1 and p2. For a radio group these are the mask after the press and the button's
    // number, such as 0b100 and 3.
    std::vector<std::pair<Param, Param>> actions()
    {
        std::vector<std::pair<Param, Param>> found;
        for (const FormEventHeard& h : heard(form_event_action))
            found.emplace_back(h.p1, h.p2);
        return found;
    }

    uint32_t stored_mask() const
    {
        // The group's mask lies at offset 4 of the record, the offset button_group_bytes writes
        // into the type data.
        uint32_t mask = 0;
        std::memcpy(&mask, form->record + 4, sizeof mask);
        return mask;
    }
};

TEST_F(ButtonGroups, ARadioClickChecksOnlyItsOwnButtonAndTheGroupSetsEveryCheck)
{
    open_group({});
    click(2);
    EXPECT_EQ((std::tuple{check(1), check(2), check(3)}), (std::tuple{0, 1, 0}));
    click(3);
    EXPECT_EQ((std::tuple{check(1), check(2), check(3)}), (std::tuple{0, 0, 1}));
    // This press changes no check but is still reported, hence two equal pairs at the end of the
    // actions below.
    click(3);
    EXPECT_EQ(group()->value_mask, 0b100u) << "a checked radio button pressed again stays checked";
    EXPECT_EQ(stored_mask(), 0b100u);
    EXPECT_EQ(actions(), (std::vector<std::pair<Param, Param>>{{0b010, 2}, {0b100, 3}, {0b100, 3}}));
    EXPECT_TRUE(form->modified & modified_buttons);
}

TEST_F(ButtonGroups, AClickAddsItsFlagToWhatTheFormKnewWasChanged)
{
    open_group({});
    // Start from a different flag, so that assigning instead of adding would lose it.
    form->modified = modified_text;
    click(2);
    EXPECT_EQ(form->modified, modified_text | modified_buttons);
}

TEST_F(ButtonGroups, CheckBoxesToggleAndAShortcutPressesTheFirstEnabledButton)
{
    open_group({.kind = buttons_check});
    // Case makes no difference: 'b' sets 0b010, 'B' clears it again and 'c' sets 0b100.
    type('b');
    type('B');
    type('c');
    EXPECT_EQ(group()->value_mask, 0b100u);
    (void)FMSendItemMessage(window, form, Tag("SCEL"), WEnableParts, 0, 0b011);
    // The mask 0b011 left only buttons 1 and 2 enabled. A press here would clear bit 2 and give 0.
    type('c');
    EXPECT_EQ(group()->value_mask, 0b100u) << "a disabled button ignores its shortcut";
}

// Key words carry Ctrl as exactly 2 and the left Alt as 4 with the AltGr bit 2 as well.
TEST_F(ButtonGroups, ShortcutsWithCtrlOrAltPressOnlyWithThatModifier)
{
    // 0x10D is Return (13) with 0x100 for Ctrl, and 0x24E is 'N' with 0x200 for Alt. The third
    // button has a plain 'N', so two buttons share the letter.
    open_group({.kind = buttons_push, .flags = 0, .shortcuts = {0x10D, 0x24E, 'N'}});
    auto with = [](int32_t modifiers, int32_t character) { return modifiers << 16 | character; };
    type(13);
    type(with(6, 13));
    EXPECT_TRUE(actions().empty()) << "Return or Alt+Return is not Ctrl+Return";
    type(with(2, 13));
    type(with(6, 'n'));
    type(with(2, 'n'));
    type('n');
    std::vector<Param> pressed;
    for (auto [mask, button] : actions())
        pressed.push_back(button);
    EXPECT_EQ(pressed, (std::vector<Param>{1, 2, 3})) << "Ctrl+N presses nothing";
}

TEST_F(ButtonGroups, TheSecondClosingButtonAsksToCloseAsTheUserWould)
{
    open_group({.kind = buttons_push, .flags = 0, .action = action_close_form});
    click(2);
    // The form is gone by now, so look only at the member and the heard events, which live outside
    // it.
    EXPECT_EQ(FMGetMember(member)->window, no_window);
    auto closing = heard(form_event_member_closing);
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_EQ(closing[0].p2, -1) << "the same word as the user's own close";
}

TEST_F(ButtonGroups, DeactivatedOrDisabledAndBackAgainTheGroupRestoresItsEnabledButtons)
{
    open_group({.kind = buttons_push, .flags = 0});
    (void)FMSendItemMessage(window, form, Tag("SCEL"), buttons_disable, 0, 0b010);
    // Button 2 was disabled on its own before the loop. Each round turns the whole group off with
    // 0 and on with 1, and button 2 must stay disabled both times.
    for (int32_t message : {WActivate, WEnable}) {
        (void)FMSendItemMessage(window, form, Tag("SCEL"), message, 0, 0);
        EXPECT_EQ((std::tuple{enabled(1), enabled(2), enabled(3)}), (std::tuple{false, false, false}));
        type('a');
        EXPECT_TRUE(actions().empty());
        (void)FMSendItemMessage(window, form, Tag("SCEL"), message, 0, 1);
        EXPECT_EQ((std::tuple{enabled(1), enabled(2), enabled(3)}), (std::tuple{true, false, true}))
            << "message " << message;
    }
}

TEST_F(ButtonGroups, WSetChecksFromTheRecordAndWGetStoresTheMask)
{
    open_group({});
    // Write the record directly, so the group learns of the change only from the message that
    // follows.
    uint32_t mask = 0b010;
    std::memcpy(form->record + 4, &mask, sizeof mask);
    (void)FMSendItemMessage(window, form, Tag("SCEL"), WSet | WFlagUpdate, 0, 0);
    EXPECT_EQ(check(2), 1);
    EXPECT_EQ(group()->last_pressed, 2);
    click(1);
    EXPECT_EQ(check(2), 0) << "the radio checked from the record is the one unchecked";
}

} // namespace
} // namespace velto
