#include "journal_fixture.h"

#include "resources/shell/accounting_messages.h"

namespace velto::testing {
namespace {

using Level = LedgerAccount::Level;

class LedgerAccounts : public JournalTest
{
protected:
    static Result add_account(std::string_view text, Level level)
    {
        db::CardOf<LedgerAccount> card;
        card.master.code.assign_cut(text);
        card.master.level = level;
        card.master.description.assign_cut("Conto " + std::string(text));
        return db::add_card(card);
    }
    static db::CardOf<CustomerSupplier> card_of(std::string_view text, int16_t position)
    {
        db::CardOf<CustomerSupplier> card;
        card.master.code.assign_cut(text);
        card.master.summary_account_position = position;
        return card;
    }
    db::CardOf<CustomerSupplier> read_party(int32_t id)
    {
        db::CardOf<CustomerSupplier> card;
        EXPECT_EQ(VDXGetRecordFromRecID(CustomerSupplier::tag, id, &card.master, sizeof card.master), 0);
        return card;
    }
};

TEST_F(LedgerAccounts, AnAccountsCodeFitsItsLevelAndItsParentsExist)
{
    struct Case
    {
        std::string_view code;
        Level level;
        Result expected;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"10", Level::master, 0},
             {"10.01", Level::master, msg::account_code_unfit},
             {"10.01", Level::account, 0},
             {"11.01", Level::account, msg::parent_account_missing},
             {"10.01.001", Level::sub_account, 0},
             {"10.01.001.1", Level::sub_account, msg::account_code_unfit},
             {"10.02.001", Level::sub_account, msg::parent_account_missing},
             {"10.02", Level::sub_account, msg::account_code_unfit},
         }) {
        Result added = add_account(c.code, c.level);
        EXPECT_EQ(c.expected == 0 ? (added > 0 ? 0 : added) : added, c.expected) << c.code;
    }
}

TEST_F(LedgerAccounts, APostedAccountKeepsItsCodeAndLevel)
{
    add_party("C00001", 1);
    post(general_entry("INC", jan(10), {{"03.02.001", "C00001", "100"}}));
    db::CardOf<LedgerAccount> bank{account("03.02.001")};
    int32_t id = bank.master.header.id;
    bank.master.level = Level::account;
    EXPECT_EQ(db::update_card(bank, id), db::record_in_use);
    bank = {account("03.02.001")};
    bank.master.code.assign_cut("03.02.009");
    EXPECT_EQ(db::update_card(bank, id), db::record_in_use);
    bank = {account("03.02.001")};
    bank.master.description.assign_cut("Banca di Prova");
    EXPECT_EQ(db::update_card(bank, id), 0) << "its other fields may change";
}

TEST_F(LedgerAccounts, APartysCodeSaysItsSideAndItsPositionStaysOnIt)
{
    auto refused = card_of("X00001", 1);
    EXPECT_EQ(db::add_card(refused), msg::party_code_unfit);
    auto customer = card_of("C00001", 7);
    int32_t id = db::add_card(customer);
    ASSERT_GT(id, 0);
    EXPECT_EQ(read_party(id).master.summary_account_position, 1);
    EXPECT_FALSE(read_party(id).master.created_date.is_null());
    auto supplier = card_of("F00001", 0);
    EXPECT_EQ(read_party(db::add_card(supplier)).master.summary_account_position, 6);
}

// A party's lines follow it to another summary account, and a starting
// balance typed on it goes to its summary account too.
TEST_F(LedgerAccounts, ThePartysLinesFollowItsSummaryAccount)
{
    int32_t id = add_party("C00001", 1);
    post(vat_document("FV", "C00001", jan(10), "1", {{"08.01.001", "1000", "22", "220"}}));
    EXPECT_EQ(totals("02.01.001"), (Totals{"1220", "0"}));
    auto moved = read_party(id);
    moved.master.summary_account_position = 2;
    ASSERT_EQ(db::update_card(moved, id), 0);
    EXPECT_EQ(totals("02.01.001"), (Totals{"0", "0"}));
    EXPECT_EQ(totals("02.01.002"), (Totals{"1220", "0"}));

    auto opening = card_of("C00002", 1);
    opening.master.balances[1].debit = eur("500");
    ASSERT_GT(db::add_card(opening), 0);
    EXPECT_EQ(account("02.01.001").balances[1].debit, eur("500")) << "the starting line";
    EXPECT_EQ(totals("02.01.001"), (Totals{"500", "0"})) << "and the running one";
}

} // namespace
} // namespace velto::testing
