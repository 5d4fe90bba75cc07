/*
 * Splits a document's taxable and VAT into instalments and checks both the amounts and the due
 * dates. The taxable and the VAT go in as separate lire and euro pairs, because the payment terms
 * decide whether the VAT is spread with the taxable or falls on the first instalments. Rounding is
 * settled on the last instalment, so that the parts add up to the document. The last test also
 * goes through the table form of the result, which is then gathered into a plain list.
 */
#include "business/fixtures.h"
#include "business/instalments.h"

#include <gtest/gtest.h>

namespace velto::business {
namespace {

using namespace testing;

// Percentages fill the array from its start, one for each instalment; those not given keep their
// default. The interval kind is left at its default as well, so a test that needs its own
// intervals sets it afterwards.
PaymentTerms terms(int n, VatSpread spread, std::initializer_list<const char*> percentages = {})
{
    PaymentTerms t;
    t.instalments = n;
    t.vat_spread = spread;
    t.days = {30, 30};
    int i = 0;
    for (const char* p : percentages)
        t.percentages[i++] = pct(p);
    return t;
}

std::vector<std::string> euro_amounts(const std::vector<Installment>& list)
{
    std::vector<std::string> out;
    for (const Installment& i : list)
        out.push_back(i.amount.euro.text());
    return out;
}

TEST(Instalments, ThreeMonthlyAtTheEndOfTheMonthTheLastTakesTheRounding)
{
    PaymentTerms t = terms(3, VatSpread::with_taxable);
    t.due_day = DueDay::month_end;
    std::vector<Installment> list =
        compute_installments(euro_company(), day(15, 1, 2026), pair("0", "1000,00"), pair("0", "220,00"), t);
    ASSERT_EQ(list.size(), 3u);
    // 1.220,00 / 3 = 406,666...
    EXPECT_EQ(euro_amounts(list), (std::vector<std::string>{"406,67", "406,67", "406,66"}));
    // Each due date moves to the end of its own month: a month from 15 January is 15 February,
    // which becomes the 28th, and the next two become 31 March and 30 April.
    EXPECT_EQ(list[0].due_date, day(28, 2, 2026));
    EXPECT_EQ(list[1].due_date, day(31, 3, 2026));
    EXPECT_EQ(list[2].due_date, day(30, 4, 2026));
}

TEST(Instalments, VatHandlingCodes)
{
    struct Case
    {
        PaymentTerms terms;
        const char *taxable, *vat;
        std::vector<std::string> amounts;
    };
    // With "even", 100,00 over three gives 33,33 33,33 33,34, and the whole VAT on the first makes
    // it 55,33. With "even after", the first instalment is VAT alone and the taxable goes over the
    // others: 22,00 50,00 50,00, or with half the VAT and two instalments 11,00 and 100,00 +
    // 11,00. A single instalment takes everything, and a count of zero is treated as one. Negative
    // documents round by size, -40,67 twice and then -40,66.
    for (const Case& c : {
             Case{terms(3, VatSpread::first_all_even), "100,00", "22,00", {"55,33", "33,33", "33,34"}},
             // VAT 22,01: 11,01 in the first, 11,00 in the second.
             Case{terms(3, VatSpread::first_half_even), "100,00", "22,01", {"44,34", "44,33", "33,34"}},
             Case{terms(3, VatSpread::first_all_even_after), "100,00", "22,00", {"22,00", "50,00", "50,00"}},
             Case{terms(2, VatSpread::first_half_even_after), "100,00", "22,00", {"11,00", "111,00"}},
             Case{terms(1, VatSpread::first_half_even_after), "100,00", "22,00", {"122,00"}},
             Case{terms(2, VatSpread::first_all_by_percent, {"40", "60"}),
                  "100,00",
                  "22,00",
                  {"62,00", "60,00"}},
             // 50,00 30,00 20,00 of 99,99 come to 100,00: the last gives the cent back.
             Case{terms(3, VatSpread::first_half_by_percent, {"50", "30", "20"}),
                  "99,99",
                  "22,00",
                  {"61,00", "41,00", "19,99"}},
             Case{terms(2, VatSpread::with_taxable_by_percent, {"30", "70"}),
                  "100,00",
                  "22,00",
                  {"36,60", "85,40"}},
             Case{terms(0, VatSpread::with_taxable), "100,00", "22,00", {"122,00"}},
             Case{terms(3, VatSpread::with_taxable), "-100,00", "-22,00", {"-40,67", "-40,67", "-40,66"}},
         }) {
        // Names the VAT code of the failing case, which the compared amounts alone would not show.
        SCOPED_TRACE(static_cast<int>(c.terms.vat_spread));
        std::vector<Installment> list = compute_installments(euro_company(), day(15, 1, 2026),
                                                             pair("0", c.taxable), pair("0", c.vat), c.terms);
        EXPECT_EQ(euro_amounts(list), c.amounts);
    }
}

TEST(Instalments, EachCurrencyAddsUpToItsTotal)
{
    // The halves are split separately, not converted from each other. The first lire amount is
    // 64.542 + 42.598 = 107.140, and the three lire amounts add up to 236.225, the taxable plus
    // the VAT.
    std::vector<Installment> list =
        compute_installments(euro_company(), day(15, 1, 2026), pair("193627", "100,00"),
                             pair("42598", "22,00"), terms(3, VatSpread::first_all_even));
    // 193.627 / 3 = 64.542,33; the last takes the lira left over.
    EXPECT_EQ(list[0].amount, pair("107140", "55,33"));
    EXPECT_EQ(list[1].amount, pair("64542", "33,33"));
    EXPECT_EQ(list[2].amount, pair("64543", "33,34"));
}

TEST(Instalments, OwnIntervalsSkippedMonthsAndTables)
{
    PaymentTerms t = terms(3, VatSpread::with_taxable);
    t.interval_kind = 2;
    // The intervals add up one after the other. The 30 days land on the same day of the next
    // month, 15 February, although thirty counted days would end on the 14th.
    t.days = {30, 15, 45};
    std::vector<Installment> list =
        compute_installments(euro_company(), day(15, 1, 2026), pair("0", "90,00"), pair("0", "0"), t);
    // 30, 45 and 90 days from the document.
    EXPECT_EQ(list[0].due_date, day(15, 2, 2026));
    EXPECT_EQ(list[1].due_date, day(1, 3, 2026));
    EXPECT_EQ(list[2].due_date, day(15, 4, 2026));

    CompanySettings company = euro_company();
    company.day_after_skipped_month = 10;
    t = terms(2, VatSpread::with_taxable);
    // August is skipped, so the instalment due on 15 August moves to 10 September. The second is
    // still counted from the document and stays on 15 September.
    t.skipped_months[0] = 8;
    list = compute_installments(company, day(15, 7, 2026), pair("0", "90,00"), pair("0", "0"), t);
    EXPECT_EQ(list[0].due_date, day(10, 9, 2026));
    EXPECT_EQ(list[1].due_date, day(15, 9, 2026));

    auto table = compute_installment_table(company, day(15, 7, 2026), pair("0", "90,00"), pair("0", "0"), t);
    EXPECT_EQ(table[1].amount.euro.text(), "45,00");
    // A place the terms do not use has a null due date, and collecting the table leaves such
    // places out.
    EXPECT_TRUE(table[2].due_date.is_null());
    std::vector<Installment> collected = collect_installments(table);
    ASSERT_EQ(collected.size(), 2u);
    EXPECT_EQ(collected[1].due_date, day(15, 9, 2026));
}

} // namespace
} // namespace velto::business
