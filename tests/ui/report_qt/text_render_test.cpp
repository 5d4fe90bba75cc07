// Sections on character printers: the exact bytes a section's stream sends,
// the cursor's moves over the page, and the page cycle's breaks and ranges.
#include "report_fixture.h"

namespace velto {
namespace {

using namespace velto::testing;

class TextPage : public ::testing::Test
{
protected:
    ReportJob job;

    void SetUp() override
    {
        (void)RPInitJob(job, "Prova");
        ASSERT_EQ(RPStartJobDefault(job, text_device), 0);
        job.text.flags = 0;
        job.page = job.body = {0, 0, 80, 66};
    }
    std::string& out() { return text_output(job); }
};

TEST_F(TextPage, ASectionSendsExactlyItsStream)
{
    ReportSection s;
    s.id = Tag("TOTS");
    s.flags = section_bold;
    s.fields = {FieldDesc{Tag(), static_cast<uint16_t>(FieldType::integer), 4, 0, 1}};
    s.record_length = 4;
    s.data = {123, 0, 0, 0};
    s.placed = {0, 3, 80, 5};
    // "Tot", two columns on, field 1 right-aligned in 6, a new line, five dashes.
    s.stream = {'T', 'o', 't', 1, 4, 0, 2, 1, 6, 6, 1, 0, 0, 0, 1, 13, 1, 2, 5, '-', 0};
    ASSERT_EQ(RPRenderTextSection(job, s), 0);
    EXPECT_EQ(out(), "\r\n\r\n<5>Tot     123\r\n-----<6>\r\n");
    EXPECT_EQ(job.text.line, 5);
    EXPECT_EQ(job.text.column, 1);
}

TEST_F(TextPage, TheCursorMovesThroughThePage)
{
    struct Move
    {
        int from_line, from_column, to_line, to_column;
        uint32_t flags;
        std::string sent;
    };
    const Move moves[] = {
        {60, 1, 3, 1, 0,
         [] {
             std::string s;
             for (int i = 0; i < 9; ++i)
                 s += "\r\n";
             return s;
         }()},
        {5, 10, 5, 4, 0, "\r\n" + std::string(3, ' ')}, // left of the cursor: a new line first
        {5, 1, 6, 1, cursor_return_only, "\r"},
        {5, 1, 5, 3, 0, "  "},
    };
    for (const Move& m : moves) {
        out().clear();
        job.text.line = m.from_line, job.text.column = m.from_column, job.text.flags = m.flags;
        ASSERT_EQ(RPTextMoveTo(job.text, m.to_line, m.to_column), 0);
        EXPECT_EQ(out(), m.sent) << m.from_line << " to " << m.to_line;
        EXPECT_EQ(job.text.line, m.to_line == 5 && m.to_column == 4 ? 6 : m.to_line);
    }
}

TEST(TextPageCycle, PagesOutsideTheRangeAreLaidOutButNotSent)
{
    auto layout = movement_layout();
    ReportJob job;
    (void)RPInitJob(job, "Elenco movimenti");
    ASSERT_EQ(RPStartJobDefault(job, text_device), 0);
    job.first_page = job.last_page = 2;
    (void)print_movements(job, *layout, movements(120)); // its last page is skipped: ending it answers 0
    std::string sent = text_output(job);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), '\f'), 1);
    EXPECT_NE(sent.find("pagina  2"), std::string::npos);
    EXPECT_EQ(sent.find("pagina  1"), std::string::npos);
    EXPECT_EQ(sent.find("pagina  3"), std::string::npos);
    EXPECT_EQ(RPEndJob(job), 0);
}

