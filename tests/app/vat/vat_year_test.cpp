// The VAT year rollover: the next year's party data and register protocols
// become the current year's, and the next year starts empty.
#include "../procedures/procedures_fixture.h"
#include "app/vat/register_print.h"
#include "app/vat/vat_year.h"
#include "records/customer_supplier.h"

namespace velto::testing {
namespace {

using VatYear = ProceduresTest;

TEST_F(VatYear, NextYearsDataBecomeTheCurrentYears)
{
    damage<CustomerSupplier>("C00001", [](CustomerSupplier& party) {
        party.vat_totals[0].taxable = eur("100");
        party.vat_totals[2].taxable = eur("700");
        party.vat_totals[3].document_count = 3;
    });
    VatRegister sales = *register_at(1);
    sales.last_protocol = 40;
    sales.next_year_last_protocol = 2;
    sales.next_year_last_protocol_date = day(5, 1, 2027);
    ASSERT_GT(db::put(sales, sales.header.id), 0);
    VatRegister purchases = *register_at(2);
    purchases.last_protocol = 12;
    purchases.next_year_last_protocol_date = day(2, 1, 2027);
    ASSERT_GT(db::put(purchases, purchases.header.id), 0);

    ASSERT_EQ(roll_over_vat_year(), 0);
    CustomerSupplier party = record<CustomerSupplier>("C00001");
    EXPECT_EQ(party.vat_totals[0].taxable.text(), "700,00");
    EXPECT_EQ(party.vat_totals[1].document_count, 3);
    EXPECT_TRUE(party.vat_totals[2].taxable.is_zero());
    EXPECT_EQ(party.vat_totals[3].document_count, 0);
    VatRegister rolled = *register_at(1);
    EXPECT_EQ(rolled.last_protocol, 2);
    EXPECT_EQ(rolled.last_protocol_date, day(5, 1, 2027));
    EXPECT_EQ(rolled.next_year_last_protocol, 0);
    EXPECT_EQ(rolled.next_year_last_protocol_date, day(5, 1, 2027));
    // None of the next year yet: the current protocol starts from 0, the date stays.
    VatRegister empty = *register_at(2);
    EXPECT_EQ(empty.last_protocol, 0);
    EXPECT_EQ(empty.last_protocol_date, day(2, 1, 2027));

    // Twice, the current year's party data are emptied.
    ASSERT_EQ(roll_over_vat_year(), 0);
    EXPECT_TRUE(record<CustomerSupplier>("C00001").vat_totals[0].taxable.is_zero());
    EXPECT_TRUE(messages().empty());
}

} // namespace
} // namespace velto::testing
