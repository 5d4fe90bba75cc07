/*
 * Drives text items with keys and window events, and checks the editors' text, the events heard,
 * the focus and the bytes of the form's record. Most tests open the same form of two text items
 * and a button group and put the focus in NOME; a key then goes to the current field or, if the
 * field has no use for it, to the buttons. FMGetFormData carries the fields' text into the record,
 * so it is called before the record is compared, and WSet with a null text loads the fields from
 * the record again. Items are numbered from 1, the fields inside an item from 0.
 */
#include "platform/host/clipboard.h"
#include "platform/numbers/decimal.h"
#include "ui/items/button_group.h"
#include "ui/items/control_items.h"
#include "ui/items_qt/item_fixture.h"

#include <cstring>

namespace velto {
namespace {

constexpr int32_t key_tab = 9, key_return = 13, key_escape = 27;

// "Nome" (upper case, at most 5 of 10 bytes) and "CAP" (digits only), then "OK" and "Annulla".
class TextItems : public ItemForm
{
protected:
    void open_form()
    {
        test::TypeArea area;
        // The limit on typing (5) and the width in the record (10) are separate: five letters are
        // stored with five blanks behind them.
        test::FieldBytes name{"NOME", {0, 0, 100, 18}, editor_upper_case, 0, 5, stored_blank_filled, 10};
        // The slice of this field follows the 10 bytes of NOME, so it begins at record offset 10
        // and holds five digits and a terminating zero.
        test::FieldBytes cap{"CAP_", {110, 0, 180, 18}, 0, 1, 5, stored_zero_terminated, 6};
        int32_t text = area.add(test::text_item_bytes(text_data_bound, 0, 10, {name, cap}));
        // The labels are added before the group because each button carries its label's offset.
        int32_t ok = area.text("OK");
        int32_t cancel = area.text("Annulla");
        test::Bytes buttons;
        buttons.put<int16_t>(2).put<int16_t>(0).put<int16_t>(buttons_push).put<uint16_t>(0);
        buttons.put<int32_t>(0).put<int16_t>(0).zeros(14).put<int32_t>(action_tell_form_proc).zeros(24);
        // A shortcut is the code of the key itself: 13 is Return, and 0x1B, or 27, is Escape.
        for (auto [left, shortcut, label] : {std::tuple{0, 13, ok}, std::tuple{100, 0x1B, cancel}}) {
            test::put_rect(buttons, {left, 0, left + 80, 24}).zeros(10);
            buttons.put<uint16_t>(static_cast<uint16_t>(shortcut)).put(static_cast<int16_t>(label));
        }
        int32_t group = area.add(buttons);
        // This field is not bound to the record and has a stored width of 0; it is a second place
        // for the focus to go.
        test::FieldBytes note{"NOTE", {0, 0, 200, 18}, 0, 0, 40, stored_zero_terminated, 0};
        int32_t notes = area.add(test::text_item_bytes(0, 0, 20, {note}));
        open({{"NOME", item_text, item_focusable, {100, 10, 300, 30}, text},
              {"BOTT", item_buttons, 0, {10, 60, 200, 90}, group},
              {"NOTE", item_text, item_focusable, {100, 100, 300, 120}, notes}},
             area, {{1, 0}, {1, 1}});
    }

