// Page files: the 120 movements recorded into a spool file and played back
// onto a PDF show what the text file and the export file show, page by page;
// a spool file opens again at any page; a damaged one is refused whole.
#include "platform/files/file_access.h"
#include "platform/host/dialogs.h"
#include "platform/host/printer.h"
#include "report_fixture.h"
#include "storage/layout/field_text.h"
#include "ui/report/devices.h"
#include "ui/report/page_file.h"
#include "ui/report/printer_device.h"
#include "ui/report/printer_setup.h"

#include <QDir>
#include <QImage>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace velto {
namespace {

using namespace velto::testing;
using namespace velto::literals;

// Returns the whole file as raw bytes. A file that can't be opened gives an empty string, so a
// missing output shows up in the comparisons of the callers.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& bytes)
{
    // The temporary stream is closed at the end of this statement, so the bytes are written out
    // before the caller opens the file again. An existing file is replaced, not appended to.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Collects the matches in text order: the first group where the pattern has one, otherwise the
// whole match. The pattern must outlive the call's iterators, so it is taken by reference from a
// named object.
std::vector<std::string> all(const std::string& text, const std::regex& pattern)
{
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator();
         ++it)
        found.push_back((*it)[it->size() > 1 ? 1 : 0]);
    return found;
}

std::vector<std::string> split(const std::string& text, char at)
{
    // Starts with one open part, and each separator opens another, so empty parts in the middle
    // are kept and positions stay meaningful.
    std::vector<std::string> parts(1);
    for (char c : text)
        if (c == at)
            parts.emplace_back();
        else
            parts.back().push_back(c);
    // Text that ends in a separator leaves a last part with nothing in it, or only blanks and line
    // ends; it is dropped, so "a\fb\f" counts as two pages. Empty text gives no parts at all.
    if (parts.back().find_first_not_of(" \r\n") == std::string::npos)
        parts.pop_back();
    return parts;
}

// Amounts in Italian form, with dots between thousands and a comma before the cents, such as
// 1.234,56. Without the dot, 1234,56 would be found as 234,56, so a lost separator shows up as a
// difference.
const std::regex amount_pattern(R"((-?\d{1,3}(?:\.\d{3})*,\d{2}))");
// The number has to end its line or the text, and only the number is captured.
const std::regex page_pattern(R"(pagina\s+(\d+)\s*(?:\r|\n|$))");

// The texts a loaded page recorded, one section a line, cells apart by a blank.
std::string recorded_text(const PageFile& pages)
{
    std::string out;
    for (const RecordedSection& s : pages.loaded) {
        // Only text items are gathered. The blank after each one lets callers search for a number
        // with its end, so that "n. 5 " doesn't match inside "n. 59 ".
        for (const ReportItem& item : s.section.items)
            if (item.is(ItemKind::text))
                out += std::string(item.text()) + " ";
        out += "\n";
    }
    return out;
}

// Left, top, right and bottom: 480 wide and 780 high, which makes 65 lines of 12.
const Rect pdf_body{57, 31, 57 + 480, 31 + 65 * 12};

// Prints the same 120 movements through different devices into files of one folder, which TearDown
// removes. A test records a spool file first, then opens it, plays it onto the PDF printer or
// spoils its bytes.
class Spool : public ::testing::Test
{
protected:
    // The process id keeps test processes that run at the same time apart. The folder has to be
    // declared before the two paths below, because members are initialised in the order of
    // declaration.
    std::string folder = QDir::tempPath().toStdString() + "/velto-spool-" + std::to_string(::getpid());
    std::string spool = folder + "/movimenti.spl";
    std::string pdf = folder + "/movimenti.pdf";
    std::vector<Row> rows = movements(120);

