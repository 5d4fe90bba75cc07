// The same compiled list of 120 movements printed to a PDF file and to a text
// file: both show the same figures on the same pages, accents and the euro
// sign included. The PDF is read back with pdftotext; its pages are rendered
// into build/screenshots for a person to look at.
#include "platform/host/printer.h"
#include "report_fixture.h"
#include "ui/report/printer_device.h"
#include "ui/report/printer_setup.h"

#include <QDir>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace velto {
namespace {

using namespace velto::testing;
using namespace velto::literals;

// Binary mode keeps carriage returns and form feeds as they are. A file that cannot be opened
// gives an empty string, so the caller's own checks fail.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Cuts the text at form feeds. What follows the last one counts as a page only if it holds more
// than blanks and line ends: "a\fb\f\n" gives two pages, a and b.
std::vector<std::string> pages_of(const std::string& text)
{
    std::vector<std::string> pages;
    std::string page;
    for (char c : text) {
        if (c == '\f')
            pages.push_back(std::move(page)), page.clear();
        else
            page += c;
    }
    if (page.find_first_not_of(" \r\n") != std::string::npos)
        pages.push_back(page);
    return pages;
}

// Collects every match in order: the first group where the pattern has one, otherwise the whole
// match. The match size counts the whole match too, hence the test for more than 1.
std::vector<std::string> all(const std::string& text, const std::regex& pattern)
{
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator();
         ++it)
        found.push_back((*it)[it->size() > 1 ? 1 : 0]);
    return found;
}

// The decimal comma with two digits is required, so neither the date nor the number after "n." is
// taken for an amount.
const std::regex amount_pattern(R"((-?\d{1,3}(?:\.\d{3})*,\d{2}))");
// The number must end its line. In "Totale pagina 4.321,00" the digit 4 is followed by a dot, so a
// page total is not taken for a page number.
const std::regex page_pattern(R"(pagina\s+(\d+)\s*(?:\r|\n|$))");
const std::regex page_total_pattern(R"(Totale pagina\s+(\S+))");

// The sum of the amounts printed on a page, in cents.
int64_t sum_of(const std::vector<std::string>& amounts)
{
    // Each amount has two decimals, so dropping the separators leaves cents: "-1.234,56" becomes
    // -123456. The loop works on copies because it erases from them.
    int64_t sum = 0;
    for (std::string a : amounts) {
        std::erase(a, '.');
        std::erase(a, ',');
        sum += std::stoll(a);
    }
    return sum;
}

// A body of 65 lines, as the text page of 66 lines holds below its first.
const Rect pdf_body{57, 31, 57 + 480, 31 + 65 * 12};

// The printer setup is state outside the fixture: SetUp stores one that prints to the PDF file,
// and TearDown frees it and removes the folder with all its files. A test that needs another setup
// stores its own over it.
class PrintBoth : public ::testing::Test
{
protected:
    // One folder a process: the tests run side by side.
    std::string folder = QDir::tempPath().toStdString() + "/velto-report-" + std::to_string(::getpid());
    std::string pdf = folder + "/movimenti.pdf";
    std::vector<Row> rows = movements(120);

    void SetUp() override
    {
        QDir().mkpath(QString::fromStdString(folder));
        host::PrinterSettings settings;
        settings.pdf_file = pdf;
        std::vector<uint8_t> setup = write_printer_setup(settings);
        OwnedHandle handle(MHAllocHandle(setup.size()));
        // The lock is a temporary that lasts to the end of this statement, so the handle stays
        // locked during the copy.
        std::memcpy(HandleLock(handle.get()).get(), setup.data(), setup.size());
        RPSetPrinterSetup(handle.get());
    }
    void TearDown() override
    {
        (void)RPFreePrinterSetup();
        QDir(QString::fromStdString(folder)).removeRecursively();
    }

