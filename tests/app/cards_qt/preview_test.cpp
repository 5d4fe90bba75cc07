// The screen preview in its real window, off screen: a list of 120 movements
// by bank shows the same pages and figures as its text file and its PDF; a
// spool file opens again at page 2, where a click on a bank code asks for
// that bank's card; a damaged spool file is refused. Pictures of the preview
// and of the page-jump window are left in build/screenshots, with one of the
// extra selections of a report.

#include "../cards/test_card_view.h"
#include "../shell/shell_fixture.h"
#include "app/cards/card_state.h"
#include "app/cards/cards_area.h"
#include "app/print/destination.h"
#include "app/print/extra_selections.h"
#include "app/print/preview_window.h"
#include "app/print/print_area.h"
#include "app/print/print_run.h"
#include "app/print/printer_setups.h"
#include "app/shell/common_pool.h"
#include "app/shell/company_settings.h"
#include "app/shell/form_controls.h"
#include "app/shell/member_procs.h"
#include "app/shell/window_members.h"
#include "app/shell/window_routines.h"
#include "platform/dates/dates.h"
#include "platform/host/printer.h"
#include "platform/host/qt/qt_desktop.h"
#include "platform/shell/resources.h"
#include "platform/shell/shell_events.h"
#include "platform/shell/window_ops.h"
#include "platform/shell/window_table.h"
#include "preview_report.h"
#include "records/bank.h"
#include "resources/print/preview.h"
#include "resources/program_resources.h"
#include "resources/test_resources.h"
#include "storage/check/check.h"
#include "storage/layout/field_desc.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/members.h"
#include "ui/grid/grid_item.h"
#include "ui/items/button_group.h"
#include "ui/items/items.h"
#include "ui/report/page_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QWidget>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace velto::testing {
namespace {

// With 120 rows over 12 banks every bank comes up ten times, and the list is long enough to need a
// second page.
constexpr int32_t rows = 120;
constexpr int32_t banks = 12;

// The number is padded to five digits, so 3 gives "B00003": six characters and the terminator,
// within the eight of the buffer.
std::string bank_code(int32_t n)
{
    char code[8];
    std::snprintf(code, sizeof code, "B%05d", n);
    return code;
}

// What a click on a code passed to the card opener: the archive, the key to search by and the code
// itself.
struct CardAsked
{
    Tag archive;
    int32_t key = 0;
    std::string code;
};

// A function's static vector can be reached from the opener without a capture. It outlives the
// single test, so SetUp empties it.
std::vector<CardAsked>& cards_asked()
{
    static std::vector<CardAsked> asked;
    return asked;
}

// Runs a small report of bank movements through the real printing code. The destination is
// answered by a function instead of a dialog, so the same report can go to the screen, a text
// file, a PDF or a spool file. Cards are not opened either: the opener set here just records what
// was asked for.
class PreviewWindow : public ShellTest
{
protected:
    // The desktop and item types come first, then the areas and the procedure table, and the
    // members are loaded once the resources are registered. The report's pool is a resource too,
    // so it is loaded after them.
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(desktop.create_frame("velto"));
        desktop.set_event_sink(&events);
        desktop.show_frame(false);
        SHNewWindowTable(nullptr);
        ASSERT_EQ(CKInit(), 0);
        ASSERT_TRUE(FMRegisterItemTypes());
        register_item_kinds();
        FMRegisterGridItemType();
        register_cards_area();
        register_print_area();
        ASSERT_EQ(FMInitMembers(form_proc_table()), 0);
        register_program_resources();
        register_test_resources();
        ASSERT_EQ(FMLoadMembers(1), 0);
        reset_window_members();
        load_report_pool();
        EXPECT_EQ(db::Server::instance().describe(db::archive_desc(Bank::archive)), 0);
        ASSERT_EQ(open(), 0);
        cards_asked().clear();
        // The code arrives with its length, so the string is built from both and needs no
        // terminator. The answer is -1 because no card is opened.
        set_preview_card_opener([](Tag archive, int32_t key, const void* code, int32_t length) {
            cards_asked().push_back({archive, key, std::string(static_cast<const char*>(code), length)});
            return -1;
        });
    }
    void TearDown() override
    {
        // The previews are closed while the card opener, the destination answer and the common
        // pool are still in place; these are taken away afterwards.
        while (front_preview().window != no_window)
            close_front();
        set_preview_card_opener(nullptr);
        set_destination_answer(nullptr);
        free_common_pool();
        desktop.set_event_sink(nullptr);
        ShellTest::TearDown();
    }

