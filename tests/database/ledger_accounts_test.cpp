/*
 * Checks the rules that guard ledger accounts, parties and posting tables, and how balances follow
 * when such records change. The tests send cards or single records to the database and compare the
 * answer, an id or zero on success and a message code on refusal. Entries posted through the
 * journal fixture put accounts and codes in use, after which the fields that steer posting must be
 * refused. Balances are then read back from the accounts and parties to see where the amounts
 * went.
 */
#include "journal_fixture.h"
#include "records/accounting_causal.h"
#include "records/fixed_codes.h"
#include "records/vat_code.h"
#include "resources/shell/accounting_messages.h"

namespace velto::testing {
namespace {

using Level = LedgerAccount::Level;

class LedgerAccounts : public JournalTest
{
protected:
    // Text and level are given apart so that a test can pair a code with a level it does not fit.
    // The result is the new id or the refusal.
    static Result add_account(std::string_view text, Level level)
    {
        db::CardOf<LedgerAccount> card;
        card.master.code.assign_cut(text);
        card.master.level = level;
        card.master.description.assign_cut("Conto " + std::string(text));
        return db::add_card(card);
    }
    // Builds the card without storing it. The position is taken as given, even one out of range,
    // since the tests watch what the add makes of it.
    static db::CardOf<CustomerSupplier> card_of(std::string_view text, int16_t position)
    {
        db::CardOf<CustomerSupplier> card;
        card.master.code.assign_cut(text);
        card.master.summary_account_position = position;
        return card;
    }
    // Reads the master record alone; the card's other parts stay as constructed.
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
    // The order of the cases matters, since accepted accounts become parents for later ones: "10"
    // must be stored before "10.01", and that before "10.01.001". "11.01" fails because no "11"
    // was added, and "10.02.001" because "10.02" was not.
    for (const Case& c : std::initializer_list<Case>{
             {"10", Level::master, 0},
             {"10.01", Level::master, msg::account_code_unfit},
             {"10.01", Level::account, 0},
             {"11.01", Level::account, msg::upper_level_missing},
             {"10.01.001", Level::sub_account, 0},
             {"10.01.001.1", Level::sub_account, msg::account_code_unfit},
             {"10.02.001", Level::sub_account, msg::upper_level_missing},
             {"10.02", Level::sub_account, msg::account_code_unfit},
             {"10:03", Level::account, msg::upper_level_missing}, // only "." cuts the master account
         }) {
        Result added = add_account(c.code, c.level);
        // A successful add answers with an id, which is folded to 0 to match the table. A refusal
        // is compared as it came, so an unexpected id shows up as a mismatch.
        EXPECT_EQ(c.expected == 0 ? (added > 0 ? Result{0} : added) : added, c.expected) << c.code;
    }
}

TEST_F(LedgerAccounts, APostedAccountKeepsItsCodeAndLevel)
{
    // Posting this entry is what puts 03.02.001 in use; the refusals below depend on it.
    post(general_entry("GIRO", jan(10), {{"03.02.001", "03.01.001", "100"}}));
    db::CardOf<LedgerAccount> bank{account("03.02.001")};
    int32_t id = bank.master.header.id;
    bank.master.level = Level::account;
    EXPECT_EQ(db::update_card(bank, id), msg::fixed_while_in_use);
    // The account is read afresh before each attempt so that one field alone differs from the
    // stored record. Otherwise the refused level would travel with the new code and hide which of
    // them was refused.
    bank = {account("03.02.001")};
    bank.master.code.assign_cut("03.02.009");
    EXPECT_EQ(db::update_card(bank, id), msg::fixed_while_in_use);
    bank = {account("03.02.001")};
    bank.master.description.assign_cut("Banca di Prova");
    EXPECT_EQ(db::update_card(bank, id), 0) << "its other fields may change";
}

TEST_F(LedgerAccounts, APartysCodeSaysItsSideAndItsPositionStaysOnIt)
{
    // The codes that begin with C or F are accepted below; X names neither side.
    auto refused = card_of("X00001", 1);
    EXPECT_EQ(db::add_card(refused), msg::party_code_unfit);
    auto customer = card_of("C00001", 7);
    int32_t id = db::add_card(customer);
    ASSERT_GT(id, 0);
    // Position 7 on a customer is brought to 1, and position 0 on a supplier to 6, the value each
    // side falls back to here.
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
    // The customer's line carries net plus VAT, 1000 + 220 = 1220, on the debit side of the
    // summary account at position 1.
    EXPECT_EQ(totals("02.01.001"), (Totals{"1220", "0"}));
    // The stored card is read back first, so the update changes the position and nothing else.
    auto moved = read_party(id);
    moved.master.summary_account_position = 2;
    ASSERT_EQ(db::update_card(moved, id), 0);
    // The old account must drop to zero as the new one rises, which shows that the lines moved and
    // were not counted twice.
    EXPECT_EQ(totals("02.01.001"), (Totals{"0", "0"}));
    EXPECT_EQ(totals("02.01.002"), (Totals{"1220", "0"}));

    auto opening = card_of("C00002", 1);
    opening.master.year_start(0).debit = eur("500");
    ASSERT_GT(db::add_card(opening), 0);
    EXPECT_EQ(account("02.01.001").year_start(0).debit, eur("500")) << "the starting line";
    // The total is 500 and not 1720, because the 1220 of the first customer has already moved to
    // 02.01.002.
    EXPECT_EQ(totals("02.01.001"), (Totals{"500", "0"})) << "and the running one";
}

} // namespace
} // namespace velto::testing