TEST(TextPageCycle, ASectionThatMustNotBreakEndsTheFullPageOnly)
{
    auto layout = movement_layout();
    ReportJob job;
    (void)RPInitJob(job, "Elenco movimenti");
    ASSERT_EQ(RPStartJobDefault(job, text_device), 0);
    ASSERT_EQ(RPSetJobLayout(job, layout.get()), 0);
    ASSERT_EQ(RPBeginPage(job), 0);
    EXPECT_EQ(RPPrintSection(job, body_section, print_no_break), refused_break); // the header is wanted first
    EXPECT_EQ(RPPrintSection(job, body_section, 0), printed_header);
    int32_t rows = RPCountSectionFits(job, std::vector<int32_t>{body_section, 0});
    EXPECT_EQ(rows, 57); // below the first row, down to the line above the footer
    for (int i = 0; i < rows; ++i)
        ASSERT_EQ(RPPrintSection(job, body_section, 0), 0);
    EXPECT_EQ(RPPrintSection(job, body_section, print_no_break), refused_break);
    EXPECT_FALSE(job.has(job_page_open));
    EXPECT_EQ(job.page_number, 1);
    EXPECT_EQ(RPEndPage(job), GEN_ERR_NOT_OPEN);
    EXPECT_EQ(RPEndJob(job), 0);
}

TEST(TextPageCycle, AnEmptyPageGetsTheRuleButNoFooter)
{
    auto layout = movement_layout();
    ReportJob job;
    (void)RPInitJob(job, "Prova");
    ASSERT_EQ(RPStartJobDefault(job, text_device), 0);
    ASSERT_EQ(RPSetJobLayout(job, layout.get()), 0);
    ASSERT_EQ(RPBeginPage(job), 0);
    EXPECT_EQ(RPFinishPage(job, 0, 0), 0);
    EXPECT_EQ(text_output(job), "");
    EXPECT_EQ(RPFinishPage(job, finish_rule, 0), 0);
    std::string sent = text_output(job);
    EXPECT_EQ(sent.substr(0, 80), std::string(80, '*')); // across the first line, then one star a line
    EXPECT_EQ(std::count(sent.begin(), sent.end(), '*'), 80 + 62); // down to the footer's place
    EXPECT_EQ(job.text.line, 64) << "the footer's lines are left to it";
    EXPECT_EQ(sent.find("Stampa di prova"), std::string::npos);
}

TEST(TextPageCycle, ASectionOfNoHeightCannotBeCounted)
{
    auto layout = movement_layout();
    layout->sections[1].line_height = 0;
    ReportJob job;
    (void)RPInitJob(job, "Prova");
    ASSERT_EQ(RPStartJobDefault(job, text_device), 0);
    ASSERT_EQ(RPSetJobLayout(job, layout.get()), 0);
    EXPECT_EQ(RPCountSectionFits(job, std::vector<int32_t>{body_section, 0}), GEN_ERR_NOT_READY);
    EXPECT_EQ(RPCountSectionFits(job, std::vector<int32_t>{id_of(Tag("NONE")), 0}), GEN_ERR_NOT_FOUND);
}

} // namespace
} // namespace velto

namespace velto {
namespace {

using namespace velto::testing;

// A page device that draws nothing and notes each section it is handed, with its place.
struct Noted
{
    Tag section;
    Rect placed;
    int32_t page = 0;
};
std::vector<Noted> noted;

Result noting_device(ReportJob& job, DeviceOp op, Param)
{
    if (op == RPDEV_START)
        job.flags |= job_device_draws_items;
    if (op == RPDEV_BEGIN_SECTION && job.section)
        noted.push_back({job.section->id, job.section->placed, job.page_number});
    return 0;
}

class PageCycle : public ::testing::Test
{
protected:
    std::unique_ptr<ReportLayout> layout = movement_layout();
    ReportJob job;

