// The chart of accounts card: the form of a code at each level, its parents,
// the balances of a sub-account and what a save writes of them.

#include "accounts_fixture.h"
#include "resources/accounts/account_messages.h"
#include "resources/accounts/ledger_accounts.h"
#include "resources/shell/accounting_messages.h"
#include "resources/shell/messages.h"

namespace velto::testing {
namespace {

// Drives the chart of accounts card through a view that stands in for its window. account() puts
// records straight into the archive, at_level() starts a blank page at one of the levels 1 to 3,
// and leave() checks one field and answers 0 when it is accepted. The tests of stored figures go
// the longer way: a record is put, shown, changed on the page or behind the card's back, saved or
// copied. After a save, the stored record is read again rather than the page trusted.
class AccountCardTest : public AccountsTest
{
protected:
    // Writes the record without passing through the card, so neither the form of the code nor its
    // parents are checked here. Each record gets the type assets and the group code "07"; later
    // tests depend on both, one when a new sub-account takes over "07", another when an EU item of
    // costs is refused under an assets master.
    int32_t account(std::string_view code, LedgerAccount::Level level, std::string_view description)
    {
        LedgerAccount record = blank_record<LedgerAccount>();
        RLClearRecord(record_image(record));
        record.code.assign_cut(code);
        record.description.assign_cut(description);
        set_member(record, &LedgerAccount::level, level);
        set_member(record, &LedgerAccount::master_type, LedgerAccount::MasterType::assets);
        record.group_code.assign_cut("07");
        return add(record);
    }
    // The card switched to a level, as the kind popup does.
    template <class Buffer>
    TypedPageView<Buffer>& at_level(int level)
    {
        // The buffer is the caller's choice and nothing here compares it with the level, so it
        // must have room for the page of that level.
        TypedPageView<Buffer>& view = open_view<Buffer>(LedgerAccount::tag);
        // The kind is in place before the two events go out, and the new record is started only
        // after both, so the blank page belongs to the level asked for.
        desc->kind = level;
        (void)send_card_event(*desc, CARD_EV_SET_KIND, level);
        (void)send_card_event(*desc, CARD_EV_PAGES_READY);
        start_new_record(*desc, view);
        return view;
    }
};

// A code has as many parts as its level, divided by dots: "01.05" is too long for level 1 and too
// short for level 3. At level 2 an empty part is refused in the middle, at the start and at the
// end. The archive is empty here, so the one accepted case has to be a master, which needs no
// parent.
TEST_F(AccountCardTest, EachLevelHasTheFormOfItsCode)
{
    struct Case
    {
        int level;
        std::string_view code;
        Result answer;
    } cases[] = {
        {1, "01", 0},
        {1, "01.05", msg::account_code_unfit},
        {2, "01..05", msg::account_code_unfit},
        {2, ".01", msg::account_code_unfit},
        {2, "01.", msg::account_code_unfit},
        {3, "01.05", msg::account_code_unfit},
    };
    for (const Case& c : cases) {
        auto& view =
            at_level<SubAccountPageBuffer>(c.level); // the largest page; every page begins with its code
        view.page.code.assign_cut(c.code);
        // The same field tag serves for the code at all three levels, whichever page is shown.
        EXPECT_EQ(view.leave(AccountPage::tags::code), c.answer) << c.code;
    }
}

// Parents are found by cutting the code at its dots: 01.05.001 needs 01 and 01.05. Leaving the
// code both checks that they exist and fills in their descriptions.
TEST_F(AccountCardTest, AnAccountNeedsItsParentsOnFile)
{
    account("01", LedgerAccount::Level::master, "Immobilizzazioni");
    account("01.05", LedgerAccount::Level::account, "Impianti");
    auto& view = at_level<SubAccountPageBuffer>(3);
    // The form is right for level 3, so the answer can only come from the parents: neither 02 nor
    // 02.05 was added.
    view.page.code.assign_cut("02.05.001");
    EXPECT_EQ(view.leave(SubAccountPage::tags::code), msg::upper_level_missing);

    view.page.code.assign_cut("01.05.001");
    EXPECT_EQ(view.leave(SubAccountPage::tags::code), 0);
    EXPECT_EQ(view.page.master.view(), "Immobilizzazioni");
    EXPECT_EQ(view.page.account.view(), "Impianti");
    EXPECT_EQ(view.page.group_code.view(), "07"); // a new sub-account takes its account's

    // 01 and 01.05 are both on file, yet the answer concerns the form: two parts do not make a
    // sub-account.
    view.page.code.assign_cut("01.05");
    EXPECT_EQ(view.leave(SubAccountPage::tags::code), msg::account_code_unfit);
    // The cut stops at "." only: 01:05's master is looked up as 01:05.
    auto& account_view = at_level<AccountPageBuffer>(2);
    account_view.page.code.assign_cut("01:05");
    EXPECT_EQ(account_view.leave(AccountPage::tags::code), msg::upper_level_missing);
}

// The page is filled when the debit is 500.00 and the credit zero; a credit of 200.00 is then
// stored behind it. The save has to take the description from the page and the totals from the
// record as it now stands, or the credit would go back to zero.
TEST_F(AccountCardTest, ASaveKeepsThePostingsMadeWhileTheCardWasOpen)
{
    account("01", LedgerAccount::Level::master, "Immobilizzazioni");
    account("01.05", LedgerAccount::Level::account, "Impianti");
    int32_t id = account("01.05.001", LedgerAccount::Level::sub_account, "Macchinari");
    LedgerAccount posted = stored<LedgerAccount>(id);
    posted.year_totals(0).debit = euros(50000);
    ASSERT_TRUE(succeeded(db::put(posted, id)));

    auto& view = open_view<SubAccountPageBuffer>(LedgerAccount::tag);
    show_stored_record(*desc, view, id);
    // Nothing in this test sets the kind; the card takes it from the level of the record shown.
    EXPECT_EQ(desc->kind, 3);
    EXPECT_EQ(view.page.current_debit, euros(50000));
    EXPECT_EQ(view.page.account.view(), "Impianti");

    posted = stored<LedgerAccount>(id);
    posted.year_totals(0).credit = euros(20000);
    ASSERT_TRUE(succeeded(db::put(posted, id)));
    view.page.description.assign_cut("Macchinari e impianti");
    // The description was put into the buffer directly, not typed through the view, so the change
    // is flagged by hand.
    view.changed = true;
    save_card(*desc, view);

    LedgerAccount saved = stored<LedgerAccount>(id);
    EXPECT_EQ(saved.description.view(), "Macchinari e impianti");
    EXPECT_EQ(saved.year_totals(0).debit, euros(50000));
    EXPECT_EQ(saved.year_totals(0).credit, euros(20000));
    EXPECT_EQ(get_member(saved, &LedgerAccount::level), LedgerAccount::Level::sub_account);
}

TEST_F(AccountCardTest, ACopyOfASubAccountHasNoBalances)
{
    account("01", LedgerAccount::Level::master, "Immobilizzazioni");
    account("01.05", LedgerAccount::Level::account, "Impianti");
    int32_t id = account("01.05.001", LedgerAccount::Level::sub_account, "Macchinari");
    LedgerAccount posted = stored<LedgerAccount>(id);
    posted.year_totals(0).debit = euros(50000);
    posted.year_balances[0].opening_balance = euros(1000);
    ASSERT_TRUE(succeeded(db::put(posted, id)));
    auto& view = open_view<SubAccountPageBuffer>(LedgerAccount::tag);
    show_stored_record(*desc, view, id);
    // The copy is made from the record on show, so its debit of 500.00 and opening balance of
    // 10.00 are on the page just before this call and must be gone after it.
    duplicate_card(*desc, view);
    EXPECT_TRUE(view.page.current_debit.is_zero());
    EXPECT_TRUE(view.page.opening_balance.is_zero());
}

TEST_F(AccountCardTest, WhileThePreviousYearIsWorkedInItsLinesAreShownAndWritten)
{
    account("01", LedgerAccount::Level::master, "Immobilizzazioni");
    account("01.05", LedgerAccount::Level::account, "Impianti");
    int32_t id = account("01.05.001", LedgerAccount::Level::sub_account, "Macchinari");
    LedgerAccount posted = stored<LedgerAccount>(id);
    posted.year_totals(0).debit = euros(10000);
    posted.year_totals(1).debit = euros(30000);
    posted.year_balances[0].opening_balance = euros(100);
    posted.year_balances[1].opening_balance = euros(200);
    ASSERT_TRUE(succeeded(db::put(posted, id)));
    // This is company-wide state that the card reads, not part of the record, so it is raised
    // before the card is opened and lowered again at the end of the test.
    company_state().previous_year = true;

    auto& view = open_view<SubAccountPageBuffer>(LedgerAccount::tag);
    show_stored_record(*desc, view, id);
    EXPECT_EQ(view.page.current_debit, euros(30000));
    EXPECT_EQ(view.page.opening_balance, euros(200));
    view.page.current_debit = euros(35000);
    // The field is left before the save, as a user would leave it, so that the card takes the
    // debit as typed over.
    EXPECT_EQ(view.leave(SubAccountPage::tags::current_debit), 0);
    save_card(*desc, view);

    LedgerAccount saved = stored<LedgerAccount>(id);
    EXPECT_EQ(saved.year_totals(1).debit, euros(35000));
    EXPECT_EQ(saved.year_totals(0).debit, euros(10000));
    EXPECT_EQ(saved.year_balances[0].opening_balance, euros(100));
    company_state().previous_year = false;
}

// Two things are asked of an item on file: that it is a detail, and that its section agrees with
// the type of the account's master. B.II fails the first as a heading; C.1 is a detail but of
// costs, while master 01 is of assets. Z is not on file and is let through.
TEST_F(AccountCardTest, TheEuItemIsADetailOfAGroupOfTheMastersType)
{
    auto item = [](std::string_view code, EuBalanceItem::Level level, EuBalanceItem::Section section) {
        EuBalanceItem record = blank_record<EuBalanceItem>();
        RLClearRecord(record_image(record));
        record.code.assign_cut(code);
        set_member(record, &EuBalanceItem::level, level);
        set_member(record, &EuBalanceItem::section, section);
        add(record);
    };
    item("B", EuBalanceItem::Level::group, EuBalanceItem::Section::assets);
    item("B.II", EuBalanceItem::Level::heading, EuBalanceItem::Section::assets);
    item("B.II.1", EuBalanceItem::Level::detail, EuBalanceItem::Section::assets);
    item("C", EuBalanceItem::Level::group, EuBalanceItem::Section::costs);
    item("C.1", EuBalanceItem::Level::detail, EuBalanceItem::Section::costs);
    account("01", LedgerAccount::Level::master, "Immobilizzazioni"); // of assets
    auto& view = at_level<SubAccountPageBuffer>(3);
    // The code is set but never left, so the absence of 01.05 does not matter; only the master is
    // needed to compare types.
    view.page.code.assign_cut("01.05.001");
    struct Case
    {
        std::string_view item;
        Result answer;
    } cases[] = {
        {"B.II.1", 0}, {"B.II", msg::eu_item_not_detail}, {"C.1", msg::eu_item_other_type}, {"Z", 0}};
    for (const Case& c : cases) {
        view.page.eu_item_code.assign_cut(c.item);
        EXPECT_EQ(view.leave(SubAccountPage::tags::eu_item_code), c.answer) << c.item;
    }
}

} // namespace
} // namespace velto::testing
