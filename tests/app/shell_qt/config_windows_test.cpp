// The configuration windows and the connected clients window in the running
// program, off screen: their pages are saved as pictures in build/screenshots.

#include "../shell/shell_fixture.h"
#include "app/shell/app_hook.h"
#include "app/shell/clients_window.h"
#include "app/shell/commands.h"
#include "app/shell/config_form.h"
#include "app/shell/form_controls.h"
#include "app/shell/help.h"
#include "app/shell/idle.h"
#include "app/shell/index_rebuild.h"
#include "app/shell/menus.h"
#include "app/shell/settings.h"
#include "app/shell/window_members.h"
#include "app/shell/xopl_window.h"
#include "database/vdx.h"
#include "platform/host/dialogs.h"
#include "platform/host/qt/qt_desktop.h"
#include "platform/host/qt/windows.h"
#include "resources/shell/config.h"
#include "ui/controls/list.h"
#include "ui/forms/item_dispatch.h"
#include "ui/items/control_items.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <utility>

namespace velto {
namespace {

// Stands in for the person at the host's own dialogs: each alert is noted and answered with OK, so
// the program never stops to wait, and a test can count what was shown.
class Answers : public host::AnswerSource
{
public:
    int32_t alert(const host::AlertRequest& request) override
    {
        alerts.push_back(request.text);
        return host::alert_ok;
    }
    // An empty answer: no file is chosen.
    host::FileDialogAnswer ask_file(const host::FileDialogRequest&) override { return {}; }
    std::vector<std::string> alerts;
};

// Holds the steps of the running test outside the fixture, because the hook is a plain function
// that cannot capture anything. It is filled by run and emptied in TearDown.
std::function<void()>& scenario()
{
    static std::function<void()> steps;
    return steps;
}

// Runs the program's own handling first and then adds to two events. At the start of the program
// it replaces the prompts; once the program has started it queues the scenario, which runs from
// the event loop after this call has returned.
int32_t hook(int32_t event, AppRecord& app)
{
    int32_t answer = handle_app_event(event, app);
    // The questions of an archive's first open go unasked: these tests are about the windows.
    if (event == APP_EV_INIT) {
        prompts().ask = [](Tag, Tag, std::string_view) { return no_answer; };
        prompts().show_message = [](Result) {};
    }
    if (event == APP_EV_STARTED)
        QTimer::singleShot(0, [] {
            if (scenario())
                scenario()();
            // Reached also when a failed ASSERT has ended the scenario early, since that only
            // returns from the steps; without it the program would keep running and the test would
            // never end.
            SHRequestQuit(0);
        });
    return answer;
}

// Saves the window's picture at twice the pixels of a high-density screen.
void shoot(WindowId window, const std::string& name)
{
    // Lets pending events, such as paints and layout, finish before the picture is taken.
    QCoreApplication::processEvents();
    QWidget* view = host::qt_desktop()->view(window);
    // A failed ASSERT leaves only this function; the calling scenario goes on.
    ASSERT_NE(view, nullptr) << name;
    QImage image(view->size() * 2, QImage::Format_RGB32);
    // With a ratio of 2 the view draws in its own coordinates: a view of 500 by 300 fills an image
    // of 1000 by 600.
    image.setDevicePixelRatio(2.0);
    view->render(&image);
    QDir().mkpath(VELTO_SCREENSHOTS);
    EXPECT_TRUE(image.save(QString(VELTO_SCREENSHOTS) + "/" + QString::fromStdString(name) + ".png"));
}

class ConfigWindows : public testing::ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        host::set_answer_source(&answers);
    }
    void TearDown() override
    {
        // The steps refer to locals of the test that has just ended and must not outlive it. The
        // answer source is taken back for the same reason, as it belongs to this fixture.
        scenario() = nullptr;
        host::set_answer_source(nullptr);
        ShellTest::TearDown();
    }
    // The desktop lives only as long as this call. Windows and forms must be used inside the
    // steps, and what a test wants to check afterwards is copied into its locals.
    int run(std::vector<std::string> arguments, std::function<void()> steps)
    {
        scenario() = std::move(steps);
        int argc = 0;
        host::QtDesktop desktop(argc, nullptr);
        return SHRunProgram(hook, std::move(arguments));
    }
    // Chooses page `page` as the page popup would, and saves its picture.
    static void shoot_pages(int32_t member, const std::string& name, int32_t pages,
                            FormProc proc = config_form_proc)
    {
        WindowId window = member_window(member);
        FormRecord* form = member_form(member);
        ASSERT_NE(form, nullptr);
        // Pages count from 1. The control gets its value first and the form's procedure is then
        // told of the action, the two halves of a choice in the popup. The link settings have
        // their own procedure, hence the parameter.
        for (int32_t page = 1; page <= pages; ++page) {
            set_control_value(window, form, Tag("TIPO"), static_cast<uint32_t>(page));
            (void)proc(window, form, nullptr, Tag("TIPO"), form_event_action, 0, page);
            shoot(window, name + "_" + std::to_string(page));
        }
    }
    // Sends the action straight to the form's procedure and does not change the control's value;
    // where that matters, the caller sets it first. For "buts" the value 2 is the button that
    // stores.
    static void press(int32_t member, Tag control, Param value)
    {
        (void)config_form_proc(member_window(member), member_form(member), nullptr, control,
                               form_event_action, 0, value);
    }

