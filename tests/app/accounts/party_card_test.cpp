// The customers and suppliers card over a real archive: what a save writes of
// the balances the server keeps, the summary account of a supplier, a copy's
// figures, and the code and bank checks of the page.

#include "accounts_fixture.h"
#include "app/accounts/bank_codes.h"
#include "app/accounts/party_card.h"
#include "app/cards/card_requests.h"
#include "app/shell/lookups.h"
#include "resources/accounts/account_messages.h"
#include "resources/accounts/customers.h"
#include "resources/program_resources.h"
#include "resources/shell/accounting_messages.h"
#include "resources/shell/messages.h"
#include "ui/grid/grid_item.h"
#include "ui/grid/layout.h"

namespace velto::testing {
namespace {

using T = CustomerPage::tags;

// Tests the customers and suppliers card against records really stored. Most tests store a party
// with stored_party(), show it or start a new one, act on the page, and then look at the page or
// at the record read back. A posting can be slipped in between showing and saving to see whose
// figures survive. The remaining tests, without this fixture, check the copying of VAT totals and
// the layout of the page.
class PartyCardTest : public AccountsTest
{
protected:
    void SetUp() override
    {
        AccountsTest::SetUp();
        view = &open_view<CustomerPageBuffer>(CustomerSupplier::tag);
    }

    // The debit is also the balance, as no credit is set. The summary account position is 8 for
    // customers and suppliers alike; the test of a supplier's summary account relies on that
    // number.
    int32_t stored_party(std::string_view code, int64_t debit_cents)
    {
        CustomerSupplier party = blank_record<CustomerSupplier>();
        RLClearRecord(record_image(party));
        party.apply_defaults();
        party.code.assign_cut(code);
        party.name.assign_cut("Ferramenta Bianchi");
        party.year_totals(0).debit = euros(debit_cents);
        party.year_totals(0).balance = euros(debit_cents);
        set_member(party, &CustomerSupplier::summary_account_position, int16_t{8});
        return add(party);
    }

    // A posting reaches the stored record while the card is open.
    void post_meanwhile(int32_t id, int64_t debit_cents)
    {
        // The record is read afresh so that the posting adds to what is stored, and the balance is
        // worked out again from debit and credit to keep the three in step.
        CustomerSupplier party = stored<CustomerSupplier>(id);
        party.year_totals(0).debit = party.year_totals(0).debit + euros(debit_cents);
        party.year_totals(0).balance = party.year_totals(0).debit - party.year_totals(0).credit;
        ASSERT_TRUE(succeeded(db::put(party, id)));
    }

