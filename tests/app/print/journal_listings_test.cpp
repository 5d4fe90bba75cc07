// The activity journal and the internal error log printed, every line in the
// order written, with what each operation was.
#include "app/print/journal_listings.h"
#include "app/print/print_run.h"
#include "archive_print_fixture.h"
#include "database/vdx.h"
#include "failing_devices.h"
#include "platform/core/text.h"

namespace velto {
namespace {

using namespace velto::testing;
using namespace velto::literals;

using JournalListings = ArchivePrintTest;

// Known lines are written to the activity journal or the error log of the open archive, the
// listing is printed into a text file, and that text is searched for them. The clock is set before
// the lines it should stamp and moved on before the print, so a line's own time can be told from
// the time of printing. Adding a card writes its journal line by itself, with no separate call.
// The last test prints to the full-disk device instead and looks at what the failure leaves in the
// error log.
TEST_F(JournalListings, TheActivityJournalListsOperationsAndCardWrites)
{
    set_test_time(10, 3, 8, 15, 0); // the lines keep their own time, not the print's
    ASSERT_EQ(VDXAdd2Journal(Tag("CAMB"), 0x8000000, 1, 0, 0, nullptr), 0);
    Warehouse warehouse = blank_record<Warehouse>();
    warehouse.code.assign_cut("05");
    db::CardOf<Warehouse> card{warehouse};
    ASSERT_GT(db::add_card(card), 0);
    ASSERT_EQ(VDXAdd2Journal(Tag("FRBO"), 0, 0, 0, -2014, "stampa forzata"), 0);
    set_test_time(10, 3, 9, 0, 0);
    ASSERT_EQ(show_activity_journal(), 0);
    std::string text = printed();
    EXPECT_NE(text.find("Giornale delle attività"_w), std::string::npos) << text;
    size_t change = text.find("CAMB");
    size_t added = text.find("Aggiunta scheda TBMA");
    size_t forced = text.find("FRBO");
    ASSERT_NE(change, std::string::npos) << text;
    ASSERT_NE(added, std::string::npos) << text;
    ASSERT_NE(forced, std::string::npos) << text;
    EXPECT_LT(change, added);
    EXPECT_LT(added, forced);
    EXPECT_NE(text.find("-2014"), std::string::npos);
    EXPECT_NE(text.find("stampa forzata"), std::string::npos);
    EXPECT_NE(text.find("10/03/2026 08:15"), std::string::npos);
}

TEST_F(JournalListings, TheErrorLogPrintsItsLongTextsWhole)
{
    std::string cause(90, 'x');
    // The marker takes positions 60 to 64, after 60 letters and before the last 25. A listing that
    // cut the text at 60 characters would lose it, while one that breaks it over several lines
    // still passes.
    cause.replace(60, 5, "FINE!");
    ASSERT_EQ(VDXAdd_Internal_Err(Tag("IMPO"), -2014, 3, cause.c_str()), 0);
    ASSERT_EQ(show_admin_journal(), 0);
    std::string text = printed();
    EXPECT_NE(text.find("Registro degli errori interni"), std::string::npos) << text;
    EXPECT_NE(text.find("IMPO"), std::string::npos);
    EXPECT_NE(text.find("10/03/2026 - 09:00 who:     1 arch:IMPO  err:     -2014 -      3"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(std::string(60, 'x')), std::string::npos);
    EXPECT_NE(text.find("FINE!"), std::string::npos) << text;
}

TEST_F(JournalListings, AnEmptyErrorLogSaysSo)
{
    ASSERT_EQ(show_admin_journal(), 0);
    EXPECT_NE(printed().find("Il registro non ha errori."), std::string::npos) << printed();
}

// The disk found full part way through the pages: the failure is logged once,
// as the program's reporter tells it.
TEST_F(JournalListings, AFullDiskUnderAPrintLeavesOneLineInTheErrorLog)
{
    if (!FullDiskDevice::here())
        GTEST_SKIP() << "/dev/full is not the full-disk device here";
    {
        // One transaction holds all thousand lines, and it has to be committed before the print
        // for the journal to have them.
        db::Transaction lines; // more than the printer's file keeps before it writes
        for (int32_t n = 1; n <= 1000; ++n)
            ASSERT_EQ(VDXAdd2Journal(Tag("CAMB"), 0, n, 0, 0, nullptr), 0);
        ASSERT_EQ(lines.commit(), 0);
    }
    FullDiskDevice device;
    FileSpec full;
    ASSERT_EQ(FAPathToFileSpec(&full, "/dev/full", true), 0);
    answer_destination_with_text_file(full);
    // The program's own reporter is in place only around the print, since it is the one that
    // writes to the error log; record_report is put back straight after.
    install_error_reporter();
    Result printed = show_activity_journal();
    set_error_reporter(record_report);
    // A stopped print is ruled out, so the result has to be a real failure.
    EXPECT_TRUE(failed(printed) && printed != print_stopped) << printed;
    EXPECT_EQ(error_log_lines(Tag("PERR")), 1);
}

} // namespace
} // namespace velto
