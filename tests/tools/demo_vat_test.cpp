// The demonstration company keeps its VAT books as a person would: each month
// before the demo's day printed in final form on every VAT register, then
// settled, and nothing of the month the day falls in. Its last whole month
// goes through the bank: the suppliers paid by transfer by the month's payment
// run, the customers' bank receipts as bills sent and presented; the bills of
// the months before were paid.

#include "../database/stored_records.h"
#include "app/payments/maturities.h"
#include "database/db.h"
#include "database/server.h"
#include "database/vdx.h"
#include "records/bill.h"
#include "records/fixed_codes.h"
#include "records/journal_entry.h"
#include "records/open_item.h"
#include "records/system_status.h"
#include "records/vat_register.h"
#include "records/vat_settlement.h"
#include "tools/demo/demo_company.h"
#include "tools/demo/demo_vat.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

namespace velto {
namespace {

TEST(DemoVat, EveryMonthBeforeTheDayIsPrintedAndSettled)
{
    auto folder = std::filesystem::temp_directory_path() / ("velto-demo-vat-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "home");
    setenv("VELTO_HOME", (folder / "home").string().append("/").c_str(), 1);
    std::string path = (folder / "demo.vtqm").string();
    DayNumber until = DayNumber::from_date(15, 4, 2025).value();
    ASSERT_EQ(demo::make_demo_archive(path, 2025, until), 0);
    ASSERT_EQ(demo::settle_demo_vat(path, until, VELTO_DICTIONARY, folder.string()), 0);

    ASSERT_EQ(VDXServerLoadCompanyEx(path.c_str(), 0, 0, 0), 0);
    int32_t client = 0;
    ASSERT_GT(VDXInternalLogin(0, 0, 0, &client), 0);
    ASSERT_EQ(VDXClientSetCurrentAzienda(1), 0);
    DayNumber march_end = DayNumber::from_date(31, 3, 2025).value();
    std::vector<DayNumber> settled;
    for (const VatSettlement& settlement : testing::stored_records<VatSettlement>(1))
        settled.push_back(settlement.to_date);
    std::sort(settled.begin(), settled.end());
    EXPECT_EQ(settled, (std::vector<DayNumber>{DayNumber::from_date(31, 1, 2025).value(),
                                               DayNumber::from_date(28, 2, 2025).value(), march_end}));
    int registers = 0;
    for (const VatRegister& reg : testing::stored_records<VatRegister>(1)) {
        EXPECT_EQ(reg.last_printed_date, march_end) << reg.code.str();
        EXPECT_GT(reg.last_printed_page, 0) << reg.code.str();
        ++registers;
    }
    EXPECT_GT(registers, 1);
    db::Found<SystemStatus> status = db::find_by_id<SystemStatus>(1);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->last_vat_settlement_date, march_end);

    // The invoices' bills went to the bank: those of the earlier months were
    // paid; those of the bank month, and any a customer let wait, went with its file.
    int bills = 0, of_the_month = 0;
    DayNumber february_end = DayNumber::from_date(28, 2, 2025).value();
    std::set<std::string> instalments;
    for (const Bill& bill : testing::stored_records<Bill>(1)) {
        ++bills;
        EXPECT_TRUE(instalments
                        .insert(bill.customer_code.str() + bill.documents[0].document_number.str() +
                                std::to_string(bill.due_date.count()))
                        .second)
            << "one bill for each instalment: " << bill.header.id;
        EXPECT_TRUE(!bill.customer_code.empty() && !bill.bank_code.empty()) << bill.header.id;
        EXPECT_TRUE(bill.flags.has(Bill::Flags::issued) && bill.flags.has(Bill::Flags::presented))
            << bill.header.id;
        bool of_month = bill.documents[0].document_date > february_end;
        of_the_month += of_month && bill.documents[0].document_date <= march_end;
        EXPECT_FALSE(of_month && bill.flags.has(Bill::Flags::paid)) << bill.header.id;
    }
    EXPECT_GT(of_the_month, 0);
    EXPECT_GT(bills, of_the_month);
    for (const OpenItem& item : testing::stored_records<OpenItem>(1)) {
        if (!item.payment_terms_code.view().starts_with("BB") || item.party_code.view().front() != 'F')
            continue;
        Reads terms;
        for (const business::MaturityRecord& due : open_item_maturities(item, terms))
            EXPECT_FALSE(due.due_date <= march_end)
                << item.party_code.str() << " " << item.document_number.str() << " still owes an instalment";
        EXPECT_EQ(terms.error(), 0);
    }
    db::Found<FixedCodes> fixed = db::find_by_id<FixedCodes>(1);
    ASSERT_TRUE(fixed);
    int run_entries = 0;
    for (const JournalEntry& entry : testing::stored_records<JournalEntry>(1))
        run_entries +=
            entry.registration_date == march_end && entry.causal_code == fixed->payment_order_causal_code;
    EXPECT_GT(run_entries, 0);
    bool transfer_file = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        transfer_file |= entry.path().filename().string().find("Bonifici") != std::string::npos;
    EXPECT_TRUE(transfer_file);
    (void)VDXLogout();
    db::Server::instance().unload();
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace velto
