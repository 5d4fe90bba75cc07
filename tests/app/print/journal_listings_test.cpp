// The activity journal and the internal error log printed, every line in the
// order written, with what each operation was.
#include "app/print/journal_listings.h"
#include "archive_print_fixture.h"
#include "database/vdx.h"
#include "platform/core/text.h"

namespace velto {
namespace {

using namespace velto::testing;
using namespace velto::literals;

using JournalListings = ArchivePrintTest;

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

} // namespace
} // namespace velto
