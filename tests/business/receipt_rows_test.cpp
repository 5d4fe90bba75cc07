/*
 * Feeds cash register rows one at a time into a receipt and checks the sales and totals they
 * leave. Till stands for the register: it numbers the rows, opens the receipt with the first and
 * keeps the same Receipt for those that follow, so a test reads as a sequence whose order matters.
 * Later rows correct what earlier ones entered, by article, by position or over the whole
 * subtotal. Apart from the tills, one test settles the customer and agent codes of a receipt
 * header.
 */
#include "business/fixtures.h"
#include "business/receipt_rows.h"

#include <gtest/gtest.h>

namespace velto::business {
namespace {

using namespace testing;

// The text is cut to the width of the code if it is longer.
ArticleCode code(std::string_view text)
{
    ArticleCode c;
    c.assign_cut(text);
    return c;
}

// A test may move next_row to leave a gap in the numbering, which matters to corrections that act
// on the row just before them.
struct Till
{
    CompanySettings company = euro_company();
    Receipt receipt;
    int16_t next_row = 1;

    int send(int16_t kind, std::string_view article, std::string_view amount, std::string_view quantity = "1",
             const std::optional<SoldArticle>& found = std::nullopt)
    {
        RegisterRow row;
        row.receipt_number = 7;
        row.row_number = next_row++;
        row.kind = kind;
        row.article_code = code(article);
        row.quantity = qty(quantity);
        row.amount = pair("0", amount);
        row.second_amount = pair("0", amount);
        // Only row 1 opens the receipt; the others are applied to what it already holds.
        ReceiptMode mode = row.row_number == 1 ? ReceiptMode::start : ReceiptMode::next;
        return apply_receipt_row(company, mode, row, {}, found, receipt);
    }
};

TEST(ReceiptRows, SubtotalDiscountIsSpreadOverWhatIsLeft)
{
    Till till;
    till.send(1, "A", "10,00");
    till.send(1, "B", "10,00");
    // Kind 3 cancels the sale of the article it names, so its own amount can be zero.
    till.send(3, "B", "0");
    EXPECT_EQ(till.receipt.total.euro, money("10,00"));
    // B is gone, so the whole 1,00 falls on A, and both totals follow.
    till.send(9, "", "1,00");
    ASSERT_EQ(till.receipt.sales.size(), 1u);
    EXPECT_EQ(till.receipt.sales[0].amount.euro, money("9,00"));
    EXPECT_EQ(till.receipt.total.euro, money("9,00"));
    EXPECT_EQ(till.receipt.second_total.euro, money("9,00"));
}

TEST(ReceiptRows, LastRowCorrectionsMoveTheTotals)
{
    Till till;
    // Two pieces for 20,00, so that a correction of the amount has to show in the unit price too:
    // 18,00 / 2 = 9,00.
    till.send(1, "A", "20,00", "2");
    till.send(4, "", "2,00");
    EXPECT_EQ(till.receipt.total.euro, money("18,00"));
    EXPECT_EQ(till.receipt.sales[0].unit_price.euro, money("9,00"));
    till.send(5, "", "1,00"); // it follows the discount, not the sale
    EXPECT_EQ(till.receipt.total.euro, money("18,00"));
    till.send(2, "C", "4,00");
    EXPECT_EQ(till.receipt.total.euro, money("14,00"));
    // 1,40 on 14,00 is 10%, and the sale goes from 18,00 to 19,80. The return stays at 4,00, so
    // the total rises by 1,80 to 15,80, not by the 1,40 sent.
    till.send(8, "", "1,40"); // 10% of the subtotal, on the sales only
    EXPECT_EQ(till.receipt.sales[0].amount.euro, money("19,80"));
    EXPECT_EQ(till.receipt.sales[0].unit_price.euro, money("9,90"));
    EXPECT_EQ(till.receipt.total.euro, money("15,80"));
    // Kind 10 drops the sales but not the returns, which leaves the total at -4,00.
    till.send(10, "", "0");
    EXPECT_TRUE(till.receipt.sales.empty());
    EXPECT_EQ(till.receipt.total.euro, money("-4,00"));
}

TEST(ReceiptRows, ACorrectionWithNothingToActOnChangesNothing)
{
    for (int16_t kind : {3, 4, 5, 6}) { // no sale of Z; not the row after the sale
        Till till;
        till.send(1, "A", "10,00");
        // Row 5 does not follow row 1, so kinds 4, 5 and 6 find no row to correct; kind 3 fails
        // because nothing of article Z was sold.
        till.next_row = 5;
        till.send(kind, "Z", "1,00");
        EXPECT_EQ(till.receipt.total.euro, money("10,00")) << kind;
        EXPECT_EQ(till.receipt.sales[0].amount.euro, money("10,00")) << kind;
    }
    for (int16_t kind : {3, 4, 5, 6, 7, 8, 9, 10}) { // a receipt with only a return
        Till till;
        till.send(2, "A", "4,00");
        // A row that could not be applied is answered with its own kind, and the receipt keeps its
        // figures.
        EXPECT_EQ(till.send(kind, "A", "1,00"), kind);
        EXPECT_TRUE(till.receipt.sales.empty()) << kind;
        EXPECT_EQ(till.receipt.total.euro, money("-4,00")) << kind;
    }
    Till first; // a new receipt opens only with a sale or a return
    EXPECT_EQ(first.send(4, "", "1,00"), 4);
    EXPECT_TRUE(first.receipt.sales.empty());
}

TEST(ReceiptRows, WeighedArticlesAndZeroQuantities)
{
    Till till;
    // The article found for the row: its code, whether it is weighed, and its price per unit of
    // weight.
    SoldArticle cheese{code("FORMAGGIO"), true, money("12,00")};
    // The weight is worked back from the amount: 3,00 / 12,00 = 0,250. It replaces the quantity of
    // 1 that was sent, and the article's own code replaces the one read at the till.
    till.send(1, "2123450012345", "3,00", "1", cheese);
    EXPECT_EQ(till.receipt.sales[0].article_code, code("FORMAGGIO"));
    EXPECT_EQ(till.receipt.sales[0].quantity, qty("0,250"));
    EXPECT_EQ(till.receipt.sales[0].unit_price.euro, money("12,00"));

    // With a zero price no weight can be worked out, so the quantity sent is kept.
    SoldArticle unpriced{code("PANE"), true, money("0")};
    till.send(1, "PANE", "2,00", "0,500", unpriced);
    EXPECT_EQ(till.receipt.sales[1].quantity, qty("0,500"));

    // A zero quantity cannot divide the amount, so the unit price stays zero.
    till.send(1, "OMAGGIO", "5,00", "0");
    EXPECT_TRUE(till.receipt.sales[2].unit_price.euro.is_zero());
}

TEST(ReceiptRows, UnknownPartiesFallBack)
{
    ReceiptHeaderWords header;
    header.customer_code.assign_cut("C00099");
    header.agent_code.assign_cut("AG1");
    FixedText<6> meter;
    meter.assign_cut("C00001");
    // The two flags say that neither the customer nor the agent was found. The customer then falls
    // back to the code in meter, while the agent is blanked.
    settle_receipt_parties(header, false, false, meter);
    EXPECT_EQ(header.customer_code, std::string_view("C00001"));
    EXPECT_TRUE(header.agent_code.empty());
    // The fallback replaces only a code that was given; a receipt without a customer stays without
    // one.
    ReceiptHeaderWords blank;
    settle_receipt_parties(blank, false, false, meter);
    EXPECT_TRUE(blank.customer_code.empty());
}

} // namespace
} // namespace velto::business
