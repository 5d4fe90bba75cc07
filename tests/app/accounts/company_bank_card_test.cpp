// The company banks card: the bank's branch shown from the bank named, the
// check letter and the IBAN worked out, and the credit left on each line.

#include "accounts_fixture.h"
#include "resources/accounts/account_messages.h"
#include "resources/accounts/banks.h"

namespace velto::testing {
namespace {

using B = CompanyBankPage::tags;

// Runs the company banks card on a page that already has a code, with one bank on file for it to
// name. Leaving the bank's code copies the branch onto the page; leaving the account and the check
// digits then works out the letter and the IBAN from what is there. The same figures must also
// appear when a stored record is shown.
class CompanyBankCardTest : public AccountsTest
{
protected:
    void SetUp() override
    {
        AccountsTest::SetUp();
        Bank bank = blank_record<Bank>();
        RLClearRecord(record_image(bank));
        bank.code.assign_cut("B00001");
        bank.description.assign_cut("Banca di Prova");
        bank.town.assign_cut("Milano");
        bank.abi.assign_cut("03069");
        bank.cab.assign_cut("09606");
        bank.iban_country.assign_cut("IT");
        add(bank);
        view = &open_view<CompanyBankPageBuffer>(CompanyBank::tag);
        start_new_record(*desc, *view);
        view->page.code.assign_cut("01");
    }
    TypedPageView<CompanyBankPageBuffer>* view = nullptr;
};

// The steps build on each other: the letter needs the ABI and CAB brought in by the bank's code,
// and the IBAN needs the letter as well as the check digits typed last.
TEST_F(CompanyBankCardTest, TheBankGivesItsBranchAndTheAccountItsIban)
{
    view->page.bank_code.assign_cut("B00001");
    EXPECT_EQ(view->leave(B::bank_code), 0);
    EXPECT_EQ(view->page.description.view(), "Banca di Prova");
    EXPECT_EQ(view->page.town.view(), "Milano");
    EXPECT_EQ(view->page.abi.view(), "03069");

    view->page.bank_account.assign_cut("000000123456");
    EXPECT_EQ(view->leave(B::bank_account), 0);
    EXPECT_EQ(view->page.cin.view(), "X");
    view->page.iban_check_digits.assign_cut("60");
    EXPECT_EQ(view->leave(B::iban_check_digits), 0);
    EXPECT_EQ(view->page.iban.view(), "IT60X0306909606000000123456");
    EXPECT_EQ(view->final_check(), 0);

    // A short account leaves a blank in the IBAN, which warns at the save.
    view->page.bank_account.assign_cut("0000123456");
    // Leaving the field accepts the ten characters; only the check before the save objects to
    // them.
    EXPECT_EQ(view->leave(B::bank_account), 0);
    EXPECT_EQ(view->final_check(), msg::invalid_bank_code);

    // Blanking the code takes the branch away too, so no details of the former bank stay on the
    // page.
    view->page.bank_code.clear();
    EXPECT_EQ(view->leave(B::bank_code), 0);
    EXPECT_TRUE(view->page.abi.empty());
    EXPECT_TRUE(view->page.description.empty());
}

// 10,000.00 granted less 2,500.00 used leaves 7,500.00. Leaving the used amount is enough to bring
// the available one up to date.
TEST_F(CompanyBankCardTest, TheCreditLeftIsTheGrantedLessTheUsed)
{
    view->page.subject_to_collection_granted.euro = euros(1000000);
    view->page.subject_to_collection_used.euro = euros(250000);
    EXPECT_EQ(view->leave(B::subject_to_collection_used), 0);
    EXPECT_EQ(view->page.subject_to_collection_available.euro, euros(750000));
}

// The test puts neither town nor IBAN into the record. The town is fetched through the bank's code
// and the IBAN put together again from the parts, without any field being left.
TEST_F(CompanyBankCardTest, AStoredCompanyBankShowsItsBranchAndIban)
{
    CompanyBank record = blank_record<CompanyBank>();
    RLClearRecord(record_image(record));
    record.code.assign_cut("02");
    record.bank_code.assign_cut("B00001");
    record.bank_account.assign_cut("000000123456");
    record.cin.assign_cut("X");
    record.iban_check_digits.assign_cut("60");
    int32_t id = add(record);
    show_stored_record(*desc, *view, id);
    EXPECT_EQ(view->page.town.view(), "Milano");
    EXPECT_EQ(view->page.iban.view(), "IT60X0306909606000000123456");
}

} // namespace
} // namespace velto::testing
