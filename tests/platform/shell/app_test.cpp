#include "platform/files/file_access.h"
#include "platform/graphics/cursors.h"
#include "platform/shell/app.h"
#include "platform/shell/fake_desktop.h"
#include "platform/shell/shell_events.h"
#include "platform/shell/window_table.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velto {
namespace {

std::vector<int32_t> hook_events;
int32_t init_answer = 1;

int32_t hook(int32_t event, AppRecord& app)
{
    hook_events.push_back(event);
    if (event == APP_EV_PREINIT)
        app.application_name = "velto";
    return event == APP_EV_INIT ? init_answer : 1;
}

struct Program : ::testing::Test
{
    void SetUp() override
    {
        hook_events.clear();
        init_answer = 1;
    }
    void TearDown() override { set_shell_store_hooks({}); }
    test::FakeDesktop desktop;
};

TEST_F(Program, StartsInOrderAndOpensTheNamedDocuments)
{
    int result = SHRunProgram(hook, {"/tmp/Ditta Prova.vtqm"});
    EXPECT_EQ(result, 0);
    EXPECT_EQ(hook_events,
              (std::vector<int32_t>{APP_EV_PREINIT, APP_EV_INIT, APP_EV_STARTED, APP_EV_OPEN_DOCUMENTS}));
    DocumentList list;
    ASSERT_EQ(SHTakeDocumentList(&list), 1);
    EXPECT_EQ(file_spec_path(list[0].spec), "/tmp/Ditta Prova.vtqm");
    EXPECT_EQ(SHTakeDocumentList(&list), 0) << "the shell forgot the list it handed over";

    hook_events.clear();
    (void)SHRunProgram(hook, {});
    EXPECT_EQ(hook_events.back(), APP_EV_STARTED) << "no document, no event 10";
}

TEST_F(Program, ARefusedInitAsksToQuitAndAFailedStoreStopsTheStart)
{
    init_answer = 0;
    EXPECT_EQ(SHRunProgram(hook, {}), -1);
    EXPECT_EQ(hook_events, (std::vector<int32_t>{APP_EV_PREINIT, APP_EV_INIT, APP_EV_QUIT}));

    static int closes = 0;
    closes = 0;
    set_shell_store_hooks({[] { return Result{GEN_ERR_NO_MEMORY}; }, [] { ++closes; }});
    hook_events.clear();
    EXPECT_EQ(SHRunProgram(hook, {}), 0);
    EXPECT_TRUE(hook_events.empty());
    EXPECT_EQ(closes, 0) << "a store that did not open is not closed";

    set_shell_store_hooks({[] { return Result{0}; }, [] { ++closes; }});
    init_answer = 1;
    (void)SHRunProgram(hook, {});
    EXPECT_EQ(closes, 1);
}

TEST_F(Program, AQuitAgreedWhileTheDocumentsOpenEndsTheProgramWithoutItsLoop)
{
    static bool looped = false;
    looped = false;
    desktop.in_loop = [] { looped = true; };
    int result = SHRunProgram(
        [](int32_t event, AppRecord&) -> int32_t {
            if (event == APP_EV_OPEN_DOCUMENTS)
                SHRequestQuit(0);
            return 1;
        },
        {"/tmp/Ditta Prova.vtqm"});
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(looped) << "a loop started after the quit was posted would never end";
}

TEST_F(Program, AQuitAskedWhileOneIsDecidedIsIgnored)
{
    static int asked = 0;
    asked = 0;
    desktop.in_loop = [] { SHRequestQuit(3); };
    (void)SHRunProgram(
        [](int32_t event, AppRecord&) -> int32_t {
            if (event != APP_EV_QUIT)
                return 1;
            ++asked;
            SHRequestQuit(4); // still being decided
            return asked > 1;
        },
        {});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(app_record().quit_code, 3);
    EXPECT_EQ(desktop.quits_posted, 0) << "refused";
}

TEST_F(Program, AnAgreedSessionEndCleansUpOnceAndEndsTheLoop)
{
    desktop.in_loop = [] {
        EXPECT_FALSE(test::FakeDesktop::current()->sink->on_session_end()) << "refused first";
        EXPECT_TRUE(test::FakeDesktop::current()->sink->on_session_end());
        EXPECT_TRUE(test::FakeDesktop::current()->sink->on_close_frame());
    };
    static int asked = 0;
    asked = 0;
    (void)SHRunProgram(
        [](int32_t event, AppRecord&) -> int32_t { return event != APP_EV_QUIT || ++asked > 1; }, {});
    EXPECT_EQ(asked, 2) << "the frame's close after the agreed session end asks no more";
    EXPECT_EQ(desktop.quits_posted, 1);
}

TEST_F(Program, TheFrameTurnsCommandsAndMenuSetUpIntoHookEvents)
{
    desktop.in_loop = [] {
        hook_events.clear();
        (void)SHFrameWindowProc(FrameMessage::command, 1041);
        EXPECT_EQ(app_record().last_command, 1041);
        EXPECT_EQ(SHFrameWindowProc(FrameMessage::menu_setup), 1);
        EXPECT_EQ(hook_events, (std::vector<int32_t>{APP_EV_COMMAND, APP_EV_MENU_SETUP}));

        SHNewWindowTable(nullptr);
        WindowId modal = OSCreateWindow(host::Rect{10, 10, 200, 100}, "Attesa", attr_visible | attr_modal,
                                        Tag("MODL"), nullptr, 0, 0, no_window);
        test::FakeDesktop::current()->active = modal;
        (void)SHFrameWindowProc(FrameMessage::command, 1042);
        EXPECT_EQ(SHFrameWindowProc(FrameMessage::close), 0);
        EXPECT_EQ(app_record().last_command, 1041) << "no command while a modal window is up";
        EXPECT_EQ(test::FakeDesktop::current()->beeps, 1);
        OSDisposeWindow(modal);
    };
    (void)SHRunProgram(hook, {});
    EXPECT_EQ(hook_events, (std::vector<int32_t>{APP_EV_COMMAND, APP_EV_MENU_SETUP}))
        << "the refused close asked nothing";
}

TEST(Shell, AClickIntoTheFrameOutsideTheActiveModalWindowBeepsAndIsSwallowed)
{
    test::FakeDesktop desktop;
    SHNewWindowTable(nullptr);
    auto open = [](uint32_t attributes) {
        return OSCreateWindow(host::Rect{10, 10, 200, 100}, "Prova", attr_visible | attributes, Tag("TEST"),
                              nullptr, 0, 0, no_window);
    };
    WindowId document = open(0);
    WindowId modal = open(attr_modal);
    desktop.active = document;
    EXPECT_FALSE(SHMouseHookProc(true, modal)) << "the modal window is not the active one";
    desktop.active = modal;
    struct Case
    {
        bool in_frame;
        WindowId window;
        bool swallowed;
    } cases[] = {
        {true, document, true},
        {true, no_window, true}, // the document area or the menu bar
        {true, modal, false},
        {false, no_window, false}, // a dialog of its own
    };
    for (const Case& c : cases)
        EXPECT_EQ(SHMouseHookProc(c.in_frame, c.window), c.swallowed)
            << c.in_frame << " " << static_cast<uint32_t>(c.window);
    EXPECT_EQ(desktop.beeps, 2);
}

TEST(Documents, CheckedEntriesTellFilesFoldersAndFailures)
{
    std::string folder = ::testing::TempDir() + "velto_documents";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/ditta.vtqm") << "x";
    DocumentList list;
    ASSERT_EQ(SHCollectDocuments({folder + "/ditta.vtqm", folder + "/", folder + "/manca.vtqm"}), 0);
    ASSERT_EQ(SHCollectDocuments({}), 0) << "nothing named keeps the list";
    ASSERT_EQ(SHTakeDocumentList(&list), 3);
    EXPECT_EQ(SHCheckDocuments(&list), list[2].error);
    EXPECT_TRUE(failed(list[2].error));
    EXPECT_EQ(list[0].kind_flags, document_file);
    EXPECT_EQ(list[0].info.size_low, 1u);
    EXPECT_EQ(list[1].kind_flags, document_folder);
    EXPECT_EQ(list[2].kind_flags, document_failed);

    std::vector<std::string> many;
    for (int i = 0; i < 65; ++i)
        many.push_back("/tmp/d" + std::to_string(i));
    ASSERT_EQ(SHCollectDocuments(many), 0);
    DocumentList kept;
    ASSERT_EQ(SHTakeDocumentList(&kept), static_cast<int32_t>(max_documents));
    EXPECT_EQ(file_spec_path(SHDocumentAt(kept, 1)->spec), "/tmp/d1") << "the last 64 are kept";
    EXPECT_EQ(SHDocumentAt(kept, 65), nullptr);
    DocumentEntry out;
    EXPECT_EQ(SHGetDocument(&kept, 0, &out), GEN_ERR_OUT_OF_RANGE);

    // A relative path names the file of the folder the program started in, as its whole path does.
    std::filesystem::path started_in = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    Result relative = SHCollectDocuments({"ditta.vtqm", "./sub/../ditta.vtqm"});
    std::filesystem::current_path(started_in);
    ASSERT_EQ(relative, 0);
    DocumentList named;
    ASSERT_EQ(SHTakeDocumentList(&named), 2);
    std::string whole = (std::filesystem::path(folder) / "ditta.vtqm").lexically_normal().string();
    EXPECT_EQ(file_spec_path(named[0].spec), whole);
    EXPECT_EQ(file_spec_path(named[1].spec), whole);
}

TEST(Keys, ArrowsAndControlKeysReachWindowsAsCharacters)
{
    constexpr uint16_t alt_graph = host::mod_alt_graph | uint16_t{modifier_right_alt},
                       alt = host::mod_alt | alt_graph;
    struct Case
    {
        host::KeyPress key;
        uint8_t character;
        uint16_t modifiers;
    } cases[] = {
        {{37, 0, 0, 0}, 28, 0},
        {{40, 0, 0, host::mod_shift}, 31, host::mod_shift},
        {{'A', 1, 'a', host::mod_ctrl}, 97, 2},
        {{'A', 1, 'A', host::mod_ctrl | host::mod_shift}, 65, 2},
        {{116, 0, 0, host::mod_ctrl}, 116, 2},
        {{'2', '@', '2', host::mod_alt_graph}, '@', 0},
        {{'W', 'w', 'w', host::mod_alt | host::mod_alt_graph}, 'w', alt},
        {{'1', '1', '1', host::mod_alt | host::mod_alt_graph}, '1', alt},
        // AltGr has a bit of its own beside the one it shares with Ctrl.
        {{38, 0, 0, host::mod_alt_graph}, 30, alt_graph},
        {{38, 0, 0, host::mod_ctrl}, 30, 2},
        {{106, '*', '*', host::mod_alt_graph, true}, '*', alt_graph}, // the keypad's: AltGr types it alike
        {{'8', '*', '*', host::mod_ctrl}, '*', 2},
        {{'E', 'E', 'E', host::mod_shift}, 'E', host::mod_shift},
    };
    for (const Case& c : cases) {
        KeyChar typed;
        ASSERT_TRUE(translate_key(c.key, &typed)) << c.key.virtual_key;
        EXPECT_EQ(typed.character, c.character) << c.key.virtual_key;
        EXPECT_EQ(typed.modifiers, c.modifiers) << c.key.virtual_key;
    }
    KeyChar none;
    EXPECT_FALSE(translate_key({16, 0, 0, host::mod_shift}, &none));
}

TEST(Keys, HomeEndAndDeleteGoToTheEditControlUnlessCtrlIsHeld)
{
    struct
    {
        host::KeyPress key;
        bool edit;
        Param word;
    } cases[] = {
        {{36, 0, 0, 0}, true, 36},      {{35, 0, 0, host::mod_shift}, true, 35 | (1 << 16)},
        {{46, 127, 0, 0}, true, 46},    {{46, 0, 0, host::mod_ctrl}, false, 0},
        {{37, 0, 0, 0}, false, 0}, // arrows are characters
        {{'A', 'a', 'a', 0}, false, 0},
    };
    for (const auto& c : cases) {
        Param word = 0;
        EXPECT_EQ(edit_window_key(c.key, &word), c.edit) << c.key.virtual_key;
        EXPECT_EQ(word, c.word) << c.key.virtual_key;
    }
}

} // namespace
} // namespace velto