    Answers answers;
};

// Stores twice from the same window: first settings that apply at once, then the client limit and
// the address, which need a restart. The settings are then blanked and loaded again, to show that
// they were written and not just kept in memory.
TEST_F(ConfigWindows, TheProgramConfigurationStoresWhatItShowsAndAsksForARestartOnlyWhenNeeded)
{
    bool opened = false;
    uint32_t shown_font = 0, modules = 0;
    Tag help_page;
    bool register_enabled = false;
    uint32_t shown_register_kind = 0;
    int32_t printer_kept = 0;
    bool database_locked = false;
    // 17 + 300 + 8 = 325 characters, more than a length held in one byte could count.
    const std::string data_folder = "/srv/contabilita/" + std::string(300, 'x') + "/archivi";
    run({}, [&] {
        ASSERT_EQ(save_profile_string(Tag("path"), data_folder), 0);
        ASSERT_EQ(run_command(Tag("XPRO")), 0);
        FormRecord* form = member_form(program_config_member);
        opened = form != nullptr;
        ASSERT_TRUE(opened);
        WindowId window = member_window(program_config_member);
        QCoreApplication::processEvents();
        help_page = help_context();
        shown_font = control_value(form, Tag("FFON"));
        shoot_pages(program_config_member, "program_config", 7);

        // A fresh profile's register kind runs the Fasy driver and shows as it; the
        // register's options open once a driver describes itself.
        shown_register_kind = control_value(form, Tag("PDRI"));
        bool active_before = !(FMGetItemRecord(form, Tag("CACT"))->flags & item_disabled);
        // Stands in for a register driver that gives its name. It is in place before the kind is
        // chosen, because that choice decides whether the options open, and it is removed again
        // right after.
        archive_open_steps().register_description = [] { return std::string("Fasy"); };
        set_control_value(window, form, Tag("PDRI"), 3);
        press(program_config_member, Tag("PDRI"), 3);
        // Counts only if the control was disabled before, so an item that was enabled all along
        // does not pass.
        register_enabled = !active_before && !(FMGetItemRecord(form, Tag("CACT"))->flags & item_disabled);
        archive_open_steps().register_description = nullptr;

        // The database's settings are locked until the expert's key opens them.
        FieldGrid* database = FMGetItemGrid(form, Tag("FM03"));
        ASSERT_NE(database, nullptr);
        database_locked = database->cell(0).has(cell_disabled);

        // A printer typed in, another page looked at, and the printer page again.
        auto to_page = [&](uint32_t page) {
            set_control_value(window, form, Tag("TIPO"), page);
            press(program_config_member, Tag("TIPO"), page);
        };
        to_page(2);
        // The 7 is put only into the grid and is not stored. Going to page 1 and back must
        // therefore carry it over from the grid, not from the saved settings.
        PrintSlot typed{};
        ASSERT_TRUE(read_grid(form, Tag("FM02"), typed));
        set_member(typed, &PrintSlot::definition_key, 7);
        show_grid(form, Tag("FM02"), typed);
        to_page(1);
        to_page(2);
        PrintSlot shown{};
        ASSERT_TRUE(read_grid(form, Tag("FM02"), shown));
        printer_kept = get_member(shown, &PrintSlot::definition_key);

        set_control_value(window, form, Tag("FBCK"), 1);
        set_control_value(window, form, Tag("MODU"), 0x1); // accounting only
        set_control_value(window, form, Tag("TIPO"), 1);
        press(program_config_member, Tag("buts"), 2);
        // Must stand before the second store, because the alerts add up and the one expected below
        // would be among them.
        EXPECT_TRUE(answers.alerts.empty()) << "nothing asks for a restart";
        modules = menu_settings().option_word;

        ProgramServerPageBuffer server{};
        // The page is read before it is changed, so the fields the test does not touch go back as
        // they were.
        ASSERT_TRUE(read_grid(form, Tag("FM01"), server));
        server.max_clients = 24;
        show_grid(form, Tag("FM01"), server);
        ServerOptionsPageBuffer options{};
        ASSERT_TRUE(read_grid(form, Tag("FM07"), options));
        options.address1 = 192, options.address2 = 168, options.address3 = 1, options.address4 = 20;
        show_grid(form, Tag("FM07"), options);
        press(program_config_member, Tag("buts"), 2);
    });
    EXPECT_TRUE(opened);
    EXPECT_EQ(help_page, Tag("PROJ")) << "the window in front names its help page";
    EXPECT_TRUE(register_enabled);
    EXPECT_EQ(shown_register_kind, 2u);
    EXPECT_TRUE(database_locked);
    EXPECT_EQ(printer_kept, 7) << "what was typed on the printer page is shown again";
    EXPECT_EQ(shown_font, 2u) << "a fresh profile has no font: the second";
    EXPECT_EQ(modules & 0x3, 0x1u) << "the menus follow the modules at once";
    // Stops here on a wrong count, since the next line reads the first alert.
    ASSERT_EQ(answers.alerts.size(), 1u);
    EXPECT_NE(answers.alerts[0].find("chiudere l'applicazione"), std::string::npos);

    // The next start reads what was stored.
    program_config() = testing::blank_record<ProgramConfig>();
    ASSERT_EQ(load_start_settings({}), 0);
    EXPECT_TRUE(program_config().flags.has(ProgramConfig::Flags::automatic_client_disconnect));
    EXPECT_EQ(+program_config().max_clients, 24);
    // The first part of the address is the highest byte: 192, 168, 1 and 20 are C0, A8, 01 and 14
    // in hexadecimal.
    EXPECT_EQ(static_cast<uint32_t>(program_config().server_address), 0xC0A80114u) << "192.168.1.20";
    EXPECT_EQ(read_program_texts().data_folder, data_folder) << "a long data folder comes back whole";
}

