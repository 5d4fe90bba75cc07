// The bank card in its real window, off screen: a new bank typed and saved,
// the question before a changed card closes, and a picture of the card.

#include "../cards/card_test.h"
#include "app/cards/card_dialogs.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_requests.h"
#include "app/cards/card_state.h"
#include "app/cards/card_window.h"
#include "app/cards/cards_area.h"
#include "app/shell/grid_hook.h"
#include "app/shell/lookups.h"
#include "app/shell/member_procs.h"
#include "bank_card_handler.h"
#include "platform/host/qt/qt_desktop.h"
#include "platform/shell/shell_events.h"
#include "platform/shell/window_ops.h"
#include "platform/shell/window_table.h"
#include "resources/cards/cards.h"
#include "resources/program_resources.h"
#include "resources/test_resources.h"
#include "storage/check/check.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/members.h"
#include "ui/grid/grid_item.h"
#include "ui/items/button_group.h"
#include "ui/items/items.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace velto::testing {
namespace {

// Grid callback for tests that do not need the program's own: a key is handed back unchanged, an
// error is answered with 1 and the other operations with 0. Tests about keys or help register
// grid_app_callback in its place.
Param keep_caret(FieldGrid*, int32_t operation, Param data, Param, int32_t)
{
    return operation == hook_error ? 1 : operation == hook_key ? data : 0;
}

// Drives the real card window by messages, over an archive that holds one company and the bank
// handler. The tests share desc, which belongs to the open archive and has to be fetched again
// once that archive is unloaded and reopened.
class CardWindow : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        // A fatal assertion in the base set-up leaves only that function, so the failure is looked
        // for here before anything is built on it.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(desktop.create_frame("velto"));
        desktop.set_event_sink(&events);
        desktop.show_frame(false);
        SHNewWindowTable(nullptr);
        ASSERT_EQ(CKInit(), 0);
        GRRegisterClasses(keep_caret, nullptr);
        ASSERT_TRUE(FMRegisterItemTypes());
        register_item_kinds();
        FMRegisterGridItemType();
        register_cards_area();
        ASSERT_EQ(FMInitMembers(form_proc_table()), 0);
        register_program_resources();
        register_test_resources();
        ASSERT_EQ(FMLoadMembers(1), 0);