namespace velto::testing {
namespace {

// The carry-forward folds rows into the starting lines and removes their
// entries without posting; its end makes the VAT totals and opening nets whole.
TEST_F(LedgerAccounts, TheEndOfTheCarryForwardSettlesVatTotalsAndOpeningNets)
{
    add_party("C00001", 1);
    int32_t sale = post(vat_document("FV", "C00001", jan(10), "1", {{"08.01.001", "1000", "22", "220"}}));
    post(vat_document("FV", "C00001", jan(11), "2", {{"08.01.001", "100", "22", "22"}}));
    int32_t opening =
        post(general_entry("APE", jan(1), {{"03.02.001", "#", "300"}, {"#", "09.01.001", "300"}}));
    // Both removals have to fall between setting and clearing flag 2, which makes them part of the
    // carry-forward. The checks come after the clear, because that is when the totals are settled.
    ASSERT_EQ(VDXSetCommonFlag(2), 0);
    ASSERT_EQ(VDXKillArchFromRecID(JournalEntry::tag, sale), 0);
    ASSERT_EQ(VDXKillArchFromRecID(JournalEntry::tag, opening), 0);
    ASSERT_EQ(VDXClearCommonFlag(2), 0);
    CustomerSupplier customer = party("C00001");
    // Both sales stay in the running total, 220 + 22 = 242, although the first entry is gone. The
    // starting total takes the removed sale alone: 220 of VAT and one document.
    EXPECT_EQ(customer.vat_totals[0].vat, eur("242")) << "the running totals stay";
    EXPECT_EQ(customer.vat_totals[1].vat, eur("220")) << "the starting ones hold what was folded";
    EXPECT_EQ(customer.vat_totals[1].document_count, 1);
    EXPECT_TRUE(account("03.02.001").year_balances[0].opening_balance.is_zero());
}

} // namespace
} // namespace velto::testing

namespace velto::testing {
namespace {

// Sends one record's bytes as a write request and returns the status, 0 when accepted. The header
// id says which stored record is overwritten, so callers pass a changed copy of a record they have
// read.
template <typename R>
Result write_single(const R& record)
{
    db::CardBytes bytes{
        R::tag, record.header.id, 0, {reinterpret_cast<const unsigned char*>(&record), sizeof record}};
    return db::send_card(db::RequestCode::write_record, false, bytes).status;
}

// While entries use a causal, VAT code, register or summary account, the
// fields that decided how they were posted stay as they are.
TEST_F(LedgerAccounts, WhatPostedEntriesDependOnCannotChange)
{
    add_party("C00001", 1);
    auto causal = db::find<AccountingCausal>(1, key_of(code<4>("FV")));
    auto book = db::find<VatRegister>(1, key_of(code<2>("01")));
    auto rate = db::find<VatCode>(1, key_of(code<4>("22")));
    ASSERT_TRUE(causal && book && rate);
    // The same kind of change is tried before anything is posted and goes through. The original is
    // then written back, so the document below is posted with the causal as it was.
    AccountingCausal unused_kind = *causal;
    unused_kind.kind = AccountingCausal::Kind::customer_credit_note;
    EXPECT_EQ(write_single(unused_kind), 0) << "no entry uses it yet";
    ASSERT_EQ(write_single(*causal), 0);
    // This one document puts the causal, register, VAT code and accounts in use, and the refusals
    // that follow rest on it.
    post(vat_document("FV", "C00001", jan(10), "1", {{"08.01.001", "100", "22", "22"}}));

    AccountingCausal handled = *db::find<AccountingCausal>(1, key_of(code<4>("FV")));
    handled.open_item_management = AccountingCausal::OpenItemManagement::none;
    EXPECT_EQ(write_single(handled), msg::fixed_while_in_use);
    // Reading again drops the refused change; kept in the copy, it would make the description
    // update fail as well.
    handled = *db::find<AccountingCausal>(1, key_of(code<4>("FV")));
    handled.description.assign_cut("Fattura emessa");
    EXPECT_EQ(write_single(handled), 0) << "its other fields may change";
    VatRegister purchases = *db::find<VatRegister>(1, key_of(code<2>("01")));
    purchases.kind = VatRegister::Kind::purchases;
    EXPECT_EQ(write_single(purchases), msg::fixed_while_in_use);
    VatCode exempt = *rate;
    exempt.vat_list_kind = VatCode::VatListKind::exempt;
    EXPECT_EQ(write_single(exempt), msg::fixed_while_in_use);
    FixedCodes fixed{};
    ASSERT_EQ(VDXGetRecordFromRecID(FixedCodes::tag, 1, &fixed, sizeof fixed), 0);
    FixedCodes moved = fixed;
    moved.customer_summary_accounts[0].assign_cut("02.01.003");
    EXPECT_EQ(write_single(moved), msg::fixed_while_in_use) << "the summary account holds its parties' lines";
    // Starting again from the stored codes undoes the change to slot 0. Slot 4 now gets 08.01.001,
    // which the document posted to directly as its revenue row.
    moved = fixed;
    moved.customer_summary_accounts[4].assign_cut("08.01.001");
    EXPECT_EQ(write_single(moved), msg::fixed_while_in_use) << "an account posted to by itself";
}

} // namespace
} // namespace velto::testing