TEST_F(ConfigWindows, TheCompanyConfigurationAsksBeforeDatingLotsAndKeepsTheOldValueOnARefusal)
{
    std::vector<Tag> asked;
    // Both start at values other than the expected 0 and 1, so a scenario that stops early cannot
    // pass by accident.
    uint16_t after_refusal = 0xFFFF, after_yes = 0;
    int16_t due_day_kept = 0;
    run({archive_path}, [&] {
        // Replaces the silent prompt that the hook put in when the program started. The question
        // is noted before the size is tested, so the first one finds a size of 1 and gets 1, a no,
        // and the second gets 0, a yes.
        prompts().ask = [&](Tag text, Tag, std::string_view) {
            asked.push_back(text);
            return asked.size() == 1 ? 1 : 0; // no, then yes
        };
        ASSERT_EQ(run_command(Tag("XAZI")), 0);
        FormRecord* form = member_form(company_config_member);
        ASSERT_NE(form, nullptr);
        WindowId window = member_window(company_config_member);
        shoot_pages(company_config_member, "company_config", 9);

        // Switching the currency shown keeps what was typed and not yet confirmed.
        SystemStatus typed = company_state().status;
        set_member(typed, &SystemStatus::excluded_month_due_day, int16_t{15});
        show_grid(form, Tag("FM01"), typed);
        press(company_config_member, Tag("VALU"), 1);
        // Starts from the stored status, which does not have the 15, and lays the grid's fields
        // over it. The 15 read back therefore comes from the form.
        SystemStatus after_switch = company_state().status;
        read_grid_fields(form, Tag("FM01"), after_switch);
        due_day_kept = get_member(after_switch, &SystemStatus::excluded_month_due_day);

        set_control_value(window, form, Tag("GELO"), 0x1);
        press(company_config_member, Tag("buts"), 2);
        after_refusal = company_state().status.lot_handling.bits();
        // The lot setting is not chosen again: a refusal stores nothing but leaves the form as the
        // user filled it in, and the same button asks once more.
        press(company_config_member, Tag("buts"), 2);
        after_yes = company_state().status.lot_handling.bits();

        ASSERT_EQ(run_command(Tag("ETKF")), 0);
        shoot(member_window(label_format_member), "label_format");
    });
    EXPECT_EQ(asked, (std::vector<Tag>{Tag("VALO"), Tag("VALO")}));
    EXPECT_EQ(after_refusal, 0) << "refused: nothing stored";
    EXPECT_EQ(after_yes, 0x1);
    EXPECT_EQ(due_day_kept, 15);
}

