// The rows of an order to a supplier as the card reads and writes them: a
// stored row shown, copied whole or for what remains, and collected again.

#include "app/orders/supplier_order_rows.h"
#include "business/stock.h"
#include "resources/documents/documents.h"
#include "resources/orders/supplier_orders.h"
#include "resources/shell/accounting_messages.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

// Follows a supplier order row in both directions without opening an archive:
// supplier_order_work_row makes the card's working row from a stored one, and
// stored_supplier_order_rows collects it back. Beside that round, check_supplier_order_rows
// decides whether the rows may be saved, and order_row_stock combines the open rows with the
// article's stock. Everything runs under default company settings, with articles passed in or left
// out as std::nullopt.
const business::CompanySettings company{};

Quantity qty(std::string_view text)
{
    return Quantity::from_text(text, 3);
}
// Prices carry four decimals where quantities carry three, and only the euro side is filled.
AmountPair price(std::string_view text)
{
    AmountPair pair;
    pair.euro = Amount::from_text(text, 4);
    return pair;
}

// The received quantity is written to both the fulfilled and the carried field, so a test can see
// whether a copy clears the two of them. The unit price is 2, which makes the net amount twice the
// quantity ordered.
SupplierOrderRow stored(std::string_view ordered, std::string_view fulfilled, std::string_view given_up)
{
    SupplierOrderRow row{};
    row.article_code.assign_cut("A");
    row.description.assign_cut("Articolo A");
    row.vat_code.assign_cut("22");
    row.quantity = qty(ordered);
    row.fulfilled_quantity = qty(fulfilled);
    row.cancelled_quantity = qty(given_up);
    row.carried_fulfilled_quantity = qty(fulfilled);
    row.unit_price = price("2");
    row.flags.set_bits(0xF);
    return row;
}

TEST(SupplierOrderRows, AStoredRowShowsWhatRemainsAndItsAmounts)
{
    // Of 10 ordered, 4 came and 1 was given up, so 5 remain. The net amount still covers the full
    // order: 10 x 2 = 20.
    std::optional<SupplierOrderWorkRow> row =
        supplier_order_work_row(company, stored("10", "4", "1"), std::nullopt, "", RowCopy::none);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->line.remaining_quantity, qty("5"));
    EXPECT_EQ(row->figures.net.euro, Amount::from_text("20", 2));
    EXPECT_EQ(row->figures.loaded_quantity, qty("10"));
    business::OrderSummaryRow summed = summary_row_of(*row);
    EXPECT_EQ(summed.fulfilled, qty("4"));
    EXPECT_EQ(summed.not_fulfillable, qty("1"));
}

// An order that names its incoming deposit title shows the article's stock in that title.
TEST(SupplierOrderRows, TheStockShownIsTheOrdersDepositTitles)
{
    // Title "02" reads the depot stock at index 1, the only one filled here. Without a title the
    // figure is the one compute_stock_quantity gives for the whole article.
    Article article{};
    article.header.id = 7;
    article.stock[0].depot_stock[1] = qty("7");
    std::optional<SupplierOrderWorkRow> in_title =
        supplier_order_work_row(company, stored("10", "0", "0"), article, "", RowCopy::none, "02");
    ASSERT_TRUE(in_title);
    EXPECT_EQ(in_title->figures.stock, qty("7"));
    EXPECT_EQ(in_title->figures.article_id, 7);
    std::optional<SupplierOrderWorkRow> whole =
        supplier_order_work_row(company, stored("10", "0", "0"), article, "", RowCopy::none);
    EXPECT_EQ(whole->figures.stock, business::compute_stock_quantity(company, article.stock[0]));
}

// Copied for what remains: 10 ordered, 4 come, 1 given up is a row of 5;
// a row wholly come is left out. Either copy starts with nothing received.
TEST(SupplierOrderRows, CopiesTakeTheRowWholeOrWhatRemains)
{
    std::optional<SupplierOrderWorkRow> rest =
        supplier_order_work_row(company, stored("10", "4", "1"), std::nullopt, "", RowCopy::residual);
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->line.quantity, qty("5"));
    EXPECT_TRUE(rest->line.fulfilled_quantity.is_zero());
    // What was given up is already taken off the copied quantity of 5. Kept here as well, it would
    // lower the remainder a second time.
    EXPECT_TRUE(rest->stored.cancelled_quantity.is_zero());
    EXPECT_TRUE(rest->stored.carried_fulfilled_quantity.is_zero());
    // A copy has no stored quantity behind it, so no article is noted as loaded.
    EXPECT_EQ(rest->figures.loaded_article_id, -1);
    EXPECT_FALSE(
        supplier_order_work_row(company, stored("5", "5", "0"), std::nullopt, "", RowCopy::residual));

    std::optional<SupplierOrderWorkRow> whole =
        supplier_order_work_row(company, stored("10", "4", "1"), std::nullopt, "", RowCopy::whole);
    ASSERT_TRUE(whole);
    // A whole copy ignores the 4 received and the 1 given up, so all 10 are open again.
    EXPECT_EQ(whole->line.quantity, qty("10"));
    EXPECT_EQ(whole->line.remaining_quantity, qty("10"));
}

