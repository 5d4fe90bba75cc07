// The bills' prints from the portfolio: what each kind of print takes, and
// the company banks' summary printed on its own.
#include "../print/archive_print_fixture.h"
#include "../shell/damaged_record.h"
#include "app/payments/bill_prints.h"
#include "app/print/print_state.h"
#include "records/bank.h"
#include "records/company_bank.h"
#include "records/customer_supplier.h"

namespace velto::testing {
namespace {

using business::BillPrint;

class BillPrints : public ArchivePrintTest
{
protected:
    void SetUp() override
    {
        for (const ArchiveLayout& layout : {Bank::archive, CompanyBank::archive, Bill::archive})
            EXPECT_EQ(db::Server::instance().describe(db::archive_desc(layout)), 0);
        ArchivePrintTest::SetUp();
        CompanyBank own{};
        own.code.assign_cut("BZ0001");
        own.description.assign_cut("Cassa Rurale di Prova");
        own.bank_account.assign_cut("000012345678");
        ASSERT_GT(db::put(own, 0), 0);
        db::CardOf<CustomerSupplier> party{blank_record<CustomerSupplier>()};
        party.master.code.assign_cut("C00001");
        party.master.name.assign_cut("Bianchi Mario");
        party.master.summary_account_position = 1;
        ASSERT_GT(db::add_card(party), 0);
        prompts().ask_text = [](std::string_view, Tag) { return 1; }; // "no": nothing marked
    }
    void TearDown() override
    {
        print_engine().forced = false;
        reset_prompts();
        ArchivePrintTest::TearDown();
    }

    static void add_bill(BillKind kind, std::string_view amount, bool issued)
    {
        Bill bill{};
        bill.customer_code.assign_cut("C00001");
        bill.company_bank_code.assign_cut("BZ0001");
        bill.due_date = day(30, 4);
        bill.kind = kind;
        bill.amount = {Amount{}, Amount::from_text(amount)};
        if (issued)
            bill.flags.set(Bill::Flags::issued);
        ASSERT_GT(db::put(bill, 0), 0);
    }
};

TEST_F(BillPrints, TheBankSummaryAloneListsNoBill)
{
    add_bill(BillKind::bank_receipt, "600,00", false);
    ASSERT_EQ(print_effects({.type = BillPrint::bank_summary}), 0);
    std::string text = printed();
    EXPECT_NE(text.find("Cassa Rurale di Prova"), std::string::npos) << text;
    EXPECT_EQ(text.find("Bianchi Mario"), std::string::npos) << text;
    EXPECT_EQ(text.find("Effetti:"), std::string::npos) << text;
}

// Ctrl and Shift held as the print starts take an issued bill's form again.
TEST_F(BillPrints, TheForcedModePrintsAnIssuedBillsFormAgain)
{
    add_bill(BillKind::bank_receipt, "600,00", true);
    add_bill(BillKind::bank_receipt, "500,00", false);
    for (bool forced : {false, true}) {
        print_engine().forced = forced; // as the dialog notes the keys
        ASSERT_EQ(print_effects({.type = BillPrint::receipt_forms}), 0);
        std::string text = printed();
        EXPECT_EQ(count_of(text, "Bianchi Mario"), forced ? 2 : 1) << text;
        EXPECT_EQ(text.find("600,00") != std::string::npos, forced) << text;
    }
}

// A customer that cannot be read is not printed blank on a form the bank takes.
TEST_F(BillPrints, ACustomerThatCannotBeReadPrintsNoForm)
{
    add_bill(BillKind::bank_receipt, "500,00", false);
    Bill bill = first_record<Bill>(Bill::by_id.number);
    bill.customer_code = first_record<CustomerSupplier>().code; // the one the damage reaches
    ASSERT_GT(db::put(bill, bill.header.id), 0);
    DamagedRecord damaged(archive_path, CustomerSupplier::tag);
    forget_reads_of(CustomerSupplier::archive);
    reports().clear();
    ASSERT_EQ(print_effects({.type = BillPrint::receipt_forms}), 0);
    EXPECT_EQ(printed().find("500,00"), std::string::npos) << printed();
    EXPECT_FALSE(reports().empty());
    reports().clear();
}

// The schedule goes to the bank with the account its bills are credited to.
TEST_F(BillPrints, ThePresentationScheduleNamesTheCompanyBanksAccount)
{
    add_bill(BillKind::bank_receipt, "600,00", true);
    PresentationRun run;
    run.selection = {"BZ0001", day(31, 12), business::kind_all, {}};
    ASSERT_EQ(print_presentation_schedule(run), 0);
    std::string text = printed();
    EXPECT_NE(text.find("600,00"), std::string::npos) << text;
    EXPECT_NE(text.find("000012345678"), std::string::npos) << text;
}

} // namespace
} // namespace velto::testing
