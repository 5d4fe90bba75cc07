/*
 * Follows a document's figures from its rows to what is left to pay. Rows are first gathered into
 * a VAT summary with one line per code, where the general discount comes off and the expenses are
 * placed on one line. The summary then feeds the document totals, which take off advances and add
 * stamp duty. The payment split, tested on its own figures, divides a total between maturities and
 * what is paid at once. The helpers build rows with both currency halves, but nearly all checks
 * read the euro half.
 */
#include "business/amounts.h"
#include "business/document_totals.h"
#include "business/fixtures.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace velto::business {
namespace {

using namespace testing;

// "TR" repeats the 22 of "22" so that ties between rates can be tested, and "ES" has a zero rate.
// The transparent comparator lets find take a string_view without building a string.
const std::map<std::string, std::string, std::less<>> rates_table = {
    {"22", "22"}, {"10", "10"}, {"4", "4"}, {"20", "20"}, {"21", "21"}, {"ES", "0"}, {"TR", "22"}};

// Codes missing from the table, such as the "a" to "i" used to fill the summary, get a default
// Percent instead of an error.
Percent rate_of(std::string_view code)
{
    auto found = rates_table.find(code);
    return found == rates_table.end() ? Percent{} : pct(found->second);
}

// A row of `amount` (both halves, as an archive keeps them) without row discount.
SummaryRow row(std::string_view code, std::string_view amount, std::string_view cost = "0",
               std::string_view quantity = "1")
{
    SummaryRow r;
    r.vat_code.assign_cut(code);
    Amount euro = money(amount);
    r.gross = r.net = {convert_amount_to_lire(euro_company(), euro), euro};
    // The cost is per unit, so a row of quantity 2 and cost 60 weighs 120 in the totals. Its lire
    // half stays empty.
    r.unit_cost = {Amount{}, money(cost)};
    r.quantity = qty(quantity);
    return r;
}

// The lire half is left at its default, so checks on figures built from this pair should read the
// euro half.
AmountPair euro(std::string_view amount)
{
    return {Amount{}, money(amount)};
}

// Pairs a summary with short ways to print it. codes() writes every line in order, with "-" for an
// unused one and a blank after each, so one string checks the order of the codes and the number of
// free lines together.
struct Summed
{
    VatSummary summary;
    std::string codes() const
    {
        std::string out;
        for (const VatSummaryLine& line : summary.lines)
            out += (line.used() ? line.vat_code.str() : "-") + " ";
        return out;
    }
    std::string taxable(size_t i) const { return summary.lines[i].taxable.euro.text(); }
};

// The defaults describe the plainest document: no discount, no expenses, no special settings, and
// a date well past the old expenses rule.
Summed sum(std::vector<SummaryRow> rows, SummarySettings settings = {}, std::string_view discount = "",
           std::string_view expenses = "0", DayNumber date = day(1, 1, 2026))
{
    return {compute_vat_summary(euro_company(), rows, discount, euro(expenses), date, settings, rate_of)};
}

TEST(VatSummary, RowsGoToTheirCodesLinesInOrderOfFirstUse)
{
    Summed s = sum({row("22", "100"), row("10", "50"), row("22", "30"), row("4", "10")});
    EXPECT_EQ(s.codes(), "22 10 4 - - - - - ");
    EXPECT_EQ(s.taxable(0), "130,00");
    // Rows are added up before VAT is worked out: 100 + 30 = 130, and 22% of it is 28,60.
    EXPECT_EQ(s.summary.lines[0].vat.euro.text(), "28,60");
    EXPECT_EQ(s.summary.result, 0);

    // The summary has eight lines. The ninth code is refused with an error, and the eight already
    // placed stay as they were.
    std::vector<SummaryRow> nine;
    for (std::string_view code : {"a", "b", "c", "d", "e", "f", "g", "h", "i"})
        nine.push_back(row(code, "1"));
    Summed full = sum(nine);
    EXPECT_EQ(full.summary.result, too_many_vat_codes);
    EXPECT_EQ(full.codes(), "a b c d e f g h ");
}

TEST(VatSummary, ExpensesGoWhereTheCompanysRuleSays)
{
    struct Case
    {
        uint16_t rule;
        std::vector<SummaryRow> rows;
        // The index of the line that took the expenses, counted from zero. On success the
        // summary's result carries this index, so 0 means the first line and not merely "no
        // error".
        Result line;
        // An empty codes string means that the row does not check the order of the lines.
        std::string taxable, codes;
    };
    // Every case adds expenses of 15 to the chosen line. Under the highest-rate rule "22" and "TR"
    // tie at 22%, and the first wins despite its smaller taxable: 10 + 15 = 25.
    for (const Case& c : {
             // The largest taxable wins; ties go to the first.
             Case{expenses_on_largest_taxable,
                  {row("4", "100"), row("10", "300"), row("22", "300")},
                  1,
                  "315,00",
                  ""},
             Case{expenses_on_highest_rate,
                  {row("4", "100"), row("22", "10"), row("TR", "300")},
                  1,
                  "25,00",
                  ""},
             // No rule: the first line, whatever its code.
             Case{0, {row("4", "100"), row("22", "300")}, 0, "115,00", ""},
             // The company's code, on a line of its own when no row has it.
             Case{expenses_on_company_code,
                  {row("4", "1"), row("10", "1"), row("20", "1"), row("21", "1"), row("22", "1")},
                  5,
                  "15,00",
                  "4 10 20 21 22 ES - - "},
             Case{expenses_on_company_code, {row("4", "1"), row("ES", "1")}, 1, "16,00", "4 ES - - - - - - "},
             // A zero rate never wins the highest-rate rule: the first line takes them.
             Case{expenses_on_highest_rate, {row("ES", "100")}, 0, "115,00", ""},
         }) {
        SummarySettings settings{.expenses_rule = c.rule};
        settings.expenses_vat_code.assign_cut("ES");
        Summed s = sum(c.rows, settings, "", "15");
        SCOPED_TRACE(s.codes());
        // Has to be an ASSERT: the next line uses the result as an index, and a negative error
        // cast to size_t would read far outside the lines.
        ASSERT_EQ(s.summary.result, c.line);
        EXPECT_EQ(s.taxable(static_cast<size_t>(int32_t{c.line})), c.taxable);
        if (!c.codes.empty()) {
            EXPECT_EQ(s.codes(), c.codes);
        }
    }
    // Eight codes in use and the company's code among none of them: no line.
    std::vector<SummaryRow> eight;
    for (std::string_view code : {"a", "b", "c", "d", "e", "f", "g", "h"})
        eight.push_back(row(code, "1"));
    SummarySettings on_code{.expenses_rule = expenses_on_company_code};
    on_code.expenses_vat_code.assign_cut("ES");
    EXPECT_EQ(sum(eight, on_code, "", "15").summary.result, no_line_for_expenses);

    // A company that names no code, blank or as the zero bytes of a field never
    // written, has them on the first line; rows of no code add to none, and no
    // line of no code is used.
    for (std::string_view none : {std::string_view("    "), std::string_view("\0\0\0\0", 4)}) {
        SummarySettings unnamed{.expenses_rule = expenses_on_company_code};
        unnamed.expenses_vat_code.assign_cut(none);
        // The 50 on the row without a code is left out, so the first line holds 100 + 15 and not
        // 165.
        Summed s = sum({row("22", "100"), row(none, "50")}, unnamed, "", "15");
        EXPECT_EQ(s.summary.result, 0);
        EXPECT_EQ(s.taxable(0), "115,00");
        EXPECT_EQ(s.codes(), "22 - - - - - - - ");
        // With neither a priced row nor expenses, nothing may claim a line, not even one with a
        // blank code.
        Summed unpriced = sum({row(none, "0")}, unnamed, "", "0");
        EXPECT_FALSE(std::ranges::any_of(unpriced.summary.lines, &VatSummaryLine::used));
    }
}

TEST(VatSummary, OldDocumentsPutTheirExpensesOnTwentyPercent)
{
    SummarySettings settings{.expenses_rule = expenses_on_highest_rate, .old_expenses_rate = true};
    // On 16 September 2011 the old rule still applies and overrides the highest-rate one. No row
    // has code "20", so a third line is opened for it, and the 10 of expenses bear 2,00 of VAT.
    Summed old = sum({row("10", "100"), row("21", "100")}, settings, "", "10", day(16, 9, 2011));
    EXPECT_EQ(old.codes(), "10 21 20 - - - - - ");
    EXPECT_EQ(old.summary.result, 2);
    EXPECT_EQ(old.summary.lines[2].vat.euro.text(), "2,00");
    // One day later the same input follows the company's rule again, and the 21% line takes the
    // expenses: 100 + 10 = 110.
    Summed current = sum({row("10", "100"), row("21", "100")}, settings, "", "10", day(17, 9, 2011));
    EXPECT_EQ(current.summary.result, 1);
    EXPECT_EQ(current.taxable(1), "110,00");
}

TEST(VatSummary, GeneralDiscountComesOffEachLineButNotOffTheExpenses)
{
    // The order shows in the figure: 200 less 10% is 180, then 5 of expenses make 185. Adding the
    // expenses first would give 184,50.
    Summed s = sum({row("22", "200")}, {}, "10", "5");
    EXPECT_EQ(s.summary.lines[0].general_discount.euro.text(), "20,00");
    EXPECT_EQ(s.taxable(0), "185,00");
    // A formula that cannot be read gives no discount.
    EXPECT_EQ(sum({row("22", "200")}, {}, "1x").taxable(0), "200,00");
}

TEST(VatSummary, VatOnlyCausalKeepsOnlyTheVat)
{
    // VAT has to be worked out before the taxable is cleared, otherwise the 22,00 would vanish
    // with it. The keep setting below leaves the taxable in place.
    Summed s = sum({row("22", "100")}, {.vat_only = true});
    EXPECT_EQ(s.summary.lines[0].vat.euro.text(), "22,00");
    EXPECT_TRUE(s.summary.lines[0].taxable.euro.is_zero());
    EXPECT_TRUE(s.summary.lines[0].goods_gross.euro.is_zero());
    EXPECT_EQ(sum({row("22", "100")}, {.vat_only = true, .keep_summary_when_vat_only = true}).taxable(0),
              "100,00");
}

TEST(DocumentTotals, InvoiceWithDiscountAndTransportOnTheHighestRate)
{
    CompanySettings company = euro_company();
    VatSummary summary = compute_vat_summary(
        company, std::vector{row("22", "100", "60", "2"), row("22", "100", "60"), row("10", "300", "200")},
        "10", euro("15"), day(10, 3, 2026), {.expenses_rule = expenses_on_highest_rate}, rate_of);
    ASSERT_EQ(summary.result, 0);
    // The two "22" rows make 200, less 10% is 180, plus 15 of expenses is 195. The "10" line has
    // 300 less 30 and takes no expenses, because its rate is lower.
    EXPECT_EQ(summary.lines[0].taxable.euro.text(), "195,00");
    EXPECT_EQ(summary.lines[0].vat.euro.text(), "42,90");
    EXPECT_EQ(summary.lines[1].taxable.euro.text(), "270,00");
    EXPECT_EQ(summary.lines[1].vat.euro.text(), "27,00");

    DocumentTotals totals = compute_document_totals(company, {.summary = &summary});
    EXPECT_EQ(totals.taxable.euro.text(), "465,00");
    EXPECT_EQ(totals.vat.euro.text(), "69,90");
    EXPECT_EQ(totals.total.euro.text(), "534,90");
    // Quantities count in the cost: 2 x 60 + 60 + 200 = 380.
    EXPECT_EQ(totals.cost.euro.text(), "380,00");
    // The margin is measured on the taxable and not on the cost: (465 - 380) / 465 = 18,28%.
    EXPECT_EQ(totals.margin.text(), "18,28");
}

TEST(DocumentTotals, AdvancesComeOffOnlyWhenTheirCodeIsInTheSummary)
{
    CompanySettings company = euro_company();
    VatSummary summary =
        compute_vat_summary(company, std::vector{row("22", "500")}, "", {}, day(1, 1, 2026), {}, rate_of);
    TotalsInput input{.summary = &summary};
    input.advances[0] = {.taxable = euro("100"), .vat = euro("22"), .total = euro("122")};
    input.advances[0].vat_code.assign_cut("22");
    input.advances[1] = {.taxable = euro("50"), .vat = euro("5"), .total = euro("55")};
    input.advances[1].vat_code.assign_cut("10");
    DocumentTotals totals = compute_document_totals(company, input);
    // The first advance matches line "22", so 500 - 100 = 400 and 110 - 22 = 88. The second has
    // code "10", which no line uses, and leaves both figures alone.
    EXPECT_EQ(totals.taxable.euro.text(), "400,00");
    EXPECT_EQ(totals.vat.euro.text(), "88,00");
    // Both advances count here, matched or not: 122 + 55 = 177.
    EXPECT_EQ(totals.advances.euro.text(), "177,00");
}

TEST(DocumentTotals, StampDutyIsAddedWhileItAppliesAndGoesBackToZeroWhenItNoLongerDoes)
{
    CompanySettings company = euro_company();
    company.bill_stamp_per_mille = pct("10");
    VatSummary summary =
        compute_vat_summary(company, std::vector{row("ES", "1000")}, "", {}, day(1, 1, 2026), {}, rate_of);
    // The duty depends on several inputs at once: expenses charged to the customer, the payment
    // kind, and the company's per-mille rate set above.
    TotalsInput input{.summary = &summary, .charge_expenses = true, .document_date = day(1, 1, 2026)};
    input.terms.payment_kind = 3;
    input.terms.installment_count = 1;
    input.terms.installments.days[0] = 30;
    DocumentTotals with_duty = compute_document_totals(company, input);
    ASSERT_TRUE(with_duty.stamp_duty_worked_out);
    // Without a duty above zero the checks further down would pass without proving anything.
    ASSERT_TRUE(is_amount_pair_nonzero(with_duty.stamp_duty));
    EXPECT_EQ(with_duty.total.euro, money("1000") + with_duty.stamp_duty.euro);

    // Feeds the first outcome back in, as when totals are worked out again for a document that
    // already has its duty. The flag tells the calculation that the duty is its own and may be
    // reset.
    input.stamp_duty = with_duty.stamp_duty;
    input.stamp_duty_worked_out = true;
    // The unary plus turns each lambda into a plain function pointer. Two lambdas have different
    // types, and the list in a range-for needs a single one.
    for (auto change : {+[](TotalsInput& i) { i.charge_expenses = false; },
                        +[](TotalsInput& i) { i.terms.payment_kind = 1; }}) {
        // Works on a copy, so each change is tried alone against the input that still has its
        // duty.
        TotalsInput changed = input;
        change(changed);
        DocumentTotals totals = compute_document_totals(company, changed);
        EXPECT_FALSE(is_amount_pair_nonzero(totals.stamp_duty));
        EXPECT_EQ(totals.total.euro.text(), "1000,00");
    }
    // A duty typed by the user stays, and is not added.
    input.charge_expenses = false;
    // Clearing the flag is what marks the duty as typed; the amount is the same as before.
    input.stamp_duty_worked_out = false;
    DocumentTotals typed = compute_document_totals(company, input);
    EXPECT_EQ(typed.stamp_duty.euro, with_duty.stamp_duty.euro);
    EXPECT_EQ(typed.total.euro.text(), "1000,00");
}

TEST(PaymentSplit, ByPaymentKind)
{
    CompanySettings company = euro_company();
    struct Case
    {
        int kind;
        int count, first_days;
        CarriedItemsPaid paid;
        const char *total, *carried, *deposit, *cash, *by_maturities, *at_once;
    };
    using enum CarriedItemsPaid;
    // In all rows but that of kind 1, the two parts add up to total + carried - deposit. Kind 2
    // shows the choice for carried items: with installments, 122 + 10 - 20 = 112 falls due later
    // and the 20 in cash is paid at once; otherwise 102 falls due later and 30 is paid at once.
    // Kind 5 moves its 120 from at once to maturities when there are two installments. Kind 1
    // leaves both parts at zero.
    for (Case c : {Case{7, 1, 0, at_once, "122", "0", "2", "0", "0,00", "120,00"},
                   Case{2, 1, 30, with_installments, "122", "10", "0", "20", "112,00", "20,00"},
                   Case{2, 1, 30, at_once, "122", "10", "0", "20", "102,00", "30,00"},
                   Case{5, 1, 0, at_once, "122", "0", "2", "0", "0,00", "120,00"},
                   Case{5, 2, 0, at_once, "122", "0", "2", "0", "120,00", "0,00"},
                   Case{1, 1, 0, at_once, "122", "0", "2", "0", "0,00", "0,00"},
                   Case{0, 1, 0, at_once, "122", "5", "2", "0", "0,00", "125,00"}}) {
        SCOPED_TRACE(c.kind);
        DocumentTerms terms{
            .payment_kind = c.kind, .installment_count = c.count, .first_installment_days = c.first_days};
        // The last two amounts are easily swapped: the deposit lowers what is left to pay, while
        // cash moves from the maturities to the part paid at once.
        PaymentSplit split = compute_payment_split(company, terms, c.paid, euro(c.total), euro(c.carried),
                                                   euro(c.deposit), euro(c.cash));
        EXPECT_EQ(split.by_maturities.euro, money(c.by_maturities)) << split.by_maturities.euro.text();
        EXPECT_EQ(split.at_once.euro, money(c.at_once)) << split.at_once.euro.text();
    }
}

} // namespace
} // namespace velto::business
