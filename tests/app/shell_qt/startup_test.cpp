// The program as it starts over the real desktop, off screen: a first start,
// an archive named on the command line, the version box and the quit.

#include "app/shell/app_hook.h"
#include "app/shell/commands.h"
#include "app/shell/desk.h"
#include "app/shell/member_procs.h"
#include "app/shell/menus.h"
#include "app/shell/new_archive.h"
#include "app/shell/shell_commands.h"
#include "database/results.h"
#include "platform/host/dialogs.h"
#include "platform/host/qt/qt_desktop.h"
#include "program_fixture.h"
#include "resources/shell/menus.h"

#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace velto {
namespace {

class Startup : public testing::ProgramTest
{
protected:
    // Built from the fixture's home on each call, so a test can look for, spoil or block the file
    // at the path the program itself uses.
    std::string profile() const { return home.path() + "/Prefs/Velto_Sa.tprf"; }
};

TEST_F(Startup, AFirstStartMakesTheProfileQuietlyAndOffersOnlyWhatNeedsNoArchive)
{
    // Without this the check after the run would pass on a profile left from before.
    ASSERT_FALSE(std::filesystem::exists(profile()));
    std::vector<bool> enabled;
    std::string desk_line;
    bool desk_open = false;
    // The step just records what it sees while the program is up; the checks wait until run has
    // returned.
    int result = run({}, [&] {
        for (Tag tag : {menu::item::APRI, menu::item::CRAR, menu::item::QUIT, menu::item::XPRO,
                        menu::item::DBCF, menu::item::CHTU, menu::item::XAZI, menu::item::TUTE})
            enabled.push_back(menu_item_enabled(tag));
        desk_line = desk_archive_line();
        desk_open = desk_window() != no_window;
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(std::filesystem::exists(profile()));
    EXPECT_EQ(answers.alerts, std::vector<std::string>{});
    // The answers follow the order of the tags above: APRI, CRAR, QUIT and XPRO work without an
    // archive, the last four need one.
    EXPECT_EQ(enabled, (std::vector<bool>{true, true, true, true, false, false, false, false}));
    EXPECT_EQ(desk_line, "Archivio: NESSUNO");
    EXPECT_TRUE(desk_open);
    EXPECT_FALSE(program_state().archive_open);
}

TEST_F(Startup, TheDeskStepsAsideForABoxAndComesBackActive)
{
    // Each flag starts at the opposite of what is expected, so a step that never ran fails the
    // test.
    bool hidden = true;
    bool shown = false;
    bool active_again = false;
    host::Rect place;
    run({}, [&] {
        // The id is taken once, before hiding, so the later checks speak of the same window and
        // not of a new one.
        WindowId desk = desk_window();
        (void)hide_desk_window(&place);
        hidden = host::qt_desktop()->outer(desk)->isVisible();
        (void)show_desk_window(nullptr);
        shown = host::qt_desktop()->outer(desk)->isVisible();
        active_again = OSGetActiveWindow() == desk;
    });
    EXPECT_FALSE(hidden);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(active_again);
    // A width above zero shows that hiding the desk also handed back the place where it stood.
    EXPECT_GT(place.right - place.left, 0);
}

TEST_F(Startup, AProfileThatCannotBeMadeIsReportedAndTheProgramStillRuns)
{
    // A plain file called Prefs takes the place of the folder, so no profile can be made beneath
    // it.
    std::ofstream(home.path() + "/Prefs") << "non una cartella";
    bool menus = false;
    EXPECT_EQ(run({}, [&] { menus = menu_item_enabled(menu::item::APRI); }), 0);
    EXPECT_TRUE(menus);
    // An assertion, because the next line takes the front of the list, which must not be empty.
    ASSERT_FALSE(answers.alerts.empty());
    EXPECT_NE(answers.alerts.front().find("PRFS"), std::string::npos) << answers.alerts.front();
}

// A profile that does not read is set aside and made afresh, and the start says
// so once, in words, instead of a bare error.
TEST_F(Startup, AnUnreadableProfileIsToldOnceAsTheProgramStarts)
{
    // The first start makes a good profile, which the next line then overwrites with text that
    // does not read.
    ASSERT_EQ(run({}, [] {}), 0);
    std::ofstream(profile(), std::ios::trunc) << "[Velto]\nlingua=it\n";
    // Cleared so that the check below speaks of the second start alone.
    answers.alerts.clear();
    EXPECT_EQ(run({}, [] {}), 0);
    EXPECT_EQ(answers.alerts, std::vector<std::string>{}) << "no bare error";
    ASSERT_EQ(boxes->unexpected().size(), 1u);
    EXPECT_NE(boxes->unexpected()[0].find("illeggibile"), std::string::npos) << boxes->unexpected()[0];
    // The spoiled file is kept under a longer name, so its contents are not lost when the new
    // profile is made.
    EXPECT_TRUE(std::filesystem::exists(profile() + ".illeggibile"));
    // The third start reads the profile the second one made, so the box must not come back.
    EXPECT_EQ(run({}, [] {}), 0);
    EXPECT_TRUE(boxes->unexpected().empty()) << "the new profile reads";
    EXPECT_EQ(answers.alerts, std::vector<std::string>{});
}

TEST_F(Startup, AnArchiveOnTheCommandLineIsOpenedAndTheArchiveCommandClosesIt)
{
    bool open = false;
    bool cards = false;
    std::string desk_line;
    std::string year_line;
    // Starts at a value other than 0, so a command that was never run cannot look like a success.
    Result closed = -1;
    bool cards_after = true;
    std::string label_after;
    std::string desk_after;
    auto steps = [&] {
        open = program_state().archive_open;
        cards = menu_item_enabled(menu::item::DBCF);
        desk_line = desk_archive_line();
        year_line = desk_year_line();
        // The same item that opens an archive closes it when one is open. What is read above this
        // line is the state before, what is read below it the state after.
        closed = run_command(menu::item::APRI);
        cards_after = menu_item_enabled(menu::item::DBCF);
        label_after = menu_item_label(menu::item::APRI);
        desk_after = desk_archive_line();
    };
    EXPECT_EQ(run({archive_path}, steps), 0);
    EXPECT_TRUE(open);
    EXPECT_TRUE(cards);
    EXPECT_EQ(desk_line, "Archivio: Ditta  -  Azienda 1  -  Magazzino 1");
    EXPECT_EQ(year_line, "Esercizio corrente: dal 01/01/2026 al 31/12/2026");
    EXPECT_EQ(closed, 0);
    // Read when the program has already ended; cards_after and desk_after, taken inside the step,
    // are what show that the command itself closed the archive.
    EXPECT_FALSE(program_state().archive_open);
    EXPECT_FALSE(cards_after);
    // Seven characters are compared, the length of "Apri...", so anything the label carries after
    // them does not matter.
    EXPECT_EQ(label_after.substr(0, 7), "Apri...");
    EXPECT_EQ(desk_after, "Archivio: NESSUNO");
}

TEST_F(Startup, TheBaseMemberOpensAndClosesTheArchiveItIsSent)
{
    bool left_alone = true;
    bool opened = false;
    bool closed = false;
    run({}, [&] {
        (void)FMSendMemberMessage(base_member, MEMBER_MSG_OPEN, open_not_archive, param_of(&archive_spec));
        // With open_not_archive the message must leave the archive closed; the same message with 0
        // then opens it.
        left_alone = !program_state().archive_open;
        (void)FMSendMemberMessage(base_member, MEMBER_MSG_OPEN, 0, param_of(&archive_spec));
        opened = program_state().archive_open;
        (void)FMSendMemberMessage(base_member, MEMBER_MSG_CLOSE, 0, 0);
        closed = !program_state().archive_open;
    });
    EXPECT_TRUE(left_alone);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(closed);
}

TEST_F(Startup, AnyOtherFileOnTheCommandLineOpensNothing)
{
    // The file really exists, so what is tried is a file of another kind and not a missing one.
    std::string text = folder.path() + "/note.txt";
    std::ofstream(text) << "non un archivio";
    bool open = true;
    EXPECT_EQ(run({text}, [&] { open = program_state().archive_open; }), 0);
    EXPECT_FALSE(open);
}

TEST_F(Startup, AQuitThatAWindowRefusesKeepsTheProgramAndItsArchive)
{
    int refusals = 1;
    // The first call finds 1 and answers 1, a refusal; later calls find 0 or less and answer 0.
    // The quit asked for in the step is therefore refused, and the one that ends the run goes
    // through.
    archive_open_steps().close_windows = [&refusals] { return refusals-- > 0 ? 1 : 0; };
    bool running_after_refusal = false;
    bool open_after_refusal = false;
    EXPECT_EQ(run({archive_path},
                  [&] {
                      SHRequestQuit(0);
                      // The menu bar serves as the sign of life: present after the refused quit,
                      // null once the program has ended.
                      running_after_refusal = menu_settings().bar != nullptr;
                      open_after_refusal = program_state().archive_open;
                  }),
              0);
    EXPECT_TRUE(running_after_refusal);
    EXPECT_TRUE(open_after_refusal);
    EXPECT_FALSE(program_state().archive_open);
    EXPECT_EQ(menu_settings().bar, nullptr);
}

TEST_F(Startup, ChoosingTheVersionBoxWithCtrlSwitchesTheExpertMenus)
{
    std::vector<bool> shutdown_item;
    run({}, [&] {
        // Held, held, not held gives present, present, absent: Ctrl switches the menus on and a
        // second Ctrl does not switch them off again, which choosing the box without it does.
        for (uint16_t held : {uint16_t(host::mod_ctrl), uint16_t(host::mod_ctrl), uint16_t(0)}) {
            // The command takes no modifiers of its own, so they are placed in the current event
            // before it runs.
            app_record().event.modifiers = held;
            (void)run_command(menu::item::INFO);
            shutdown_item.push_back(menu_item_present(menu::item::SDWN));
        }
    });
    EXPECT_EQ(shutdown_item, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(answers.alerts, std::vector<std::string>{});
}

} // namespace
} // namespace velto
