// The header pages of the bound registers: one page a number, numbered as
// asked, and a range without a last page refused before anything prints.
#include "app/print/register_headers.h"
#include "app/print/register_heading.h"
#include "app/shell/company.h"
#include "app/shell/settings.h"
#include "print_fixture.h"
#include "resources/print/register_headers.h"
#include "ui/report/layout.h"

namespace velto {
namespace {

using namespace velto::testing;

using RegisterHeaderPages = PrintTest;

// The search resumes one character after the start of each match, not after its end, so
// overlapping matches count as well: "aa" is found twice in "aaa".
int32_t count_of(const std::string& text, std::string_view what)
{
    int32_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_F(RegisterHeaderPages, PagesFiveToSevenPrintThreePagesNumberedSoWithTheCompany)
{
    Company& company = company_state().company;
    company.name.assign_cut("Ferramenta Rossi S.r.l.");
    company.province.assign_cut("MI");
    company.vat_number.assign_cut("01234567890");
    RegisterHeaderPageBuffer form;
    form.heading.assign_cut("Libro giornale");
    form.year = 2026;
    // Both ends are printed: 5 to 7 gives 7 - 5 + 1 = 3 pages, hence the three headings, titles
    // and form feeds expected below.
    form.first_page = 5;
    form.last_page = 7;
    ASSERT_EQ(print_register_headers(form), 0);
    std::string text = printed();
    EXPECT_EQ(count_of(text, "Ferramenta Rossi S.r.l. - MI"), 3) << text;
    EXPECT_EQ(count_of(text, "Libro giornale"), 3);
    EXPECT_EQ(count_of(text, "\f"), 3);
    // The blanks belong to the searched text because the number is padded on the left. Each number
    // must appear exactly once, which rules out a repeated page.
    for (const char* page : {"Pag.    5", "Pag.    6", "Pag.    7"})
        EXPECT_EQ(count_of(text, page), 1) << page << "\n" << text;
    // Page 8 would show that the loop over the pages had run one past the last.
    EXPECT_EQ(count_of(text, "Pag.    8"), 0);
}

TEST(RegisterHeading, NamesTheCompanyWithItsProvinceTheTitleAndTheYear)
{
    Company& company = company_state().company;
    // An empty province drops the dash along with it. The longest case is 40 letters and " - TO",
    // 45 characters in all, and it must reach the 46-place field uncut.
    struct Case
    {
        std::string name, province, line;
    } cases[] = {{"Ferramenta Rossi S.r.l.", "MI", "Ferramenta Rossi S.r.l. - MI"},
                 {"Ferramenta Rossi S.r.l.", "", "Ferramenta Rossi S.r.l."},
                 {std::string(40, 'R'), "TO", std::string(40, 'R') + " - TO"}};
    for (const Case& c : cases) {
        company.name.assign_cut(c.name);
        company.province.assign_cut(c.province);
        // The heading's year is read from the start of the company's current year, here 2026.
        company.current_year_start = *DayNumber::from_date(1, 1, 2026);
        // The filling function takes a type local to this test, so it asks only for these three
        // members and not for a particular page buffer.
        struct
        {
            FixedText<46> company_line;
            FixedText<60> title;
            int16_t year = 0;
        } heading;
        fill_register_heading(heading, "Libro giornale");
        EXPECT_EQ(heading.company_line.view(), c.line);
        EXPECT_EQ(heading.title.view(), "Libro giornale");
        EXPECT_EQ(heading.year, 2026);
    }
    // The company is shared state and this test has no fixture of its own, so it is put back to
    // empty for the tests that follow.
    company = Company{};
}

TEST_F(RegisterHeaderPages, TheSheetsAreWideUnlessTheSettingsAskForUprightOnes)
{
    struct Case
    {
        bool upright;
        int32_t layout;
        // The column, counted from 0, at which "Pag." stands: 121 on the wide sheet and 69 on the
        // upright one.
        size_t page_column;
    } cases[] = {{false, RegisterHeaders::id, 121}, {true, UprightRegisterHeaders::id, 69}};
    RegisterHeaderPageBuffer form;
    form.last_page = 1;
    for (const Case& c : cases) {
        std::unique_ptr<ReportLayout> layout = RPLoadProgramLayout(c.layout);
        ASSERT_TRUE(layout);
        // The layout itself says whether it is landscape, so the wide one must carry the flag and
        // the upright one must not.
        EXPECT_EQ(layout->has(layout_landscape), !c.upright);
        // The print is not told which layout to use; it has to choose by this setting, which each
        // case sets anew.
        program_config().fiscal_print_options.set(ProgramConfig::FiscalPrintOptions::portrait_fiscal_prints,
                                                  c.upright);
        ASSERT_EQ(print_register_headers(form), 0);
        std::string text = printed();
        size_t at = text.find("Pag.");
        ASSERT_NE(at, std::string::npos) << text;
        size_t line_start = text.rfind('\n', at);
        // The column is the distance from the character after the preceding line feed, or from the
        // start of the text when "Pag." is on its first line.
        EXPECT_EQ(at - (line_start == std::string::npos ? 0 : line_start + 1), c.page_column) << text;
    }
}

TEST_F(RegisterHeaderPages, ALastPageOfZeroOrBelowTheFirstIsRefused)
{
    RegisterHeaderPageBuffer form;
    form.first_page = 5;
    // Zero stands for a last page left empty, and 4 is just one below the first page of 5.
    for (int32_t last : {0, 4}) {
        form.last_page = last;
        // The record is emptied in each round, so the single message expected belongs to this call
        // alone.
        recorded() = {};
        EXPECT_EQ(print_register_headers(form), msg::page_range_invalid);
        EXPECT_EQ(recorded().messages, std::vector<Result>{msg::page_range_invalid});
    }
    // A refused range must not leave the print engine marked as busy, or have put out even a
    // heading.
    EXPECT_FALSE(print_engine().busy);
    EXPECT_EQ(printed(), "");
}

TEST_F(RegisterHeaderPages, TheYearProposedIsThatOfTheWorkingFiscalYear)
{
    CompanyState& state = company_state();
    // The fiscal years start in July, so each touches two calendar years; the one proposed is that
    // of the starting day. The switch between current and previous year picks which start is read.
    state.company.current_year_start = *DayNumber::from_date(1, 7, 2026);
    state.company.previous_year_start = *DayNumber::from_date(1, 7, 2025);
    state.previous_year = false;
    EXPECT_EQ(register_header_defaults().year, 2026);
    state.previous_year = true;
    EXPECT_EQ(register_header_defaults().year, 2025);
    // The working year is shared state, so the switch is put back.
    state.previous_year = false;
}

} // namespace
} // namespace velto