    // The document's name is in Windows-1252, as the program keeps its texts.
    std::string print_pdf(const char* name = "Elenco movimenti")
    {
        // The job keeps working with the layout through a pointer, so the layout is declared first
        // and outlives it.
        auto layout = movement_layout();
        ReportJob job;
        (void)RPInitJob(job, name);
        RPSetJobRects(job, nullptr, &pdf_body);
        EXPECT_EQ(RPStartJobDefault(job, RPPrinterDevice), 0);
        std::vector<Result> results = print_movements(job, *layout, rows);
        // The job is ended before pdftotext runs, as the file must be complete to be read. The
        // -layout option keeps each printed line together, which the patterns rely on to find a
        // figure beside its label.
        EXPECT_EQ(RPEndJob(job), 0);
        EXPECT_EQ(RPGetFirstError(true), 0);
        std::string text = folder + "/movimenti.txt";
        EXPECT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + text + "'").c_str()), 0);
        return read_file(text);
    }

    // As the printer gets it, in Windows-1252.
    std::string print_text()
    {
        auto layout = movement_layout();
        ReportJob job;
        (void)RPInitJob(job, "Elenco movimenti");
        EXPECT_EQ(RPStartJobDefault(job, text_device), 0);
        std::vector<Result> results = print_movements(job, *layout, rows);
        EXPECT_EQ(results.front(), printed_header);
        // With 58 rows a page, rows 59 and 117 are the two that end a page, begin the next and
        // print its header.
        EXPECT_EQ(std::count(results.begin(), results.end(), finished_page | began_page | printed_header), 2);
        // The output lives in the job's device state, so it is copied before the job is ended.
        std::string out = text_output(job);
        EXPECT_EQ(RPEndJob(job), 0);
        // Control codes are noted as <n> and are no part of the page: "<5>Tot<6>" is left as
        // "Tot".
        return std::regex_replace(out, std::regex("<[0-9]+>"), "");
    }
};

TEST_F(PrintBoth, PdfAndTextShowTheSameFiguresOnTheSamePages)
{
    std::vector<std::string> pdf_pages = pages_of(print_pdf());
    // The device's text is converted to UTF-8 so that the same literals can be looked for in both
    // outputs.
    std::vector<std::string> text_pages = pages_of(cp1252_to_utf8(print_text()));
    ASSERT_EQ(pdf_pages.size(), 3u);
    ASSERT_EQ(text_pages.size(), 3u);
    for (size_t i = 0; i < pdf_pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        std::vector<std::string> amounts = all(text_pages[i], amount_pattern);
        EXPECT_EQ(all(pdf_pages[i], amount_pattern), amounts);
        // The page's own total closes it, and is the sum of the amounts above it.
        std::vector<std::string> page_total = all(text_pages[i], page_total_pattern);
        ASSERT_EQ(page_total.size(), 1u);
        // The footer comes last, so the last amount is the page total. On page 3 the grand total
        // stands just before it: six amounts, of which the four movements remain.
        amounts.pop_back();
        if (i + 1 == pdf_pages.size())
            amounts.pop_back(); // the grand total
        EXPECT_EQ(page_total.front(), italian_amount(sum_of(amounts)));
        EXPECT_EQ(all(pdf_pages[i], page_pattern), std::vector<std::string>{std::to_string(i + 1)});
        EXPECT_EQ(all(text_pages[i], page_pattern), std::vector<std::string>{std::to_string(i + 1)});
        for (const std::string* page : {&pdf_pages[i], &text_pages[i]}) {
            EXPECT_NE(page->find("Bottega Fratelli Bianchi"), std::string::npos);
            EXPECT_NE(page->find("Elenco movimenti di cassa"), std::string::npos);
            EXPECT_NE(page->find("Descrizione"), std::string::npos);
            EXPECT_NE(page->find("Caffè al bar della città, n."), std::string::npos);
        }
    }
    // The total is taken from the source rows, not from the printed amounts, so it also catches a
    // movement missing from both outputs, which the page totals cannot show.
    int64_t total = 0;
    for (const Row& row : rows)
        total += row.cents;
    for (const std::string& last : {pdf_pages.back(), text_pages.back()}) {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(last, m, std::regex(R"(Movimenti:\s+120\s+Totale €\s+(\S+))")));
        EXPECT_EQ(m[1], italian_amount(total));
    }
    QDir().mkpath(VELTO_SCREENSHOTS);
    // This has to run inside the test, since TearDown deletes the PDF.
    EXPECT_EQ(std::system(("pdftoppm -r 100 -f 1 -l 3 -png '" + pdf + "' '" + VELTO_SCREENSHOTS +
                           "/report-movements'")
                              .c_str()),
              0);
}

