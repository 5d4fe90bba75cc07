// The card's flows over a real archive: the order in which the handler hears
// of them, what rights and locks allow, and where a new record's notes go.

#include "app/cards/card_notes.h"
#include "app/cards/card_requests.h"
#include "app/shell/common_pool.h"
#include "app/shell/damaged_record.h"
#include "app/shell/lookups.h"
#include "app/shell/window_openers.h"
#include "card_fixture.h"
#include "database/rules/rule.h"
#include "platform/core/text.h"
#include "resources/cards/cards.h"
#include "resources/cards/open_items.h"
#include "resources/payments/fees.h"
#include "resources/shell/accounting_messages.h"
#include "resources/shell/messages.h"
#include "ui/grid/grid_item.h"

#include <thread>

namespace velto::testing {
namespace {

using namespace velto::literals;
using Events = std::vector<CardEvent>;

// The events are cleared before each step, so every comparison covers one flow alone and fails on
// an extra event as well as on a missing or misplaced one.
TEST_F(CardTest, EachFlowTellsTheHandlerInItsOrder)
{
    int32_t stored = stored_bank("B00001", "Banca di Prova");
    recount_card_list(*desc);
    desc->list_pos = 1;

    card_message(*desc, *view, card_show_record, stored);
    EXPECT_EQ(events(), (Events{CARD_EV_CLEAR, CARD_EV_GET_KIND, CARD_EV_RECORD_SHOWN, CARD_EV_LOCKED}));
    EXPECT_EQ(desc->edit_state, CARD_LOCKED);
    EXPECT_EQ(view->page.description, "Banca di Prova");

    events().clear();
    // The card already holds the record's lock here, so this save is an update. It ends by showing
    // the stored record, hence the same four events as the first showing after the three of the
    // save.
    view->type("B00001", "Banca cambiata");
    save_card(*desc, *view);
    EXPECT_EQ(events(), (Events{CARD_EV_BEFORE_SAVE, CARD_EV_FORM_COLLECTED, CARD_EV_AFTER_SAVE,
                                CARD_EV_CLEAR, CARD_EV_GET_KIND, CARD_EV_RECORD_SHOWN, CARD_EV_LOCKED}))
        << "an update shows the same record read again";
    EXPECT_EQ(view->page.description, "Banca cambiata");

    events().clear();
    card_message(*desc, *view, card_new_record);
    EXPECT_EQ(events(), (Events{CARD_EV_CLEAR, CARD_EV_NEW_RECORD}));
    EXPECT_EQ(desc->edit_state, CARD_EDITING_NEW);
    // A new record sits one place past the end of the list: with one bank stored, that is position
    // 2.
    EXPECT_EQ(desc->list_pos, desc->list_count + 1);
    EXPECT_EQ(view->page.iban_country, "IT") << "a new card gets its defaults";

    events().clear();
    view->type("B00002", "Seconda banca");
    save_card(*desc, *view);
    EXPECT_EQ(events(), (Events{CARD_EV_BEFORE_SAVE, CARD_EV_FORM_COLLECTED, CARD_EV_AFTER_SAVE,
                                CARD_EV_CLEAR, CARD_EV_NEW_RECORD}))
        << "a saved new record is followed by the next new record";
    EXPECT_EQ(desc->record_count, 2);

    events().clear();
    close_card(*desc, *view);
    EXPECT_EQ(events(), (Events{CARD_EV_CLOSE_WINDOW}));
    // Opened again so that the test leaves the card as the fixture had set it up.
    open_card(*desc, *view);
}

// Amount pairs show the working year's currency, or the one the card's control chose.
TEST_F(CardTest, TheCurrencyControlChoosesWhatAmountPairsShow)
{
    // The flag ADF_SECOND_CURRENCY stands for euro in both years: it starts clear in a lire year
    // and set in a euro year, and the control turns it over. Opening the card on each pass makes
    // it follow the working year again, whatever the pass before had chosen.
    for (uint16_t year : {1, 2}) { // lire, euro
        company_state().status.current_year_currency = year;
        open_card(*desc, *view);
        bool euro = year == 2;
        EXPECT_EQ(desc->has(ADF_SECOND_CURRENCY), euro);
        EXPECT_EQ(shown_currency_euro(), euro);
        events().clear();
        toggle_card_currency(*desc, *view);
        EXPECT_EQ(desc->has(ADF_SECOND_CURRENCY), !euro);
        EXPECT_EQ(shown_currency_euro(), !euro);
        EXPECT_EQ(events(), (Events{CARD_EV_CURRENCY}));
        close_card(*desc, *view);
    }
    // The shown currency is shared by the program and not kept by this card, so it is set back to
    // follow the working year before another test runs.
    follow_working_currency();
}

TEST_F(CardTest, DuplicatingMakesANewRecordOfTheCopy)
{
    int32_t stored = stored_bank("B00001", "Banca di Prova");
    recount_card_list(*desc);
    show_stored_record(*desc, *view, stored);
    events().clear();
    // The form is collected before the page is cleared, as the copy is made from what the page
    // holds. The new-record event comes before the duplicated one, so a handler sets its defaults
    // first and adjusts the copied data afterwards.
    duplicate_card(*desc, *view);
    EXPECT_EQ(events(),
              (Events{CARD_EV_FORM_COLLECTED, CARD_EV_CLEAR, CARD_EV_NEW_RECORD, CARD_EV_DUPLICATED}));
    EXPECT_EQ(get_card_state(Bank::tag), card_state_copy);
    EXPECT_EQ(view->page.description, "Banca di Prova");
    // The id must be 0 by now, because an id left from the source would make the save overwrite
    // the source instead of adding a second bank.
    EXPECT_EQ(get_member(desc->header, &RecordHeader::id), 0) << "nothing of the copy stays under the source";

    view->type("B00009", "Copia");
    save_card(*desc, *view);
    EXPECT_EQ(desc->record_count, 2);
    EXPECT_EQ(get_card_state(Bank::tag), card_state_new) << "a copy once saved is no longer one";
}

TEST_F(CardTest, ANewRecordKeepsItsNotesUnderItsOwnId)
{
    int32_t other = stored_bank("B00001", "Banca di Prova");
    recount_card_list(*desc);
    card_message(*desc, *view, card_new_record);
    view->type("B00002", "Banca nuova");
    // A new record has no id to keep notes under, so the text waits in the descriptor, with the
    // flag saying that it has to be stored once the save has produced the id.
    desc->notes = "Chiamare il direttore";
    desc->set(ADF_NOTES_CHANGED);
    save_card(*desc, *view);

    // Looked up by code because the card has already moved on to the next new record and no longer
    // shows the saved one.
    db::Found<Bank> saved = find_by_code(Bank::by_code, "B00002");
    ASSERT_TRUE(saved);
    card_message(*desc, *view, card_show_record, saved->header.id);
    EXPECT_TRUE(view->notes_marked);
    read_card_notes(*desc, *view);
    EXPECT_EQ(desc->notes, "Chiamare il direttore");
    EXPECT_TRUE(get_member(saved->header, &RecordHeader::flags).has(RecordHeader::Flags::has_notes));
    // The bank stored earlier never had notes. Reading an empty text here shows that the notes
    // went to the new id and that nothing is left over from the card shown before.
    card_message(*desc, *view, card_show_record, other);
    read_card_notes(*desc, *view);
    EXPECT_EQ(desc->notes, "");
}

TEST_F(CardTest, OnlyTheAddRightDuplicates)
{
    int32_t stored = stored_bank("B00001", "Banca di Prova");
    recount_card_list(*desc);
    // The right to modify is left in place, so the card still takes its lock. The refusal can then
    // come only from the missing right to add, and the source record stays shown and locked.
    limit_bank_rights({Right::consult, Right::modify});
    show_stored_record(*desc, *view, stored);
    duplicate_card(*desc, *view);
    EXPECT_EQ(messages, std::vector<Result>{msg::right_missing});
    EXPECT_EQ(get_card_state(Bank::tag), card_state_stored);
    EXPECT_EQ(desc->edit_state, CARD_LOCKED);
}

TEST_F(CardTest, AUserWhoMayOnlyConsultChangesNothing)
{
    int32_t stored = stored_bank("B00001", "Banca di Prova");
    recount_card_list(*desc);
    limit_bank_rights({Right::consult});
    show_stored_record(*desc, *view, stored);
    // CARD_EDITING is the state of a stored record shown without its lock; with the lock it would
    // be CARD_LOCKED.
    EXPECT_EQ(desc->edit_state, CARD_EDITING) << "no lock is taken";
    EXPECT_EQ(view->locks[1], msg::right_missing);

    press_card_button(*desc, *view, card_button_edit);
    EXPECT_EQ(desc->edit_state, CARD_EDITING);
    view->type("B00001", "Cambiata");
    save_card(*desc, *view);
    // One message for the edit button and one for the save. The stored description is read back
    // because a message alone would not prove that nothing was written.
    EXPECT_EQ(messages, (std::vector<Result>{msg::right_missing, msg::right_missing}));
    EXPECT_EQ(find_by_code(Bank::by_code, "B00001")->description, "Banca di Prova");

    card_message(*desc, *view, card_new_record);
    view->type("B00002", "Nuova");
    save_card(*desc, *view);
    EXPECT_FALSE(find_by_code(Bank::by_code, "B00002")) << "nor adds without the add right";
}

TEST_F(CardTest, ARecordLockedElsewhereStaysReadOnly)
{
    int32_t stored = stored_bank("B00001", "Banca di Prova");
    recount_card_list(*desc);
    // The lock is taken under a login of its own on another thread, which makes it someone else's.
    // Joining before the card is shown makes sure that the lock is already there.
    std::thread([&] {
        ASSERT_GT(VDXInternalLogin(0, 0, 0, nullptr), 0);
        ASSERT_EQ(VDXLock(Bank::tag, stored), 0);
    }).join();
    show_stored_record(*desc, *view, stored);
    EXPECT_EQ(desc->edit_state, CARD_EDITING);
    EXPECT_EQ(view->locks[1], msg::card_held_elsewhere);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, Tag("LOCK"));
    EXPECT_NE(questions[0].detail, "") << "the message names who holds it";
}

// A record that cannot be read is not shown as a new card, nor with the last
// one's data: the card stays on it, blank and shut, and says why.
TEST_F(CardTest, ARecordThatCannotBeReadIsShownShutNotAsANewCard)
{
    int32_t damaged_id = stored_bank("B00001", "Banca illeggibile");
    int32_t sound_id = stored_bank("B00002", "Banca di Prova");
    recount_card_list(*desc);
    // The sound bank is shown first, so the page holds real data that a failed read could leave
    // behind. The damage falls on the bank stored first; the second one can still be read at the
    // end of the test.
    card_message(*desc, *view, card_show_record, sound_id);
    DamagedRecord damaged(archive_path, Bank::tag);
    // Without this the card could be given the record from an earlier read and never meet the
    // damage. The reports are emptied next, so that any found later come from showing the card.
    forget_reads_of(Bank::archive);
    reports().clear();

    card_message(*desc, *view, card_show_record, damaged_id);
    EXPECT_FALSE(reports().empty()) << "the failed read is told";
    EXPECT_EQ(desc->record_id, damaged_id) << "not a new card";
    EXPECT_EQ(view->locks[1], msg::card_not_read);
    EXPECT_EQ(view->page.description, "") << "nothing of the record shown before stays";

    // Edit, save and duplicate are each refused with the same message, which accounts for the
    // three expected. Saving the blank page would have written over a record whose contents nobody
    // has seen.
    press_card_button(*desc, *view, card_button_edit);
    view->type("B00001", "Scritta sopra");
    save_card(*desc, *view);
    duplicate_card(*desc, *view);
    EXPECT_EQ(messages, (std::vector<Result>{msg::card_not_read, msg::card_not_read, msg::card_not_read}));
    EXPECT_EQ(desc->record_count, 2) << "neither written over nor added";

    // The shut state belongs to the failed read and not to the card: showing a record that can be
    // read lifts it.
    card_message(*desc, *view, card_show_record, sound_id);
    EXPECT_EQ(view->page.description, "Banca di Prova");
    EXPECT_NE(view->locks[1], msg::card_not_read);
}

TEST_F(CardTest, LeavingAChangedCardAsksFirst)
{
    card_message(*desc, *view, card_new_record);
    view->type("B00003", "Mai registrata");
    answer = 1; // stay
    // The result 1 keeps the window open and 0 lets it go, the same values as the user's answer.
    EXPECT_EQ(card_close_query(*desc, *view), 1);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, Tag("ULMO"));
    EXPECT_EQ(questions[0].detail, "Banche: ");
    EXPECT_EQ(desc->edit_state, CARD_EDITING_NEW);

