// The euro recalculation of a company kept in lire mends the euro halves that
// a plain write spoilt, and leaves the books agreeing with the journal.
#include "../procedures/procedures_fixture.h"
#include "app/procedures/balance_check.h"
#include "app/procedures/exposure_check.h"
#include "app/procedures/reconciliation.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "business/amounts.h"
#include "database/euro_recalc.h"
#include "records/open_item.h"
#include "records/open_item_row.h"

namespace velto::testing {
namespace {

class EuroRecalcBooks : public ProceduresTest
{
protected:
    void SetUp() override
    {
        ProceduresTest::SetUp();
        SystemStatus kept = status();
        kept.current_year_currency = kept.previous_year_currency = 1;
        kept.lire_amount_decimals = 0;
        // The record id is the company index plus one, so index 0 is record 1. The status is
        // written and then copied into the company state, so that the stored and the loaded one
        // agree.
        ASSERT_GT(db::put(kept, company_state().company_index + 1), 0);
        company_state().status = kept;
    }
    static std::vector<OpenItem> open_items()
    {
        std::vector<OpenItem> items;
        db::Scan<OpenItem> scan(1);
        for (const OpenItem& item : scan.records())
            items.push_back(item);
        // A read error also ends the loop, so without this check a list cut short would pass for
        // the whole.
        EXPECT_EQ(scan.error(), 0);
        return items;
    }
    static void books_agree()
    {
        BalanceDifferences balances = find_balance_differences(true);
        EXPECT_EQ(balances.error, 0);
        // The text after << is evaluated only when the expectation fails, that is when the list
        // has a front.
        EXPECT_TRUE(balances.accounts.empty()) << balances.accounts.front().code;
        std::vector<PartyDifference> parties = find_reconciliation_differences();
        EXPECT_TRUE(parties.empty()) << parties.front().code;
        // This check corrects what it finds, so a count of zero means that nothing had to be
        // changed.
        ExposureCheck exposure = correct_customer_exposure();
        EXPECT_EQ(exposure.corrected, 0) << exposure.log;
    }
};

TEST_F(EuroRecalcBooks, SpoiltEuroHalvesComeBackFromTheLireAndTheBooksStillAgree)
{
    post_a_seeded_year();
    std::vector<OpenItem> posted = open_items();
    ASSERT_GT(posted.size(), 10u);
    // Each item is copied, so posted keeps the figures from before the damage for the comparison
    // below; only the euro halves are zeroed, and the lire ones stay as the source to recompute
    // from.
    for (OpenItem item : posted) {
        item.total.euro = item.balance.euro = Amount{};
        ASSERT_GT(db::put(item, item.header.id), 0);
    }

    db::EuroRecalcOutcome outcome;
    ASSERT_EQ(db::recalc_euro(~0u, company_state().company_index + 1, program_state().exchange_rate,
                              company_state().warehouse_ref, outcome),
              0);
    EXPECT_EQ(outcome.companies, 1);
    EXPECT_GE(outcome.records, static_cast<int64_t>(posted.size()));
    business::CompanySettings company = company_settings();
    // Items are paired by id. The total's lire must be untouched, and the expected euro is
    // converted anew from the stored lire rather than taken from the old record.
    for (const OpenItem& item : open_items()) {
        auto before =
            std::ranges::find(posted, item.header.id, [](const OpenItem& p) { return p.header.id; });
        ASSERT_NE(before, posted.end());
        EXPECT_EQ(item.total.lire, before->total.lire);
        EXPECT_EQ(item.total.euro, business::convert_amount_to_euro(company, item.total.lire));
        EXPECT_EQ(item.balance.euro, business::convert_amount_to_euro(company, item.balance.lire));
    }
    books_agree();
    EXPECT_EQ(messages(), std::vector<Result>{});
}

} // namespace
} // namespace velto::testing