TEST_F(PrintBoth, ThePdfIsTitledWithTheReportsNameInItsOwnLetters)
{
    (void)print_pdf("Attivit\xE0 di cassa");
    // The name was given with the single byte E0, which is à in Windows-1252; finding the UTF-8
    // letter in the PDF's information shows that it was converted on the way.
    std::string info = folder + "/info.txt";
    ASSERT_EQ(std::system(("pdfinfo '" + pdf + "' > '" + info + "'").c_str()), 0);
    EXPECT_NE(read_file(info).find("Attività di cassa"), std::string::npos) << read_file(info);
}

TEST_F(PrintBoth, TheTextPageHoldsItsLinesBetweenHeadingAndFooter)
{
    // The text stays in Windows-1252, where each character is one byte, so string positions are
    // print columns. In UTF-8 every accent would shift what follows it.
    std::vector<std::string> pages = pages_of(print_text());
    ASSERT_FALSE(pages.empty());
    std::vector<std::string> lines;
    std::istringstream in(pages.front());
    // A line ending in a carriage return loses it. For a line of nothing else the search finds no
    // position, and adding 1 to that wraps to 0, which gives an empty line.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.substr(0, line.find_last_not_of("\r") + 1));
    ASSERT_EQ(lines.size(), 65u); // line 66 is left for the form feed's page
    EXPECT_EQ(lines[0].substr(0, 31), "Bottega Fratelli Bianchi S.n.c.");
    EXPECT_EQ(lines[4], std::string(80, '-'));
    // The first movement has day 1 + 1 % 28 = 2 and 12345 + 7 = 12352 cents, printed as 123,52 and
    // right-aligned in 14 columns.
    EXPECT_EQ(lines[5].substr(0, 10), "02/12/2026");
    EXPECT_EQ(lines[5].substr(11, 31), "Caffè al bar della città, n. 1 "_w);
    EXPECT_EQ(lines[5].substr(52), "        123,52");
    EXPECT_TRUE(lines[63].empty());
    EXPECT_EQ(lines[64].substr(35, 13), "Totale pagina");
    EXPECT_EQ(lines[64].substr(69), "pagina  1");
}

TEST_F(PrintBoth, ThePageSetupMarginsMoveThePageIn)
{
    host::PrinterSettings letter;
    letter.pdf_file = pdf;
    // Measures are in thousandths of an inch: 8500 less 250 on each side is 8 inches, or 576
    // points, and a margin reaches 1000 - 250 = 750 beyond the least one, or 54 points.
    letter.paper_width = 8500, letter.paper_height = 11000;
    letter.margins = {1000, 1000, 1000, 1000};
    letter.min_margins = {250, 250, 250, 250};
    OwnedHandle setup(RPMakePrinterSetup(letter));
    RPSetPrinterSetup(setup.get());
    ReportJob job;
    (void)RPInitJob(job, "Prova");
    ASSERT_EQ(RPStartJobDefault(job, RPPrinterDevice), 0);
    EXPECT_EQ(job.h_resolution, 600);
    // 8 x 10.5 inches printable, each side in by the three quarters of an inch the margins add.
    EXPECT_EQ(job.page, (Rect{54, 54, 576 - 54, 756 - 54}));
    // One inch is 72 points on the page and 600 dots on this device.
    EXPECT_EQ(RPScaleRect(job, {72, 72, 144, 144}), (Rect{600, 600, 1200, 1200}));
    EXPECT_EQ(RPEndJob(job), 0);

    RPUsePageSetupMargins(false);
    ASSERT_EQ(RPStartJobDefault(job, RPPrinterDevice), 0);
    EXPECT_EQ(job.page, (Rect{0, 0, 576, 756}));
    EXPECT_EQ(RPEndJob(job), 0);
    // The switch is kept outside the job, so it is set back for the tests that follow in this
    // process.
    RPUsePageSetupMargins(true);
}

