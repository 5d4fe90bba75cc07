#pragma once
// The shell opened on a new archive with its starter data (chart of accounts,
// causals, deposit titles, fixed codes), two warehouses, and the archives of
// movements, articles and agreements described beside them.

#include "app/shell/company.h"
#include "database/new_archive.h"
#include "database/starter/starter_data.h"
#include "records/agent.h"
#include "records/allocation_rule.h"
#include "records/article.h"
#include "records/framework_agreement.h"
#include "records/open_item.h"
#include "records/stock_movement.h"
#include "records/stock_movement_row.h"
#include "shell_fixture.h"

namespace velto::testing {

inline DayNumber day(int d, int m, int y = 2026)
{
    return DayNumber::from_date(d, m, y).value();
}

class StarterTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        for (const db::starter::Table& table : db::starter::tables())
            EXPECT_EQ(db::Server::instance().describe(db::archive_desc(table.layout)), 0);
        for (const ArchiveLayout& layout :
             {Agent::archive, AllocationRule::archive, Article::archive, FrameworkAgreement::archive,
              OpenItem::archive, StockMovement::archive, StockMovementRow::archive})
            EXPECT_EQ(db::Server::instance().describe(db::archive_desc(layout)), 0);
        archive_spec = folder.spec("Rossi.vtqm");
        ASSERT_EQ(system_path(archive_spec, archive_path), 0);
        ASSERT_EQ(db::create_archive(archive_path, {"Ferramenta Rossi", "01234567890", 2026, 1, 2}), 0);
        ASSERT_EQ(open(), 0);
        reports().clear();
    }

    // The company's status or fixed codes changed and written back.
    template <typename R, typename Change>
    void change(R& record, Change edit)
    {
        edit(record);
        ASSERT_TRUE(succeeded(db::put(record, company_state().company_index + 1)));
    }
};

} // namespace velto::testing
