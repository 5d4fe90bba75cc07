// An open item's open instalments, read from its own table or from its payment terms.

#include "../shell/damaged_record.h"
#include "../shell/starter_fixture.h"
#include "app/payments/maturities.h"
#include "records/payment_terms.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

// Fills just the euro figure and leaves the other at its default, so these tests speak of euro
// amounts alone.
AmountPair euro(std::string_view text)
{
    return {Amount{}, Amount::from_text(text)};
}

// The balance is given apart from the total, so an item can be partly settled. The kind of due
// date stays zeroed unless a test sets it.
OpenItem supplier_item(std::string_view total, std::string_view balance)
{
    OpenItem item{};
    item.party_code.assign_cut("F00001");
    item.document_number.assign_cut("12/A");
    item.document_date = day(15, 1);
    item.taxable = euro(total);
    item.total = euro(total);
    item.balance = euro(balance);
    return item;
}

class OpenItemMaturities : public StarterTest
{};

TEST_F(OpenItemMaturities, PresetInstalmentsOfACreditNoteStayNegative)
{
    // Total and balance are equal, so nothing has been settled and both halves of -610,00 stay
    // wholly open.
    OpenItem item = supplier_item("-1220,00", "-1220,00");
    item.due_date_kind = OpenItem::DueDateKind::preset;
    item.installments[0] = {day(28, 2), euro("-610,00")};
    item.installments[1] = {day(31, 3), euro("-610,00")};
    Reads reads;
    std::vector<business::MaturityRecord> records = open_item_maturities(item, reads, "BZ01");
    ASSERT_EQ(records.size(), 2u);
    for (const business::MaturityRecord& record : records) {
        EXPECT_EQ(record.open.euro.text(), "-610,00");
        EXPECT_EQ(record.party, "F00001");
        EXPECT_EQ(record.document_number, "12/A");
        EXPECT_EQ(record.bank, "BZ01");
    }
    EXPECT_EQ(records[1].due_date, day(31, 3));
}

TEST_F(OpenItemMaturities, UnknownTermsGiveOneInstalmentOnTheDocumentDate)
{
    OpenItem item = supplier_item("1220,00", "500,00");
    item.payment_terms_code.assign_cut("NOSUCH");
    Reads reads;
    std::vector<business::MaturityRecord> records = open_item_maturities(item, reads);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].due_date, day(15, 1));
    // The missing terms leave a single instalment: the whole total is scheduled, and the balance,
    // 500,00, is what remains open.
    EXPECT_EQ(records[0].scheduled.euro.text(), "1220,00");
    EXPECT_EQ(records[0].open.euro.text(), "500,00");
    // A code that is not found is no read failure, which is what separates this case from the next
    // test.
    EXPECT_EQ(reads.error(), 0);
}

TEST_F(OpenItemMaturities, TermsThatCannotBeReadGiveNoInstalmentButTheFailure)
{
    OpenItem item = supplier_item("1220,00", "500,00");
    // The code comes from terms that exist, and is read before the record is damaged.
    item.payment_terms_code = first_record<PaymentTerms>().code;
    DamagedRecord damaged(archive_path, PaymentTerms::tag);
    Reads reads;
    // An empty list alone would look like nothing due, so callers must look at the reads' error
    // too.
    EXPECT_TRUE(open_item_maturities(item, reads).empty()) << "not one on the document date";
    EXPECT_TRUE(failed(reads.error()));
}

} // namespace
} // namespace velto::testing
