// Prints on the page printer: the header pages of the bound registers and a
// record's notes come out as PDF pages with their texts where a reader finds them.

#include "app/print/destination.h"
#include "app/print/import_outcome_print.h"
#include "app/print/journal_listings.h"
#include "app/print/printer_setups.h"
#include "app/print/record_print.h"
#include "app/print/register_headers.h"
#include "app/print/table_print.h"
#include "app/procedures/balance_check.h"
#include "app/procedures/open_item_check.h"
#include "app/procedures/reconciliation.h"
#include "app/shell/company.h"
#include "database/vdx.h"
#include "platform/dates/dates.h"
#include "platform/host/printer.h"
#include "program_fixture.h"
#include "records/article.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <gtest/gtest.h>

namespace velto {
namespace {

// Runs whole reports through the program and searches the text that pdftotext extracts from the
// resulting PDF. Each test hands printed_pdf a callback that does the printing; printed_pdf starts
// the program, answers the destination question, runs the callback, finds the file and returns its
// text. Every call is a complete program run, so reports that need an archive pass its path as an
// argument each time. shell_quoted guards file names on their way into the shell commands.
std::string output_of(const std::string& command)
{
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "(cannot run)";
    std::array<char, 256> buffer{};
    std::string text;
    while (std::fgets(buffer.data(), buffer.size(), pipe))
        text += buffer.data();
    pclose(pipe);
    return text;
}

// A path in single quotes for the shell, its own quotes kept.
std::string shell_quoted(const std::string& path)
{
    std::string out = "'";
    // A quote inside the path closes the string, adds an escaped quote and opens it again:
    // dell'anno becomes 'dell'\''anno'. Report names can hold an apostrophe, so plain quoting
    // would break the command.
    for (char c : path)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class ReportPages : public testing::ProgramTest
{
protected:
    // The PDF's text, its first page kept as a picture to look at.
    std::string printed_pdf(const std::function<Result()>& print, const std::string& picture,
                            std::vector<std::string> arguments = {})
    {
        // Keeps -1 if the callback never runs, which then fails the check for 0.
        Result printed = -1;
        FileSpec pdf;
        run(std::move(arguments), [&] {
            set_destination_answer([](PrintJobState&) { return PrintDestination::printer; });
            printed = print();
            // EXPECT is used throughout this method because ASSERT returns without a value and so
            // compiles only in functions returning void, and this one returns a string.
            EXPECT_EQ(default_pdf_file(pdf), 0);
            set_destination_answer(nullptr);
        });
        EXPECT_EQ(printed, 0);
        std::string path;
        EXPECT_EQ(system_path(pdf, path), 0);
#ifdef VELTO_SCREENSHOTS
        (void)output_of("mkdir -p '" VELTO_SCREENSHOTS "' && pdftoppm -r 60 -png -singlefile " +
                        shell_quoted(path) + " '" + VELTO_SCREENSHOTS + "/" + picture + "'");
#endif
        // The lone dash sends the text to standard output. Errors are dropped, so a missing or
        // unreadable file comes back as empty text and the callers' searches fail.
        return output_of("pdftotext -layout " + shell_quoted(path) + " - 2>/dev/null");
    }
};

TEST_F(ReportPages, RegisterHeaderPagesAreNumberedFromTheFirstAsked)
{
    if (!host::printer_names().empty())
        GTEST_SKIP() << "this machine has a printer";
    std::string text = printed_pdf(
        [] {
            // Filled in by the callback, which plays after the start, so nothing the start does
            // can overwrite it.
            company_state().company.name.assign_cut("Ferramenta Rossi S.r.l.");
            company_state().company.province.assign_cut("MI");
            RegisterHeaderPageBuffer form;
            form.heading.assign_cut("Libro giornale");
            form.year = 2026;
            form.first_page = 12;
            form.last_page = 13;
            return print_register_headers(form);
        },
        "register_headers_page");
    EXPECT_NE(text.find("Ferramenta Rossi S.r.l. - MI"), std::string::npos) << text;
    // If the first search fails, first + 1 wraps round to 0 and the second search fails as well.
    // The ASSERT below then stops the test before substr gets a bad position.
    size_t first = text.find("Pag."), second = text.find("Pag.", first + 1);
    ASSERT_NE(second, std::string::npos) << text;
    // Twelve characters cover "Pag." and the eight after it, so the number must stand beside its
    // own label and not just somewhere on the page.
    EXPECT_NE(text.substr(first, 12).find("12"), std::string::npos) << text;
    EXPECT_NE(text.substr(second, 12).find("13"), std::string::npos) << text;
    EXPECT_NE(text.find("\f"), std::string::npos) << "two pages";
}

TEST_F(ReportPages, NotesPrintInLinesOf80)
{
    if (!host::printer_names().empty())
        GTEST_SKIP() << "this machine has a printer";
    // The first piece is 78 characters long with its final space, so "magazzino" would run past
    // column 80. The searches below take words on either side of that break, and a cut in mid-word
    // would make the second one fail.
    std::string note = "Cliente storico: consegne solo al mattino, dal lunedi al venerdi. Chiamare il "
                       "magazzino prima di partire; il cancello sta sul retro.";
    std::string text = printed_pdf(
        [&] {
            return print_notes({"Clienti", "C00042", "", "Rossi Mario", note});
        },
        "notes_page");
    EXPECT_NE(text.find("C00042"), std::string::npos) << text;
    EXPECT_NE(text.find("Chiamare il"), std::string::npos) << text;
    EXPECT_NE(text.find("magazzino prima di partire"), std::string::npos) << text;
}

// An import's outcome and the procedures' checks number their pages once, in the heading.
TEST_F(ReportPages, TheOutcomeAndTheChecksNumberTheirPagesOnceInTheHeading)
{
    if (!host::printer_names().empty())
        GTEST_SKIP() << "this machine has a printer";
    ImportOutcomes outcomes;
    Article article{};
    article.code.assign_cut("ART001");
    // The record goes in as raw bytes beside its tag, so the tag and the size must both belong to
    // Article.
    add_import_outcome(outcomes, 1, Article::tag,
                       std::span(reinterpret_cast<const uint8_t*>(&article), sizeof article), {}, false, 0,
                       0);
    // One report to try: the picture name, which also labels failures, the call that prints it,
    // and a text its pages must show.
    struct Print
    {
        const char* picture;
        std::function<Result()> print;
        const char* shows;
    };
    for (const Print& p : std::initializer_list<Print>{
             {"import_outcome_page", [&] { return print_import_outcome(outcomes, false, false); }, "ART001"},
             {"balance_verification_page", [] { return verify_balances(false); }, "Verifica dei Saldi"},
             {"reconciliation_page", [] { return reconcile_cf_balances(false, DTGetToday()); },
              "Riconciliazioni Contabili"},
             {"open_item_check_page", check_open_items_against_journal, "Verifica Partite Aperte"},
         }) {
        // Each report gets its own program run with the archive opened again.
        std::string text = printed_pdf(p.print, p.picture, {archive_path});
        EXPECT_NE(text.find(p.shows), std::string::npos) << p.picture << "\n" << text;
        EXPECT_EQ(text.find("pagina"), std::string::npos) << p.picture << "\n" << text;
        int64_t headings = 0;
        // Counts every "Pag." and compares the total with the form feeds, since pdftotext ends
        // each page with one: three pages need exactly three headings.
        for (size_t at = text.find("Pag."); at != std::string::npos; at = text.find("Pag.", at + 1))
            ++headings;
        EXPECT_EQ(headings, std::count(text.begin(), text.end(), '\f')) << p.picture << "\n" << text;
    }
}

TEST_F(ReportPages, TheActivityJournalAndTheSystemStatusOfTheOpenArchive)
{
    if (!host::printer_names().empty())
        GTEST_SKIP() << "this machine has a printer";
    // The entries are added in the same callback, before the listing is printed, because the
    // archive is open only while the program runs.
    std::string journal = printed_pdf(
        [] {
            (void)VDXAdd2Journal(Tag("CAMB"), 0x8000000, 1, 0, 0, "cambio esercizio");
            (void)VDXAdd2Journal(Tag("FRBO"), 0, 0, 0, -2014, "stampa forzata");
            return show_activity_journal();
        },
        "activity_journal_page", {archive_path});
    EXPECT_NE(journal.find("cambio esercizio"), std::string::npos) << journal;
    // The code was passed as a number, so this shows that it is printed in decimal with its sign.
    EXPECT_NE(journal.find("-2014"), std::string::npos) << journal;
    std::string status = printed_pdf([] { return print_company_record(SystemStatus::tag); },
                                     "system_status_page", {archive_path});
    // A failure shows only the first 400 characters, enough to see the heading.
    EXPECT_NE(status.find("Stato degli Archivi"), std::string::npos) << status.substr(0, 400);
}

} // namespace
} // namespace velto
