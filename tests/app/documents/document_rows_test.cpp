// The rows of a fiscal document as the card and the procedures over stored
// documents work them out: the price step, a stored row shown and collected
// again, the packages and weight, the rows' checks, and the credit state.

#include "app/documents/document_rows.h"
#include "app/documents/document_state.h"
#include "resources/documents/documents.h"
#include "resources/shell/accounting_messages.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

const business::CompanySettings company{};

Quantity qty(std::string_view text)
{
    return Quantity::from_text(text, 3);
}
AmountPair eur(std::string_view text)
{
    AmountPair pair;
    pair.euro = Amount::from_text(text, 2);
    return pair;
}
AmountPair price(std::string_view text)
{
    AmountPair pair;
    pair.euro = Amount::from_text(text, 4);
    return pair;
}

DocWorkRow row_of(std::string_view code, std::string_view quantity, std::string_view unit_price,
                  std::string_view discount = "")
{
    DocWorkRow row = cleared_doc_work_row();
    row.line.article_code.assign_cut(code);
    row.line.unit.assign_cut("PZ");
    row.base_unit.assign_cut("PZ");
    row.unit_factor = qty("1");
    row.line.quantity = qty(quantity);
    row.line.unit_price = price(unit_price);
    row.line.discount.assign_cut(discount);
    row.flags = DocWorkRow::filled;
    return row;
}

TEST(DocumentRows, PriceStepWithRowAndGeneralDiscount)
{
    DocWorkRow row = row_of("VITE", "4", "25", "10");
    compute_work_row(company, row, "5");
    EXPECT_EQ(row.gross.euro, Amount::from_text("100", 2));
    EXPECT_EQ(row.discount.euro, Amount::from_text("10", 2));
    EXPECT_EQ(row.net.euro, Amount::from_text("90", 2));
    // 90 less 5 % over four pieces.
    EXPECT_EQ(row.stored.net_unit_price.euro, Amount::from_text("21,375", 4));

    // A blank general discount is none; a row of nothing gives nothing and no fault.
    DocWorkRow plain = row_of("VITE", "4", "25");
    compute_work_row(company, plain, "");
    EXPECT_EQ(plain.stored.net_unit_price.euro, Amount::from_text("25", 4));
    DocWorkRow descriptive = row_of(descriptive_row_code, "0", "0");
    compute_work_row(company, descriptive, "5");
    EXPECT_TRUE(descriptive.net.euro.is_zero());
    EXPECT_TRUE(descriptive.stored.net_unit_price.euro.is_zero());
}

// Stored rows made into work rows for the VAT summary and the posting: each
// is filled, marked when it has a VAT code, and priced with its surcharge; a
// blank general discount prices as none.
TEST(DocumentRows, StoredRowsFillWorkRowsForTheSummary)
{
    FiscalDocumentRow coded{};
    coded.article_code.assign_cut("VITE");
    coded.vat_code.assign_cut("22");
    coded.vat_rate = Percent::from_text("22", 2);
    coded.quantity = qty("2");
    coded.unit_price = price("50");
    coded.surcharge_percent = Percent::from_text("10", 2);
    FiscalDocumentRow uncoded = coded;
    uncoded.vat_code.assign_cut("");
    uncoded.surcharge_percent = Percent{};
    std::vector<FiscalDocumentRow> stored{coded, uncoded};

    std::vector<DocWorkRow> rows = fill_doc_work_rows(company, stored, "");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].flags, DocWorkRow::filled | DocWorkRow::has_vat_code);
    EXPECT_EQ(rows[1].flags, DocWorkRow::filled);
    EXPECT_EQ(rows[0].stored.vat_rate, coded.vat_rate);
    EXPECT_EQ(rows[0].gross.euro, Amount::from_text("100", 2));
    EXPECT_EQ(rows[0].net.euro, Amount::from_text("110", 2)) << "the surcharge is on the net";
    EXPECT_EQ(rows[1].net.euro, Amount::from_text("100", 2));
    std::vector<DocWorkRow> none = fill_doc_work_rows(company, stored, "            ");
    EXPECT_EQ(none[0].stored.net_unit_price, rows[0].stored.net_unit_price);
    EXPECT_TRUE(fill_doc_work_rows(company, {}, "").empty());
}