    void SetUp() override
    {
        QDir().mkpath(QString::fromStdString(folder));
        host::PrinterSettings settings;
        // Naming a file in the settings sends what the printer device prints into that PDF, so no
        // printer is needed.
        settings.pdf_file = pdf;
        OwnedHandle setup(RPMakePrinterSetup(settings));
        RPSetPrinterSetup(setup.get());
    }
    void TearDown() override
    {
        (void)RPFreePrinterSetup();
        QDir(QString::fromStdString(folder)).removeRecursively();
    }

    OutputFileDesc file_named(const std::string& path, uint32_t flags = 0)
    {
        OutputFileDesc out;
        // Comes first, so that the flags and the file set afterwards aren't overwritten by the
        // defaults.
        RPInitOutputFileSpec(&out);
        out.flags = flags;
        EXPECT_EQ(FAMakeFileSpecFromPath(&out.spec, path, true), 0);
        return out;
    }
    FileSpec spec_of(const std::string& path)
    {
        FileSpec spec;
        // EXPECT, since the ASSERT macros return without a value and can't be used in a function
        // that returns one.
        EXPECT_EQ(FAMakeFileSpecFromPath(&spec, path, true), 0);
        return spec;
    }

    // Prints the movements through a device started with `out`.
    void print_to(ReportDeviceProc device, OutputFileDesc* out, const Rect* body = nullptr)
    {
        // Declared before the job, so that it is destroyed after it: the job prints from this
        // layout.
        auto layout = movement_layout();
        ReportJob job;
        (void)RPInitJob(job, "Elenco movimenti");
        if (body)
            RPSetJobRects(job, nullptr, body);
        // A failed ASSERT leaves only this function; the calling test goes on and then fails on
        // its own checks of the file.
        ASSERT_EQ(RPStartJob(job, device, true, param_of(out)), 0);
        (void)print_movements(job, *layout, rows);
        EXPECT_EQ(RPEndJob(job), 0);
        EXPECT_EQ(RPGetFirstError(true), 0);
    }

    // Records all rows with the body of the PDF page, so that the pages break where they would on
    // paper. The default flags leave the file in place for the test to open; a temporary spool
    // file is asked for through other flags.
    void record_spool(uint32_t flags = output_disk_file | output_close_at_end)
    {
        OutputFileDesc out = file_named(spool, flags);
        out.title = "Movimenti di dicembre";
        print_to(RPPageFileDevice, &out, &pdf_body);
    }

    // Every page of the spool file played onto the PDF printer, read back as text.
    std::string spool_to_pdf()
    {
        PageFile pages;
        // The device given at opening is the one the stored job will play on: the printer here,
        // RPNullDevice where a test only wants to look at the data.
        EXPECT_EQ(RPOpenPageFile(pages, spec_of(spool), RPPrinterDevice, 0), 0);
        ReportJob& job = *pages.job;
        EXPECT_EQ(RPStartJob(job, RPPrinterDevice, false), 0);
        // Pages count from 1. Each is played between its own begin and end, which is what gives
        // the PDF the same page breaks as the recording.
        for (int32_t page = 1; page <= pages.header.pages; ++page) {
            EXPECT_EQ(RPBeginPage(job), 0);
            EXPECT_EQ(RPPlaySpooledPage(pages, page, nullptr, false), 0);
            EXPECT_EQ(RPEndPage(job), 0);
        }
        // The job belongs to the page file, so it is ended before the file is closed.
        EXPECT_EQ(RPEndJob(job), 0);
        EXPECT_EQ(RPClosePageFile(pages), 0);
        std::string text = folder + "/movimenti.txt";
        // Needs pdftotext on the path. With -layout the cells of a row stay on one line, and each
        // page ends in a form feed, which the caller splits at. A missing tool or PDF gives a
        // nonzero status and fails here.
        EXPECT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + text + "'").c_str()), 0);
        return read_file(text);
    }
};