TEST_F(PrintBoth, OrientationIsAskedOfThePrinterWithoutRebindingTheJob)
{
    ReportJob job;
    (void)RPInitJob(job, "Prova");
    // The job is bound to the text device while the printer is asked, so a changed device would
    // show in the check below. The stored setup is portrait: asking for 1, landscape, reports the
    // difference, and 0 matches.
    RPBindDevice(job, text_device);
    EXPECT_EQ(RPCheckOrientation(job, RPPrinterDevice, 1), printer_in_portrait);
    EXPECT_EQ(RPCheckOrientation(job, RPPrinterDevice, 0), orientation_matches);
    EXPECT_EQ(job.device, &text_device);
    EXPECT_EQ(RPValidatePrinterSetup(job, RPPrinterDevice), 0);
    (void)RPFreePrinterSetup();
    EXPECT_EQ(RPValidatePrinterSetup(job, RPPrinterDevice), GEN_ERR_NO_MEMORY);
}

TEST_F(PrintBoth, APageSetupIsKeptAsTheStoredSetup)
{
    struct Landscape : host::PrinterDialogs
    {
        host::PrinterAnswer print_dialog(host::PrinterSettings&, host::PrintRange&, std::string_view) override
        {
            return host::PrinterAnswer::ok;
        }
        host::PrinterAnswer page_setup(host::PrinterSettings& s) override
        {
            s.landscape = true;
            s.margins = {500, 500, 500, 500};
            return host::PrinterAnswer::ok;
        }
    } landscape;
    // The dialogs are registered by the address of a local object, so they are taken off again
    // before it goes out of scope.
    host::set_printer_dialogs(&landscape);
    ReportJob job;
    (void)RPInitJob(job, "Prova");
    EXPECT_EQ(RPRunPageSetup(job, RPPrinterDevice), 0);
    host::set_printer_dialogs(nullptr);
    EXPECT_EQ(RPCheckOrientation(job, RPPrinterDevice, 0), printer_in_landscape);
    OwnedHandle setup(RPGetPrinterSetup());
    Rect margins, least;
    OwnedHandle block(RPGetSetupDeviceMode(setup.get(), &margins, &least, 0));
    ASSERT_TRUE(block);
    // The four sides are equal, so this check does not tell their order.
    EXPECT_EQ(margins, (Rect{500, 500, 500, 500}));
    EXPECT_EQ(MHGetHandleSize(block.get()), printer_block_size);
}

TEST_F(PrintBoth, AnOutputThatCannotBeOpenedStartsNothing)
{
    struct Case
    {
        const char* what;
        host::PrinterSettings settings;
        Result expected;
    };
    host::PrinterSettings unwritable, missing;
    // SetUp makes only the parent folder, so the file has nowhere to be created.
    unwritable.pdf_file = folder + "/no-such-folder/movimenti.pdf";
    missing.printer = "Stampante che non esiste";
    for (const Case& c : {Case{"a PDF file in a missing folder", unwritable, GEN_ERR_NOT_OPEN},
                          Case{"a printer the system does not have", missing, GEN_ERR_NOT_FOUND}}) {
        OwnedHandle setup(RPMakePrinterSetup(c.settings));
        RPSetPrinterSetup(setup.get());
        ReportJob job;
        (void)RPInitJob(job, "Prova");
        EXPECT_EQ(RPStartJobDefault(job, RPPrinterDevice), c.expected) << c.what;
        EXPECT_NE(job.state, job_started_tag) << c.what;
        // Ending a job that never started must still answer 0.
        EXPECT_EQ(RPEndJob(job), 0) << c.what;
    }
}

TEST_F(PrintBoth, ACancelledPrintDialogStartsNothing)
{
    struct Refuse : host::PrinterDialogs
    {
        host::PrinterAnswer print_dialog(host::PrinterSettings&, host::PrintRange&, std::string_view) override
        {
            return host::PrinterAnswer::cancelled;
        }
        host::PrinterAnswer page_setup(host::PrinterSettings&) override
        {
            return host::PrinterAnswer::cancelled;
        }
    } refuse;
    host::set_printer_dialogs(&refuse);
    ReportJob job;
    (void)RPInitJob(job, "Elenco movimenti");
    // Starting the job asks the print dialog, and its refusal comes back as the result, with the
    // job's state left unstarted.
    EXPECT_EQ(RPStartJobDefault(job, RPPrinterDevice), GEN_ERR_CANCELLED);
    EXPECT_NE(job.state, job_started_tag);
    host::set_printer_dialogs(nullptr);
}

} // namespace
} // namespace velto