        // The handler is registered in the callback given to open_with, and the descriptor is
        // looked up by the same tag only after the opening has succeeded.
        open_with({Bank::archive},
                  [] { register_card_handler(Bank::tag, bank_card_handler(), Bank::caption); });
        if (HasFatalFailure())
            return;
        desc = get_archive_desc(Bank::tag);
        ASSERT_NE(desc, nullptr);
        // Stands in for the question box: the question's tag is kept for the test, and answer is
        // read when the question comes, so a test can change its reply between two closes.
        prompts().ask = [this](Tag text, Tag, std::string_view) {
            questions.push_back(text);
            return answer;
        };
    }
    void TearDown() override
    {
        // Zero lets a changed card close. A test that ended with answer at 1 would otherwise keep
        // its window open here.
        answer = 0;
        if (card() && card()->window != no_window)
            (void)FMSendMemberMessage(member::bank_card, MEMBER_MSG_CLOSE, 0, closed_by_user);
        // Members are destroyed in reverse order, so events goes before desktop; the desktop must
        // have let go of it by then.
        desktop.set_event_sink(nullptr);
        CardFixture::TearDown();
    }

    void fill_archive() override
    {
        // The shell's archive content is called for directly, then the company is put as record 1.
        // Its name is what the card's title shows after "Banche - ".
        ShellTest::fill_archive();
        Company company = blank_record<Company>();
        company.name.assign_cut("Ferramenta Rossi S.n.c.");
        ASSERT_TRUE(succeeded(db::put(company, 1)));
    }

    Member* card() { return FMGetMember(member::bank_card); }

    void open_card()
    {
        // These assertions leave only this helper when they fail; the calling test runs on.
        ASSERT_EQ(FMSendMemberMessage(member::bank_card, MEMBER_MSG_OPEN, 0, window::bank_card), 0);
        ASSERT_NE(card()->window, no_window);
    }
    void tell(int32_t message, Param p1 = 0)
    {
        (void)FMSendMemberMessage(member::bank_card, message, p1, param_of(desc));
    }
    // The user types a field of the page.
    void type(int field, std::string_view text)
    {
        // The message carries a pointer and no length, so the text is padded with blanks for the
        // field to read its full width: "TV" becomes 256 characters, 254 of them blank. The form
        // is then marked as modified in a separate call.
        std::string value(text);
        value.resize(256, ' ');
        (void)FMSendItemMessage(card()->window, card()->form, Tag("FM01"), WMFORM_MSG_SET_FIELD | WFlagUpdate,
                                field, param_of(value.data()));
        (void)FMSetFormModified(card()->form, modified_grid);
    }
    // Calls the window's procedure as the button group would, with the button's number as the last
    // argument; no mouse event is involved.
    void press(int32_t button)
    {
        (void)card_window_proc(card()->window, card()->form, nullptr, Tag("buts"), form_event_action, 0,
                               button);
    }

    void shoot(const char* name, WindowId window = no_window)
    {
        // Pending events are handled first, so that the picture shows the window after its latest
        // changes.
        QCoreApplication::processEvents();
        QWidget* view = desktop.view(window != no_window ? window : card()->window);
        ASSERT_NE(view, nullptr);
        // Twice the pixels at a ratio of 2 keeps the layout and doubles the detail: a view of 400
        // by 300 gives an image of 800 by 600.
        QImage image(view->size() * 2, QImage::Format_RGB32);
        image.setDevicePixelRatio(2.0);
        view->render(&image);
        QDir().mkpath(VELTO_SCREENSHOTS);
        image.save(QString(VELTO_SCREENSHOTS) + "/" + name + ".png");
    }

    // Has to stand before desktop, whose initialiser uses it: members are built in the order they
    // are declared.
    int argc = 0;
    host::QtDesktop desktop{argc, nullptr};
    ShellEvents events;
    std::vector<Tag> questions;
    int32_t answer = 0;
};

TEST_F(CardWindow, ANewBankTypedAndSavedIsStoredAndTheNextCardIsNew)
{
    open_card();
    EXPECT_EQ(window_title(card()->window), "Banche - Ferramenta Rossi S.n.c.");
    tell(card_new_record);
    EXPECT_EQ(desc->edit_state, CARD_EDITING_NEW);
    type(BankPage::code, "B00001");
    type(BankPage::description, "Banca Popolare di Treviso");
    type(BankPage::town, "Treviso");
    type(BankPage::abi, "05856");
    press(1);
    db::Found<Bank> saved = find_by_code(Bank::by_code, "B00001");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->description, "Banca Popolare di Treviso");
    EXPECT_EQ(saved->iban_country, "IT") << "the new card's default";
    EXPECT_EQ(desc->record_count, 1);
    EXPECT_EQ(desc->edit_state, CARD_EDITING_NEW) << "the next new record follows";

    // The saved bank is the only record, so position 1 brings it back, locked this time and no
    // longer a new card.
    desc->list_pos = 1;
    tell(card_show_list_position);
    EXPECT_EQ(desc->edit_state, CARD_LOCKED);
    // Typed for the picture only: nothing is saved after this, and the close in TearDown is
    // answered with 0.
    type(BankPage::postcode, "31100");
    type(BankPage::province, "TV");
    type(BankPage::swift, "BAPPIT21");
    shoot("bank_card");
}