    answer = 0; // leave
    EXPECT_EQ(card_close_query(*desc, *view), 0);
    EXPECT_EQ(desc->edit_state, CARD_IDLE);
    EXPECT_FALSE(find_by_code(Bank::by_code, "B00003"));

    // This new card has had nothing typed, so its changed mark is clear and the query goes through
    // without a question.
    questions.clear();
    card_message(*desc, *view, card_new_record);
    EXPECT_EQ(card_close_query(*desc, *view), 0);
    EXPECT_TRUE(questions.empty()) << "an unchanged card leaves without asking";
}

TEST_F(CardTest, AKindChangeRebuildsThePagesUnlessTheUserStays)
{
    card_message(*desc, *view, card_new_record);
    events().clear();
    // The form's kind is still 1, the one in force, so the flow ends after asking for it.
    change_card_kind(*desc, *view);
    EXPECT_EQ(events(), (Events{CARD_EV_GET_KIND})) << "the same kind changes nothing";

    bank_card().form_kind = 2;
    view->type("B00004", "Cambia tipo");
    // The handler hears of the new kind before the user is asked, so CARD_EV_SET_KIND comes even
    // when the user stays. What must not follow is CARD_EV_PAGES_READY, nor a change of
    // desc->kind.
    answer = 1; // stays on the typed card
    events().clear();
    change_card_kind(*desc, *view);
    EXPECT_EQ(events(), (Events{CARD_EV_GET_KIND, CARD_EV_SET_KIND}));
    EXPECT_EQ(desc->kind, 1) << "the old kind stays in force";

    answer = 0;
    events().clear();
    change_card_kind(*desc, *view);
    EXPECT_EQ(events(), (Events{CARD_EV_GET_KIND, CARD_EV_SET_KIND, CARD_EV_PAGES_READY}));
    EXPECT_EQ(desc->kind, 2);
    EXPECT_EQ(desc->edit_state, CARD_EDITING_NEW);
}