// The text file is the yardstick: the replayed PDF must give the same amounts in the same order on
// each page, and the export file the same rows and total. The spool file is recorded and replayed
// with a body of its own, so equal pages also prove equal page breaks.
TEST_F(Spool, EveryOutputShowsTheSameFiguresOnTheSamePages)
{
    OutputFileDesc text = file_named(folder + "/movimenti-testo.txt");
    print_to(RPTextFileDevice, &text);
    std::vector<std::string> text_pages =
        split(cp1252_to_utf8(read_file(folder + "/movimenti-testo.txt")), '\f');
    record_spool();
    std::vector<std::string> pdf_pages = split(spool_to_pdf(), '\f');
    QDir().mkpath(VELTO_SCREENSHOTS);
    // Leaves a picture of the third page for a person to look at; only the tool's exit status is
    // tested.
    EXPECT_EQ(std::system(
                  ("pdftoppm -r 100 -f 3 -l 3 -png '" + pdf + "' '" + VELTO_SCREENSHOTS + "/spool-replayed'")
                      .c_str()),
              0);
    // Stops here on a wrong page count, since the loop below indexes both lists up to 2.
    ASSERT_EQ(text_pages.size(), 3u);
    ASSERT_EQ(pdf_pages.size(), 3u);

    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        std::vector<std::string> amounts = all(text_pages[i], amount_pattern);
        EXPECT_EQ(all(pdf_pages[i], amount_pattern), amounts);
        std::string number = std::to_string(i + 1);
        EXPECT_EQ(all(pdf_pages[i], page_pattern), std::vector<std::string>{number});
        EXPECT_EQ(all(text_pages[i], page_pattern), std::vector<std::string>{number});
        // The accented letters must survive recording, replay and the fonts of the PDF.
        EXPECT_NE(pdf_pages[i].find("Caffè al bar della città, n."), std::string::npos);
    }

    // The export file: every movement's amount, the page's total and the grand total, in that order.
    OutputFileDesc tab = file_named(folder + "/movimenti-dati.txt");
    print_to(RPTabFileDevice, &tab);
    std::vector<std::string> lines = split(cp1252_to_utf8(read_file(folder + "/movimenti-dati.txt")), '\r');
    // One line for each of the 120 movements, one for the totals and one with the page number.
    ASSERT_EQ(lines.size(), 120u + 1 + 1);
    std::vector<std::string> cells = split(lines[5], '\t');
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[1], "Caffè al bar della città, n. 6");
    EXPECT_EQ(cells[2], italian_amount(rows[5].cents));
    int64_t total = 0;
    for (const Row& row : rows)
        total += row.cents;
    EXPECT_EQ(lines[120], "Movimenti:\t120\tTotale €\t" + italian_amount(total));
    EXPECT_EQ(split(lines[121], '\t').back(), "1"); // one page: the file has no breaks
    // On paper one more amount follows the grand total on the last page, so the total is second
    // from the end.
    std::vector<std::string> text_amounts = all(text_pages[2], amount_pattern);
    EXPECT_EQ(text_amounts[text_amounts.size() - 2], italian_amount(total));
}