TEST_F(CardWindow, AChangedCardAsksBeforeItCloses)
{
    open_card();
    tell(card_new_record);
    type(BankPage::code, "B00002");
    answer = 1; // stays
    (void)FMSendMemberMessage(member::bank_card, MEMBER_MSG_CLOSE, 0, closed_by_user);
    // Exactly one question is expected; a second one would make the lists differ.
    ASSERT_EQ(questions, std::vector<Tag>{Tag("ULMO")});
    EXPECT_NE(card()->window, no_window) << "the user stayed on the card";

    // The same close is sent again with the other reply. The window goes and the typed bank is
    // dropped, which the look-up by code confirms.
    answer = 0;
    (void)FMSendMemberMessage(member::bank_card, MEMBER_MSG_CLOSE, 0, closed_by_user);
    EXPECT_EQ(card()->window, no_window);
    EXPECT_FALSE(find_by_code(Bank::by_code, "B00002"));
    EXPECT_EQ(desc->edit_state, CARD_IDLE);

    open_card();
    tell(card_new_record);
    EXPECT_EQ(desc->edit_state, CARD_EDITING_NEW) << "the card opens again as new";
}

// The caret is in the page's first field, where typing goes.
bool caret_in_first_field(Member* card)
{
    // Both levels count: the form must stand on the page's item, and the page's grid on its field
    // 0. A form without that grid answers false.
    FieldGrid* page = FMGetItemGrid(card->form, Tag("FM01"));
    return card->form->current_item == FMFindItem(card->form, Tag("FM01")) && page && page->current == 0;
}

TEST_F(CardWindow, LeavingAStoredBankForANewOneGivesTheNewOneTheCaret)
{
    // Stored directly, without the card, so that the test starts from a locked record and not from
    // one just typed.
    Bank bank = blank_record<Bank>();
    bank.apply_defaults();
    bank.code.assign_cut("B00004");
    int32_t id = add(bank);
    open_card();
    tell(card_show_record, id);
    ASSERT_EQ(desc->edit_state, CARD_LOCKED);
    press(card_button_new);
    EXPECT_EQ(desc->edit_state, CARD_EDITING_NEW);
    EXPECT_TRUE(caret_in_first_field(card()));

    type(BankPage::code, "B00005");
    press(card_button_save);
    EXPECT_EQ(desc->edit_state, CARD_EDITING_NEW);
    EXPECT_TRUE(caret_in_first_field(card())) << "the next new bank starts at its first field";
}

// Keys as the keyboard gives them reach the card through the program's key filter: the field that holds the
// caret leaves Alt+< to the "<" button (only Ctrl+< is its look-up), and ">" comes with Shift.
TEST_F(CardWindow, AltWithLessOrGreaterMovesToThePreviousOrNextBankFromAField)
{
    // Replaces the callback from SetUp, which hands keys back untouched and so would not show how
    // the program filters them. SetUp puts its own back before the next test.
    GRRegisterClasses(grid_app_callback, nullptr);
    open_card();
    tell(card_new_record);
    for (const char* code : {"B00006", "B00007"}) {
        type(BankPage::code, code);
        press(card_button_save);
    }
    // Two banks are saved at positions 1 and 2, and the new card that follows the second save
    // stands at 3.
    ASSERT_EQ(desc->list_pos, 3);
    ASSERT_TRUE(caret_in_first_field(card()));
    auto key = [this](int key, Qt::KeyboardModifiers held, const char* text) {
        SHIdleStep(); // which enables the buttons
        QKeyEvent event(QEvent::KeyPress, key, held, QString(text));
        // sendEvent delivers the key before it returns, so the position read on the next line is
        // already the result of the key.
        QCoreApplication::sendEvent(desktop.view(card()->window), &event);
        return desc->list_pos;
    };
    // From 3 the keys lead to 2, stay there for Ctrl, go to 1, stay at 1, then return to 2 and 3.
    EXPECT_EQ(key(Qt::Key_Less, Qt::AltModifier, "<"), 2);
    EXPECT_EQ(key(Qt::Key_Less, Qt::ControlModifier, ""), 2) << "Ctrl+< is the field's look-up";
    EXPECT_EQ(key(Qt::Key_Less, Qt::AltModifier, "<"), 1);
    EXPECT_EQ(key(Qt::Key_Less, Qt::AltModifier, "<"), 1) << "nothing comes before the first";
    EXPECT_EQ(key(Qt::Key_Greater, Qt::ShiftModifier | Qt::AltModifier, ">"), 2);
    EXPECT_EQ(key(Qt::Key_Greater, Qt::AltModifier, ">"), 3);
    EXPECT_EQ(desc->edit_state, CARD_EDITING_NEW) << "past the last bank a new one starts";
    auto* buttons = dynamic_cast<ButtonGroupState*>(FMGetItemRecord(card()->form, Tag("buts"))->state.get());
    ASSERT_NE(buttons, nullptr);
    // Button numbers count from 1 and the vector from 0, hence the subtraction.
    EXPECT_EQ(desktop.control_text(buttons->buttons[card_button_previous - 1].window), "<")
        << "a sign is not underlined: it would read as another";
}