TEST_F(CardTest, TheUsersFieldOptionsReachTheirPage)
{
    // The options of all archives share one list, and the descriptor marks its own part by offset
    // and count: here entry 0, one long. FM01 arrives at the view as page 1, and field_opt_set is
    // added to the option on the way.
    company_state().field_options = {{Bank::tag, Tag("FM01"), Tag("BADE"), field_read_only}};
    desc->field_option_offset = 0;
    desc->field_option_count = 1;
    card_message(*desc, *view, card_new_record);
    ASSERT_EQ(view->options_given.size(), 1u);
    EXPECT_EQ(view->options_given[0], (PageView::Option{1, Tag("BADE"), field_opt_set | field_read_only}));
    EXPECT_EQ(get_card_state(Tag("TBXC")), card_state_none) << "a table without a handler has no card";
}

TEST_F(CardTest, NextOnTheLastRecordAsksTheAddRight)
{
    int32_t stored = stored_bank("B00001", "Banca di Prova");
    recount_card_list(*desc);
    desc->list_pos = 1;
    card_message(*desc, *view, card_show_record, stored);
    // With one bank at position 1, next leads to the new-record position 2, which needs the right
    // to add. Without it the card must not move at all.
    limit_bank_rights({Right::consult, Right::modify});
    press_card_button(*desc, *view, card_button_next);
    EXPECT_EQ(messages, std::vector<Result>{msg::right_missing});
    EXPECT_EQ(desc->record_id, stored) << "the card stays on its record";

    // This replaces the earlier limits, so the user may now add but no longer modify. Previous
    // then leads back from position 2 to the stored bank.
    limit_bank_rights({Right::add, Right::consult});
    press_card_button(*desc, *view, card_button_next);
    EXPECT_EQ(desc->list_pos, 2);
    EXPECT_EQ(get_card_state(Bank::tag), card_state_new);
    press_card_button(*desc, *view, card_button_previous);
    EXPECT_EQ(desc->record_id, stored);
}

