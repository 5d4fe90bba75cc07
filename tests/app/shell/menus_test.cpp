// The menu bar as the modules, the options and the open archive shape it.

#include "app/shell/app_hook.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/connection.h"
#include "app/shell/menus.h"
#include "app/shell/settings.h"
#include "app/shell/shell_commands.h"
#include "app/shell/users.h"
#include "platform/host/dialogs.h"
#include "resources/program_resources.h"
#include "resources/shell/menus.h"
#include "resources/shell/messages.h"

#include <gtest/gtest.h>
#include <vector>

namespace velto {
namespace {

// Fixture for tests that build the menu bar out of shared program state: the configuration, the
// company, the menu settings and the connection. SetUp gives each test both modules, the expert
// flag off and an in-process server, but builds no bar. A test first calls build, then sets a menu
// state if it looks at enabled items or labels.
class MenuBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        register_program_resources();
        set_default_program_config(program_config());
        company_state() = CompanyState{};
        menu_settings().option_word = option_accounting | option_warehouse;
        menu_settings().expert = false;
        connection_state().server_mode = server_mode_in_process;
    }
    void TearDown() override
    {
        // The option word and the expert flag are not put back here, because SetUp writes both
        // again before the next test. The configuration is reset in both places, so flags set by
        // one test do not reach another.
        dispose_menu_bar();
        set_default_program_config(program_config());
        company_state() = CompanyState{};
        connection_state() = ConnectionState{};
    }

    // Returns void because ASSERT_EQ leaves the function it stands in with a plain return.
    void build(uint32_t option_word)
    {
        // The option word has to be in place before the bar is built, since it decides which menus
        // and items are put in.
        menu_settings().option_word = option_word;
        ASSERT_EQ(build_menu_bar(-1), 0);
    }

    // The tags of a menu's items, separators left out.
    static std::vector<std::string> items_of(Tag menu)
    {
        std::vector<std::string> tags;
        MenuBar* bar = menu_settings().bar;
        // A negative index means the bar has no such menu. The caller then gets an empty list, the
        // same as for a menu holding nothing but separators.
        int32_t index = OSFindMenu(bar, menu);
        if (index < 0)
            return tags;
        for (const MenuItem& item : bar->menus[static_cast<size_t>(index)].items)
            if (item.tag != separator_tag)
                tags.emplace_back(item.tag.text());
        return tags;
    }

    // Searches all the menus and takes the first entry with the tag, so the caller need not know
    // which menu holds it. An item that is not in the bar gives a default Tag.
    static Tag submenu_of(Tag item)
    {
        for (const Menu& menu : menu_settings().bar->menus)
            for (const MenuItem& entry : menu.items)
                if (entry.tag == item)
                    return entry.submenu;
        return Tag();
    }
};

using Tags = std::vector<std::string>;

TEST_F(MenuBarTest, OneModuleListsItsPrintsAndProceduresInTheMenuItself)
{
    build(option_accounting);
    Tags prints = items_of(menu::tag::PRNT);
    // Separators are not counted, so the 16 are 15 prints and one heading.
    ASSERT_EQ(prints.size(), 15u + 1u); // and the register heading
    EXPECT_EQ(prints.front(), "ARCO");
    EXPECT_EQ(prints.back(), "INTE");
    EXPECT_EQ(items_of(menu::tag::ELAB).size(), 12u + 2u);
    EXPECT_TRUE(menu_item_present(menu::item::DBSK));
    EXPECT_FALSE(menu_item_present(menu::item::DBMG));
    // HPRC opens a submenu of prints, and it is put in only when two modules share the menu. With
    // one module the prints stand directly in PRNT.
    EXPECT_FALSE(menu_item_present(menu::item::HPRC));
}