    // A failed ASSERT in a helper ends the helper, not the test that called it.
    void start_editing() { ASSERT_EQ(FMMoveFocus(window, form, Tag("NOME"), 1), 0); }
    // NOME is item 1. The cast gives null if that item's state is not a text item's.
    TextItemState* state() { return dynamic_cast<TextItemState*>(form->item(1)->state.get()); }
    std::string field_text(int32_t field = 0) { return editor(Tag("NOME"), field)->edit.text(); }
    // The numbers of the buttons pressed, in order and counted from 1: OK is 1 and Annulla is 2.
    std::vector<Param> presses()
    {
        std::vector<Param> buttons;
        for (const FormEventHeard& h : heard(form_event_action))
            if (h.tag == Tag("BOTT"))
                buttons.push_back(h.p2);
        return buttons;
    }
};

TEST_F(TextItems, TypingPassesTheFieldsChecksAndReachesTheRecord)
{
    open_form();
    start_editing();
    type("abcdef");
    EXPECT_EQ(field_text(), "ABCDE");
    EXPECT_EQ(desktop.beeps, 1) << "no room for the sixth character";
    EXPECT_TRUE(form->modified & modified_text);
    EXPECT_EQ(heard(form_event_field_filled).size(), 1u);
    // Five letters were taken and give five change events; the refused "f" gives a beep and no
    // event.
    EXPECT_EQ(heard(form_event_field_changed).size(), 5u);

    type(key_tab);
    type("1x2");
    EXPECT_EQ(field_text(1), "12");
    // Beeps add up over the test: one from the full first field, one from the "x" here.
    EXPECT_EQ(desktop.beeps, 2) << "the digits filter refuses the letter";

    ASSERT_EQ(FMGetFormData(window, form, nullptr), 0);
    EXPECT_EQ(record_text(0, 10), "ABCDE     ");
    // Six bytes are compared as memory, because a string comparison would stop at the first zero
    // and miss what follows it.
    EXPECT_EQ(std::memcmp(form->record + 10, "12\0\0\0\0", 6), 0);
}

TEST_F(TextItems, TabInTheLastFieldLeavesTheItemAndSaysWhichFieldWasLeft)
{
    open_form();
    start_editing();
    type(key_tab);
    type("7");
    // Forgets the events of the typing and of the first Tab, so that those counted below come from
    // the last Tab alone.
    heard_events.clear();
    type(key_tab);
    auto left = heard(form_event_action);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].tag, Tag("NOME"));
    EXPECT_EQ(left[0].p1, 1) << "the second field, counted from 0";
    EXPECT_EQ(left[0].p2, 1) << "it was changed";
    // Item 2, the button group, is not focusable and is passed over.
    EXPECT_EQ(form->current_item, 3) << "the next item in focus order takes the focus";
}

TEST_F(TextItems, TabInAFormWithNoCurrentItemEntersTheFirstFieldAndMakesTheItemCurrent)
{
    open_form();
    // Item number 0 means that the form has no current item.
    ASSERT_EQ(form->current_item, 0);
    type(key_tab);
    EXPECT_EQ(form->current_item, 1);
    EXPECT_EQ(state()->current, 0);

    // Another item taking the focus ends the field's input: the keys go there.
    ASSERT_EQ(FMMoveFocus(window, form, Tag("NOTE"), 1), 0);
    type("x");
    // A current field of -1 means that no field of the item has the input.
    EXPECT_EQ(state()->current, -1);
    EXPECT_EQ(field_text(), "");
    EXPECT_EQ(editor(Tag("NOTE"))->edit.text(), "x");
}

TEST_F(TextItems, SelectingTheItemKeepsItsCurrentFieldAndSelectsItsText)
{
    open_form();
    start_editing();
    type(key_tab);
    type("42");
    uint32_t answer = FMSendItemMessage(window, form, Tag("NOME"), WSelect, 0, 1);
    EXPECT_EQ(answer & (answer_consumed | answer_take_focus), answer_consumed | answer_take_focus);
    EXPECT_EQ(state()->current, 1);
    // Both characters of "42" are selected.
    EXPECT_EQ(FMEditorLength(editor(Tag("NOME"), 1), length_of_selection), 2);

    // A field made not enterable while current gives the focus on.
    (void)FMSendItemMessage(window, form, Tag("NOME"), text_field_enterable, 2, 1);
    // The focus does not fall back to the first field, though that one can still be entered: it
    // leaves the item altogether.
    EXPECT_EQ(state()->current, -1);
    EXPECT_EQ(form->current_item, 3);

    // The mark moved to another item takes the keys with it.
    FMSetFocusMark(window, form, Tag("NOME"), 1);
    EXPECT_EQ(state()->current, 0) << "the first field when none is current";
    type("q");
    FMSetFocusMark(window, form, Tag("NOTE"), 1);
    type("x");
    EXPECT_EQ(state()->current, -1);
    EXPECT_EQ(field_text(), "Q");
    EXPECT_EQ(editor(Tag("NOTE"))->edit.text(), "x");
}