TEST_F(CardTest, ASavedRecordIsCountedByTheOpenListAtOnce)
{
    std::vector<int32_t> shown;
    // The hook is shared by the program and holds a reference to the local vector, so it is taken
    // away before the test ends. A list of exactly one entry, 1, means that the count was shown
    // once and already included the new bank.
    archive_window_hooks().show_count = [&shown](ArchiveDesc& list, int32_t) {
        shown.push_back(list.list_count);
    };
    card_message(*desc, *view, card_new_record);
    view->type("B00001", "Banca di Prova");
    save_card(*desc, *view);
    archive_window_hooks().show_count = nullptr;
    EXPECT_EQ(shown, std::vector<int32_t>{1});
}

TEST_F(CardTest, ARefusedFieldStopsTheSave)
{
    card_message(*desc, *view, card_new_record);
    // The empty code is refused by bank_code_check when the save collects the fields, before
    // anything is written.
    view->type("", "Senza codice");
    save_card(*desc, *view);
    EXPECT_EQ(desc->record_count, 0);
    EXPECT_EQ(desc->edit_state, CARD_EDITING_NEW) << "the user keeps what was typed";
    EXPECT_EQ(view->page.description, "Senza codice");
}

// The archive's rule answers every write and delete of a bank with `answer`.
class AnsweringRule : public db::Rule
{
public:
    // Keeps a reference and not a copy, so a test changes the rule's answer by assigning to the
    // fixture's field, without registering the rule again. The field has to outlive the rule.
    explicit AnsweringRule(Result& answer) : answer_(answer) {}
    Result check(db::RuleStore&, const db::Card&, const db::Card*, db::Checks) override { return answer_; }
    Result check_delete(db::RuleStore&, const db::Card&) override { return answer_; }

private:
    Result& answer_;
};