    // The report's codes look their bank up through the rules compiled with it.
    void fill_archive() override
    {
        // The company record is added to the base archive so that the report has a firm name to
        // print; the page checks look for it.
        ShellTest::fill_archive();
        Company company = blank_record<Company>();
        company.name.assign_cut("Ferramenta Rossi S.n.c.");
        ASSERT_TRUE(succeeded(db::put(company, 1)));
    }

    static void load_report_pool()
    {
        const ProgramResource* pool = OSLoadResource(Tag("pool"), 0, nullptr);
        ASSERT_NE(pool, nullptr);
        ASSERT_EQ(load_common_pool_from(std::vector<uint8_t>(pool->bytes.begin(), pool->bytes.end())), 0);
    }

    // The report in full: a heading, 120 rows and the totals. It returns what finish() says, or
    // the run's own result when the print could not start.
    static Result print_movements()
    {
        PrintRun run(
            {.busy = Tag("MOVB"), .report = Tag("MOVB"), .layout = BankMovements::id, .count = rows});
        if (!run)
            return run.result();
        (void)run.heading(BankMovements::sections::heading);
        for (int32_t i = 1; i <= rows; ++i) {
            run.step(i);
            BankMovement m;
            // The banks go round: row 12 has bank 12 and row 13 bank 1 again.
            m.bank.assign_cut(bank_code((i - 1) % banks + 1));
            m.description.assign_cut("Movimento " + std::to_string(i));
            // The amount is given in hundredths: row 1 is 150, or 1,50, and row 120 is 18000, or
            // 180,00.
            m.amount = Amount(150 * i, 2);
            run.put(BankMovements::sections::rows, m);
            // A row that cannot be printed ends the run early, and finish() then gives the reason.
            if (!run.print(BankMovements::sections::rows))
                return run.finish();
        }
        (void)run.section(static_cast<int32_t>(BankMovements::sections::totals.value));
        (void)run.print(BankMovements::sections::totals);
        return run.finish();
    }

    static void print_to(DiskKind kind, const FileSpec& file)
    {
        // Kind and file are captured by value, because the function is called later, when the
        // print starts, and must not depend on the caller's variables.
        set_destination_answer([kind, file](PrintJobState& job) {
            job.disk_kind = kind;
            job.output_file = file;
            return PrintDestination::disk;
        });
    }
    static void print_to_screen()
    {
        set_destination_answer([](PrintJobState&) { return PrintDestination::screen; });
    }

    // Each page's texts, in the order they were recorded.
    static std::vector<std::string> preview_pages(PageFile& pages)
    {
        // Pages count from 1 and are loaded one at a time into pages.loaded, so reading them all
        // changes what the same PageFile holds for its preview window.
        std::vector<std::string> out;
        for (int32_t page = 1; page <= static_cast<int32_t>(pages.index.size()); ++page) {
            EXPECT_EQ(RPLoadSpooledPage(pages, false, page), 0);
            std::string text;
            for (const RecordedSection& s : pages.loaded)
                for (const ReportItem& item : s.section.items)
                    if (item.is(ItemKind::text))
                        text += std::string(item.text()) + "\n";
            out.push_back(text);
        }
        return out;
    }

    // A form feed ends a page. Text after the last one counts as a page only if it has more than
    // blanks and line ends: "a\fb" gives two pages, and so does "a\fb\f".
    static std::vector<std::string> split_pages(const std::string& text)
    {
        std::vector<std::string> pages;
        std::string page;
        for (char c : text) {
            if (c != '\f') {
                page += c;
                continue;
            }
            pages.push_back(page);
            page.clear();
        }
        if (page.find_first_not_of(" \r\n") != std::string::npos)
            pages.push_back(page);
        return pages;
    }