// A key the field has no use for must reach the buttons: Escape is "Annulla", Return "OK".
TEST_F(TextItems, EscapeAndReturnWhileEditingPressTheirButtons)
{
    open_form();
    start_editing();
    type("ab");
    type(key_escape);
    type(key_return);
    // Escape came first and gives button 2, then Return gives button 1. Neither key changes the
    // field's text.
    EXPECT_EQ(presses(), (std::vector<Param>{2, 1}));
    EXPECT_EQ(field_text(), "AB");

    // The digits filter refuses letters, not the keys that belong to the buttons.
    type(key_tab);
    type(key_escape);
    EXPECT_EQ(presses(), (std::vector<Param>{2, 1, 2}));
    EXPECT_EQ(desktop.beeps, 0);
}

// The limit stops typing only: opening and closing a form loses nothing stored.
TEST_F(TextItems, AStoredTextLongerThanTheFieldsLimitIsKeptWhole)
{
    open_form();
    // Eight letters are put straight into the record, three more than the field lets a person
    // type. The WSet that follows loads them into the editor without the two blanks at the end.
    std::memcpy(form->record, "ABCDEFGH  ", 10);
    (void)FMSendItemMessage(window, form, Tag("NOME"), WSet, 0, 0);
    EXPECT_EQ(field_text(), "ABCDEFGH");
    start_editing();
    // Start and end are both 8, so the caret stands after the last letter with nothing selected.
    // Typing over a selection would replace it and could make room.
    FMSetEditorSelection(editor(Tag("NOME")), 8, 8);
    type("x");
    EXPECT_EQ(desktop.beeps, 1) << "no room to type more";
    ASSERT_EQ(FMGetFormData(window, form, nullptr), 0);
    // The editor's text is stored back at full length and filled with blanks to 10 bytes again.
    EXPECT_EQ(record_text(0, 10), "ABCDEFGH  ");
}

TEST_F(TextItems, HomeEndAndDeleteActInTheFieldAndDeleteCountsAsAChange)
{
    open_form();
    start_editing();
    type("bcd");
    FieldEditor* e = editor(Tag("NOME"));
    // Home, End and Delete arrive as a window event of their own kind, not as typed characters.
    auto press = [this](uint16_t key) { (void)SHSendWindowEvent(window, window_event_edit_key, 0, key); };
    press(edit_key_home);
    type("a");
    EXPECT_EQ(field_text(), "ABCD");
    press(edit_key_end);
    type("e");
    EXPECT_EQ(field_text(), "ABCDE");

    (void)FMEditorModified(e, modified_clear);
    // The typing above has marked both the editor and the form as modified. Both marks and the
    // events are cleared, so that only the Delete can set them again.
    form->modified = 0;
    heard_events.clear();
    press(edit_key_home);
    press(edit_key_delete);
    EXPECT_EQ(field_text(), "BCDE");
    EXPECT_TRUE(FMEditorModified(e, modified_read));
    EXPECT_EQ(FMEditorLength(e, length_kept), 4);
    EXPECT_TRUE(form->modified & modified_text);
    EXPECT_EQ(heard(form_event_field_changed).size(), 1u);
}

TEST_F(TextItems, CutCopyAndPasteGoThroughTheClipboardAndTheChecks)
{
    open_form();
    start_editing();
    type("abc");
    FieldEditor* e = editor(Tag("NOME"));
    // Selects "BC" of "ABC", so the cut leaves "A" and puts "BC" on the clipboard.
    FMSetEditorSelection(e, 1, 3);
    (void)SHSendWindowEvent(window, window_event_cut, 0, 0);
    EXPECT_EQ(field_text(), "A");
    FMSetEditorSelection(e, 0, 1);
    (void)SHSendWindowEvent(window, window_event_copy, 0, 0);
    // The caret goes behind the "A". The copy has replaced "BC" on the clipboard, so the paste
    // gives "AA" and not "ABC".
    FMSetEditorSelection(e, 1, 1);
    (void)SHSendWindowEvent(window, window_event_paste, 0, 0);
    EXPECT_EQ(field_text(), "AA");

    // The digits-only field types what it may and stops at the first refusal.
    ASSERT_EQ(OSPutClipboard(Tag("TEXT"), "12A4", 4, clipboard_empty_first), 1);
    type(key_tab);
    (void)SHSendWindowEvent(window, window_event_paste, 0, 0);
    // The 4 behind the refused A would pass the filter by itself, so "12" rather than "124" shows
    // that the paste ended there.
    EXPECT_EQ(field_text(1), "12");
}