class RefusedCardTest : public CardTest
{
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        // Added after the base's SetUp, which opens the archive. The answer starts at 0, so a test
        // can store its banks before it sets a refusal.
        db::Server::instance().rules().add(Bank::tag, std::make_unique<AnsweringRule>(answer_of_rule));
    }
    void TearDown() override
    {
        // The server is a single instance shared by the tests, and the rule refers to a field of
        // this fixture, so it is removed while the fixture still exists.
        db::Server::instance().rules().remove(Bank::tag);
        CardTest::TearDown();
    }
    Result answer_of_rule = 0;
};

struct Refusal
{
    Result answer;
    bool own_message; // else the store failed, and the report says which operation
};

// The entries marked true are refusals the user can understand from their own message, such as a
// duplicate code. Those marked false are failures of storage, disk or memory, which go to the
// error report instead.
constexpr Refusal refusals[] = {
    {msg::upper_level_missing, true}, {msg::fee_already_in_payment, true},
    {msg::open_item_not_found, true}, {msg::code_not_found, true},
    {msg::fixed_while_in_use, true},  {msg::cannot_duplicate_or_delete, true},
    {msg::duplicate_code, true},      {db::storage_failure, false},
    {db::disk_full, false},           {db::no_memory, false},
};

TEST_F(RefusedCardTest, ASaveShowsTheRefusalsOwnMessageAndReportsOnlyAFailureOfTheStore)
{
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.answer);
        answer_of_rule = refusal.answer;
        messages.clear();
        reports().clear();
        // Every pass starts from a blank card and can use the same code again, because the refused
        // saves before it stored nothing.
        card_message(*desc, *view, card_new_record);
        view->type("B00001", "Banca di Prova");
        save_card(*desc, *view);
        EXPECT_EQ(desc->record_count, 0);
        EXPECT_EQ(desc->edit_state, CARD_EDITING_NEW) << "the user keeps what was typed";
        EXPECT_EQ(view->page.description, "Banca di Prova");
        if (refusal.own_message) {
            EXPECT_EQ(messages, std::vector<Result>{refusal.answer});
            EXPECT_TRUE(reports().empty());
            continue;
        }
        EXPECT_TRUE(messages.empty());
        // A failure of the store gives one report and no message box. The report names the write
        // by its context PUTR, begins with the sentence saying that the card was not saved, as
        // position 0 requires, and has the text of the result somewhere after it.
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0].code, refusal.answer);
        EXPECT_EQ(reports()[0].context, Tag("PUTR"));
        EXPECT_EQ(reports()[0].text.find("La scheda non è stata registrata."_w), 0u) << reports()[0].text;
        EXPECT_NE(reports()[0].text.find(db::result_text(refusal.answer)), std::string::npos);
    }
}