    // Turns the PDF into text with the pdftotext tool, which must be installed. It ends each page
    // with a form feed, so split_pages serves for the PDF as well as for the text file.
    static std::string pdf_text(const FileSpec& pdf)
    {
        std::string path, out = folder_path() + "/pdf.txt";
        EXPECT_EQ(system_path(pdf, path), 0);
        EXPECT_EQ(std::system(("pdftotext -layout '" + path + "' '" + out + "'").c_str()), 0);
        std::ifstream in(out);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // How far the words of a PDF reach on its pages, in points from the top-left corner.
    struct Extent
    {
        // left and top start very large and right and bottom at 0, so the first word replaces all
        // four.
        double left = 1e9, top = 1e9, right = 0, bottom = 0;
    };
    static Extent words_extent(const std::string& pdf_path)
    {
        std::string out = folder_path() + "/bbox.html";
        EXPECT_EQ(std::system(("pdftotext -bbox '" + pdf_path + "' '" + out + "'").c_str()), 0);
        std::ifstream in(out);
        Extent e;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // Only a line with all four coordinates of a word gives 4; the other lines of the HTML are
        // passed over. The result spans the words of all pages together.
        for (std::string line; std::getline(in, line);)
            if (std::sscanf(line.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &x0,
                            &y0, &x1, &y1) == 4)
                e = {std::min(e.left, x0), std::min(e.top, y0), std::max(e.right, x1),
                     std::max(e.bottom, y1)};
        return e;
    }
    static std::string folder_path()
    {
        // One temporary folder shared by the static helpers; its files have fixed names, so each
        // conversion writes over the previous one.
        static TempFolder scratch;
        return scratch.path();
    }

    // Closes the preview in front and lets Qt finish the work. Another preview may come to the
    // front, so the test is that the front window has changed, not that there is none.
    void close_front()
    {
        PreviewShown shown = front_preview();
        (void)close_member_window(shown.member);
        QCoreApplication::processEvents();
        ASSERT_NE(front_preview().window, shown.window) << "the preview did not close";
    }

    void shoot(WindowId window, const char* name)
    {
        QCoreApplication::processEvents();
        QWidget* view = desktop.view(window);
        ASSERT_NE(view, nullptr);
        // Twice the view's size with a pixel ratio of 2, for a sharper picture.
        QImage image(view->size() * 2, QImage::Format_RGB32);
        image.setDevicePixelRatio(2.0);
        view->render(&image);
        QDir().mkpath(VELTO_SCREENSHOTS);
        image.save(QString(VELTO_SCREENSHOTS) + "/" + name + ".png");
    }

    int argc = 0;
    host::QtDesktop desktop{argc, nullptr};
    ShellEvents events;
};

bool has(const std::string& text, std::string_view what)
{
    return text.find(what) != std::string::npos;
}

// Whether the page holds the row of that number (not one whose number begins so).
bool has_row(const std::string& page, int32_t row)
{
    // A plain search for "Movimento 1" would also hit "Movimento 12". A hit counts only if the
    // page ends there or the next character is no digit; otherwise the search goes on from the
    // next character.
    std::string name = "Movimento " + std::to_string(row);
    for (size_t at = page.find(name); at != std::string::npos; at = page.find(name, at + 1))
        if (at + name.size() == page.size() ||
            !std::isdigit(static_cast<unsigned char>(page[at + name.size()])))
            return true;
    return false;
}

// The number after "pagina" in the page's footer, 0 without one.
int32_t footer_number(const std::string& page)
{
    // The last "pagina" on the page is taken, since the footer comes after the rest. The 6 is the
    // length of that word; atoi then skips the blanks and stops at the first character that is no
    // digit, so "pagina 2" gives 2.
    size_t at = page.rfind("pagina");
    return at == std::string::npos ? 0 : std::atoi(page.c_str() + at + 6);
}

// Prints the same report three times, to text, PDF and screen, brings each result to a vector of
// page texts and puts all three through the same checks.
TEST_F(PreviewWindow, TheScreenShowsTheSamePagesAndFiguresAsTheTextFileAndThePdf)
{
    FileSpec text_file = folder.spec("movimenti.txt"), pdf = folder.spec("movimenti.pdf");
    print_to(DiskKind::text, text_file);
    ASSERT_EQ(print_movements(), 0);
    std::vector<std::string> text = split_pages(folder.read("movimenti.txt"));
    print_to(DiskKind::pdf, pdf);
    ASSERT_EQ(print_movements(), 0);
    std::vector<std::string> printed = split_pages(pdf_text(pdf));
    std::string pdf_path;
    ASSERT_EQ(system_path(pdf, pdf_path), 0);
    Extent words = words_extent(pdf_path);
    // A word's box starts a little above its line, which starts at the margin.
    EXPECT_GE(words.left, 16) << "a printer's margin, not the screen's";
    EXPECT_GE(words.top, 16);
    // An A4 page is 595 points wide, so the words must also stay clear of the right edge.
    EXPECT_LE(words.right, 595 - 17);
    print_to_screen();
    ASSERT_EQ(print_movements(), 0);
    PreviewShown shown = front_preview();
    ASSERT_NE(shown.pages, nullptr);
    // The run has finished, so the preview is no longer recording and shows the first page.
    EXPECT_FALSE(shown.recording);
    EXPECT_EQ(shown.page, 1);
    shoot(shown.window, "print_preview"); // before the pages are read past the window
    std::vector<std::string> screen = preview_pages(*shown.pages);

    ASSERT_GE(screen.size(), 2u);
    size_t first_row = text[1].find("Movimento ");
    ASSERT_NE(first_row, std::string::npos);
    // The row that opens page two is read from the text file, not fixed in the test, so a change
    // in the layout's height does not break it. The 10 is the length of "Movimento " with its
    // blank.
    int32_t first_of_page_two = std::atoi(text[1].c_str() + first_row + 10);
    EXPECT_EQ(text.size(), screen.size());
    EXPECT_EQ(printed.size(), screen.size());
    for (size_t page = 0; page < screen.size(); ++page) {
        int32_t number = static_cast<int32_t>(page) + 1;
        // The page index starts at 0 and the printed number at 1; on a mismatch the whole page is
        // shown.
        EXPECT_EQ(footer_number(screen[page]), number) << screen[page];
        EXPECT_EQ(footer_number(text[page]), number) << text[page];
        EXPECT_EQ(footer_number(printed[page]), number) << printed[page];
    }
    for (const std::vector<std::string>* pages : {&text, &printed, &screen}) {
        // The page break must fall at the same row in all three: the row before it on page one,
        // the row itself on page two and not on page one.
        EXPECT_TRUE(has_row((*pages)[0], first_of_page_two - 1)) << "the same rows on each page";
        EXPECT_FALSE(has_row((*pages)[0], first_of_page_two));
        EXPECT_TRUE(has_row((*pages)[1], first_of_page_two));
        EXPECT_TRUE(has(pages->front(), "Movimenti per banca"));
        EXPECT_TRUE(has(pages->front(), "Ferramenta Rossi"));
        EXPECT_TRUE(has(pages->back(), "Movimento 120"));
        EXPECT_TRUE(has(pages->back(), "10.890,00")) << pages->back(); // 1,50 + 3,00 + ... + 180,00
        EXPECT_TRUE(has(pages->back(), "180,00"));
    }
}

// Follows a spool file through its life: written without a window, opened in the preview, turned,
// clicked and printed again without running the report.
TEST_F(PreviewWindow, ASpoolFileOpensAgainAtPageTwoWhereABankCodeAsksForItsCard)
{
    FileSpec spool = folder.spec("movimenti.spl");
    print_to(DiskKind::spool, spool);
    ASSERT_EQ(print_movements(), 0);
    EXPECT_EQ(front_preview().window, no_window) << "a spool file on disk opens no window by itself";

    ASSERT_EQ(open_print_preview(spool), 0);
    PreviewShown shown = front_preview();
    ASSERT_NE(shown.window, no_window);
    EXPECT_EQ(window_title(shown.window), "Stampa a Video") << "the report has no title of its own";
    EXPECT_EQ(shown.page, 1);
    EXPECT_GE(shown.count, 2);
    // From page 1 this call moves one page on. The call with false and 2 further down ends on page
    // 2 as well, this time after a return to page 1.
    turn_preview_page(shown.form, true, 1);
    EXPECT_EQ(front_preview().page, 2);
    // A page number out of range is no error: 99 goes to the last page and 0 to the first.
    EXPECT_EQ(goto_preview_page(shown.form, 99), 0) << "beyond the last page: the last one";
    EXPECT_EQ(front_preview().page, shown.count);
    EXPECT_EQ(goto_preview_page(shown.form, 0), 0);
    EXPECT_EQ(front_preview().page, 1);
    turn_preview_page(shown.form, false, 2);
    ASSERT_EQ(front_preview().page, 2);

    // The first row of page 2 lies under the heading; its code is in the first columns.
    PageFile& pages = *front_preview().pages;
    Point code_at{};
    // Goes down the page at x = 10 in steps of 2 and stops at the first point where an item with a
    // code is found. Point{} stands for "not found yet", so the result can be tested against it.
    for (int32_t y = 0; y < 400 && code_at == Point{}; y += 2) {
        FoundItem found;
        if (RPFindSpooledItemAt(pages, {10, y}, &found) == 1)
            code_at = {10, y};
    }
    ASSERT_NE(code_at, Point{}) << "no code found on page 2";
    click_preview_page(shown.form, code_at, false);
    ASSERT_EQ(cards_asked().size(), 1u);
    // The request names the bank archive, its first key and a code; every code made by bank_code
    // begins with B.
    EXPECT_EQ(cards_asked()[0].archive, Tag("DBBA"));
    EXPECT_EQ(cards_asked()[0].key, 1);
    EXPECT_EQ(cards_asked()[0].code.substr(0, 1), "B");
    // The count must still be 1 after both of these clicks, so neither of them may add a request.
    click_preview_page(shown.form, code_at, true);
    click_preview_page(shown.form, {500, code_at.y}, false); // the amount: no code
    EXPECT_EQ(cards_asked().size(), 1u) << "a click with Ctrl, or on plain text, opens nothing";
    shoot(shown.window, "print_preview_spool");

    // Pressing the button on a machine with a printer would put real paper out, so this part runs
    // only where no printer is set up.
    if (host::printer_names().empty()) {
        // The print button: a PDF file in the program's folder, named after the print and its day,
        // its pages moved in from the screen's edge to a printer's margins.
        (void)call_form_proc_for_item(shown.window, shown.form,
                                      FMGetItemRecord(shown.form, item::print_preview::btpr),
                                      form_event_action, 0, 1);
        EXPECT_FALSE(reported(context::VP2P));
        FileSpec program, printed;
        ASSERT_EQ(program_folder(program), 0);
        CalendarDate today = DTGetToday().date();
        char name[64];
        // The name is built just as the program is expected to build it: the title, then day and
        // month with two digits and the year with four.
        std::snprintf(name, sizeof name, "Movimenti per banca %02d-%02d-%04d.pdf", today.day, today.month,
                      today.year);
        ASSERT_EQ(FASetFileSpec(&printed, &program, set_spec_name, 0, {}, name), 0);
        std::string path;
        ASSERT_EQ(system_path(printed, path), 0);
        ASSERT_TRUE(std::ifstream(path).good()) << path;
        Extent words = words_extent(path);
        EXPECT_GE(words.left, 16);
        EXPECT_GE(words.top, 16);
        EXPECT_LE(words.right, 595 - 17);
    }
    FileSpec pdf = folder.spec("ristampa.pdf");
    // The second print reads the stored pages from the spool file, so the PDF must have exactly as
    // many pages as the preview counted.
    ASSERT_EQ(use_pdf_setup(false, pdf), 0);
    EXPECT_EQ(print_page_file(spool), 0);
    EXPECT_EQ(split_pages(pdf_text(pdf)).size(), static_cast<size_t>(shown.count));
}

// Damages a good spool file at many places, one at a time. The rule it checks: a file is either
// refused when opened, or every page of it can be loaded.
TEST_F(PreviewWindow, ADamagedOrForeignSpoolFileIsRefusedAndOpensNoWindow)
{
    FileSpec spool = folder.spec("movimenti.spl");
    print_to(DiskKind::spool, spool);
    ASSERT_EQ(print_movements(), 0);
    std::string whole = folder.read("movimenti.spl");
    ASSERT_GT(whole.size(), 200u);
    // Every byte of the header, the stored job and the tail, and a stride through the pages.
    std::vector<size_t> places;
    // The step is 1 in the first 600 bytes and in the last 300, and 97 in between: after 600 comes
    // 697. The bound leaves room for the second damaged byte.
    for (size_t at = 0; at + 1 < whole.size(); at += (at < 600 || at + 300 > whole.size()) ? 1 : 97)
        places.push_back(at);
    int32_t refused = 0;
    for (size_t at : places) {
        std::string damaged = whole;
        // A XOR with a mask other than 0 changes the byte whatever it was, so both bytes really
        // differ from the good file.
        damaged[at] = static_cast<char>(damaged[at] ^ 0x7F);
        damaged[at + 1] = static_cast<char>(damaged[at + 1] ^ 0x55);
        folder.write("rotto.spl", damaged);
        // A new PageFile for each damaged copy, so nothing loaded from the previous one can help.
        PageFile pages; // what the preview opens, and then every page it may turn to
        if (failed(RPOpenPageFile(pages, folder.spec("rotto.spl"), RPNullDevice, 0))) {
            ++refused;
            continue;
        }
        for (int32_t page = 1; page <= static_cast<int32_t>(pages.index.size()); ++page)
            EXPECT_EQ(RPLoadSpooledPage(pages, false, page), 0) << "a file that opens has every page whole";
    }
    // Without this the loop would also pass if damage were never noticed and every page still
    // loaded.
    EXPECT_GT(refused, 0);
    std::string damaged = whole;
    // From here on the files go through open_print_preview, to check that a refusal also leaves no
    // window behind: first a damaged byte, then half a file, plain text and a file that does not
    // exist.
    damaged[20] = static_cast<char>(0x7F);
    folder.write("rotto.spl", damaged);
    EXPECT_LT(open_print_preview(folder.spec("rotto.spl")), 0);
    EXPECT_EQ(front_preview().window, no_window);
    folder.write("rotto.spl", whole.substr(0, whole.size() / 2));
    EXPECT_LT(open_print_preview(folder.spec("rotto.spl")), 0) << "cut short";
    folder.write("testo.spl", "Non è una stampa.\n");
    EXPECT_LT(open_print_preview(folder.spec("testo.spl")), 0);
    EXPECT_LT(open_print_preview(folder.spec("manca.spl")), 0);
    EXPECT_EQ(front_preview().window, no_window);
}

// Closes the preview from inside the printing loop, as a user would while pages are still being
// made.
TEST_F(PreviewWindow, ClosingThePreviewWhileThePrintRunsStopsItAndDeletesItsFile)
{
    print_to_screen();
    Result result = 0;
    std::string spool_path;
    {
        // The block ends the life of the PrintRun before the checks, so whatever it lets go of
        // when destroyed is gone by then.
        PrintRun run(
            {.busy = Tag("MOVB"), .report = Tag("MOVB"), .layout = BankMovements::id, .count = rows});
        ASSERT_TRUE(run);
        (void)run.heading(BankMovements::sections::heading);
        // The bound is far above what is needed: the loop is meant to end through the break, when
        // print() fails after the preview is closed.
        for (int32_t i = 1; i <= 100000; ++i) {
            BankMovement m;
            m.bank.assign_cut(bank_code(1));
            run.put(BankMovements::sections::rows, m);
            if (!run.print(BankMovements::sections::rows))
                break;
            // By row 70 the first page is complete, so the preview has something to show while the
            // run is still recording.
            if (i == 70) {
                PreviewShown shown = front_preview();
                ASSERT_TRUE(shown.recording);
                EXPECT_GE(shown.count, 1);
                EXPECT_EQ(shown.page, 1);
                // The path is taken now, because the pages belong to the preview and cannot be
                // asked for it once that is closed.
                ASSERT_EQ(system_path(shown.pages->spec, spool_path), 0);
                EXPECT_TRUE(std::ifstream(spool_path).good());
                close_front();
            }
        }
        result = run.finish();
    }
    // The stop has its own result, so the caller can tell it from a print that failed; no error is
    // reported either.
    EXPECT_EQ(result, print_stopped);
    EXPECT_EQ(front_preview().window, no_window);
    EXPECT_FALSE(std::ifstream(spool_path).good()) << "the temporary spool file is deleted";
    EXPECT_FALSE(reported(Tag("PERR"))) << "a stop, not an output error";
}

TEST_F(PreviewWindow, AOnePagePrintHasBothPageButtonsOffAndThePageJumpWindowComesUp)
{
    print_to_screen();
    {
        // The count is 1 to match the single row that follows.
        PrintRun run({.busy = Tag("MOVB"), .report = Tag("MOVB"), .layout = BankMovements::id, .count = 1});
        ASSERT_TRUE(run);
        (void)run.heading(BankMovements::sections::heading);
        BankMovement m;
        m.bank.assign_cut(bank_code(3));
        run.put(BankMovements::sections::rows, m);
        EXPECT_TRUE(run.print(BankMovements::sections::rows));
        EXPECT_EQ(run.finish(), 0);
    }
    PreviewShown shown = front_preview();
    ASSERT_EQ(shown.count, 1);
    FormItem* buttons = FMGetItemRecord(shown.form, item::print_preview::xbut);
    ASSERT_NE(buttons, nullptr);
    auto* group = dynamic_cast<ButtonGroupState*>(buttons->state.get());
    ASSERT_NE(group, nullptr);
    // The two lowest bits are the page buttons; with one page there is nowhere to go in either
    // direction.
    EXPECT_EQ(group->enabled_mask & 0b11, 0u);
    FormItem* print_button = FMGetItemRecord(shown.form, item::print_preview::btpr);
    FormItem* stop_button = FMGetItemRecord(shown.form, item::print_preview::btan);
    ASSERT_TRUE(print_button && stop_button);
    // Print and stop take turns: once the run is over the print button shows and the stop button
    // is hidden.
    EXPECT_FALSE(print_button->has(item_hidden));
    EXPECT_TRUE(stop_button->has(item_hidden));
    EXPECT_EQ(bound_text(shown.form, item::print_preview::pagt_offset, 9), "1/1");

    (void)FMCallFormProc(shown.window, shown.form, form_event_action, 0, 0); // nothing pressed
    // The page-jump window is a member of its own, opened by number and closed again before the
    // preview goes in TearDown.
    ASSERT_EQ(open_member_window(page_jump_member, window::page_jump), 0);
    WindowId jump = member_window(page_jump_member);
    ASSERT_NE(jump, no_window);
    shoot(jump, "page_jump");
    EXPECT_EQ(close_wcda_window(page_jump_member), 0);
}

// A print that a card asks for goes to the screen with its pairs in the currency the open card shows; once
// the card is closed, in the working year's.
TEST_F(PreviewWindow, APrintFromACardShowsItsPairsInTheCardsCurrency)
{
    // No card handler is registered here: a bare description stands for the bank card, gone at the end.
    ASSERT_EQ(get_archive_desc(Bank::tag), nullptr);
    std::vector<ArchiveDesc>& descs = company_state().descs;
    // The pointer leads into the vector, so it holds only as long as no other description is added
    // and the vector does not grow.
    ArchiveDesc* desc = &descs.emplace_back(ArchiveDesc{.tag = Bank::tag});
    // Removes the description when the test ends, also when an assertion leaves it early. It takes
    // the last element, so the bare description must still be the last one by then.
    struct Drop
    {
        std::vector<ArchiveDesc>& descs;
        ~Drop() { descs.pop_back(); }
    } drop{descs};
    // A card view that has no pages: the test needs a card that counts as open, not one that draws
    // anything.
    struct PagelessView : TestCardView
    {
        using TestCardView::TestCardView;
        bool has_page(int) const override { return false; }
        RecordImage page_image(int) override { return {}; }
    } view(desc);
    // Starts a one-row print and reads index variable E while the run is active. The variable is
    // set to 0 first, so a value left by an earlier run cannot pass for the new one.
    auto currency_column = [this] {
        (void)RLSetIndexVar('E', 0);
        PrintRun run({.busy = Tag("MOVB"),
                      .report = Tag("MOVB"),
                      .layout = BankMovements::id,
                      .count = 1,
                      .without_dialog = PrintDestination::screen,
                      .currency_of = Bank::tag});
        EXPECT_TRUE(run);
        int32_t column = RLGetIndexVar('E');
        EXPECT_EQ(run.finish(), 0);
        close_front();
        return column;
    };
    attach_card_view(*desc, &view);
    // The card's flag decides: column 1 while it is off, column 2 when the second currency is on.
    for (bool euro : {false, true}) {
        desc->set(ADF_SECOND_CURRENCY, euro);
        EXPECT_EQ(currency_column(), euro ? 2 : 1) << euro;
    }
    // With the view detached the card counts as closed, so the flag no longer matters and the
    // expected column follows the company's working currency.
    detach_card_view(*desc);
    desc->set(ADF_SECOND_CURRENCY, false);
    bool working_euro = company_settings().get_working_currency() == business::Currency::euro;
    EXPECT_EQ(currency_column(), working_euro ? 2 : 1);
}

// Goes through the window twice: the first time conditions are typed for two archives and
// confirmed, the second time one is emptied and the change cancelled. What was kept is judged by
// compiling the selection and counting its conditions.
TEST_F(PreviewWindow, TheExtraSelectionsWindowKeepsEachArchivesConditionsAndCompilesThemOnConfirm)
{
    init_extra_selections();
    ASSERT_GE(add_extra_selection(Tag("LIPA")), 0); // open items, then customers and suppliers
    ASSERT_EQ(open_extra_selection(Tag("LIPA")), 0);
    FormRecord* form = member_form(extra_selections_member);
    WindowId window = member_window(extra_selections_member);
    ASSERT_TRUE(form && window != no_window);
    EXPECT_EQ(window_title(window), "Selezioni aggiuntive");
    ExtraSelection s;
    // The selection is read for its lists of fields: archives[0] holds the open items and
    // archives[1] the customers and suppliers.
    ASSERT_GE(find_extra_selection(Tag("LIPA"), &s), 0);
    // Writes a condition into the form as if typed. The message wants the field's place counted
    // from 1, so the index found is raised by one, and the text is filled with spaces to 256
    // characters. window and form are captured by reference, so the function also works on the
    // reopened window.
    auto type = [&](size_t archive, Tag field, std::string_view text) {
        const std::vector<Tag>& fields = s.archives[archive].fields;
        auto at = std::find(fields.begin(), fields.end(), field);
        ASSERT_NE(at, fields.end());
        std::string value(text);
        value.resize(256, ' ');
        (void)FMSendItemMessage(window, form, Tag("FM01"), WMFORM_MSG_SET_FIELD | WFlagUpdate,
                                static_cast<Param>(at - fields.begin() + 1), param_of(value.data()));
    };
    auto act = [&](Tag item, Param value) {
        (void)call_form_proc_for_item(window, form, FMGetItemRecord(form, item), form_event_action, 0, value);
    };
    // The backslash is doubled only for C++; the field receives 100\200, which counts as a single
    // condition below.
    type(0, Tag("PASA"), "100\\200");
    shoot(window, "extra_selections");
    // Choosing the other archive takes two steps: the control gets its new value, then the form
    // procedure is told of the action so that it changes the fields shown.
    set_control_value(window, form, Tag("QUAR"), 2);
    act(Tag("QUAR"), 2);
    type(1, Tag("CFLO"), "TREVISO");
    set_control_value(window, form, Tag("QUAR"), 1);
    // Goes back to the first archive before confirming, so the condition typed for the second has
    // to be kept while it is not on show.
    act(Tag("QUAR"), 1);
    act(Tag("buts"), 2); // Conferma
    EXPECT_EQ(member_form(extra_selections_member), nullptr) << "the window closed";
    std::optional<std::vector<uint8_t>> filter = compile_extra_selection(Tag("LIPA"));
    ASSERT_TRUE(filter);
    // One condition for each archive, counted separately: neither was lost or put under the other.
    EXPECT_EQ(count_selection_conditions(Tag("DBPA"), *filter), 1);
    EXPECT_EQ(count_selection_conditions(Tag("DBCF"), *filter), 1);

    // Reopened, it shows what was written; cancel leaves the selection as it was.
    ASSERT_EQ(open_extra_selection(Tag("LIPA")), 0);
    // The reopened window has a new form, so both variables used by the helpers above are read
    // again.
    form = member_form(extra_selections_member);
    window = member_window(extra_selections_member);
    type(0, Tag("PASA"), "");
    act(Tag("buts"), 1); // Annulla
    filter = compile_extra_selection(Tag("LIPA"));
    ASSERT_TRUE(filter);
    // Had cancel kept the emptied field, the count would be 0.
    EXPECT_EQ(count_selection_conditions(Tag("DBPA"), *filter), 1);
    free_extra_selections();
}

} // namespace
} // namespace velto::testing
