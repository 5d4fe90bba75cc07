/*
 * Checks how the text typed for a new archive becomes settings or is refused with the field at
 * fault, and how an existing archive is moved aside and put back. Each refusal case starts from
 * one good entry and spoils a single field, so the field reported can only be that one. The move
 * tests work on real files in a temporary folder and compare their contents, so a lost or
 * overwritten file shows up.
 */
#include "app/shell/new_archive.h"
#include "platform/files/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace velto {
namespace {

NewArchiveEntry good_entry()
{
    // The second value, the VAT number, is empty on purpose: it may be left out, but is checked
    // once typed.
    return {"Rossi S.r.l.", "", "2026", "2", "3"};
}

TEST(NewArchiveForm, ProposesThisYearAndOneOfEach)
{
    NewArchiveForm form(2027);
    EXPECT_EQ(form.proposed().fiscal_year, "2027");
    EXPECT_EQ(form.proposed().companies, "1");
    EXPECT_EQ(form.proposed().warehouses, "1");
    EXPECT_TRUE(form.proposed().company_name.empty());
}

TEST(NewArchiveForm, TakesGoodValues)
{
    NewArchiveForm form(2026);
    ASSERT_TRUE(form.submit(good_entry()));
    EXPECT_EQ(form.settings().company_name, "Rossi S.r.l.");
    EXPECT_EQ(form.settings().fiscal_year, 2026);
    EXPECT_EQ(form.settings().companies, 2);
    EXPECT_EQ(form.settings().warehouses, 3);
    EXPECT_EQ(form.refused(), NewArchiveField::none);
}

TEST(NewArchiveForm, RefusesEachBadValueByItsField)
{
    struct Case
    {
        void (*spoil)(NewArchiveEntry&);
        NewArchiveField field;
    };
    // The first VAT number has eleven digits and is still refused, so length alone is not enough.
    // Counts must be at least 1 and below 100, and "2 3" is not read as 2.
    const Case cases[] = {
        {[](NewArchiveEntry& e) { e.company_name = "   "; }, NewArchiveField::company_name},
        {[](NewArchiveEntry& e) { e.vat_number = "12345678901"; }, NewArchiveField::vat_number},
        {[](NewArchiveEntry& e) { e.vat_number = "1234"; }, NewArchiveField::vat_number},
        {[](NewArchiveEntry& e) { e.fiscal_year = "20x6"; }, NewArchiveField::fiscal_year},
        {[](NewArchiveEntry& e) { e.fiscal_year = ""; }, NewArchiveField::fiscal_year},
        {[](NewArchiveEntry& e) { e.companies = "0"; }, NewArchiveField::companies},
        {[](NewArchiveEntry& e) { e.warehouses = "100"; }, NewArchiveField::warehouses},
        {[](NewArchiveEntry& e) { e.warehouses = "2 3"; }, NewArchiveField::warehouses},
    };
    for (const Case& c : cases) {
        NewArchiveEntry typed = good_entry();
        c.spoil(typed);
        // A new form for each case, so that no refusal carries over from the one before.
        NewArchiveForm form(2026);
        EXPECT_FALSE(form.submit(typed));
        EXPECT_EQ(form.refused(), c.field) << static_cast<int>(c.field);
        EXPECT_FALSE(form.alert().empty());
    }
}

void write_file(const std::string& path, const char* text)
{
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next step.
    std::ofstream(path) << text;
}

std::string read_file(const std::string& path)
{
    // Reads the bytes as they are, white space included. A file that is missing gives an empty
    // string.
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An archive left with its journal beside it keeps the journal when it is put
// aside: a new archive under its name must not take over the old one's pages.
TEST(NewArchiveReplace, KeepsTheOldArchiveWholeAndLeavesTheNameFree)
{
    testing::TempFolder folder;
    std::string path = folder.path() + "/ditta.vtqm";
    write_file(path, "old");
    write_file(path + "-wal", "old journal");
    ASSERT_EQ(move_archive_aside(path), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    EXPECT_EQ(read_file(kept_aside_name(path) + "-wal"), "old journal");

    put_archive_back(path);
    EXPECT_EQ(read_file(path), "old");
    EXPECT_EQ(read_file(path + "-wal"), "old journal");
}

TEST(NewArchiveReplace, MovesNothingWhenPartOfItCannotMove)
{
    testing::TempFolder folder;
    std::string path = folder.path() + "/ditta.vtqm";
    write_file(path, "old");
    write_file(path + "-wal", "old journal");
    // Occupies the name the journal would move to, while the archive's own target is free. The
    // move must fail as a whole, leaving both files in place and the occupying file untouched.
    write_file(kept_aside_name(path) + "-wal", "someone else's");
    EXPECT_LT(move_archive_aside(path), 0);
    EXPECT_EQ(read_file(path), "old");
    EXPECT_EQ(read_file(path + "-wal"), "old journal");
    EXPECT_EQ(read_file(kept_aside_name(path) + "-wal"), "someone else's");
}

} // namespace
} // namespace velto
