// The shell's own commands over an open archive.

#include "app/shell/app_hook.h"
#include "app/shell/commands.h"
#include "app/shell/shell_commands.h"
#include "shell_fixture.h"

namespace velto {
namespace {

using ShellCommands = testing::ShellTest;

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

TEST_F(ShellCommands, BackupDoneWithoutAnArchiveDoesNothing)
{
    register_shell_commands();
    EXPECT_EQ(run_command(Tag("EBKP")), 0);
    EXPECT_TRUE(testing::reports().empty());
}

} // namespace
} // namespace velto
