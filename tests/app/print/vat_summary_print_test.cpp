// The VAT summaries by year: rows of the settlements (or of the progressives),
// with totals by VAT code and register, or only the totals.
#include "app/print/vat_summary_print.h"
#include "archive_print_fixture.h"
#include "resources/print/table_prints.h"

namespace velto {
namespace {

using namespace velto::testing;

// The printed line that begins with `start`, empty when none does.
std::string line_of(const std::string& text, const std::string& start)
{
    // The text must follow a line feed, so a match in the middle of a line does not count, nor
    // would the very first line of the print.
    size_t at = text.find("\n" + start);
    if (at == std::string::npos)
        return {};
    // Stops before the return or line feed; if neither follows, the rest of the text is taken.
    return text.substr(at + 1, text.find_first_of("\r\n", at + 1) - at - 1);
}

class VatSummaryPrint : public ArchivePrintTest
{
protected:
    // Makes one summary row. The VAT is 22 whatever the taxable amount is, so a VAT total tells
    // how many rows went into it: 44,00 means two and 66,00 means three.
    static VatRegisterSummary row(const char* reg, const char* code, int32_t settlement, const char* taxable,
                                  int16_t year = 2026)
    {
        VatRegisterSummary r{};
        r.vat_register_code.assign_cut(reg);
        r.vat_code.assign_cut(code);
        r.settlement_number = settlement;
        r.vat_year = year;
        r.taxable.euro = Amount::from_text(taxable, 2);
        r.vat.euro = Amount::from_text("22", 2);
        return r;
    }
    std::string print(const VatSummaryChoice& choice, int16_t year = 2026)
    {
        // The rows stand in order of register and then code, as the totals are printed when one of
        // these changes. Settlement 0 marks the progressive, and the last row belongs to another
        // year; either would spoil a total if it were let in.
        const VatRegisterSummary rows[] = {
            row("01", "10", 1, "100"), row("01", "10", 2, "50"),  row("01", "10", 0, "999"),
            row("01", "22", 1, "200"), row("02", "22", 1, "300"), row("02", "22", 1, "7", 2025),
        };
        PrintRun run({.busy = Tag("TBPI"), .report = Tag("TBPI"), .layout = VatSummaryList::id, .count = 6});
        EXPECT_TRUE(run);
        (void)run.heading(VatSummaryList::sections::heading);
        EXPECT_TRUE(print_vat_summaries(run, rows, true, year, choice));
        // The run is finished before its text is read.
        EXPECT_EQ(run.finish(), 0);
        return printed();
    }
};

TEST_F(VatSummaryPrint, RowsOfTheYearWithTotalsByCodeAndRegister)
{
    std::string text = print({});
    EXPECT_EQ(count_of(text, "Tot. codice 10"), 1) << text;
    // Code 22 stands in both registers. A total by code closes inside its register, so the two are
    // not added together.
    EXPECT_EQ(count_of(text, "Tot. codice 22"), 2) << "once in each register";
    EXPECT_EQ(count_of(text, "Tot. registro 01"), 1);
    // 100 + 50 makes 150, with twice 22 for the VAT; the 999 of the same code is a progressive and
    // stays out.
    EXPECT_NE(line_of(text, "Tot. codice 10").find("150,00          44,00"), std::string::npos) << text;
    // The register adds up its codes, 150 + 200 = 350, with 66 of VAT from three rows.
    EXPECT_NE(line_of(text, "Tot. registro 01").find("350,00          66,00"), std::string::npos) << text;
    EXPECT_NE(line_of(text, "Tot. registro 02").find("300,00"), std::string::npos) << text;
    EXPECT_EQ(text.find("999,00"), std::string::npos) << "the progressive is not a settlement";
    EXPECT_EQ(text.find("7,00"), std::string::npos) << "another year";
    EXPECT_EQ(text.find("Nessun riepilogo"), std::string::npos);
    EXPECT_NE(print({}, 2024).find("Nessun riepilogo IVA per l'anno."), std::string::npos)
        << "a year without summaries: a notice, not a blank page";
}

TEST_F(VatSummaryPrint, SyntheticPrintsOnlyTheTotalsAndCtrlTheProgressives)
{
    std::string synthetic = print({.synthetic = true});
    // The amount 100,00 stands only on a row and is no total, so its absence shows that the rows
    // were left out while the sums were still made.
    EXPECT_EQ(synthetic.find("100,00"), std::string::npos) << synthetic;
    EXPECT_NE(line_of(synthetic, "Tot. registro 01").find("350,00"), std::string::npos) << synthetic;
    // The choice turns the filter round: the row with settlement 0 prints and the settlements do
    // not.
    std::string progressives = print({.progressives = true});
    EXPECT_NE(progressives.find("999,00"), std::string::npos) << progressives;
    EXPECT_EQ(progressives.find("100,00"), std::string::npos);
}

} // namespace
} // namespace velto
