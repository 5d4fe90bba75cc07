// The lines of "Fornitore attivo": a supplier brings its name and its
// table discount, and the purchase price is the list price less the discount.

#include "../shell/shell_fixture.h"
#include "app/warehouse/active_windows.h"
#include "records/customer_supplier.h"
#include "records/discount_code.h"

namespace velto::testing {
namespace {

// Runs two functions on a SupplierLine held in memory, against an archive that holds one supplier
// and one discount code. supplier_code_changed fills the line from the archive, then
// reprice_supplier_line works on the discount the line holds, so the first test calls them in that
// order.
class ActiveSupplierTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        for (const ArchiveLayout& layout : {CustomerSupplier::archive, DiscountCode::archive})
            ASSERT_EQ(db::Server::instance().describe(db::archive_desc(layout)), 0);
        ASSERT_EQ(open(), 0);
        DiscountCode discount = blank_record<DiscountCode>();
        discount.code.assign_cut("RV");
        discount.discount_formula.assign_cut("10+10");
        add(discount);
        // The supplier carries only the code RV; the formula 10+10 stands in the DiscountCode
        // record, so the line gets it through two look-ups.
        CustomerSupplier supplier = blank_record<CustomerSupplier>();
        supplier.code.assign_cut("F00001");
        supplier.name.assign_cut("Bulloneria Veneta");
        supplier.discount_code.assign_cut("RV");
        add(supplier);
    }
    static AmountPair euro(const char* amount)
    {
        AmountPair pair;
        pair.euro = Amount::from_text(amount);
        pair.lire = Amount::from_text("0");
        return pair;
    }
};

TEST_F(ActiveSupplierTest, ASupplierBringsItsNameAndItsTableDiscount)
{
    SupplierLine line;
    line.code.assign_cut("F00001");
    supplier_code_changed(line);
    EXPECT_EQ(line.name.view(), "Bulloneria Veneta");
    EXPECT_EQ(line.discount.view(), "10+10");
    reprice_supplier_line(line, euro("100"));
    // The two steps of 10+10 apply in turn: 100 becomes 90, then 81, not 80.
    EXPECT_EQ(line.price.euro.text(), "81");

    // The same line is used again, still holding the first supplier's name and discount, so the
    // name must be emptied and the discount left.
    line.code.assign_cut("F99999");
    supplier_code_changed(line);
    EXPECT_TRUE(line.name.empty());
    EXPECT_EQ(line.discount.view(), "10+10") << "a supplier that is not there changes no discount";
}

TEST_F(ActiveSupplierTest, ThePurchasePriceIsTheListPriceLessTheDiscountUnlessTheListPriceIsZero)
{
    SupplierLine line;
    line.discount.assign_cut("10");
    reprice_supplier_line(line, euro("100"));
    EXPECT_EQ(line.price.euro.text(), "90");
    // With a zero list price, a discount of 30 would give 0; 42 staying shows that no price was
    // worked out.
    line.price = euro("42");
    line.discount.assign_cut("30");
    reprice_supplier_line(line, euro("0"));
    EXPECT_EQ(line.price.euro.text(), "42") << "a typed price stays without a list price";
}

} // namespace
} // namespace velto::testing