    void start(bool with_header)
    {
        noted.clear();
        if (!with_header)
            layout->header = Tag();
        (void)RPInitJob(job, "Prova");
        Rect body{0, 0, 480, 780};
        RPSetJobRects(job, &body, &body);
        ASSERT_EQ(RPStartJobDefault(job, noting_device), 0);
        ASSERT_EQ(RPSetJobLayout(job, layout.get()), 0);
        ASSERT_EQ(RPBeginPage(job), 0);
    }
    std::vector<Noted> of(Tag section)
    {
        std::vector<Noted> out;
        for (const Noted& n : noted)
            if (n.section == section)
                out.push_back(n);
        return out;
    }
};

TEST_F(PageCycle, ARowAtThePagesTopEdgeStillGetsItsFooter)
{
    start(false);
    EXPECT_EQ(RPPrintSection(job, body_section, 0), 0);
    EXPECT_EQ(of(MovementList::sections::rows).front().placed.top, 0);
    (void)RPFinishPage(job, 0, 0);
    EXPECT_EQ(of(MovementList::sections::foot).size(), 1u);
}

TEST_F(PageCycle, FillingAPageRepeatsAFloatingSectionToTheFooter)
{
    start(true);
    EXPECT_EQ(RPPrintSection(job, body_section, 0), printed_header);
    (void)RPFinishPage(job, finish_fill, body_section);
    EXPECT_EQ(of(MovementList::sections::rows).size(), 58u); // one printed, 57 frames below it
    EXPECT_EQ(of(MovementList::sections::foot).size(), 1u);
    noted.clear();
    (void)RPFinishPage(job, finish_fill,
                       id_of(MovementList::sections::foot)); // not floating: nothing repeats
    EXPECT_EQ(of(MovementList::sections::foot).size(), 1u);
}

TEST_F(PageCycle, TwoColumnsFillTheSecondBeforeThePageBreaks)
{
    start(true);
    RPSetPageColumns(job, 2, 240);
    std::vector<Result> results;
    for (int i = 0; i < 130; ++i)
        results.push_back(RPPrintSection(job, body_section, 0));
    std::vector<Noted> rows = of(MovementList::sections::rows);
    // 58 rows a column below the heading of 60 points, down to the footer's line less one point.
    EXPECT_EQ(rows[57].placed.left, 0);
    EXPECT_EQ(rows[58].placed.left, 240);
    EXPECT_EQ(rows[58].placed.top, 60); // a new column starts below the heading too
    EXPECT_EQ(rows[58].page, 1);
    auto first_on_page_2 = std::find_if(rows.begin(), rows.end(), [](const Noted& n) { return n.page == 2; });
    ASSERT_NE(first_on_page_2, rows.end());
    EXPECT_EQ(first_on_page_2->placed.left, 0);
    EXPECT_EQ(results[static_cast<size_t>(first_on_page_2 - rows.begin())],
              finished_page | began_page | printed_header);
}

// Labels on a sheet: a row across the columns, then the next row below it; a full page breaks to
// the next, never to a column beside.
TEST_F(PageCycle, ColumnsAcrossFillARowBeforeTheNextOneBelow)
{
    start(true);
    RPSetPageColumns(job, 3, 160);
    RPSetColumnsAcross(job, body_section);
    std::vector<bool> ended;
    for (int i = 0; i < 3 * 58 + 1; ++i) {
        (void)RPPrintSection(job, body_section, 0);
        ended.push_back(RPRowEnded(job));
    }
    std::vector<Noted> rows = of(MovementList::sections::rows);
    ASSERT_EQ(rows.size(), 175u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].placed.left, 160 * i);
        EXPECT_EQ(rows[i].placed.top, 60);
    }
    EXPECT_EQ((std::vector<bool>{ended[0], ended[1], ended[2]}), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(rows[3].placed.left, 0);
    EXPECT_EQ(rows[3].placed.top, rows[0].placed.bottom);
    EXPECT_EQ(rows[173].page, 1);
    EXPECT_EQ(rows[173].placed.left, 320);
    EXPECT_EQ(rows[174].page, 2);
    EXPECT_EQ(rows[174].placed.left, 0);
    EXPECT_EQ(rows[174].placed.top, 60);
}

// Labels and other pages without a header: every column, the first one too,
// begins within the layout's top margin, not on the sheet's edge.
TEST_F(PageCycle, WithoutAHeaderEveryColumnBeginsWithinTheMargins)
{
    layout->flags &= ~uint32_t{layout_bands_bound_body};
    layout->margins = {0, 30, 0, 0};
    start(false);
    RPSetPageColumns(job, 2, 240);
    for (int i = 0; i < 80; ++i)
        (void)RPPrintSection(job, body_section, 0);
    std::vector<Noted> rows = of(MovementList::sections::rows);
    auto second_column =
        std::find_if(rows.begin(), rows.end(), [](const Noted& n) { return n.placed.left == 240; });
    ASSERT_NE(second_column, rows.end());
    EXPECT_EQ(rows.front().placed.top, 30);
    EXPECT_EQ(second_column->placed.top, 30);
}

} // namespace
} // namespace velto