TEST(SupplierOrderRows, CollectedRowsKeepTheirFiguresAndOnlyThePrintBits)
{
    SupplierOrderRow kept = stored("10", "4", "1");
    // Bit 0x20 lies outside the lowest four and must be gone after collecting, which turns 0x2F
    // into 0xF.
    kept.flags.set_bits(0xF | 0x20);
    // The same discount "10" is given when the row is built and when it is collected. It lowers
    // the net unit price only; the row total stays at 20.
    std::optional<SupplierOrderWorkRow> row =
        supplier_order_work_row(company, kept, std::nullopt, "10", RowCopy::none);
    ASSERT_TRUE(row);
    // A cleared row stands for an unused line of the card. It is skipped, so two rows go in and
    // one comes out.
    SupplierOrderWorkRow empty = cleared_supplier_order_row();
    std::vector<SupplierOrderWorkRow> rows{*row, empty};
    std::vector<SupplierOrderRow> out = stored_supplier_order_rows(company, rows, "10");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].quantity, qty("10"));
    EXPECT_EQ(out[0].fiscal_quantity, qty("10"));
    EXPECT_EQ(out[0].fulfilled_quantity, qty("4"));
    EXPECT_EQ(out[0].cancelled_quantity, qty("1"));
    EXPECT_EQ(out[0].row_total.euro, Amount::from_text("20", 2));
    // 20 less 10 % over ten pieces.
    EXPECT_EQ(out[0].net_unit_price.euro, Amount::from_text("1,8", 4));
    EXPECT_EQ(out[0].flags.bits(), 0xFu);
}

TEST(SupplierOrderRows, SavedOrdersNeedAPricedArticleRow)
{
    std::vector<SupplierOrderWorkRow> none{cleared_supplier_order_row()};
    EXPECT_EQ(check_supplier_order_rows(company, none), msg::entry_without_rows);
    SupplierOrderWorkRow row =
        *supplier_order_work_row(company, stored("10", "0", "0"), std::nullopt, "", RowCopy::none);
    row.line.unit_price = {};
    std::vector<SupplierOrderWorkRow> unpriced{row};
    EXPECT_EQ(check_supplier_order_rows(company, unpriced), msg::row_without_price);
    // The row now lacks both price and quantity, and the answer is about the quantity: that check
    // comes before the one on the price.
    row.line.quantity = {};
    std::vector<SupplierOrderWorkRow> empty{row};
    EXPECT_EQ(check_supplier_order_rows(company, empty), msg::row_without_quantity);
}

// Stored with 5 and changed to 8, on an article with 20 on order from
// suppliers: 23, the order's own 5 not counted twice; a row typed since adds its own.
TEST(SupplierOrderRows, OnOrderCountsTheOpenOrdersChangesOnce)
{
    // Both rows carry the same article with the same archive figures, so 20 must enter the sum
    // once and not once per row.
    std::vector<OrderRowFigures> figures(2);
    for (OrderRowFigures& f : figures) {
        f.flags = OrderRowFigures::in_use;
        f.article_id = 7;
        f.stock = qty("4");
        f.ordered_by_customers = qty("1");
        f.ordered_from_suppliers = qty("20");
    }
    // Only the first row was loaded from the stored order, so only its 5 are taken off: 20 - 5 + 8
    // = 23.
    figures[0].loaded_article_id = 7;
    figures[0].loaded_quantity = qty("5");
    std::vector<Quantity> quantities{qty("8"), qty("0")};
    // The accessors read figures and quantities by reference, so a quantity changed between two
    // calls counts in the next one. With a count of 1 the second row is not looked at.
    auto shown = [&](size_t count) {
        return order_row_stock(
            company, count, 0, [&](size_t i) -> const OrderRowFigures& { return figures[i]; },
            [&](size_t i) { return quantities[i]; });
    };
    OrderRowStock one = shown(1);
    EXPECT_EQ(one.ordered_from_suppliers, qty("23"));
    // Available is stock less customers' orders, 4 - 1 = 3; future adds what suppliers owe, 3 + 23
    // = 26.
    EXPECT_EQ(one.available, qty("3"));
    EXPECT_EQ(one.future, qty("26"));
    quantities[1] = qty("2");
    EXPECT_EQ(shown(2).ordered_from_suppliers, qty("25"));
}

} // namespace
} // namespace velto::testing
