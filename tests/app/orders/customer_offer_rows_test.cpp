// The rows of an offer as its card reads and writes them, and the revision
// that "Revisione" gives.

#include "app/orders/customer_offer_rows.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

// Checks how offer rows are priced, stored and read back, and how a revision text is advanced.
// Work rows are built by typed, which prices them through compute_of_row; stored_offer_rows turns
// them into archive rows and offer_work_row turns an archive row back into a work row. The company
// settings here are default ones shared by these calls, so the expected figures hold for those
// defaults. The revision cases stand apart and need no rows.
const business::CompanySettings company{};

Quantity qty(std::string_view text)
{
    return Quantity::from_text(text, 3);
}
AmountPair price(std::string_view text)
{
    AmountPair pair;
    pair.euro = Amount::from_text(text, 4);
    return pair;
}

// Quantity and price are set before compute_of_row runs, because the figures and the stored net
// price are derived from them; a field of the line changed afterwards would leave both out of
// date.
OfferWorkRow typed(std::string_view code, std::string_view quantity, std::string_view unit_price,
                   std::string_view discount)
{
    OfferWorkRow row = cleared_offer_row();
    row.line.article_code.assign_cut(code);
    row.line.description.assign_cut("Articolo");
    row.line.quantity = qty(quantity);
    row.line.unit_price = price(unit_price);
    row.line.discount.assign_cut(discount);
    compute_of_row(company, row);
    return row;
}

TEST(CustomerOfferRows, ARowIsPricedByItsOwnDiscountAlone)
{
    OfferWorkRow row = typed("A", "10", "2", "10");
    // Ten pieces at 2 make 20 gross; the 10 per cent discount leaves 18 net, or 1.8 for one piece.
    EXPECT_EQ(row.figures.gross.euro, Amount::from_text("20", 2));
    EXPECT_EQ(row.figures.net.euro, Amount::from_text("18", 2));
    EXPECT_EQ(row.stored.net_unit_price.euro, Amount::from_text("1.8", 4));
    EXPECT_EQ(row.stored.fiscal_quantity, qty("10"));
}

// Rows without a code are left out and the others keep their order; each
// keeps what the page does not show, and its total at the net unit price.
TEST(CustomerOfferRows, OnlyRowsWithACodeAreStoredInTheirOrder)
{
    std::vector<OfferWorkRow> rows = {typed("A", "10", "2", "10"), cleared_offer_row(),
                                      typed("#", "0", "0", ""), typed("B", "1", "5", "")};
    rows[0].stored.agent_code.assign_cut("AG1");
    // All sixteen low bits are set so that the result shows which ones storing lets through: 0x1F,
    // the lowest five.
    rows[0].stored.flags = 0xFFFF;
    std::vector<CustomerOfferRow> stored = stored_offer_rows(company, rows);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].article_code.view(), "A");
    EXPECT_EQ(stored[1].article_code.view(), "#");
    EXPECT_EQ(stored[2].article_code.view(), "B");
    EXPECT_EQ(stored[0].agent_code.view(), "AG1");
    EXPECT_EQ(stored[0].flags, 0x1Fu);
    EXPECT_EQ(stored[0].row_total.euro, Amount::from_text("18", 2));
    EXPECT_EQ(stored[0].unit_price_with_surcharge.euro, Amount::from_text("1.8", 4));
}

// A stored row read back keeps what it carried, and what it shows is priced again.
TEST(CustomerOfferRows, AStoredRowKeepsWhatItCarries)
{
    CustomerOfferRow kept = stored_offer_rows(company, std::vector{typed("A", "10", "2", "10")}).front();
    kept.purchase_price = price("1");
    // A quantity other than the 10 ordered tells a carried value from a recomputed one: typed
    // makes both 10, so reading the row back must not price it as a newly typed row.
    kept.fiscal_quantity = qty("12");
    kept.vat_code.assign_cut("22");
    OfferWorkRow row = offer_work_row(company, kept);
    EXPECT_EQ(row.line.quantity, qty("10"));
    EXPECT_EQ(row.figures.net.euro, Amount::from_text("18", 2));
    EXPECT_EQ(row.stored.fiscal_quantity, qty("12"));
    EXPECT_EQ(row.stored.purchase_price.euro, Amount::from_text("1", 4));
    EXPECT_NE(row.figures.flags & OrderRowFigures::has_vat_code, 0);
    CustomerOfferRow again = stored_offer_rows(company, std::vector{row}).front();
    EXPECT_EQ(again.purchase_price.euro, Amount::from_text("1", 4));
}

TEST(CustomerOfferRows, TheRevisionMovesOn)
{
    struct Case
    {
        std::string_view current;
        bool sub_revision;
        std::string_view next;
    };
    const std::string dashes(16, '-');
    // A plain step adds one to the digits after the point, or to the whole number if there is
    // none, and writes at least two digits: 7 gives 08. A sub-revision appends .01. A text ending
    // in a point has no number to advance and stays as it is. Sixteen characters is the limit: 13
    // plus .01 just fits, 14 plus .01 would be 17 and gives dashes. Leading zeros are not kept, so
    // sixteen digits starting with 0 come back as fifteen.
    const Case cases[] = {
        {"", false, "01"},
        {"", true, "01"},
        {"01", false, "02"},
        {"7", false, "08"},
        {"7", true, "7.01"},
        {"123.01", false, "123.02"},
        {"123.09", false, "123.10"},
        {"123.", false, "123."},
        {"99", false, "100"},
        {"0123456789012", true, "0123456789012.01"},
        {"01234567890123", true, dashes},
        {"0123456789012345", false, "123456789012346"},
        {"9999999999999999", false, dashes},
        {"012345678901234.", false, "012345678901234."},
        {"01234567890123.99", false, dashes},
    };
    for (const Case& c : cases)
        EXPECT_EQ(make_offer_revision(c.current, c.sub_revision), c.next)
            << "\"" << c.current << "\"" << (c.sub_revision ? " with Ctrl" : "");
}

} // namespace
} // namespace velto::testing