TEST_F(Spool, AReopenedSpoolFileShowsPageTwoAsItWasPrinted)
{
    record_spool();
    PageFile pages;
    // The null device is enough to read the pages back, since nothing is to be drawn.
    ASSERT_EQ(RPOpenPageFile(pages, spec_of(spool), RPNullDevice, 0), 0);
    EXPECT_EQ(pages.header.pages, 3);
    EXPECT_EQ(pages.header.title, "Movimenti di dicembre");
    EXPECT_EQ(pages.header.version, page_file_version);
    ASSERT_EQ(RPLoadSpooledPage(pages, false, 2), 0);
    EXPECT_EQ(pages.loaded_number, 2);
    // The recorded texts are in code page 1252, while the literals searched for are UTF-8.
    std::string page = cp1252_to_utf8(recorded_text(pages));
    EXPECT_NE(page.find("Bottega Fratelli Bianchi S.n.c."), std::string::npos);
    EXPECT_NE(page.find("pagina 2"), std::string::npos);
    // Rows 59 to 116, as the page printed them.
    for (int row : {59, 116})
        EXPECT_NE(page.find("Caffè al bar della città, n. " + std::to_string(row) + " "), std::string::npos);
    // The rows just before and just after the page must be absent, which pins both page breaks: 58
    // rows on each of the first two pages and the last 4 on the third.
    for (int row : {58, 117})
        EXPECT_EQ(page.find("n. " + std::to_string(row) + " "), std::string::npos);

    // Pages are counted from 1, from the loaded one when relative; the loaded page again changes nothing.
    EXPECT_EQ(RPLoadSpooledPage(pages, false, 0), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(RPLoadSpooledPage(pages, false, 4), GEN_ERR_BAD_PARAM);
    // Relative to page 2, two further would be page 4 of 3, so it is refused like the absolute 4
    // above.
    EXPECT_EQ(RPLoadSpooledPage(pages, true, 2), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(RPLoadSpooledPage(pages, false, 2), 0);
    // One further than page 2 is page 3, which also shows that the refused calls left page 2
    // loaded.
    EXPECT_EQ(RPLoadSpooledPage(pages, true, 1), 0);
    EXPECT_EQ(pages.loaded_number, 3);
    EXPECT_EQ(RPClosePageFile(pages), 0);
    // After closing, even a valid page number is answered with an error.
    EXPECT_EQ(RPLoadSpooledPage(pages, false, 1), GEN_ERR_NOT_READY);
}

TEST_F(Spool, AFieldIsRecordedAsItsTextAndKeepsItsAlignment)
{
    record_spool();
    PageFile pages;
    ASSERT_EQ(RPOpenPageFile(pages, spec_of(spool), RPNullDevice, 0), 0);
    ASSERT_EQ(RPLoadSpooledPage(pages, false, 1), 0);
    // Points into the loaded page, so it is good only while that page stays loaded.
    const RecordedSection* first_row = nullptr;
    for (const RecordedSection& s : pages.loaded)
        if (s.section.id == MovementList::sections::rows && !first_row)
            first_row = &s;
    ASSERT_TRUE(first_row);
    ASSERT_EQ(first_row->section.items.size(), 3u);
    // In the layout this cell is a field; in the spool file it has become plain text with the
    // value already formatted, so playback doesn't need the movement's record.
    const ReportItem& amount = first_row->section.items[2];
    EXPECT_TRUE(amount.is(ItemKind::text));
    EXPECT_EQ(amount.text(), "123,52");
    const ReportItem* own = nullptr;
    auto layout = movement_layout();
    // Runs through the whole section without stopping, so `own` ends at its last field, which is
    // the one the amount is compared with.
    for (const ReportItem& item : layout->find(MovementList::sections::rows)->items)
        own = item.is_field() ? &item : own;
    ASSERT_TRUE(own);
    EXPECT_EQ(amount.format & format_alignment_bits, own->format & format_alignment_bits);
    // Without this, two items with no alignment set would be equal as well and the line above
    // would prove nothing.
    EXPECT_NE(amount.format & format_alignment_bits, 0u);
}

// A register strikes out the rest of its last page: played back from the spool
// file, the stroke runs from below the last row down to the footer, as printed.
TEST_F(Spool, TheStrokeOfAPageEndIsReplayedWhereItWasPrinted)
{
    // Recorded by hand instead of through record_spool, because the page has to be closed with a
    // finishing rule.
    OutputFileDesc out = file_named(spool, output_disk_file | output_close_at_end);
    auto layout = movement_layout();
    {
        // The inner block ends the life of the job before the spool file is opened for replay.
        ReportJob job;
        (void)RPInitJob(job, "Registro");
        RPSetJobRects(job, nullptr, &pdf_body);
        ASSERT_EQ(RPStartJob(job, RPPageFileDevice, true, param_of(&out)), 0);
        ASSERT_EQ(RPSetJobLayout(job, layout.get()), 0);
        ASSERT_EQ(RPBeginPage(job), 0);
        // Three rows leave most of the body empty, which is the space the stroke has to cross.
        for (const Row& row : movements(3)) {
            RecordImage record;
            // Cleared for every row, so that what isn't set below doesn't carry over from the row
            // before.
            ASSERT_EQ(RPClearSectionRecord(job, body_section, &record), 0);
            Movement m;
            // The day is dereferenced without a test, so the row must hold a real day of December.
            m.day = *DayNumber::from_date(row.day, 12, 2026);
            // The cents with two decimals: 12352 stands for 123,52.
            m.amount = Amount(row.cents, 2);
            std::memcpy(record.data, &m, sizeof m);
            ASSERT_FALSE(failed(RPPrintSection(job, body_section, 0)));
        }
        // Must come while the page is still open: the stroke is part of this page's recording.
        ASSERT_EQ(RPFinishPage(job, finish_rule, 0), 0);
        ASSERT_EQ(RPEndPage(job), 0);
        ASSERT_EQ(RPEndJob(job), 0);
    }
    (void)spool_to_pdf();
    // At 72 dots per inch a pixel is a point. With fewer than ten pages the tool numbers its files
    // with a single digit, hence registro-1.png below.
    ASSERT_EQ(std::system(("pdftoppm -r 72 -gray -png '" + pdf + "' '" + folder + "/registro'").c_str()), 0);
    QImage page(QString::fromStdString(folder + "/registro-1.png"));
    ASSERT_FALSE(page.isNull());
    // The middle of the body, well below the rows and above the footer: only the stroke crosses it.
    int inked = 0;
    // For a page 800 pixels high this scans rows 280 to 519, and only the middle half of the
    // width, which keeps margins and frame out of the count.
    for (int y = page.height() * 35 / 100; y < page.height() * 65 / 100; ++y)
        for (int x = page.width() / 4; x < page.width() * 3 / 4; ++x)
            inked += qGray(page.pixel(x, y)) < 230 ? 1 : 0;
    // A slanted line inks at least about one pixel in each row it crosses, so a real stroke goes
    // well past 100, while a few stray specks don't.
    EXPECT_GT(inked, 100);
}

TEST_F(Spool, TheIndexLiesAtTheEndBeforeThePictureTable)
{
    record_spool();
    std::string bytes = read_file(spool);
    PageFile pages;
    ASSERT_EQ(RPOpenPageFile(pages, spec_of(spool), RPNullDevice, 0), 0);
    // Three pages at 12 bytes an entry.
    EXPECT_EQ(pages.header.index_size, 36);
    EXPECT_EQ(pages.header.pictures, 0);
    EXPECT_EQ(pages.header.pictures_at, pages.header.index_at + 36);
    // The picture table, empty or not, closes the file: nothing may follow it.
    EXPECT_EQ(size_t(pages.header.pictures_at + pages.header.pictures_size), bytes.size());
    EXPECT_EQ(bytes.substr(0, 4), "hfmp"); // the tag's bytes, little-endian
}

TEST_F(Spool, AnInterruptedRecordingCannotBeOpened)
{
    OutputFileDesc out = file_named(spool, output_disk_file | output_close_at_end);
    auto layout = movement_layout();
    {
        // This job is destroyed at the end of the block without RPEndJob, which leaves the file as
        // an interrupted print would.
        ReportJob job;
        (void)RPInitJob(job, "Interrotta");
        ASSERT_EQ(RPStartJob(job, RPPageFileDevice, true, param_of(&out)), 0);
        std::vector<Row> few = movements(3);
        (void)print_movements(job, *layout, few);
        // The job goes without its end: the file keeps its unfinished header.
    }
    PageFile pages;
    // The rows themselves were handed over, but without the finished header the file is refused
    // and the page file doesn't become ready.
    EXPECT_EQ(RPOpenPageFile(pages, spec_of(spool), RPNullDevice, 0), GEN_ERR_OUT_OF_RANGE);
    EXPECT_FALSE(pages.has(page_file_ready));
}

TEST_F(Spool, ATemporarySpoolFileGoesWithItsPageFile)
{
    record_spool(output_disk_file | output_delete_on_close);
    // The file is already gone once the job that recorded it has ended.
    EXPECT_FALSE(host::file_exists(spool));
}

// A spool file chosen as a device is written into it, and the device is neither
// replaced before nor deleted after, even for a temporary spool file.
TEST_F(Spool, ASpoolToADeviceLeavesTheDeviceInPlace)
{
    std::string device = folder + "/nulla";
    // Character device 1, 3 is the null device on Linux. Making one takes privileges that an
    // ordinary user lacks, so the test is skipped there, not failed.
    if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
        GTEST_SKIP() << "no device can be made here";
    // record_spool writes to the path in `spool`, so pointing it at the device is enough.
    spool = device;
    record_spool(output_disk_file | output_close_at_end | output_delete_on_close);
    struct stat info = {};
    ASSERT_EQ(::stat(device.c_str(), &info), 0);
    // Replacing the device would have left a regular file under its name, and deleting it would
    // have failed the stat above; the number shows that it is still the same device.
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(info.st_rdev, ::makedev(1, 3));
}

// A byte patch of a good spool file: four bytes at an offset, or the file cut short.
struct Damage
{
    const char* what;
    std::function<void(std::string&, const PageFileHeader&)> apply;
};

void put32(std::string& bytes, size_t at, int32_t value)
{
    // Fails the test and leaves the bytes alone when the offset lies past the end, instead of
    // writing outside the string.
    ASSERT_LE(at + 4, bytes.size());
    std::memcpy(bytes.data() + at, &value, 4);
}

TEST_F(Spool, ADamagedSpoolFileIsRefusedWhole)
{
    record_spool();
    const std::string good = read_file(spool);
    // The good file is opened once to learn its offsets. Header and first page size are copied
    // out, since they are needed after the probe is closed.
    PageFile probe;
    ASSERT_EQ(RPOpenPageFile(probe, spec_of(spool), RPNullDevice, 0), 0);
    const PageFileHeader header = probe.header;
    const int32_t first_page_size = probe.index[0].size;
    (void)RPClosePageFile(probe);
    // The first recorded section starts 10 bytes into the page data; its fixed part takes 48 bytes
    // and the record 60, which puts the first item at pages_at + 118.
    const size_t first_section = size_t(header.pages_at) + 10;
    const size_t first_item = first_section + 48 + 60; // the heading's record is 60 bytes
    // The stored job starts at byte 120 and its layout 446 bytes later. After that layout's header
    // of 160 bytes comes its first section, at 120 + 446 + 160 = 726. Index entries are 12 bytes:
    // a page's size lies at 4 and its section count at 8, so index_at + 12 is the start of the
    // second entry.
    const std::vector<Damage> damages = {
        {"another file's tag", [](std::string& b, auto&) { b[0] = 'x'; }},
        {"a version never written", [](std::string& b, auto&) { put32(b, 4, 7); }},
        {"cut inside the header", [](std::string& b, auto&) { b.resize(60); }},
        {"cut inside the pages", [](std::string& b, auto& h) { b.resize(size_t(h.pages_at) + 100); }},
        {"more pages than the index holds", [](std::string& b, auto&) { put32(b, 8, 4); }},
        {"a huge page count", [](std::string& b, auto&) { put32(b, 8, 0x7fffffff); }},
        {"the index past the end", [](std::string& b, auto&) { put32(b, 24, 0x7ffffff0); }},
        {"a negative index offset", [](std::string& b, auto&) { put32(b, 24, -8); }},
        {"the job image larger than the file", [](std::string& b, auto&) { put32(b, 16, 0x40000000); }},
        {"a page past the page data",
         [](std::string& b, auto& h) { put32(b, size_t(h.index_at) + 12, 0x10000000); }},
        {"a page longer than itself",
         [=](std::string& b, auto& h) { put32(b, size_t(h.index_at) + 4, first_page_size + 48); }},
        {"more sections than the page holds",
         [](std::string& b, auto& h) { put32(b, size_t(h.index_at) + 8, 99); }},
        {"a section running past its page",
         [=](std::string& b, auto&) { put32(b, first_section + 44, 0x00ffffff); }},
        {"a record longer than its section",
         [=](std::string& b, auto&) { put32(b, first_section + 40, 0x00ffff00); }},
        {"more items than the section holds",
         [=](std::string& b, auto&) { put32(b, first_section + 36, 1000); }},
        {"an item of odd length", [=](std::string& b, auto&) { b[first_item + 8] = 41; }},
        {"an item longer than its section", [=](std::string& b, auto&) { b[first_item + 9] = char(0x7f); }},
        {"a resolution of nought", [](std::string& b, auto&) { put32(b, 120 + 30, 0); }},
        {"a page far off the paper", [](std::string& b, auto&) { put32(b, 120 + 38, 0x7fffffff); }},
        {"a layout section of no length", [](std::string& b, auto&) { put32(b, 120 + 446 + 160, 0); }},
        {"a layout section past the image",
         [](std::string& b, auto&) { put32(b, 120 + 446 + 160, 0x00ffffff); }},
        {"more pictures than the table holds", [](std::string& b, auto&) { put32(b, 108, 3); }},
    };
    for (const Damage& d : damages) {
        // Every case starts from the good bytes again, so exactly one thing is wrong each time.
        std::string bytes = good;
        d.apply(bytes, header);
        write_file(spool, bytes);
        PageFile pages;
        Result opened = RPOpenPageFile(pages, spec_of(spool), RPNullDevice, 0);
        // Any error code will do. What counts is that nothing half opened remains: neither the
        // ready flag nor a job.
        EXPECT_LT(opened, 0) << d.what;
        EXPECT_FALSE(pages.has(page_file_ready)) << d.what;
        EXPECT_FALSE(pages.job) << d.what;
    }
    // The good bytes, written back the same way, open again, so the refusals above came from the
    // damage and not from rewriting the file.
    write_file(spool, good);
    PageFile pages;
    EXPECT_EQ(RPOpenPageFile(pages, spec_of(spool), RPNullDevice, 0), 0);
}

TEST_F(Spool, ThePointerWordsOfTheStoredJobAreNeverTaken)
{
    record_spool();
    std::string bytes = read_file(spool);
    // These 80 bytes held addresses of the process that recorded the file and mean nothing in
    // another. Filled with a nonzero pattern, they would show up below if one were taken over.
    for (size_t at = 120 + 86; at < 120 + 166; ++at)
        bytes[at] = char(0xA5); // layout, device, section, item, port and picture words
    write_file(spool, bytes);
    PageFile pages;
    ASSERT_EQ(RPOpenPageFile(pages, spec_of(spool), RPNullDevice, 0), 0);
    // The layout is the one the page file read for itself and the device is the one passed to the
    // open call; the other pointers start out null.
    EXPECT_EQ(pages.job->layout, pages.layout.get());
    EXPECT_EQ(pages.job->device, &RPNullDevice);
    EXPECT_EQ(pages.job->section, nullptr);
    EXPECT_EQ(pages.job->picture_file, nullptr);
    EXPECT_TRUE(pages.job->pictures.empty());
    // Playing a page makes the job work with its layout and device, so a stale address would do
    // harm here even if the comparisons above had missed it.
    EXPECT_EQ(RPPlaySpooledPage(pages, 3, nullptr, false), 0);
}

} // namespace
} // namespace velto