// The member of the dialog that opened last.
Member* last_dialog()
{
    Member* found = nullptr;
    // The callback captures nothing; the address of found travels through the Param. Each match
    // overwrites the one before, so the last open dialog in the walk's order is given, or null
    // when none is open.
    FMForEachMember(
        [](int32_t, Member& member, Param out) {
            // The shift drops the tag's low byte, so members whose tags differ from CDLG only
            // there are taken as dialogs too.
            if (member.window != no_window && member.id.value >> 8 == Tag("CDLG").value >> 8)
                *reinterpret_cast<Member**>(out) = &member;
        },
        param_of(&found));
    return found;
}

TEST_F(CardWindow, NotesTypedInTheirDialogAreSavedWithTheCard)
{
    Bank bank = blank_record<Bank>();
    bank.apply_defaults();
    bank.code.assign_cut("B00003");
    bank.description.assign_cut("Cassa Rurale di Asolo");
    int32_t id = add(bank);
    open_card();
    tell(card_show_record, id);
    (void)card_window_proc(card()->window, card()->form, nullptr, Tag("NOTE"), form_event_action, 0, 1);
    Member* dialog = last_dialog();
    ASSERT_NE(dialog, nullptr);
    std::string text = "Referente: dott. Bellin, filiale di via Roma. Chiamare dopo le 15.";
    // Padded for the same reason as in type(), here to 960 characters for the longer notes field.
    text.resize(960, ' ');
    (void)FMSendItemMessage(dialog->window, dialog->form, Tag("FM01"), WMFORM_MSG_SET_FIELD | WFlagUpdate,
                            NotesPage::notes, param_of(text.data()));
    shoot("notes_dialog", dialog->window);
    (void)notes_dialog_proc(dialog->window, dialog->form, nullptr, Tag("buts"), form_event_action, 0, 1);
    // Confirming the dialog only puts the notes in the descriptor and flags them; it is the card's
    // own save, further down, that stores them.
    EXPECT_TRUE(desc->has(ADF_NOTES_CHANGED));
    EXPECT_EQ(desc->notes.substr(0, 10), "Referente:");

    type(BankPage::town, "Asolo");
    press(1);
    desc->list_pos = 1;
    tell(card_show_record, id);
    EXPECT_TRUE(header_marks(*desc) & header_has_notes) << "the saved card has its notes";
}

TEST_F(CardWindow, ACardLeftOpenOverACompanyCloseIsNotReachedAgain)
{
    open_card();
    tell(card_new_record);
    // The archive goes while the window is still open, so the close that follows reaches a card
    // whose records are no longer loaded. It must still take the window away.
    ASSERT_EQ(unload_archive(), 0);
    (void)FMSendMemberMessage(member::bank_card, MEMBER_MSG_CLOSE, 0, closed_by_user);
    EXPECT_EQ(card()->window, no_window);

    ASSERT_EQ(open(), 0);
    // The earlier pointer belonged to the archive just unloaded; from here on only the new
    // descriptor may be used.
    desc = get_archive_desc(Bank::tag);
    ASSERT_NE(desc, nullptr);
    open_card();
    tell(card_new_record);
    EXPECT_EQ(desc->edit_state, CARD_EDITING_NEW);
    EXPECT_TRUE(failed(check_card_record(Bank::tag)))
        << "the new window's blank code is what the server sees";
}