TEST_F(MenuBarTest, BothModulesGetASubmenuEach)
{
    build(option_accounting | option_warehouse);
    // Compares the whole list, so an extra item, a lost one or a changed order fails. The 15
    // prints that stood here with one module are now behind HPRC, in PRNC.
    EXPECT_EQ(items_of(menu::tag::PRNT), (Tags{"ARMG", "LIMV", "ETIC", "HPRC", "HPRM", "INTE"}));
    EXPECT_EQ(submenu_of(menu::item::HPRC), menu::tag::PRNC);
    EXPECT_EQ(submenu_of(menu::item::HPRM), menu::tag::PRNM);
    EXPECT_EQ(items_of(menu::tag::PRNC).size(), 15u);
    EXPECT_EQ(items_of(menu::tag::ELAB), (Tags{"HELC", "HELM", "VARC", "XXES"}));
    EXPECT_EQ(submenu_of(menu::item::HELC), menu::tag::ELAC);
    EXPECT_TRUE(menu_item_present(menu::item::DBSK));
    EXPECT_TRUE(menu_item_present(menu::item::DBMG));
}

TEST_F(MenuBarTest, NoModuleKeepsTheFixedItemsAndTheTables)
{
    build(0);
    EXPECT_EQ(items_of(menu::tag::ARCH),
              (Tags{"APRI", "CRAR", "DBCF", "DBBA", "DBBZ", "DBAG", "PGST", "APST", "CAMB", "CHTU", "QUIT"}));
    EXPECT_EQ(items_of(menu::tag::TABL), (Tags{"TUTE", "TALI", "TPAG", "TGRC", "HTAM", "HTAV", "TCOF"}));
    EXPECT_EQ(submenu_of(menu::item::HTAM), menu::tag::TABM);
    EXPECT_EQ(submenu_of(menu::item::HTAV), menu::tag::TABV);
    // Of the table submenus, HTAM and HTAV stay even with an option word of 0, while HTAC goes.
    EXPECT_FALSE(menu_item_present(menu::item::HTAC));
}

TEST_F(MenuBarTest, OptionsAndTheExpertFlagChangeTheBar)
{
    build(option_accounting | option_warehouse);
    EXPECT_FALSE(menu_item_present(menu::item::ORDE));
    // The menu itself is left out of the bar, not merely emptied.
    EXPECT_LT(OSFindMenu(menu_settings().bar, menu::tag::BLCO), 0);
    EXPECT_TRUE(menu_item_present(menu::item::COME));
    EXPECT_TRUE(menu_item_present(menu::item::INFO));

    program_config().flags.set(ProgramConfig::Flags::customer_edition);
    program_config().extra_flags.set_bits(0x200);
    menu_settings().expert = true;
    // The flags and the expert setting do not touch a bar that already exists, so it has to be
    // rebuilt before the items are looked at again. INFO is checked on both sides as an item that
    // none of the three changes removes.
    rebuild_menus();
    EXPECT_TRUE(menu_item_present(menu::item::ORDE));
    EXPECT_GE(OSFindMenu(menu_settings().bar, menu::tag::BLCO), 0);
    EXPECT_FALSE(menu_item_present(menu::item::COME));
    EXPECT_TRUE(menu_item_present(menu::item::SDWN));
    EXPECT_TRUE(menu_item_present(menu::item::INFO));
}

TEST_F(MenuBarTest, WithoutAnArchiveOnlyWhatNeedsNoneCanBeChosen)
{
    build(option_accounting | option_warehouse);
    ASSERT_EQ(set_menu_state(menu_state_closed), 0);
    for (Tag tag : {menu::item::APRI, menu::item::CRAR, menu::item::PGST, menu::item::APST, menu::item::QUIT,
                    menu::item::XPRO, menu::item::EXPA, menu::item::COPY, menu::item::COME, menu::item::INFO})
        EXPECT_TRUE(menu_item_enabled(tag)) << tag.text();
    for (Tag tag : {menu::item::DBCF, menu::item::DBPN, menu::item::CHTU, menu::item::XAZI, menu::item::SYST,
                    menu::item::TUTE, menu::item::ARCO, menu::item::VARC, menu::item::RICO})
        EXPECT_FALSE(menu_item_enabled(tag)) << tag.text();
    // One item serves for both opening and closing. Its label follows the state, and the part
    // after the tab is the shortcut, which stays the same.
    EXPECT_EQ(menu_item_label(menu::item::APRI), "Apri...\tCtrl+O");
    EXPECT_EQ(desk_archive_line(), "Archivio: NESSUNO");
}