TEST(DocumentRows, CollectedRowsDropBlankCodesAndScaleToTheBaseUnit)
{
    DocWorkRow boxes = row_of("VITE", "3", "24");
    boxes.line.unit.assign_cut("SC");
    boxes.second_unit.assign_cut("SC");
    boxes.unit_factor = qty("12");
    boxes.stored.vat_rate = Percent::from_text("22", 2);
    DocWorkRow blank = cleared_doc_work_row();
    blank.line.description.assign_cut("una riga senza codice");
    DocWorkRow text = row_of(descriptive_row_code, "0", "0");
    text.line.description.assign_cut("consegna al piano");
    std::vector<DocWorkRow> rows{boxes, blank, text};
    std::vector<FiscalDocumentRow> stored = stored_rows_of(company, rows, "");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].row_number, 1);
    EXPECT_EQ(stored[0].fiscal_quantity, qty("36"));
    EXPECT_EQ(stored[0].fiscal_unit_price.euro, Amount::from_text("2", 4));
    EXPECT_EQ(stored[0].unit_price_with_vat.euro, Amount::from_text("29,28", 4));
    EXPECT_EQ(stored[1].row_number, 2);
    EXPECT_EQ(stored[1].article_id, -1);
    EXPECT_EQ(stored[1].description.str(), "consegna al piano");
}

// A stored row reopened takes its article's weight and packages, so that the
// totals worked out over all rows count it.
TEST(DocumentRows, ReopenedRowsKeepTheirWeightAndPackages)
{
    Article article{};
    article.unit.assign_cut("PZ");
    article.unit_factor = qty("1");
    article.weight = Quantity::from_text("1,5", 3);
    article.package_count = 2;
    article.header.id = 7;
    FiscalDocumentRow stored{};
    stored.article_code.assign_cut("VITE");
    stored.unit.assign_cut("PZ");
    stored.quantity = qty("4");
    stored.fiscal_quantity = qty("4");
    stored.unit_price = price("10");
    stored.net_unit_price = price("10");
    std::vector<DocWorkRow> rows{work_row_of(company, stored, article, ""),
                                 work_row_of(company, stored, std::nullopt, "")};
    EXPECT_EQ(rows[0].unit_weight, Quantity::from_text("1,5", 3));
    EXPECT_EQ(rows[0].loaded_article_id, 7);
    EXPECT_EQ(rows[1].lot_kind, 1); // no article: counted without weight
    PackageTotals totals = package_totals(company, rows);
    EXPECT_EQ(totals.packages, 8);
    EXPECT_EQ(totals.weight, Quantity::from_text("6", 4));
    // Collected again, the row is the one stored.
    std::vector<FiscalDocumentRow> again = stored_rows_of(company, {rows.data(), 1}, "");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].quantity, stored.quantity);
    EXPECT_EQ(again[0].net_unit_price, stored.net_unit_price);
}

// Each category takes the next free slot of five, counted in the article's
// base unit; a sixth category, a row of none, a descriptive row and a row
// without quantity add to none.
TEST(DocumentRows, QuantitiesOfTheFirstFiveCategories)
{
    struct Case
    {
        std::string_view code, category, quantity;
    } cases[] = {{"A", "C1", "2"}, {"B", "C2", "1"}, {"C", "C1", "3"}, {"D", "", "7"},   {"E", "C3", "1"},
                 {"F", "C4", "1"}, {"G", "C5", "1"}, {"H", "C6", "9"}, {"I", "C2", "0"}, {"#", "C6", "1"}};
    std::vector<DocWorkRow> rows;
    for (const Case& c : cases) {
        DocWorkRow row = row_of(c.code == "#" ? descriptive_row_code : c.code, c.quantity, "1");
        row.stored.category_code.assign_cut(c.category);
        rows.push_back(row);
    }
    // Two boxes of twelve.
    rows[1].line.unit.assign_cut("SC");
    rows[1].second_unit.assign_cut("SC");
    rows[1].unit_factor = qty("12");
    CategoryQuantities quantities = category_quantities(company, rows);
    std::string slots;
    for (const CategoryQuantities::Slot& slot : quantities.slots())
        slots += slot.category_code.str() + "=" + slot.quantity.with_scale(0, Rounding::half_up).text() + " ";
    EXPECT_EQ(slots, "C1=5 C2=12 C3=1 C4=1 C5=1 ");
}

