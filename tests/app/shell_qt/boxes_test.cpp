// The shell's boxes in the running program, answered as a user would: the
// message and question boxes, the login and new password, the new archive,
// the progress window and the status box. Each box is also saved as a
// picture in build/screenshots.

#include "app/shell/commands.h"
#include "app/shell/db_callback.h"
#include "app/shell/desk.h"
#include "app/shell/grid_fields.h"
#include "app/shell/member_procs.h"
#include "app/shell/message_boxes.h"
#include "app/shell/progress.h"
#include "app/shell/version_box.h"
#include "app/shell/window_routines.h"
#include "database/results.h"
#include "platform/core/text.h"
#include "program_fixture.h"
#include "resources/shell/boxes.h"
#include "resources/shell/menus.h"
#include "resources/shell/messages.h"
#include "ui/forms/members.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace velto {
namespace {

using namespace literals;
using testing::BoxDriver;

constexpr Tag message_box_tag("ALRT");
constexpr Tag mesg("MESG");
constexpr Tag page("FM01");

class Boxes : public testing::ProgramTest
{};

// Each answer is queued with boxes->on before the call that opens the box, because that call
// returns only once the box has been answered. The results are kept in locals and checked after
// run, when the program has ended.
TEST_F(Boxes, AMessageShowsItsDictionaryTextAndEachButtonGivesItsAnswer)
{
    std::string text;
    QStringList labels;
    int32_t shown = 0;
    struct Case
    {
        Tag set;
        const char* label;
        int32_t answer;
    };
    // Yes is answer 0 and no is answer 1, so an answer must be compared with a number and not
    // tested for truth. The fiscal year's two buttons give 2 and 3, which keeps them apart from
    // both.
    const Case cases[] = {{buttons::no_yes, "Sì", 0},
                          {buttons::no_yes, "No", 1},
                          {buttons::fiscal_year, "Precedente", 3},
                          {buttons::fiscal_year, "Corrente", 2},
                          {buttons::accept, "Annulla", 1},
                          {Tag("pnce"), "Annulla", 1}};
    std::vector<int32_t> answers_given;
    std::string question;
    int32_t asked = -1;
    run({}, [&] {
        boxes->on(message_box_tag, [&](WindowId w, FormRecord* f) {
            text = box_text(f, mesg);
            labels = BoxDriver::visible_buttons(w);
            BoxDriver::shoot(w, "message_box");
            BoxDriver::press(w, "OK");
        });
        shown = show_numbered_message(msg::right_missing);
        for (const Case& c : cases) {
            // The step may hold c by reference: the cases array outlives the box, and
            // run_message_box does not return before the step has pressed its button.
            boxes->on(message_box_tag, [&c](WindowId w, FormRecord*) { BoxDriver::press(w, c.label); });
            answers_given.push_back(run_message_box("Proseguire?", 0, c.set));
        }
        boxes->on(message_box_tag, [&](WindowId w, FormRecord* f) {
            question = box_text(f, mesg);
            BoxDriver::shoot(w, "question_box");
            BoxDriver::press(w, "Sì");
        });
        asked = ask_user(Tag("NEWC"), buttons::no_yes);
    });
    EXPECT_EQ(text, "Non si dispone dei permessi per questa funzione: chiedere all'amministratore.");
    EXPECT_EQ(labels, QStringList{"OK"});
    // A message that was merely confirmed answers 1; a warning that was refused answers -1, as the
    // next test shows.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(answers_given, (std::vector<int32_t>{0, 1, 3, 2, 1, 1}));
    EXPECT_NE(question.find("contabilit"), std::string::npos) << question;
    EXPECT_EQ(asked, 0);
    // The driver closes a message box that no step waits for and keeps its text, so an empty list
    // shows that no extra box came up.
    EXPECT_TRUE(boxes->unexpected().empty());
}

TEST_F(Boxes, AWarningRefusedAnswersMinusOneAndALongTextMakesATallerBox)
{
    int32_t refused = 0;
    int32_t short_height = 0;
    int32_t long_height = 0;
    run({}, [&] {
        boxes->on(message_box_tag, [](WindowId w, FormRecord*) { BoxDriver::press(w, "Annulla"); });
        refused = show_numbered_message(msg::invalid_vat_number);
        // message_box_rect only computes the rectangle, so no box opens and no step is queued. The
        // second argument is the same in both calls, which leaves the text as the only cause of a
        // difference in height.
        short_height = message_box_rect("Codice non trovato.", {40, 40}).height();
        // 500 letters without a single blank: the height must grow even when the text offers no
        // place between words to break a line.
        long_height = message_box_rect(std::string(500, 'a'), {40, 40}).height();
    });
    EXPECT_EQ(refused, -1);
    EXPECT_EQ(short_height, 110);
    EXPECT_GT(long_height, short_height);
}

class Login : public testing::ProgramTest
{
protected:
    // The base fills the archive first and user 1 is looked up after that. The record is changed
    // in a copy and then stored, so the password is in place before the program opens the archive.
    void fill_archive() override
    {
        ProgramTest::fill_archive();
        db::Found<User> admin = db::find_by_id<User>(1);
        ASSERT_TRUE(admin);
        User changed = *admin;
        set_user_password(changed, "segreta");
        // A negative result is a failure; zero and above count as stored.
        ASSERT_GE(db::put(changed, 1), 0);
    }