// Follows a password through three places: the settings in memory, the file on disk and a fresh
// reading of that file. The file's layout and its permissions are checked directly, without the
// program's own reader.
TEST_F(ConfigWindows, TheLinkSettingsKeepTheirPasswordsInAFileOnlyItsOwnerMayRead)
{
    std::string password_line, security_line;
    run({}, [&] {
        ASSERT_EQ(run_command(Tag("XOPL")), 0);
        FormRecord* form = member_form(xopl_config_member);
        ASSERT_NE(form, nullptr);
        WindowId window = member_window(xopl_config_member);
        shoot_pages(xopl_config_member, "xopl_config", 3, xopl_config_proc);
        XoplLinkPageBuffer link{};
        // Reads the page first, so that the fields not set below keep what they had.
        ASSERT_TRUE(read_grid(form, Tag("FM02"), link));
        link.ftp_site.assign_cut("ftp.distributore.it");
        link.ftp_password.assign_cut("Segreta-42");
        link.security_code.assign_cut("K9Q7");
        link.invoices.assign_cut("2");
        show_grid(form, Tag("FM02"), link);
        set_control_value(window, form, Tag("TIPO"), 2);
        (void)xopl_config_proc(window, form, nullptr, Tag("TIPO"), form_event_action, 0, 2);
        shoot(window, "xopl_config_passwords");
        set_control_value(window, form, Tag("RECV"), 1 | 16);
        (void)xopl_config_proc(window, form, nullptr, Tag("buts"), form_event_action, 0, 2);
        password_line = xopl_line(xopl_config(), 16);
        security_line = xopl_line(xopl_config(), 13);
    });
    EXPECT_EQ(password_line, "Segreta-42");
    EXPECT_EQ(security_line, "K9Q7");

    FileSpec folder;
    ASSERT_EQ(program_folder(folder), 0);
    // A copy gets the file's name, because the folder itself is needed again for reading the
    // settings back.
    FileSpec file = folder;
    ASSERT_EQ(file.set_name("xopl.cnf"), 0);
    std::string path;
    ASSERT_EQ(system_path(file, path), 0);
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    EXPECT_EQ(text.str().substr(13 * 52, 19), "ftp.distributore.it") << "line 14";
    EXPECT_EQ(text.str().substr(15 * 52, 10), "Segreta-42") << "the password in its own line";
    struct stat written
    {};
    ASSERT_EQ(stat(path.c_str(), &written), 0);
    // The mask drops the bits for the kind of file and leaves the permissions: 0600 lets the owner
    // read and write, and nobody else.
    EXPECT_EQ(written.st_mode & 0777, 0600u) << "readable by its owner only";

    XoplConfig again;
    ASSERT_GE(read_xopl_config(folder, again), 0);
    EXPECT_EQ(xopl_line(again, 16), "Segreta-42") << "and comes back on the next start";
    EXPECT_EQ(xopl_line(again, 37), "A");
    EXPECT_EQ(xopl_line(again, 20), "2");
}

TEST_F(ConfigWindows, TheLinkSettingsRunAnImportOfTheIncomingFolderOnDemand)
{
    int imports = 0;
    // Puts a counter in place of the real import and keeps the old function. It is put back after
    // the run, because the counter refers to a local of this test.
    std::function<Result()> saved = std::exchange(idle_jobs().import_folder, [&] {
        ++imports;
        return Result{0};
    });
    run({}, [&] {
        ASSERT_EQ(run_command(Tag("XOPL")), 0);
        FormRecord* form = member_form(xopl_config_member);
        ASSERT_NE(form, nullptr);
        (void)xopl_config_proc(member_window(xopl_config_member), form, nullptr, Tag("test"),
                               form_event_action, 0, 3);
    });
    idle_jobs().import_folder = std::move(saved);
    EXPECT_EQ(imports, 1);
}

