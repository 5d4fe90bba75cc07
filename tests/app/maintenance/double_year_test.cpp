#include "app/maintenance/maintenance_area.h"
#include "app/shell/commands.h"
#include "app/shell/starter_fixture.h"
#include "database/db.h"
#include "records/system_status.h"

namespace velto::testing {
namespace {

class DoubleYear : public StarterTest
{
protected:
    void SetUp() override
    {
        StarterTest::SetUp();
        set_command_services({.user_right = [](Tag, int32_t) { return true; }});
        register_maintenance_area();
    }
    void TearDown() override
    {
        set_command_services({});
        StarterTest::TearDown();
    }
    static bool stored_two_years()
    {
        db::Found<SystemStatus> stored = db::find_by_id<SystemStatus>(company_state().company_index + 1);
        EXPECT_TRUE(stored);
        return stored && stored->flags.has(SystemStatus::Flags::two_years_open);
    }
};

// The expert commands force the two open years on and off in the stored status,
// and leave its other flags as they were.
TEST_F(DoubleYear, TheExpertCommandsSetAndClearTheTwoOpenYears)
{
    SystemStatus before = company_state().status;
    ASSERT_FALSE(stored_two_years());
    EXPECT_EQ(run_command(Tag("DOPP")), 0);
    EXPECT_TRUE(stored_two_years());
    EXPECT_TRUE(company_state().status.flags.has(SystemStatus::Flags::two_years_open));
    EXPECT_EQ(run_command(Tag("SING")), 0);
    EXPECT_FALSE(stored_two_years());
    EXPECT_EQ(company_state().status.flags.bits(), before.flags.bits());
}

} // namespace
} // namespace velto::testing