    TypedPageView<CustomerPageBuffer>* view = nullptr;
};

// The page still shows 100.00 when 50.00 more is posted. Only the name was changed, so the save
// must leave the stored 150.00 alone and not write back the figure it read on opening.
TEST_F(PartyCardTest, APostingMadeWhileTheCardIsOpenStaysAfterItsSave)
{
    int32_t id = stored_party("C00001", 10000);
    show_stored_record(*desc, *view, id);
    EXPECT_EQ(view->page.current_debit, euros(10000));

    post_meanwhile(id, 5000);
    view->page.name.assign_cut("Ferramenta Bianchi S.n.c.");
    view->changed = true;
    save_card(*desc, *view);

    CustomerSupplier saved = stored<CustomerSupplier>(id);
    EXPECT_EQ(saved.name.view(), "Ferramenta Bianchi S.n.c.");
    EXPECT_EQ(saved.year_totals(0).debit, euros(15000));
}

// The counterpart of a posting made meanwhile: a total the user typed over is written, while the
// VAT total on the same page, shown but untouched, keeps its stored value.
TEST_F(PartyCardTest, ABalanceTypedOverIsWrittenAndTheOthersStay)
{
    int32_t id = stored_party("C00001", 10000);
    CustomerSupplier before = stored<CustomerSupplier>(id);
    before.vat_totals[0].taxable = euros(7700);
    ASSERT_TRUE(succeeded(db::put(before, id)));
    show_stored_record(*desc, *view, id);
    EXPECT_EQ(view->page.first_taxable, euros(7700));

    view->page.current_debit = euros(12000);
    EXPECT_EQ(view->leave(T::current_debit), 0);
    // Leaving the debit works out the balance again: 120.00 less a credit of zero.
    EXPECT_EQ(view->page.current_balance, euros(12000));
    save_card(*desc, *view);

    CustomerSupplier saved = stored<CustomerSupplier>(id);
    EXPECT_EQ(saved.year_totals(0).debit, euros(12000));
    EXPECT_EQ(saved.vat_totals[0].taxable, euros(7700));
}

// Each of the two VAT blocks shows its own year's totals and gives them back whole.
TEST(PartyVatTotals, EachBlockShowsAndCollectsItsOwnYear)
{
    // Gives each of the ten members its own number: with a base of 100 the amounts run from 100 to
    // 107, the other year's count is 108 and the count 109. With 200 for the second block no
    // number occurs twice, so a swapped member or block shows up.
    auto totals = [](int64_t base) {
        VatTotals t{};
        Amount* amounts[] = {&t.taxable_other_year,     &t.taxable,     &t.exempt_other_year, &t.exempt,
                             &t.non_taxable_other_year, &t.non_taxable, &t.vat_other_year,    &t.vat};
        for (Amount* amount : amounts)
            *amount = euros(base++);
        set_member(t, &VatTotals::document_count_other_year, static_cast<int16_t>(base++));
        // The base has been raised nine times by now, so this count is the starting base plus 9.
        set_member(t, &VatTotals::document_count, static_cast<int16_t>(base));
        return t;
    };
    const VatTotals first = totals(100), second = totals(200);
    CustomerPageBuffer page{};
    show_vat_totals(page, first, second);
    EXPECT_EQ(page.first_exempt_other_year, euros(102));
    EXPECT_EQ(page.second_vat, euros(207));
    EXPECT_EQ(get_member(page, &CustomerPageBuffer::first_count), 109);
    EXPECT_EQ(get_member(page, &CustomerPageBuffer::second_count_other_year), 208);

    // Both start zeroed, so a member that is not collected stays zero and fails the comparison of
    // the whole structure.
    VatTotals back_first{}, back_second{};
    collect_vat_totals(page, back_first, back_second);
    EXPECT_EQ(std::memcmp(&back_first, &first, sizeof first), 0);
    EXPECT_EQ(std::memcmp(&back_second, &second, sizeof second), 0);
}

// The locks follow the record shown, not only a change made by hand: a natural person has the
// surname open, any other party has it locked. The option being set means locked.
TEST_F(PartyCardTest, AStoredRecordsChoicesLockItsFieldsOnceItIsShown)
{
    int32_t id = stored_party("C00001", 0);
    CustomerSupplier party = stored<CustomerSupplier>(id);
    set_member(party, &CustomerSupplier::natural_person, YesNo::yes);
    ASSERT_TRUE(succeeded(db::put(party, id)));
    show_stored_record(*desc, *view, id);
    EXPECT_EQ(view->options[T::surname] & field_opt_set, 0u);
    EXPECT_EQ(view->options[T::region] & field_opt_set, 0u); // an Italian party has its region

    // The second party is shown in the same view, so the surname left open by the first has to be
    // locked again.
    party = stored<CustomerSupplier>(stored_party("C00002", 0));
    show_stored_record(*desc, *view, party.header.id);
    EXPECT_EQ(view->options[T::surname] & field_opt_set, field_opt_set);
}

// The record holds 8, but the page counts positions within the suppliers' own accounts and shows
// 3. The save must turn it back, or each pass through the card would shift the stored account.
TEST_F(PartyCardTest, ASupplierShowsItsSummaryAccountAmongTheSuppliersOnes)
{
    int32_t id = stored_party("F00001", 0);
    show_stored_record(*desc, *view, id);
    EXPECT_EQ(get_member(view->page, &CustomerPageBuffer::summary_account_position), 3);

    view->changed = true;
    save_card(*desc, *view);
    EXPECT_EQ(get_member(stored<CustomerSupplier>(id), &CustomerSupplier::summary_account_position), 8);
}

// What describes the party is copied; what has been posted to it, here 100.00, is not.
TEST_F(PartyCardTest, ACopyStartsWithoutTheFiguresTheServerKeeps)
{
    int32_t id = stored_party("C00001", 10000);
    show_stored_record(*desc, *view, id);
    duplicate_card(*desc, *view);
    EXPECT_TRUE(view->page.current_debit.is_zero());
    EXPECT_TRUE(view->page.current_balance.is_zero());
    EXPECT_EQ(view->page.name.view(), "Ferramenta Bianchi");
}

// "C" has nothing after its letter and "X123" has a wrong one. "C1" shows that fewer than five
// characters will do. "C00001" has the right form and is refused only because that party is
// stored.
TEST_F(PartyCardTest, ACodeIsACustomersOrASuppliersLetterAndUpToFiveMore)
{
    stored_party("C00001", 0);
    struct Case
    {
        std::string_view code;
        Result answer;
    } cases[] = {{"C", msg::party_code_unfit},
                 {"X123", msg::party_code_unfit},
                 {"C1", 0},
                 {"F12345", 0},
                 {"C00001", msg::duplicate_code}};
    // The page holds a new record, so the stored C00001 counts as another party's code and not its
    // own.
    start_new_record(*desc, *view);
    for (const Case& c : cases) {
        view->page.code.assign_cut(c.code);
        EXPECT_EQ(view->leave(T::code), c.answer) << c.code;
    }
}

// One field left sets two things: the member state's index is looked up from the country, and the
// region is locked or opened. Going from 86 to 112 on one page shows that the lock is also taken
// off.
TEST_F(PartyCardTest, TheCountryGivesTheMemberStateAndTheRegion)
{
    start_new_record(*desc, *view);
    set_member(view->page, &CustomerPageBuffer::country, int16_t{86});
    EXPECT_EQ(view->leave(T::country), 0);
    EXPECT_EQ(static_cast<int>(get_member(view->page, &CustomerPageBuffer::eu_country)), 30);
    EXPECT_EQ(view->options[T::region] & field_opt_set, field_opt_set); // locked

    set_member(view->page, &CustomerPageBuffer::country, int16_t{112});
    EXPECT_EQ(view->leave(T::country), 0);
    EXPECT_EQ(static_cast<int>(get_member(view->page, &CustomerPageBuffer::eu_country)), 9);
    EXPECT_EQ(view->options[T::region] & field_opt_set, 0u);
}

TEST_F(PartyCardTest, WrongBankCoordinatesAndAnAddressWithoutItsNameWarn)
{
    Bank bank = blank_record<Bank>();
    RLClearRecord(record_image(bank));
    bank.code.assign_cut("B00001");
    bank.abi.assign_cut("05428");
    bank.cab.assign_cut("11101");
    add(bank);
    start_new_record(*desc, *view);
    view->page.code.assign_cut("C1");
    view->page.bank_code.assign_cut("B00001");
    view->page.bank_account.assign_cut("000000123456");
    // The bank's code was never left by itself; leaving the account is enough to bring in the
    // bank's ABI and CAB and work out the letter.
    EXPECT_EQ(view->leave(T::bank_account), 0);
    EXPECT_EQ(view->page.cin.view(), "X");
    EXPECT_EQ(view->page.iban_account.view(), "000000123456");

    view->page.cin.assign_cut("A");
    EXPECT_EQ(view->final_check(), msg::invalid_bank_code);
    // The right letter is put back first, because the final check gives one answer at a time and
    // the bank's would hide the address's.
    view->page.cin.assign_cut("X");
    // A town is entered for the destination but no name, which is what the second warning is
    // about.
    view->page.destination_town.assign_cut("Milano");
    EXPECT_EQ(view->final_check(), msg::address_without_name);
}

// The first call creates the bank and fills the party's page from the parts of the IBAN. The
// second finds a bank with that IBAN already on file and must not add another, so one entry is
// counted.
TEST_F(PartyCardTest, TheNewIbanMakesItsBankOnceAndFillsTheCard)
{
    start_new_record(*desc, *view);
    view->page.code.assign_cut("C12");
    NewIbanPageBuffer iban{};
    RLClearRecord(record_image(iban));
    iban.iban.assign_cut("IT60X0542811101000000123456");
    // The code that bank_code_seed() would propose for party C12.
    iban.bank_code.assign_cut("B12000");
    iban.description.assign_cut("Banca B12000");
    take_new_iban(*desc, iban);
    take_new_iban(*desc, iban);

    EXPECT_EQ(db::count_entries(Bank::tag, 1), 1);
    db::Found<Bank> bank = find_bank_by_iban(iban.iban.view());
    ASSERT_TRUE(bank);
    EXPECT_EQ(bank->code.view(), "B12000");
    EXPECT_EQ(view->page.bank_code.view(), "B12000");
    EXPECT_EQ(view->page.iban_check_digits.view(), "60");
    EXPECT_EQ(view->page.cin.view(), "X");
    EXPECT_EQ(view->page.bank_account.view(), "000000123456");
}

// The payee takes the supplier's code with P for its letter, F00001 giving P00001, and its name.
// The two records then point at each other: the payee holds the supplier's code, and the supplier
// is stored with the payee's.
TEST_F(PartyCardTest, ASupplierWithFeesGetsItsPayeeWhenTheUserAgrees)
{
    start_new_record(*desc, *view);
    view->page.code.assign_cut("F00001");
    view->page.name.assign_cut("Studio Verdi");
    set_member(view->page, &CustomerPageBuffer::subject_to_withholding, YesNo::yes);
    // Set before the save, since the question is asked while save_card() runs.
    answer = 0; // Sì
    view->changed = true;
    save_card(*desc, *view);
    db::Found<Payee> payee = find_by_code(Payee::by_code, "P00001");
    ASSERT_TRUE(payee);
    EXPECT_EQ(payee->name.view(), "Studio Verdi");
    EXPECT_EQ(payee->supplier_code.view(), "F00001");
    db::Found<CustomerSupplier> supplier = find_by_code(CustomerSupplier::by_code, "F00001");
    ASSERT_TRUE(supplier);
    EXPECT_EQ(supplier->payee_code.view(), "P00001");

    // Once the payee's code is taken, a stored supplier's card keeps its payee blank.
    show_stored_record(*desc, *view, supplier->header.id);
    view->page.payee_code.clear();
    EXPECT_EQ(view->final_check(), msg::payee_exists);
    EXPECT_TRUE(view->page.payee_code.empty());
}

// The number is proposed when the record is started and confirmed only at the final check. Last
// used is 5, so C00006 is offered; once that is stored by someone else, the check moves on to
// C00007 and answers 0 instead of reporting a duplicate.
TEST_F(PartyCardTest, AnAutomaticCodeIsTheNextFreeNumberAtTheSave)
{
    SystemStatus& status = company_state().status;
    // The last number is kept both in the company's status and in the common data. Each is set in
    // memory and stored as well, so all the places the number may be read from agree on 5.
    set_member(status, &SystemStatus::automatic_party_codes, int16_t{1});
    set_member(status, &SystemStatus::last_party_number, int32_t{5});
    ASSERT_TRUE(succeeded(db::put(status, company_state().company_index + 1)));
    CommonData& common = company_state().common;
    set_member(common, &CommonData::last_party_number, int32_t{5});
    ASSERT_TRUE(succeeded(db::put(common, 1)));
    start_new_record(*desc, *view);
    EXPECT_EQ(view->page.code.view(), "C00006");

    stored_party("C00006", 0); // another station took it meanwhile
    EXPECT_EQ(view->final_check(), 0);
    EXPECT_EQ(view->page.code.view(), "C00007");
}

// The business-to-business password is typed masked, and kept out of the lists.
TEST(PartyPage, TheEbusinessPasswordIsMaskedAndNoListColumn)
{
    // No fixture runs here, so the resources have to be registered before the layout can be
    // loaded.
    register_program_resources();
    std::unique_ptr<GridLayout> layout = GRLoadLayout(grid::customer_page);
    ASSERT_TRUE(layout);
    auto field = std::find_if(layout->fields.begin(), layout->fields.end(),
                              [](const FieldDesc& f) { return f.tag == Tag("CFPW"); });
    // Has to stop the test: the position of the field is used next as an index into the cells,
    // which run parallel to the fields, and the end position has no cell.
    ASSERT_NE(field, layout->fields.end());
    EXPECT_TRUE(layout->cells[static_cast<size_t>(field - layout->fields.begin())].has(cell_password));
    // A field without a caption is offered to no list.
    auto info = std::find_if(std::begin(CustomerSupplier::info), std::end(CustomerSupplier::info),
                             [](const FieldInfo& f) { return f.tag == Tag("CFPW"); });
    ASSERT_NE(info, std::end(CustomerSupplier::info));
    EXPECT_TRUE(info->caption.empty());
}

} // namespace
} // namespace velto::testing