TEST_F(RefusedCardTest, ADeleteShowsTheRefusalsOwnMessageAndReportsOnlyAFailureOfTheStore)
{
    int32_t stored = stored_bank("B00001", "Banca di Prova");
    // The loop's answer hides the fixture's field of the same name, which stays 0 and is what any
    // question asked during the delete receives. The same bank serves both passes, since neither
    // may delete it.
    for (Result answer : {msg::payments_on_document, db::storage_failure}) {
        answer_of_rule = answer;
        messages.clear();
        reports().clear();
        EXPECT_EQ(ask_delete_card_record(*desc, stored), answer);
        if (answer == db::storage_failure) {
            EXPECT_TRUE(messages.empty());
            EXPECT_TRUE(reported(Tag("DELE")));
        } else {
            EXPECT_EQ(messages, std::vector<Result>{answer});
            EXPECT_TRUE(reports().empty());
        }
    }
    EXPECT_TRUE(db::find_by_id<Bank>(stored)) << "nothing was deleted";
}

// What a card writes with its record goes in the record's transaction: when
// it fails, neither is stored, and the user sees the failure as the save's.
TEST_F(CardTest, RecordsWrittenWithTheCardStandOrFallWithIt)
{
    // The bank itself passes its checks and only what is written with it fails. Finding no bank
    // afterwards therefore shows that its own write was undone too.
    bank_card().alongside = msg::duplicate_code;
    card_message(*desc, *view, card_new_record);
    view->type("B00001", "Banca di Prova");
    save_card(*desc, *view);
    EXPECT_EQ(messages, std::vector<Result>{msg::duplicate_code});
    EXPECT_FALSE(find_by_code(Bank::by_code, "B00001")) << "the bank went with what failed";
    EXPECT_EQ(desc->edit_state, CARD_EDITING_NEW);

    // The typed card was kept after the failure, so the same data can be saved again without
    // typing. It then serves for the same check on deleting.
    bank_card().alongside = 0;
    save_card(*desc, *view);
    db::Found<Bank> saved = find_by_code(Bank::by_code, "B00001");
    ASSERT_TRUE(saved);
    bank_card().alongside = msg::duplicate_code;
    EXPECT_EQ(delete_card_record(*desc, saved->header.id), msg::duplicate_code);
    EXPECT_TRUE(db::find_by_id<Bank>(saved->header.id)) << "nothing was deleted";
    bank_card().alongside = 0;
    EXPECT_EQ(delete_card_record(*desc, saved->header.id), 0);
    EXPECT_FALSE(db::find_by_id<Bank>(saved->header.id));
    // The bank card is shared by all tests and SetUp does not touch this setting, so it is cleared
    // here; otherwise later saves would still go through save_alongside.
    bank_card().alongside.reset();
}

TEST_F(CardTest, TheButtonsFollowTheCard)
{
    int32_t stored = stored_bank("B00001", "Banca di Prova");
    recount_card_list(*desc);
    card_message(*desc, *view, card_new_record);
    update_card_buttons(*desc, *view);
    EXPECT_TRUE(view->template_enabled) << "a new-record position offers the template";
    // The whole mask is compared, so on an untouched new card escape, list and previous are
    // enabled and every other button is off.
    EXPECT_EQ(view->buttons, card_bar::esca_bit | card_bar::list_bit | card_bar::prev_bit);
    desc->list_pos = 1;
    card_message(*desc, *view, card_show_record, stored);
    update_card_buttons(*desc, *view);
    EXPECT_FALSE(view->buttons & card_bar::save_bit) << "nothing changed, nothing to save";
    EXPECT_FALSE(view->buttons & card_bar::edit_bit) << "the lock is held already";
    // The mark is set by hand and the buttons are worked out again, because the mask in the view
    // dates from the last update and does not follow the mark by itself.
    view->changed = true;
    update_card_buttons(*desc, *view);
    EXPECT_TRUE(view->buttons & card_bar::save_bit);
}

} // namespace
} // namespace velto::testing