TEST_F(TextItems, ANumberFieldKeepsTheDecimalsTypedAfterItsSliceWasCleared)
{
    test::TypeArea area;
    test::FieldBytes amount{"IMPO", {0, 0, 100, 18}, 0, 0, 12, stored_decimal, 8};
    int32_t text = area.add(test::text_item_bytes(text_data_bound, 0, 10, {amount}));
    open({{"IMPO", item_text, item_focusable, {100, 10, 300, 30}, text}}, area);
    // Turns the field's slice, 8 bytes at the start of the record, back into text.
    auto stored = [this] {
        char out[32];
        (void)DNDecimalToText(8, form->record, out, sizeof out);
        return std::string(out);
    };
    (void)FMSendItemMessage(window, form, Tag("IMPO"), ExtraSet, 0, 0);
    ASSERT_EQ(FMMoveFocus(window, form, Tag("IMPO"), 1), 0);
    type("12.5");
    ASSERT_EQ(FMGetFormData(window, form, nullptr), 0);
    // "12.5" has one digit after the point, hence a scale of 1.
    EXPECT_EQ(DNGetScale(form->record), 1);
    std::string once = stored();
    // Looks at the digits at both ends and leaves open which decimal sign stands between them.
    EXPECT_EQ(once.substr(0, 2), "12");
    EXPECT_EQ(once.back(), '5');

    // Stored again, the value keeps its decimals' scale.
    (void)FMSendItemMessage(window, form, Tag("IMPO"), WSet, 0, 0);
    ASSERT_EQ(FMGetFormData(window, form, nullptr), 0);
    // The value went from the record to the field and back; a lost scale would change the text.
    EXPECT_EQ(stored(), once);
}

TEST_F(TextItems, AFieldEditorHoldsItsLimitsAndItsMark)
{
    FieldEditor e;
    // An editor can be used without a form or window: it answers each key with a code, which is
    // checked directly here.
    FMInitFieldEditor(&e, {0, 0, 50, 16}, nullptr, 5, 0, 0, false, nullptr);
    for (char c : std::string("12345"))
        EXPECT_EQ(FMEditKey(&e, c, false), edit_taken);
    EXPECT_EQ(FMEditKey(&e, '6', false), edit_no_room);
    // Replacing the selected "12" with "9" leaves four characters, "9345", within the limit of 5.
    FMSetEditorSelection(&e, 0, 2);
    EXPECT_EQ(FMEditKey(&e, '9', false), edit_taken) << "a selection makes room";
    EXPECT_EQ(e.edit.text(), "9345");

    FMSetEditorSelection(&e, 0, 0);
    // Key 8 is Backspace, and with the caret at 0 there is nothing before it to delete.
    EXPECT_EQ(FMEditKey(&e, 8, false), edit_nothing_to_delete);
    EXPECT_EQ(FMEditKey(&e, key_escape, false), edit_not_mine);

    FieldEditor mark;
    FMInitFieldEditor(&mark, {0, 0, 50, 16}, nullptr, 2, editor_mark_field, 0, false, nullptr);
    EXPECT_EQ(FMEditKey(&mark, 'x', false), edit_taken);
    // In a mark field one key fills all the places, here two, with the mark 0xA4, whichever letter
    // was typed. A blank empties the field again.
    EXPECT_EQ(mark.edit.text(), "\xA4\xA4");
    EXPECT_EQ(FMEditKey(&mark, ' ', false), edit_taken);
    EXPECT_EQ(mark.edit.text(), "");
}

} // namespace
} // namespace velto