TEST_F(MenuBarTest, AnOpenArchiveEnablesTheRestButTheYearCommandsFollowTheStatus)
{
    build(option_accounting | option_warehouse);
    ASSERT_EQ(set_menu_state(menu_state_closed), 0);
    // Set before the state is opened, because the year commands are worked out while the state is
    // applied.
    company_state().previous_year = true;
    ASSERT_EQ(set_menu_state(menu_state_open), 0);
    for (Tag tag : {menu::item::DBCF, menu::item::DBPN, menu::item::XAZI, menu::item::TUTE, menu::item::ARCO,
                    menu::item::RICO, menu::item::CHTU})
        EXPECT_TRUE(menu_item_enabled(tag)) << tag.text();
    EXPECT_EQ(menu_item_label(menu::item::APRI), "Chiudi\tCtrl+O");
    // The new year starts from the current year only; one open year has nothing to switch to.
    EXPECT_FALSE(menu_item_enabled(menu::item::XXES));
    EXPECT_FALSE(menu_item_enabled(menu::item::CAMB));
    EXPECT_EQ(menu_item_label(menu::item::XXES), "Partenza Nuovo Esercizio...");

    company_state().previous_year = false;
    company_state().status.flags.set(SystemStatus::Flags::two_years_open);
    // The state is already open, and setting the same state again would leave the items as they
    // are. The update is therefore called directly to pick up the changed year and status.
    update_archive_menu_items(menu_state_open);
    EXPECT_TRUE(menu_item_enabled(menu::item::XXES));
    EXPECT_TRUE(menu_item_enabled(menu::item::CAMB));
    // The same item now offers to close the previous year instead of starting a new one, because
    // two years are open.
    EXPECT_EQ(menu_item_label(menu::item::XXES), "Chiusura Esercizio Precedente...");
}

TEST_F(MenuBarTest, AnAreaOfModuliCanBeChosenOnlyOnceItHasItems)
{
    build(option_accounting | option_warehouse);
    ASSERT_EQ(set_menu_state(menu_state_open), 0);
    EXPECT_TRUE(menu_item_enabled(Tag("HUTE")));
    EXPECT_TRUE(menu_item_enabled(menu::item::CHPW));
    EXPECT_TRUE(menu_item_enabled(menu::item::SWPU));
    for (const char* with_items : {"HCES", "HCOM", "HCDC", "HCAS", "HLOT", "HORD"})
        EXPECT_TRUE(menu_item_enabled(Tag::from_text(with_items))) << with_items;

    // Without an archive only the settings that need none.
    ASSERT_EQ(set_menu_state(menu_state_closed), 0);
    EXPECT_TRUE(menu_item_enabled(Tag("ETKF")));
    EXPECT_TRUE(menu_item_enabled(Tag("XOPL")));
    // HUTE, CHPW and SWPU were enabled with the archive open, so this shows that closing it takes
    // them away again.
    for (const char* closed : {"HUTE", "CHPW", "SWPU", "PDPD"})
        EXPECT_FALSE(menu_item_enabled(Tag::from_text(closed))) << closed;
}

TEST_F(MenuBarTest, TheSameStateTwiceIsLeftAloneAndARebuildReappliesIt)
{
    build(option_accounting | option_warehouse);
    ASSERT_EQ(set_menu_state(menu_state_closed), 0);
    // Enables DBCF by hand, against the closed state, as a marker. If the second call applied the
    // state again, the item would be disabled and the next check would fail.
    OSEnableMenuItems(menu_settings().bar, 1, {menu::item::DBCF});
    ASSERT_EQ(set_menu_state(menu_state_closed), 0);
    EXPECT_TRUE(menu_item_enabled(menu::item::DBCF));
    // The new bar takes its state from the menu settings, so the state survives the rebuild and
    // the change made by hand does not.
    rebuild_menus();
    EXPECT_EQ(menu_settings().state, menu_state_closed);
    EXPECT_FALSE(menu_item_enabled(menu::item::DBCF));
}