TEST_F(CardWindow, ATemplateStoredFromTheCardFillsTheNextNewCard)
{
    open_card();
    tell(card_edit_template);
    // The descriptor carries the template state as -1, and the title changes with it, so the user
    // can tell a template from a bank.
    EXPECT_EQ(desc->template_mode, -1);
    EXPECT_EQ(window_title(card()->window), "Modello: Banche");
    type(BankPage::town, "Treviso");
    type(BankPage::province, "TV");
    press(1);
    // Saving only leaves a close request in the form. The test sends the close itself, and as
    // questions are answered with 0 the window must go.
    EXPECT_NE(card()->form->close_request, 0) << "a stored template closes the card";
    (void)FMSendMemberMessage(member::bank_card, MEMBER_MSG_CLOSE, 0, closed_by_user);
    ASSERT_EQ(card()->window, no_window) << "nothing is left to ask about";

    open_card();
    tell(card_new_record);
    (void)card_window_proc(card()->window, card()->form, nullptr, Tag("TMPL"), form_event_action, 0, 1);
    FieldGrid* page = FMGetItemGrid(card()->form, Tag("FM01"));
    ASSERT_NE(page, nullptr);
    RecordImage image;
    GRGetImage(page, &image);
    BankPageBuffer filled{};
    // Copies no more than the smaller of the two sizes, so neither the buffer nor the image is
    // overrun; what the image does not cover stays zero.
    std::memcpy(&filled, image.data, std::min<size_t>(sizeof filled, image.length));
    EXPECT_EQ(filled.town, "Treviso");
    EXPECT_EQ(filled.province, "TV");
    EXPECT_EQ(window_title(card()->window), "Banche - Ferramenta Rossi S.n.c.");
}

TEST_F(CardWindow, TheFreeTextOfDescriptiveRowsKeepsEveryLine)
{
    // These values are shared by the card's dialogs and outlive a test, so text and flags are both
    // reset before use.
    DialogValues& values = dialog_values();
    values.description.fill(' ');
    auto put = [&](size_t line, std::string_view text) {
        std::copy(text.begin(), text.end(),
                  values.description.begin() + static_cast<std::ptrdiff_t>(line * 40));
    };
    put(0, "Viti inox A2 testa svasata");
    put(2, "confezione da cento pezzi");
    put(13, "consegna entro venerdi");
    values.description_flags.fill(0);
    values.description_flags[0] = print_on_invoice;
    // The dialogs find their card through this shared pointer, so it is set before one opens and
    // cleared at the end, before the descriptor goes.
    dialog_card() = desc;
    open_card_dialog(description_text_window);
    Member* dialog = last_dialog();
    ASSERT_NE(dialog, nullptr);
    shoot("description_text", dialog->window);
    (void)desc_text_dialog_proc(dialog->window, dialog->form, nullptr, Tag("buts"), form_event_action, 0, 1);
    EXPECT_TRUE(desc->has(ADF_CHANGED));
    std::string first(values.description.data(), 40);
    // The three texts are joined and broken again at words. "Viti inox A2 testa svasata confezione
    // da" is exactly 40 characters, so "cento" starts the second line, which takes 34. The third
    // stays blank and has no flags. Trailing blanks are cut before comparing; a wholly blank line
    // would give an empty text, as npos + 1 is 0.
    EXPECT_EQ(first.substr(0, first.find_last_not_of(' ') + 1), "Viti inox A2 testa svasata confezione da");
    std::string second(values.description.data() + 40, 40);
    EXPECT_EQ(second.substr(0, second.find_last_not_of(' ') + 1), "cento pezzi consegna entro venerdi")
        << "the line after a blank one and the fourteenth survive";
    EXPECT_EQ(values.description_flags[1], print_on_invoice) << "each line with text takes the flags";
    EXPECT_EQ(values.description_flags[2], 0u);

    open_card_dialog(description_lines_window);
    Member* lines = last_dialog();
    ASSERT_NE(lines, nullptr);
    shoot("description_lines", lines->window);
    dialog_card() = nullptr;
}

} // namespace
} // namespace velto::testing

