// The program as it starts over the real desktop, off screen: a first start,
// an archive named on the command line, and a new archive made from the menu.

#include "../shell/shell_fixture.h"
#include "app/shell/app_hook.h"
#include "app/shell/commands.h"
#include "app/shell/desk.h"
#include "app/shell/menus.h"
#include "app/shell/new_archive.h"
#include "app/shell/shell_commands.h"
#include "database/results.h"
#include "platform/host/dialogs.h"
#include "platform/host/qt/qt_desktop.h"
#include "resources/shell/menus.h"

#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace velto {
namespace {

// Notes every box and answers yes or OK; the save dialog gets `save_as`.
class Answers : public host::AnswerSource
{
public:
    int32_t alert(const host::AlertRequest& request) override
    {
        alerts.push_back(request.text);
        return request.buttons == host::AlertButtons::yes_no ? host::alert_yes : host::alert_ok;
    }
    host::FileDialogAnswer ask_file(const host::FileDialogRequest&) override
    {
        return {!save_as.empty(), save_as, 0};
    }
    std::vector<std::string> alerts;
    std::string save_as;
};

std::function<void()>& scenario()
{
    static std::function<void()> steps;
    return steps;
}

// The program's own hook; once it has started the scenario plays, then it quits.
int32_t hook(int32_t event, AppRecord& app)
{
    int32_t answer = handle_app_event(event, app);
    if (event == APP_EV_STARTED)
        QTimer::singleShot(0, [] {
            if (scenario())
                scenario()();
            SHRequestQuit(0);
        });
    return answer;
}

class Startup : public testing::ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        host::set_answer_source(&answers);
        menu_settings() = MenuSettings{};
        connection_state() = ConnectionState{};
    }
    void TearDown() override
    {
        scenario() = nullptr;
        host::set_answer_source(nullptr);
        ShellTest::TearDown();
    }

    int run(std::vector<std::string> arguments, std::function<void()> steps)
    {
        scenario() = std::move(steps);
        int argc = 0;
        host::QtDesktop desktop(argc, nullptr);
        return SHRunProgram(hook, std::move(arguments));
    }

    std::string profile() const { return home.path() + "/Prefs/Velto_Sa.tprf"; }

    Answers answers;
};

TEST_F(Startup, AFirstStartMakesTheProfileQuietlyAndOffersOnlyWhatNeedsNoArchive)
{
    ASSERT_FALSE(std::filesystem::exists(profile()));
    std::vector<bool> enabled;
    std::string desk_line;
    bool desk_open = false;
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
    EXPECT_EQ(enabled, (std::vector<bool>{true, true, true, true, false, false, false, false}));
    EXPECT_EQ(desk_line, "Archivio: NESSUNO");
    EXPECT_TRUE(desk_open);
    EXPECT_FALSE(program_state().archive_open);
}

TEST_F(Startup, TheDeskStepsAsideForABoxAndComesBackActive)
{
    bool hidden = true;
    bool shown = false;
    bool active_again = false;
    host::Rect place;
    run({}, [&] {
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
    EXPECT_GT(place.right - place.left, 0);
}

TEST_F(Startup, AProfileThatCannotBeMadeIsReportedAndTheProgramStillRuns)
{
    std::ofstream(home.path() + "/Prefs") << "non una cartella";
    bool menus = false;
    EXPECT_EQ(run({}, [&] { menus = menu_item_enabled(menu::item::APRI); }), 0);
    EXPECT_TRUE(menus);
    ASSERT_FALSE(answers.alerts.empty());
    EXPECT_NE(answers.alerts.front().find("PRFS"), std::string::npos) << answers.alerts.front();
}

TEST_F(Startup, AnArchiveOnTheCommandLineIsOpenedAndTheArchiveCommandClosesIt)
{
    bool open = false;
    bool cards = false;
    std::string desk_line;
    std::string year_line;
    Result closed = -1;
    bool cards_after = true;
    std::string label_after;
    std::string desk_after;
    auto steps = [&] {
        open = program_state().archive_open;
        cards = menu_item_enabled(menu::item::DBCF);
        desk_line = desk_archive_line();
        year_line = desk_year_line();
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
    EXPECT_FALSE(program_state().archive_open);
    EXPECT_FALSE(cards_after);
    EXPECT_EQ(label_after.substr(0, 7), "Apri...");
    EXPECT_EQ(desk_after, "Archivio: NESSUNO");
}

TEST_F(Startup, AnyOtherFileOnTheCommandLineOpensNothing)
{
    std::string text = folder.path() + "/note.txt";
    std::ofstream(text) << "non un archivio";
    bool open = true;
    EXPECT_EQ(run({text}, [&] { open = program_state().archive_open; }), 0);
    EXPECT_FALSE(open);
}

TEST_F(Startup, ANewArchiveIsMadeAndOpenedButNeverOverAnExistingFile)
{
    answers.save_as = folder.path() + "/Nuova";
    prompts().new_archive = [](NewArchiveForm& form) {
        NewArchiveEntry typed = form.proposed();
        typed.company_name = "Rossi S.r.l.";
        typed.fiscal_year = "2026";
        typed.warehouses = "2";
        return form.submit(typed) ? 0 : 1;
    };
    Result made = -1;
    Result again = 0;
    bool open = false;
    bool cards = false;
    std::string label;
    std::string desk_line;
    std::uintmax_t size_before = 0;
    std::uintmax_t size_after = 0;
    const std::string path = folder.path() + "/Nuova.vtqm";
    run({}, [&] {
        made = run_command(menu::item::CRAR);
        open = program_state().archive_open;
        cards = menu_item_enabled(menu::item::DBCF);
        label = menu_item_label(menu::item::APRI);
        desk_line = desk_archive_line();
        std::error_code error;
        size_before = std::filesystem::file_size(path, error);
        again = run_command(menu::item::CRAR);
        size_after = std::filesystem::file_size(path, error);
    });
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(open);
    EXPECT_TRUE(cards);
    EXPECT_EQ(label.substr(0, 6), "Chiudi");
    EXPECT_EQ(desk_line, "Archivio: Nuova  -  Azienda 1  -  Magazzino 1");
    EXPECT_EQ(again, db::archive_exists);
    EXPECT_EQ(size_after, size_before);
    ASSERT_FALSE(answers.alerts.empty());
    EXPECT_NE(answers.alerts.back().find("esiste gi"), std::string::npos) << answers.alerts.back();
}

TEST_F(Startup, AQuitThatAWindowRefusesKeepsTheProgramAndItsArchive)
{
    int refusals = 1;
    archive_open_steps().close_windows = [&refusals] { return refusals-- > 0 ? 1 : 0; };
    bool running_after_refusal = false;
    bool open_after_refusal = false;
    EXPECT_EQ(run({archive_path},
                  [&] {
                      SHRequestQuit(0);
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
        for (uint16_t held : {uint16_t(host::mod_ctrl), uint16_t(host::mod_ctrl), uint16_t(0)}) {
            app_record().event.modifiers = held;
            (void)run_command(menu::item::INFO);
            shutdown_item.push_back(menu_item_present(menu::item::SDWN));
        }
    });
    EXPECT_EQ(shutdown_item, (std::vector<bool>{true, true, false}));
    ASSERT_EQ(answers.alerts.size(), 3u);
    EXPECT_EQ(answers.alerts[0].rfind("vers. 2.7.11y", 0), 0u);
}

} // namespace
} // namespace velto
