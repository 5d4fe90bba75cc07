// A look-up whose record cannot be read answers the failure, never "none":
// the cost centres an account takes and the sign a causal gives an open item
// were once worked out as if the record were not there.
#include "app/documents/document_numbers.h"
#include "app/documents/document_state.h"
#include "app/journal/journal_costs.h"
#include "app/payments/open_items.h"
#include "app/shell/damaged_record.h"
#include "app/shell/starter_fixture.h"
#include "database/stored_records.h"
#include "records/accounting_causal.h"
#include "records/document_type.h"
#include "records/ledger_account.h"

namespace velto::testing {
namespace {

using FailedLookups = StarterTest;

TEST_F(FailedLookups, AnAccountWhoseMasterCannotBeReadAnswersTheFailureNotNoCentres)
{
    LedgerAccount master = first_record<LedgerAccount>();
    ASSERT_EQ(master.level, LedgerAccount::Level::master);
    std::string sub_account;
    for (const LedgerAccount& account : stored_records<LedgerAccount>(LedgerAccount::by_code.number))
        if (account.level == LedgerAccount::Level::sub_account &&
            account.code.view().starts_with(master.code.view()))
            sub_account = std::string(account.code.view());
    ASSERT_FALSE(sub_account.empty());
    DamagedRecord damaged(archive_path, LedgerAccount::tag); // before any look-up keeps it in memory
    journal::CostKindFound found = journal::cost_kind_of(sub_account);
    EXPECT_TRUE(failed(found.error)) << sub_account;
    EXPECT_EQ(found.kind, journal::CostKind::none);
}

TEST_F(FailedLookups, ACausalThatCannotBeReadAnswersTheFailureNotARowsSign)
{
    AccountingCausal causal = first_record<AccountingCausal>();
    std::string code(causal.code.view());
    DamagedRecord damaged(archive_path, AccountingCausal::tag); // before any look-up keeps it in memory
    ItemRowSign sign = item_row_sign(code);
    EXPECT_TRUE(failed(sign.error)) << code;
    EXPECT_EQ(sign.sign, 0);
    EXPECT_EQ(item_row_sign("NESSUNA").error, 0) << "a causal that names nothing is no failure";
}

TEST_F(FailedLookups, ADocumentTypeThatCannotBeReadGivesNoNumberAndSaysWhy)
{
    std::string code(first_record<DocumentType>().code.view());
    DamagedRecord damaged(archive_path, DocumentType::tag);
    forget_reads_of(DocumentType::archive);
    reports().clear();
    EXPECT_FALSE(DocumentNumber::reserve(code));
    EXPECT_FALSE(reports().empty()) << "not a confirmation refused without a word";
    reports().clear();

    // A type that numbers with its counter proposes no number, never number 1
    // again, and lets no date through unchecked.
    ASSERT_TRUE(code == "01" || code == "02") << code;
    DocumentType lending{};
    lending.kind = code == "01" ? DocumentType::Kind::delivery_note : DocumentType::Kind::invoice;
    lending.last_number = {-1, -1};
    EXPECT_EQ(next_number_of_type(lending), 0);
    EXPECT_FALSE(reports().empty());
    EXPECT_TRUE(failed(check_date_after_last_of_type(lending, DayNumber::from_date(10, 3, 2026).value())));
    reports().clear();
}

} // namespace
} // namespace velto::testing