TEST(DocumentRows, TransportChargedByArticleOrByBracket)
{
    std::vector<DocWorkRow> rows{row_of("VITE", "4", "25"), row_of("DADO", "10", "5")};
    rows[0].unit_transport_cost = eur("0,50");
    for (DocWorkRow& row : rows)
        compute_work_row(company, row, "");
    EXPECT_EQ(transport_charge(company, rows, TransportCharging::per_article).euro,
              Amount::from_text("2", 2));
    business::CompanySettings bracketed = company;
    bracketed.transport_brackets[0] = {eur("100"), Percent::from_text("10", 2), eur("8")};
    bracketed.transport_brackets[1] = {eur("500"), Percent::from_text("2", 2), {}};
    // 150,00 of goods: past the first bracket, 2 % in the second.
    EXPECT_EQ(transport_charge(bracketed, rows, TransportCharging::per_bracket).euro,
              Amount::from_text("3", 2));
    rows.resize(1); // 100,00: the first bracket's fixed charge
    EXPECT_EQ(transport_charge(bracketed, rows, TransportCharging::per_bracket).euro,
              Amount::from_text("8", 2));
    rows[0].line.quantity = qty("40"); // 1.000,00: past every bracket, no charge
    compute_work_row(company, rows[0], "");
    EXPECT_TRUE(transport_charge(bracketed, rows, TransportCharging::per_bracket).euro.is_zero());
    EXPECT_TRUE(transport_charge(bracketed, rows, TransportCharging::per_customer).euro.is_zero());
}

TEST(DocumentRows, ChecksBeforeASave)
{
    using Kind = FiscalDocument::Kind;
    struct Case
    {
        const char* what;
        std::vector<DocWorkRow> rows;
        Kind kind;
        Result expected;
    };
    Case cases[] = {
        {"no row", {cleared_doc_work_row()}, Kind::invoice, msg::entry_without_rows},
        {"only text", {row_of(descriptive_row_code, "0", "0")}, Kind::invoice, 0},
        {"no quantity", {row_of("VITE", "0", "5")}, Kind::invoice, msg::row_without_quantity},
        {"no price on an invoice", {row_of("VITE", "2", "0")}, Kind::invoice, msg::row_without_price},
        {"no price on a delivery note", {row_of("VITE", "2", "0")}, Kind::delivery_note, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(check_document_rows(c.rows, c.kind), c.expected) << c.what;
}

// The stock a row shows is the article's as read, with the rows on screen in
// place of those the document was stored with.
TEST(DocumentRows, StockFiguresTakeTheRowsOnScreenForTheStoredOnes)
{
    auto article_row = [](std::string_view quantity, std::string_view loaded, int32_t id = 7) {
        DocWorkRow row = row_of("VITE", quantity, "10");
        row.stored.article_id = id;
        row.loaded_article_id = id;
        row.loaded_quantity = qty(loaded);
        row.stock = qty("20");
        row.ordered_by_customers = qty("4");
        row.ordered_from_suppliers = qty("10");
        return row;
    };
    // Stored with 5, changed to 8: 20 - 8 + 5 on a sale, 20 + 8 - 5 on a return.
    std::vector<DocWorkRow> rows{article_row("8", "5")};
    DocumentRowStock sold = document_row_stock(company, rows, rows[0], false);
    EXPECT_EQ(sold.stock, qty("17"));
    EXPECT_EQ(sold.available, qty("13"));
    EXPECT_EQ(sold.projected, qty("23"));
    EXPECT_EQ(document_row_stock(company, rows, rows[0], true).stock, qty("23"));

    // A second row of the article counts too; one of another article does not.
    rows.push_back(article_row("2", "0"));
    rows.push_back(article_row("9", "9", 8));
    EXPECT_EQ(document_row_stock(company, rows, rows[0], false).stock, qty("15"));

    // Only the rows that came from an order change what customers have ordered.
    rows[1].line.order_id = 3;
    EXPECT_EQ(document_row_stock(company, rows, rows[0], false).ordered_by_customers, qty("2"));

    // A descriptive row has no stock.
    DocWorkRow descriptive = row_of(descriptive_row_code, "0", "0");
    descriptive.stock = qty("20");
    DocumentRowStock none = document_row_stock(company, rows, descriptive, false);
    EXPECT_TRUE(none.stock.is_zero());
    EXPECT_TRUE(none.projected.is_zero());
}

TEST(DocumentCredit, ConfirmedDocumentsAreNotCountedTwice)
{
    using Status = FiscalDocument::CreditStatus;
    CustomerSupplier party{};
    party.credit_limit = eur("1000");
    party.uninvoiced_exposure = eur("610");
    EXPECT_EQ(credit_status_of(&party, eur("400"), false, company), Status::to_authorise);
    EXPECT_EQ(credit_status_of(&party, eur("390"), false, company), Status::within_credit);
    // Confirmed, the note of 610 is the exposure itself: within the credit.
    party.uninvoiced_exposure = eur("610");
    EXPECT_EQ(credit_status_of(&party, eur("610"), true, company), Status::within_credit);
    party.credit_rating = CustomerSupplier::CreditRating::blocked;
    EXPECT_EQ(credit_status_of(&party, eur("1"), false, company), Status::to_authorise);
    EXPECT_EQ(credit_status_of(nullptr, eur("5000"), false, company), Status::within_credit);
}

} // namespace
} // namespace velto::testing
