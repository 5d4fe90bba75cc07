// A printer slot on a machine without printers: the pages go into a PDF file
// named after the report, and the print still counts as the paper one.

#include "app/print/destination.h"
#include "app/print/print_run.h"
#include "app/print/printer_setups.h"
#include "platform/host/printer.h"
#include "program_fixture.h"
#include "resources/print/print.h"

#include <fstream>
#include <gtest/gtest.h>

namespace velto {
namespace {

// Sends one report row to the printer destination and checks that a real PDF results. The steps
// open a run, put and print the row, then finish, while the file itself is read after the program
// has quit.
class PrintWithoutPrinter : public testing::ProgramTest
{};

TEST_F(PrintWithoutPrinter, APrinterSlotOnAMachineWithoutPrintersPrintsIntoAPdfFileAndStillCountsAsPaper)
{
    if (!host::printer_names().empty())
        GTEST_SKIP() << "this machine has a printer";
    Result printed = -1;
    bool updates_books = false;
    FileSpec pdf;
    run({}, [&] {
        // Answers the destination question in code, so no dialog has to be scripted.
        set_destination_answer([](PrintJobState&) { return PrintDestination::printer; });
        PrintRun run(
            {.busy = Tag("REPO"), .report = Tag("REPO"), .layout = ImportOutcomeList::id, .count = 1});
        ASSERT_TRUE(run);
        ASSERT_EQ(default_pdf_file(pdf), 0);
        ImportOutcomeRow row;
        row.code.assign_cut("A1");
        run.put(ImportOutcomeList::sections::imported, row);
        EXPECT_TRUE(run.print(ImportOutcomeList::sections::imported));
        printed = run.finish();
        // Asked after finish but inside the steps, because the run is local to them.
        updates_books = run.updates_books();
        set_destination_answer(nullptr);
    });
    EXPECT_EQ(printed, 0);
    EXPECT_TRUE(updates_books);
    std::string path;
    ASSERT_EQ(system_path(pdf, path), 0);
    // Only the name is checked, so the folder may be any.
    EXPECT_NE(path.find("Esito dell'importazione.pdf"), std::string::npos);
    std::ifstream file(path, std::ios::binary);
    // Starts as four zero bytes, so a file that cannot be opened or is too short fails the
    // comparison with the PDF signature.
    std::string head(4, '\0');
    file.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");
}

} // namespace
} // namespace velto