    // Only queues the answer: the login box itself comes up when the caller opens the archive or
    // switches the user mode. The password is captured by value because the step runs after this
    // call has returned, when the caller's temporary string is gone.
    void try_password(const std::string& password, bool shoot = false)
    {
        boxes->on(Tag("USER"), [password, shoot](WindowId w, FormRecord* f) {
            // The typing goes key by key into the field, so a name already shown there is emptied
            // first.
            set_grid_text(w, f, page, LoginPage::user_name, "");
            BoxDriver::type(w, f, LoginPage::user_name, "Amministratore");
            BoxDriver::type(w, f, LoginPage::password, password);
            if (shoot)
                BoxDriver::shoot(w, "login_box");
            BoxDriver::press(w, "OK");
        });
    }
};

TEST_F(Login, ThreeWrongPasswordsAreCountedAndTheRightOneOpensTheArchive)
{
    std::string alert;
    bool open_after_refusal = true;
    bool open = false;
    run({}, [&] {
        try_password("sbagliata", true);
        // This differs from the right password only in its capital letter and must count as wrong:
        // passwords, unlike the codes of the lists, are compared with their case.
        try_password("Segreta");
        try_password("");
        // The alert's step stands behind the three logins. If the alert came after two tries, a
        // login step would still be in front, and the driver would close the alert as unexpected
        // and leave its text unread here.
        boxes->on(message_box_tag, [&](WindowId w, FormRecord* f) {
            alert = box_text(f, mesg);
            BoxDriver::press(w, "OK");
        });
        (void)open_company_archive(&archive_spec);
        open_after_refusal = program_state().archive_open;
        // The count of wrong tries does not carry over: a new attempt to open the archive asks
        // again and takes the right password.
        try_password("segreta");
        (void)open_company_archive(&archive_spec);
        open = program_state().archive_open;
    });
    EXPECT_EQ(alert, "La combinazione Utente/Parola chiave è stata sbagliata per 3 volte."_w);
    EXPECT_FALSE(open_after_refusal);
    EXPECT_TRUE(open);
    // No step is left over, so there were exactly four login boxes and one alert.
    EXPECT_TRUE(boxes->finished());
}

TEST_F(Login, TheAdministratorsBoxShowsHisNameLockedAndTurnsTheRightsOff)
{
    std::string name;
    bool why_shown = false;
    bool archive_text_hidden = false;
    // Starts at 1 so that the 0 expected below can only come from switch_user_mode.
    int32_t switched = 1;
    bool rights_off = false;
    run({}, [&] {
        try_password("segreta");
        (void)open_company_archive(&archive_spec);
        // The same box, with the same tag, serves for opening an archive and for switching the
        // mode; what differs is which of its two texts is hidden. This step is queued after the
        // archive is open, so the first login cannot take it.
        boxes->on(Tag("USER"), [&](WindowId w, FormRecord* f) {
            name = grid_text(w, f, page, LoginPage::user_name);
            FormItem* why = FMGetItemRecord(f, item::login_box::t001);
            FormItem* archive_text = FMGetItemRecord(f, item::login_box::t000);
            why_shown = why && !why->has(item_hidden);
            archive_text_hidden = archive_text && archive_text->has(item_hidden);
            // Only the password is typed, because the name is already filled in.
            BoxDriver::type(w, f, LoginPage::password, "segreta");
            BoxDriver::press(w, "OK");
        });
        switched = switch_user_mode();
        rights_off = administrator_mode();
    });
    EXPECT_EQ(name, "Amministratore");
    EXPECT_TRUE(why_shown);
    EXPECT_TRUE(archive_text_hidden);
    EXPECT_EQ(switched, 0);
    EXPECT_TRUE(rights_off);
}

TEST_F(Boxes, ABoxClosedFromItsFrameAnswersWhatGoesNoFurther)
{
    std::vector<int32_t> closed;
    run({}, [&] {
        for (Tag set : {buttons::no_yes, buttons::fiscal_year, buttons::accept, buttons::ok}) {
            boxes->on(message_box_tag,
                      [](WindowId w, FormRecord*) { (void)SHSendWindowEvent(w, window_event_close, 0, 0); });
            closed.push_back(run_message_box("Proseguire?", 0, set));
        }
    });
    // In the order of the sets above: "No" for the yes and no pair, "Corrente" for the fiscal
    // year, "Annulla" for accept, and 0 for the box with only "OK". Code that opens a box can
    // therefore treat a closed frame like the button that goes no further.
    EXPECT_EQ(closed, (std::vector<int32_t>{1, 2, 1, 0}));
}

TEST_F(Boxes, ANewPasswordIsTakenOnlyWhenItsTwoCopiesAgree)
{
    std::string refusal;
    std::string differ;
    std::string password;
    int32_t given = 1;
    // The step copies the two pointers, not the texts, and runs later; that works because the
    // callers pass string literals, which live as long as the program.
    auto type_both = [this](const char* first, const char* second, bool shoot) {
        boxes->on(Tag("NEWP"), [=](WindowId w, FormRecord* f) {
            BoxDriver::type(w, f, NewPasswordPage::password, first);
            BoxDriver::type(w, f, NewPasswordPage::confirmation, second);
            if (shoot)
                BoxDriver::shoot(w, "new_password_box");
            BoxDriver::press(w, "OK");
        });
    };
    run({}, [&] {
        type_both("nuova-chiave-16a", "nuova-chiave-16b", true);
        boxes->on(message_box_tag, [&](WindowId w, FormRecord* f) {
            refusal = box_text(f, mesg);
            BoxDriver::press(w, "OK");
        });
        // Nothing is cleared before this second try, so the exact password expected at the end
        // also shows that none of the first try's text remains in it.
        type_both("nuova-chiave-16a", "nuova-chiave-16a", false);
        // One call covers the whole exchange: the box with differing copies, the refusal, and the
        // box again with equal ones. It returns only when a password was accepted, and 0 says so.
        given = ask_new_password(password);
        differ = numbered_message_text(msg::passwords_differ);
    });
    EXPECT_EQ(refusal, differ);
    EXPECT_EQ(given, 0);
    EXPECT_EQ(password, "nuova-chiave-16a");
}

// The steps follow the order in which the program asks. For a new file the company box comes at
// once; for an existing file the question about replacing it comes first, and a "No" there means
// that no company box follows.
TEST_F(Boxes, ANewArchiveRefusesABadVatNumberAndTakesAnExistingFileOnlyWhenAsked)
{
    // The name is given without an extension, and the program adds it: the file looked for below
    // is Nuova.vtqm.
    answers.save_as = folder.path() + "/Nuova";
    const std::string path = folder.path() + "/Nuova.vtqm";
    std::string vat_alert;
    std::string replace_question;
    Result made = -1;
    Result open_refused = 0;
    Result kept = 0;
    Result replaced = -1;
    bool open = false;
    std::string desk_line;
    std::uintmax_t size_before = 0;
    std::uintmax_t size_after = 0;
    auto fill = [this](const char* name, const char* vat) {
        boxes->on(Tag("NARC"), [=](WindowId w, FormRecord* f) {
            BoxDriver::type(w, f, NewArchivePage::company_name, name);
            BoxDriver::type(w, f, NewArchivePage::vat_number, vat);
            BoxDriver::shoot(w, "new_archive_box");
            BoxDriver::press(w, "Crea");
        });
    };
    run({}, [&] {
        // The last digit of an Italian VAT number is a check digit. For 1234567890 the odd places
        // add up to 25 and the doubled even places, less 9 when above 9, to 22; 47 needs 3 to
        // reach a multiple of 10. So the number ending in 1 is refused and the one ending in 3 is
        // taken.
        fill("Rossi S.r.l.", "12345678901");
        boxes->on(message_box_tag, [&](WindowId w, FormRecord* f) {
            vat_alert = box_text(f, mesg);
            BoxDriver::press(w, "OK");
        });
        // The company box is answered again after the alert, and only the VAT number is retyped:
        // the name typed before is still there.
        boxes->on(Tag("NARC"), [](WindowId w, FormRecord* f) {
            set_grid_text(w, f, page, NewArchivePage::vat_number, "");
            BoxDriver::type(w, f, NewArchivePage::vat_number, "12345678903");
            BoxDriver::press(w, "Crea");
        });
        made = run_command(menu::item::CRAR);
        open = program_state().archive_open;
        desk_line = desk_archive_line();
        // No step is queued for this refusal. Its text reaches the alerts kept by the answer
        // source, not a message box of the shell, and is looked for there below.
        open_refused = run_command(menu::item::CRAR); // over the archive that is open
        (void)run_command(menu::item::APRI);          // closes it
        std::error_code error;
        // With the error_code a missing file gives a huge size instead of an exception thrown in
        // the middle of the running program.
        size_before = std::filesystem::file_size(path, error);
        boxes->on(message_box_tag, [&](WindowId w, FormRecord* f) {
            replace_question = box_text(f, mesg);
            BoxDriver::press(w, "No");
        });
        kept = run_command(menu::item::CRAR);
        size_after = std::filesystem::file_size(path, error);
        boxes->on(message_box_tag, [](WindowId w, FormRecord*) { BoxDriver::press(w, "Sì"); });
        // An empty VAT number is accepted; only one that is filled in has to pass the check.
        fill("Bianchi S.p.A.", "");
        replaced = run_command(menu::item::CRAR);
    });
    EXPECT_EQ(vat_alert, "La partita IVA non è valida."_w);
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(open);
    EXPECT_EQ(desk_line, "Archivio: Nuova  -  Azienda 1  -  Magazzino 1");
    EXPECT_EQ(open_refused, db::archive_exists);
    EXPECT_TRUE(std::any_of(answers.alerts.begin(), answers.alerts.end(), [](const std::string& alert) {
        return alert.find("aperto") != std::string::npos;
    }));
    EXPECT_NE(replace_question.find("Sostituirlo?"), std::string::npos) << replace_question;
    EXPECT_EQ(kept, db::archive_exists);
    EXPECT_EQ(size_after, size_before);
    EXPECT_EQ(replaced, 0);
    // The replaced archive is not lost: it stays beside the new one with .prec added to its name.
    EXPECT_TRUE(std::filesystem::exists(path + ".prec"));
    EXPECT_TRUE(program_state().archive_open == false); // the program has quit since
}

// Three jobs run through the same window: one stopped midway, one refused before its start, and
// one that runs to its end. A stop gives the same result in the first two cases, so only the
// counters tell whether any work was done.
TEST_F(Boxes, TheProgressWindowWaitsForStartAndItsStopEndsTheJob)
{
    int stopped_after = 0;
    int never_started = 0;
    int whole = 0;
    std::string line;
    std::string code;
    Result stopped = 0;
    Result refused = 0;
    Result finished = -1;
    run({}, [&] {
        boxes->on(Tag("ELBW"), [](WindowId w, FormRecord*) { BoxDriver::press(w, "Avvia"); });
        stopped = run_with_progress(Tag("RICO"), 1000, [&](int32_t position) {
            ++stopped_after;
            if (position == 100) {
                line = progress_line(Tag("MESS"));
                // The second argument limits the length shown: 10 characters of the code leave
                // ART-000123.
                show_progress_code("ART-000123-BIS", 10);
                code = progress_line(Tag("CODE"));
                BoxDriver::shoot(OSGetActiveWindow(), "progress_window");
                // Pressed from inside the job, since the window is already up and no queued step
                // is needed. The stop takes effect after this call returns, even though it returns
                // true: positions 0 to 100 make the 101 calls expected below.
                BoxDriver::press(OSGetActiveWindow(), "Interrompi");
            }
            return true;
        });
        boxes->on(Tag("ELBW"), [](WindowId w, FormRecord*) { BoxDriver::press(w, "Interrompi"); });
        // The expression counts the call and is true at the same time, so the job itself never
        // asks to end.
        refused = run_with_progress(Tag("RICO"), 10, [&](int32_t) { return ++never_started > 0; });
        boxes->on(Tag("ELBW"), [](WindowId w, FormRecord*) { BoxDriver::press(w, "Avvia"); });
        finished = run_with_progress(Tag("RICO"), 50, [&](int32_t) { return ++whole > 0; });
    });
    EXPECT_EQ(stopped, GEN_ERR_CANCELLED);
    EXPECT_EQ(stopped_after, 101);
    EXPECT_EQ(line, "Ricostruzione degli indici");
    EXPECT_EQ(code, "ART-000123");
    EXPECT_EQ(refused, GEN_ERR_CANCELLED);
    EXPECT_EQ(never_started, 0);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(whole, 50);
}

TEST_F(Boxes, AGaugeNeverHasMoreThan32000Steps)
{
    reset_progress_state(64000);
    // 64000 is exactly twice 32000, yet the scale is 3 and not 2; the range is 64000 / 3 cut to
    // 21333.
    EXPECT_EQ(progress_scale(), 3);
    EXPECT_EQ(progress_gauge_range(), 21333);
    reset_progress_state(0);
    EXPECT_EQ(progress_scale(), 1);
    // An empty job still gets a range of 1, so the gauge never has a length of zero.
    EXPECT_EQ(progress_gauge_range(), 1);
}

// Plays the server by calling the callback directly. The box belongs to the caller through a
// pointer: opening fills it in, each later call passes its address again, and closing sets it back
// to null.
TEST_F(Boxes, TheServersBoxesAndPauseAnswerItsCallback)
{
    bool busy_open = false;
    std::string busy_line;
    bool closed = false;
    int32_t stopped = 0;
    char text[64] = {};
    std::chrono::milliseconds slept{};
    run({}, [&] {
        StatusBox* busy = nullptr;
        (void)database_callback(db_open_busy_box, 0, param_of(&busy), 100, 0);
        busy_open = status_box_open(busy);
        if (busy) {
            (void)database_callback(db_step_busy_box, 0, param_of(&busy), 50, 0);
            busy_line = box_text(busy->box.form(), Tag("MESS"));
            BoxDriver::shoot(busy->box.window(), "status_box");
        }
        (void)database_callback(db_close_busy_box, 0, param_of(&busy), 0, 0);
        closed = busy == nullptr;
        (void)database_callback(db_open_status_box, 515, 10, status_stoppable, 0);
        // This box was opened without a pointer, so it is the default one. Key 27 is Escape, which
        // counts as a stop because the box was opened as stoppable.
        WindowId window = default_status_box()->box.window();
        (void)SHSendWindowEvent(window, window_event_key, 0, 27);
        stopped = database_callback(db_status_box_stopped, 0, 0, 0, 0);
        (void)database_callback(db_close_status_box, 0, 0, 0, 0);
        (void)database_callback(db_copy_text, 0, Tag("WAPR").value, param_of(text), 8);
        auto start = std::chrono::steady_clock::now();
        (void)database_callback(db_sleep, 0, 60, 0, 0);
        // The sleep of 60 must last about a second, so its unit is near a sixtieth of a second and
        // not a millisecond; the check allows 10 ms less.
        slept =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    });
    EXPECT_TRUE(busy_open);
    EXPECT_EQ(busy_line, "Operazione in corso");
    EXPECT_TRUE(closed);
    EXPECT_EQ(stopped, -1);
    // The limit of 8 includes the closing zero, which leaves 7 letters.
    EXPECT_STREQ(text, "Apertur");
    EXPECT_GE(slept.count(), 990);
}

// An archive whose first question was answered: the question would otherwise come
// whenever the start is idle, on a loaded machine while the wait box is up.
class ServerBoxes : public Boxes
{
protected:
    void fill_archive() override
    {
        Boxes::fill_archive();
        db::Found<SystemStatus> status = db::find_by_id<SystemStatus>(1);
        ASSERT_TRUE(status);
        SystemStatus handled = *status;
        handled.flags.set(SystemStatus::Flags::new_company_handled);
        ASSERT_GE(db::put(handled, 1), 0);
    }
};

// Unlike a message box that is run, the wait box does not hold up its caller: it opens, the
// callback returns, and the answer is asked for again and again until it is no longer negative.
TEST_F(ServerBoxes, TheWaitBoxIsAnsweredAndItsClosingOfTheCompanyIsTold)
{
    int32_t answer = -1;
    bool closed = false;
    std::string told;
    bool open_after = true;
    bool cards_after = true;
    run({archive_path}, [&] {
        MessageBox* wait = nullptr;
        boxes->on(message_box_tag, [](WindowId w, FormRecord*) { BoxDriver::press(w, "Annulla"); });
        (void)database_callback(db_open_wait_box, 0, param_of(&wait), 0, 0);
        // As the server waits between its asks; a loaded machine may take a while to press.
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (answer < 0 && std::chrono::steady_clock::now() < give_up) {
            (void)wait_for_events();
            // -1 means that nobody has answered yet, and "Annulla" gives 0. The wait for events
            // before each ask lets the driver's timer run; without it the button would never be
            // pressed.
            answer = database_callback(db_wait_box_answer, 0, param_of(&wait), 0, 0);
        }
        (void)database_callback(db_close_wait_box, 0, param_of(&wait), 0, 0);
        closed = wait == nullptr;
        boxes->on(message_box_tag, [&](WindowId w, FormRecord* f) {
            told = box_text(f, mesg);
            BoxDriver::press(w, "OK");
        });
        (void)database_callback(db_company_closed, 0, 0, 0, 0);
        open_after = program_state().archive_open;
        cards_after = menu_item_enabled(menu::item::DBCF);
    });
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(closed);
    EXPECT_EQ(told, "Il server ha chiuso l'archivio dell'azienda.");
    EXPECT_FALSE(open_after);
    EXPECT_FALSE(cards_after);
}

// show_version_box returns while its box is still up, so the test sends the clicks itself and
// reads the page after each one.
TEST_F(Boxes, TheVersionBoxShowsItsSecondPageOnAClickAndClosesOnTheNext)
{
    std::vector<int32_t> pages;
    bool closed = false;
    run({}, [&] {
        show_version_box(true);
        WindowId box = version_box();
        BoxDriver::shoot(box, "version_box");
        pages.push_back(version_box_page());
        (void)SHSendWindowEvent(box, window_event_mouse_down, 0, 0);
        pages.push_back(version_box_page());
        (void)SHSendWindowEvent(box, window_event_mouse_down, 0, 0);
        closed = version_box() == no_window;
    });
    EXPECT_EQ(pages, (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(closed);
}

TEST_F(Boxes, AProcedureWindowOpensOnceAndAPlaceUnderTheMenusIsNotTaken)
{
    // Static, so that the placement source below can use it without a capture.
    static const host::Rect too_high{300, 10, 500, 200};
    int before = 0;
    int after_two = 0;
    host::Rect place;
    host::Rect area;
    run({}, [&] {
        int32_t member = FMAddMember(base_member, Tag("MXTS"), 0, window_member_class, 0, nullptr, 0);
        set_saved_placement_source([](int32_t) { return std::optional<host::Rect>(too_high); });
        before = window_count();
        // The answer is -1 even though a window opens, so the test relies on the number of
        // windows: two calls must add just one.
        EXPECT_EQ(open_wcda_window(member, window::new_password_box), -1);
        EXPECT_EQ(open_wcda_window(member, window::new_password_box), -1);
        after_two = window_count();
        place = host::desktop()->window_rect(FMGetMember(member)->window);
        OSGetDesktopRect(&area, 0);
        EXPECT_EQ(close_member_window(member), 0);
        // The source would otherwise stay in place for whatever opens windows after this test.
        set_saved_placement_source(nullptr);
    });
    EXPECT_EQ(after_two, before + 1);
    // The window's frame is placed; its client area lies inside the title bar and borders.
    EXPECT_GE(place.top, area.top + 80);
    EXPECT_LT(place.top, area.top + 80 + 40);
    // Nearly equal margins left and right show that the window was centred and that the saved left
    // edge was dropped together with the saved top.
    EXPECT_NEAR(place.left - area.left, area.right - place.right, 12);
}

} // namespace
} // namespace velto
