// The shell's own commands over an open archive.

#include "app/shell/app_hook.h"
#include "app/shell/commands.h"
#include "app/shell/connection.h"
#include "app/shell/counters.h"
#include "app/shell/menus.h"
#include "app/shell/shell_commands.h"
#include "database/stored_records.h"
#include "records/activity_log.h"
#include "records/user.h"
#include "resources/program_resources.h"
#include "shell_fixture.h"

namespace velto {
namespace {

using ShellCommands = testing::ShellTest;

// The fixture stores 9 March 2026 as the last backup day and stops the clock on 10 March, so the
// later date can only come from the command. The stored record is also compared with the copy in
// company_state, because the two must not drift apart.
TEST_F(ShellCommands, BackupDoneStoresTodayAsTheLastBackupDay)
{
    register_shell_commands();
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(run_command(Tag("EBKP")), 0);
    db::Found<CommonData> stored = db::find_by_id<CommonData>(1);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->last_backup_date, DayNumber::from_date(10, 3, 2026).value());
    EXPECT_EQ(company_state().common.last_backup_date, stored->last_backup_date);
}

// The command is a toggle: the first run goes to the previous year and is logged with flags 1, the
// second comes back and is logged with flags 0. The expected list therefore checks the order as
// well as the values.
TEST_F(ShellCommands, SwitchingTheFiscalYearIsJournalledWithTheYearChosen)
{
    register_shell_commands();
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(run_command(Tag("CAMB")), 0);
    ASSERT_EQ(run_command(Tag("CAMB")), 0);
    std::vector<int32_t> switches;
    for (const ActivityEntry& entry : testing::stored_records<ActivityEntry>(1))
        if (entry.context.str() == "CAMB")
            switches.push_back(static_cast<int32_t>(entry.flags.bits()));
    EXPECT_EQ(switches, (std::vector<int32_t>{1, 0}));
    EXPECT_FALSE(company_state().previous_year);
}

// An archive the company lacks is told apart from an empty one.
TEST_F(ShellCommands, RecordCountsComeFromTheListOfArchivesTheCompanySent)
{
    company_state().archives = {{User::tag, 3, 0}, {Tag("DBCF"), 0, 0}};
    EXPECT_EQ(get_record_count(User::tag), 3);
    EXPECT_EQ(get_record_count(Tag("DBCF")), 0);
    EXPECT_EQ(get_record_count(Tag("DBMG")), -1);
}

// There is no open() here. The command still answers 0, and nothing reaches the reporter.
TEST_F(ShellCommands, BackupDoneWithoutAnArchiveDoesNothing)
{
    register_shell_commands();
    EXPECT_EQ(run_command(Tag("EBKP")), 0);
    EXPECT_TRUE(testing::reports().empty());
}

// The base's reset covers neither the menu bar nor the connection state, so this class puts both
// back itself, before the base unloads the archive.
class DeskChoice : public testing::ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        register_program_resources();
        connection_state().server_mode = server_mode_in_process;
        ASSERT_EQ(build_menu_bar(-1), 0);
        ASSERT_EQ(open(), 0);
        ASSERT_EQ(set_menu_state(menu_state_open), 0);
    }
    void TearDown() override
    {
        dispose_menu_bar();
        connection_state() = ConnectionState{};
        ShellTest::TearDown();
    }
};

TEST_F(DeskChoice, NoughtShowsTheCurrentCompanyAndWarehouseAgain)
{
    EXPECT_EQ(choose_desk_company(0), 0);
    EXPECT_EQ(+desk_fields().company, 1);
    EXPECT_EQ(choose_desk_warehouse(0), 0);
    EXPECT_EQ(+desk_fields().warehouse, 1);
    EXPECT_EQ(desk_archive_line(), "Archivio: Ditta  -  Azienda 1  -  Magazzino 1");
}

// The option binds the user to company 2, so asking for company 1 is refused. company_index counts
// from zero, while the desk counts from one: index 0 is still company 1.
TEST_F(DeskChoice, AUserBoundToAnotherCompanyCannotLeaveIt)
{
    company_state().field_options.push_back({Tag("AZIE"), Tag("FM01"), Tag("AZIE"), 2});
    EXPECT_EQ(choose_desk_company(1), msg::company_not_allowed);
    EXPECT_EQ(+company_state().company_index, 0);
}

// A non-zero answer from close_windows stands for a window that would not close. The choice must
// then stop before the warehouse reference changes, and the desk field must go on showing
// warehouse 1.
TEST_F(DeskChoice, AWindowThatKeepsItsChangesKeepsTheWarehouse)
{
    archive_open_steps().close_windows = [] { return 1; };
    uint16_t before = company_state().warehouse_ref;
    EXPECT_EQ(choose_desk_warehouse(2), windows_kept_open);
    EXPECT_EQ(company_state().warehouse_ref, before);
    EXPECT_EQ(+desk_fields().warehouse, 1);
}

} // namespace
} // namespace velto