namespace velto::testing {
namespace {

TEST_F(CardWindow, TheHelpLineShowsTheHelpOfTheFieldTheCaretIsIn)
{
    GRRegisterClasses(grid_app_callback, nullptr);
    open_card();
    tell(card_new_record);
    // Reads the form's record afresh at each call, as text ended by a zero, so it shows the help
    // as it stands after the latest move.
    auto help_line = [this] {
        return std::string(
            reinterpret_cast<const char*>(card()->form->record + item::bank_card::help_offset));
    };
    auto go_to = [this](int field) {
        (void)FMSendItemMessage(card()->window, card()->form, Tag("FM01"), WMFORM_MSG_GOTO_FIELD, 0, field);
    };
    go_to(BankPage::abi);
    EXPECT_EQ(help_line(), "Le cinque cifre che identificano la banca")
        << "the $$ goes when nothing completes it";
    shoot("bank_card_help");
    // A field without help must empty the line; otherwise the ABI text would still stand there.
    go_to(BankPage::cab);
    EXPECT_EQ(help_line(), "");
    // Puts the fixture's callback back, so that the close in TearDown runs under the same one as
    // in the other tests.
    GRRegisterClasses(keep_caret, nullptr);
}

} // namespace
} // namespace velto::testing

namespace velto::testing {
namespace {

bool page_has(FormRecord* form, Tag field)
{
    FieldGrid* page = FMGetItemGrid(form, Tag("FM01"));
    return page && GRFindFieldByTag(page, field) > 0;
}

TEST_F(CardWindow, AForeignBankHasAPageOfItsOwnAndShowingABankBringsItsKindsPage)
{
    // Choosing a kind takes two steps: the item's value is set first, because the handler's
    // kind_in_form reads it from the form's data, and then the window's procedure is told that the
    // item was used.
    auto choose_kind = [this](int32_t kind) {
        (void)FMSendItemMessage(card()->window, card()->form, Tag("TIPO"), WSet, 0, kind);
        (void)card_window_proc(card()->window, card()->form, nullptr, Tag("TIPO"), form_event_action, 0,
                               kind);
    };
    open_card();
    tell(card_new_record);
    EXPECT_TRUE(page_has(card()->form, Tag("BAAB")));

    choose_kind(BankCardHandler::foreign);
    EXPECT_EQ(desc->kind, BankCardHandler::foreign);
    EXPECT_FALSE(page_has(card()->form, Tag("BAAB"))) << "no ABI abroad";
    EXPECT_TRUE(page_has(card()->form, Tag("BASW")));
    EXPECT_EQ(desc->edit_state, CARD_EDITING_NEW);
    type(ForeignBankPage::code, "E00001");
    type(ForeignBankPage::description, "Deutsche Bank");
    type(ForeignBankPage::iban_country, "DE");
    type(ForeignBankPage::swift, "DEUTDEFF");
    shoot("bank_card_foreign");
    press(1);
    db::Found<Bank> saved = find_by_code(Bank::by_code, "E00001");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->swift, "DEUTDEFF");
    EXPECT_EQ(saved->iban_country, "DE") << "no Italian default on the foreign page";

    // Back to the Italian page on purpose: were the foreign one still up, showing the foreign bank
    // would prove nothing about the page changing.
    choose_kind(BankCardHandler::italian);
    EXPECT_TRUE(page_has(card()->form, Tag("BAAB")));
    // The key's length is passed along with its pointer: "E00001" is six characters. A result
    // above zero is the record's id.
    Result id = VDXKey2RecID(Bank::tag, 1, saved->code.view().data(), 6);
    ASSERT_GT(id, 0);
    tell(card_show_record, id);
    EXPECT_EQ(desc->kind, BankCardHandler::foreign) << "the record's kind";
    EXPECT_FALSE(page_has(card()->form, Tag("BAAB")));
    // The form's own byte must follow the record as well, or the kind shown in the window would
    // disagree with the page beneath it.
    EXPECT_EQ(card()->form->record[item::bank_card::tipo_offset], BankCardHandler::foreign);
}

} // namespace
} // namespace velto::testing