TEST_F(ConfigWindows, TheIndexRebuildLocksTheMenusWhileItIsOpenAndRunsOnTheChosenArchives)
{
    bool locked = false, unlocked = false, closed = false;
    run({archive_path}, [&] {
        // Checked before the window opens, since a menu that was disabled all along would look
        // locked later.
        ASSERT_TRUE(menu_item_enabled(Tag("XAZI")));
        ASSERT_EQ(run_command(Tag("RICO")), 0);
        FormRecord* form = member_form(index_rebuild_member);
        ASSERT_NE(form, nullptr);
        WindowId window = member_window(index_rebuild_member);
        locked = !menu_item_enabled(Tag("XAZI"));
        shoot(window, "index_rebuild");
        set_control_value(window, form, Tag("MODU"), 0x1); // the tables
        (void)config_form_proc(window, form, nullptr, Tag("buts"), form_event_action, 0, 2);
        // The store button runs the rebuild inside the call and closes the window, so the form is
        // already gone here and the menus must be back.
        closed = member_form(index_rebuild_member) == nullptr;
        unlocked = menu_item_enabled(Tag("XAZI"));
    });
    EXPECT_TRUE(locked) << "only the editing menu stays while the window is up";
    EXPECT_TRUE(closed);
    EXPECT_TRUE(unlocked);
    // The text after the check is built only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(testing::reports().empty()) << testing::reports().front().text;
    // The second column is moved up by 11 bits and the third by 22: 0x1 becomes 0x800, and 0x200,
    // bit 9, becomes bit 31.
    EXPECT_EQ(chosen_archives(0x1, 0x1, 0x200), 0x1u | 0x800u | 0x80000000u)
        << "the three columns make one mask";
}

// Request 18's message for the client of this thread, or empty.
std::string waiting_message()
{
    SimpleHeader header;
    VDXFillSimpleHeader(&header, Tag(), 18, 0);
    VDXRequest* request = VDXInitNewReq(&header);
    EXPECT_EQ(VDXProcessReq(request), 0);
    auto raw = static_cast<const char*>(VDXGetRAWDataPtr(request));
    int16_t length = 0;
    // The length is a 16-bit number at byte 32, copied out because raw bytes cannot simply be read
    // as a number. The text follows it after 14 bytes for each entry: with two entries it starts
    // at 34 + 28 = 62.
    std::memcpy(&length, raw + 32, 2);
    // The text is copied before the request is destroyed, as the raw data belongs to the request.
    std::string text(raw + 34 + 14 * request->header.entries(), static_cast<size_t>(length));
    (void)VDXDestroyReq(request);
    return text;
}