TEST_F(MenuBarTest, ChangingTheFiscalYearShowsTheOtherYearOnTheDesk)
{
    // Registers the handlers first, because run_command is to carry out CAMB here and not just
    // look it up.
    register_shell_commands();
    build(option_accounting | option_warehouse);
    company_state().status.flags.set(SystemStatus::Flags::two_years_open);
    // The arguments are day, month and year. The result is dereferenced unchecked, which is right
    // only because both dates are real ones.
    company_state().company.previous_year_start = *DayNumber::from_date(1, 1, 2025);
    company_state().company.previous_year_end = *DayNumber::from_date(31, 12, 2025);
    ASSERT_EQ(set_menu_state(menu_state_open), 0);
    // The command switches from the current year to the previous one. It also refreshes the desk
    // line and the menu, which is why XXES is disabled without another call to set_menu_state.
    ASSERT_EQ(run_command(menu::item::CAMB), 0);
    EXPECT_TRUE(company_state().previous_year);
    EXPECT_EQ(desk_year_line(), "Esercizio precedente: dal 01/01/2025 al 31/12/2025");
    EXPECT_FALSE(menu_item_enabled(menu::item::XXES));

    // A window that keeps its changes keeps the year too.
    archive_open_steps().close_windows = [] { return 1; };
    EXPECT_NE(run_command(menu::item::CAMB), 0);
    EXPECT_TRUE(company_state().previous_year);
    // These steps are shared and TearDown does not reset them, so the refusing close_windows would
    // otherwise stay in force for later tests.
    archive_open_steps() = ArchiveOpenSteps{};
}

TEST(MenuConditions, EachTestKind)
{
    struct Case
    {
        int16_t test;
        uint32_t mask1, mask2, word;
        bool expected;
    };
    // Each kind from 1 to 7 has a row that passes and one that fails. Kind 1 with mask 3 wants
    // both bits, so word 3 passes and word 1 does not. Kind 3 wants the word to be just the mask,
    // and kind 4 wants a bit besides it. Kind 5 accepts mask1 without mask2, kind 6 needs both.
    // For kind 7, word 1 under mask2 3 leaves 1, which is mask1, while word 3 leaves 3. Kinds 0
    // and 9 pass even with an empty word.
    const Case cases[] = {
        {1, 3, 0, 3, true}, {1, 3, 0, 1, false}, {2, 2, 0, 3, true}, {2, 2, 0, 1, false},
        {3, 1, 0, 1, true}, {3, 1, 0, 3, false}, {4, 1, 0, 3, true}, {4, 1, 0, 1, false},
        {5, 1, 2, 1, true}, {5, 1, 2, 3, false}, {6, 1, 2, 3, true}, {6, 1, 2, 1, false},
        {7, 1, 3, 1, true}, {7, 1, 3, 3, false}, {0, 1, 0, 0, true}, {9, 1, 0, 0, true},
    };
    for (const Case& c : cases) {
        MenuDescEntry entry;
        entry.test = c.test;
        entry.mask1 = c.mask1;
        entry.mask2 = c.mask2;
        EXPECT_EQ(test_menu_condition(entry, c.word), c.expected) << c.test << " " << c.word;
    }
}

TEST_F(MenuBarTest, ACommandWhoseRightIsZeroIsRefused)
{
    set_command_services({});
    // Tags and rights are parallel arrays, so slot 0 of one belongs to slot 0 of the other. The
    // zero is the refusal under test.
    company_state().user.right_tags[0] = static_cast<int32_t>(menu::item::XAZI.value);
    company_state().user.rights[0] = 0;
    EXPECT_EQ(run_command(menu::item::XAZI), msg::right_missing);
    // A tag the user's record does not list is allowed.
    EXPECT_EQ(get_user_right(menu::item::XPRO, 1), -1);
}

} // namespace
} // namespace velto
