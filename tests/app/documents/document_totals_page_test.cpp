// A document's money worked out from its stored header and rows over the
// starter company's VAT codes and payment terms, as the card and the
// procedures over stored documents see it.
#include "../shell/starter_fixture.h"
#include "app/documents/document_totals_page.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "business/amounts.h"

namespace velto::testing {
namespace {

// The pair is filled by position: the first amount keeps its default, and the text, read with two
// decimals, goes to the second, which the tests read back as the euro.
AmountPair eur(std::string_view text)
{
    return {Amount{}, Amount::from_text(text, 2)};
}

FiscalDocumentRow sold(std::string_view code, std::string_view quantity, std::string_view price,
                       std::string_view vat)
{
    FiscalDocumentRow row = cleared_record<FiscalDocumentRow>();
    row.article_code.assign_cut(code);
    row.quantity = Quantity::from_text(quantity, 3);
    row.unit_price = eur(price);
    row.vat_code.assign_cut(vat);
    return row;
}

// Each test gets a fresh document of 10 March with two priced rows and a text row. The payment
// terms are left blank, so a test that needs maturities or a stamp duty sets the code itself
// before computing.
class DocumentMoneyTest : public StarterTest
{
protected:
    void SetUp() override
    {
        StarterTest::SetUp();
        // The rule is emptied before its one flag is set, so that nothing the starter company
        // already holds can send the transport to another VAT line.
        change(company_state().status, [](SystemStatus& status) {
            status.expenses_vat_rule = {};
            status.expenses_vat_rule.set(SystemStatus::ExpensesVatRule::highest_rate);
        });
        document = cleared_record<FiscalDocument>();
        document.date = day(10, 3);
        document.general_discount.assign_cut("10");
        document.transport_expenses = eur("15");
        rows = {sold("A", "2", "100", "22"), sold("B", "1", "300", "10"),
                sold("################", "0", "0", "")};
        rows[2].description.assign_cut("Consegna al piano");
    }
    FiscalDocument document;
    std::vector<FiscalDocumentRow> rows;
};

TEST_F(DocumentMoneyTest, AnInvoiceWithDiscountAndTransportOnTheHighestRateTotals534_90)
{
    // The general discount turns 200,00 into 180,00 and 300,00 into 270,00. The transport of 15,00
    // joins the 22 % line: 195,00 carries 42,90 of VAT and 270,00 at 10 % carries 27,00, so 465,00
    // plus 69,90 gives 534,90.
    DocumentMoney money = compute_document_money(document, rows, false);
    ASSERT_EQ(money.summary.result, 0) << "the 22% line takes the transport";
    EXPECT_EQ(money.totals.taxable.euro.text(), "465,00");
    EXPECT_EQ(money.totals.vat.euro.text(), "69,90");
    EXPECT_EQ(money.totals.total.euro.text(), "534,90");

    DocumentVatSummary::Buffer lines{};
    show_vat_summary(lines, money.summary);
    EXPECT_EQ(lines[0].vat_code.view(), "22");
    EXPECT_EQ(lines[0].taxable.euro.text(), "195,00");
    EXPECT_EQ(lines[1].vat.euro.text(), "27,00");
    EXPECT_TRUE(lines[2].vat_code.empty()) << "the descriptive row counts nowhere";

    // Kept in the document, with two maturities that add up to the total.
    document.payment_terms_code.assign_cut("RD3060");
    // The terms were typed after the first computation, whose result knows nothing of them, so the
    // money is worked out again before it is stored.
    money = compute_document_money(document, rows, false);
    store_document_money(document, money);
    EXPECT_EQ(document.total.euro.text(), "534,90");
    EXPECT_EQ(document.first_line_vat_code.view(), "22");
    business::CompanySettings company = company_settings();
    AmountPair maturities;
    int dated = 0;
    for (const Installment& installment : document.installments) {
        // Slots without a due date are unused and stay out of both the count and the sum.
        if (installment.due_date.is_null())
            continue;
        ++dated;
        maturities = business::add_amount_pair_to(company, maturities, installment.amount);
    }
    EXPECT_EQ(dated, 2);
    EXPECT_EQ(maturities.euro.text(), "534,90");

    DocumentTotalsPageBuffer page{};
    show_document_totals(page, money.totals);
    EXPECT_EQ(page.total.euro.text(), "534,90");
    EXPECT_EQ(page.by_maturities.euro.text(), "534,90");
}

TEST_F(DocumentMoneyTest, ADutyTheCardWorkedOutGoesWhenTheTermsNoLongerCarryIt)
{
    document.payment_terms_code.assign_cut("RB30FM");
    document.charge_expenses = YesNo::yes;
    DocumentMoney with_duty = compute_document_money(document, rows, false);
    store_document_money(document, with_duty);
    ASSERT_TRUE(with_duty.totals.stamp_duty_worked_out);

    document.payment_terms_code.assign_cut("RD30");
    // The last argument is now true because the duty held in the document was worked out and not
    // typed, which lets this pass drop it. With false it would stand for a duty to be kept.
    DocumentMoney without = compute_document_money(document, rows, true);
    store_document_money(document, without);
    EXPECT_TRUE(document.stamp_duty.euro.is_zero());
    EXPECT_EQ(document.total.euro.text(), "534,90");
}

} // namespace
} // namespace velto::testing