// A second thread plays the other client, and three promises keep the two in step: go lets it log
// in once the program is up, other_in tells that it has, and asked lets it read its messages once
// both requests to close were sent.
TEST_F(ConfigWindows, TheClientsWindowListsTwoClientsAndAsksTheChosenOneToClose)
{
    std::promise<void> go, asked, other_in;
    bool asked_set = false;
    // Must be a thread of its own: a deferred call would start only at get(), and the wait for
    // other_in would never end.
    auto other = std::async(std::launch::async, [&] {
        go.get_future().wait();
        int32_t id = 0;
        EXPECT_GT(VDXInternalLogin(0, 0, 0, &id), 0);
        other_in.set_value();
        asked.get_future().wait();
        std::string first = waiting_message();
        std::string second = waiting_message();
        (void)VDXLogout();
        return std::pair{first, second};
    });
    std::vector<std::string> rows;
    std::pair<std::string, std::string> messages;
    bool armed = false;
    int32_t tenths_left = 0;
    run({archive_path}, [&] {
        go.set_value();
        other_in.get_future().wait();
        // Set once the other client is in; if the scenario never got here, the code after the run
        // lets the thread go on.
        asked_set = true;
        // Releases the other client also when a failed ASSERT leaves the scenario early. The flag
        // is needed because setting a promise twice throws.
        struct Release
        {
            std::promise<void>& asked;
            bool done = false;
            void now()
            {
                if (!std::exchange(done, true))
                    asked.set_value();
            }
            ~Release() { now(); }
        } release{asked};
        ASSERT_EQ(run_command(Tag("PDPD")), 0);
        FormRecord* form = member_form(connected_clients_member);
        ASSERT_NE(form, nullptr);
        WindowId window = member_window(connected_clients_member);
        for (int32_t row = 1; row <= VDXClientNum(); ++row) {
            char text[list_text_size] = {};
            (void)client_row_text(0, row, param_of(text), nullptr, null_handle);
            rows.emplace_back(text);
        }
        ListHandle list = null_handle;
        (void)FMSendItemMessage(window, form, Tag("LIST"), list_item_control, 0, param_of(&list));
        // Row 2 is the other client, which is why the message for the chosen one reaches its
        // thread.
        ASSERT_GE(LSSelectRow(list, 2), 0);
        shoot(window, "connected_clients");
        (void)connected_clients_proc(window, form, nullptr, Tag("butt"), form_event_action, 0, 2);
        // To all, with the timed option on and its 5 minutes.
        set_control_value(window, form, Tag("CLO2"), 1);
        (void)connected_clients_proc(window, form, nullptr, Tag("butt"), form_event_action, 0, 3);
        armed = idle_state().shutdown_armed;
        tenths_left = TMRemainingTenths(&idle_state().shutdown);
        // The other client is waited for only after it was released; the other way round, both
        // would wait for each other.
        release.now();
        messages = other.get(); // before the program stops its server
    });
    if (!asked_set) { // the other client must not wait for ever
        go.set_value();
        asked.set_value();
    }
    ASSERT_EQ(rows.size(), 2u);
    for (const std::string& row : rows)
        EXPECT_EQ(row.size(), 94u) << row;
    // After a get() the future is no longer valid, so this collects the messages only if the
    // scenario did not.
    if (other.valid())
        messages = other.get();
    EXPECT_NE(messages.first.find("chiudere il programma"), std::string::npos) << messages.first;
    EXPECT_TRUE(messages.first.find("minuti") == std::string::npos) << "no countdown for one client";
    EXPECT_NE(messages.second.find("chiudere il programma"), std::string::npos) << messages.second;
    EXPECT_NE(messages.second.find("tra 5 minuti"), std::string::npos) << messages.second;
    EXPECT_TRUE(armed);
    // 5 minutes are 3000 tenths of a second, and the check allows 10 seconds to have passed since
    // the button.
    EXPECT_GT(tenths_left, 2900);
    EXPECT_LE(tenths_left, 3000);
}

} // namespace
} // namespace velto

namespace velto {
namespace {

// Sends the quit event by hand while a second thread is logged in, and reads the answer and the
// window it brings up. The same promises as above keep the other client connected until everything
// has been read.
TEST_F(ConfigWindows, QuittingWithAnotherClientConnectedKeepsTheProgramAndOffersTheClientsWindowToQuit)
{
    std::promise<void> go, other_in, done;
    auto other = std::async(std::launch::async, [&] {
        go.get_future().wait();
        int32_t id = 0;
        EXPECT_GT(VDXInternalLogin(0, 0, 0, &id), 0);
        other_in.set_value();
        done.get_future().wait();
        (void)VDXLogout();
    });
    int32_t quit = -1;
    bool still_open = false, window_open = false;
    uint32_t action = 0, timed = 0;
    run({archive_path}, [&] {
        go.set_value();
        other_in.get_future().wait();
        quit = handle_app_event(APP_EV_QUIT, app_record());
        still_open = program_state().archive_open;
        // Guarded rather than asserted, because the lines after it must run in any case: without
        // done the other thread would wait for ever.
        if (FormRecord* form = member_form(connected_clients_member)) {
            window_open = true;
            action = control_value(form, Tag("ACTI"));
            timed = control_value(form, Tag("CLO2"));
        }
        done.set_value();
        // Waits for the logout, so that the real quit, requested when the scenario ends, no longer
        // finds another client connected.
        other.wait();
    });
    EXPECT_EQ(quit, 0) << "the program stays while another client uses the archive";
    EXPECT_TRUE(still_open);
    EXPECT_TRUE(window_open);
    EXPECT_EQ(action, 3u) << "quit once no client is left";
    EXPECT_EQ(timed, 1u);
}

} // namespace
} // namespace velto
