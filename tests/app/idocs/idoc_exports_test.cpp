// The IDoc files written into the archive's folders: the customers of the
// recent documents, and the entry of a posted document appended to the
// journal's file; a file that cannot be written whole leaves nothing behind.
#include "../print/archive_print_fixture.h"
#include "app/areas.h"
#include "app/exchange/auto_export.h"
#include "app/idocs/idoc_exports.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "database/journal_fixture.h"
#include "records/archive_catalog.h"
#include "records/bank.h"
#include "records/customer_supplier.h"
#include "records/fiscal_document.h"
#include "records/journal_entry.h"
#include "records/journal_row_forms.h"
#include "records/program_config.h"
#include "resources/idocs/idocs.h"

#include <filesystem>
#include <fstream>

namespace velto::testing {
namespace {

// Gives the exports three parties to choose from: C00001 with a partner account in its note, and
// C00002 and F00001 with an empty one. Messages to the user are collected in `told` instead of
// being shown.
class IdocExports : public ArchivePrintTest
{
protected:
    void SetUp() override
    {
        // These layouts are described before the base set-up runs, and the parties are added only
        // after it.
        for (const ArchiveLayout& layout :
             {CustomerSupplier::archive, Bank::archive, FiscalDocument::archive})
            EXPECT_EQ(db::Server::instance().describe(db::archive_desc(layout)), 0);
        ArchivePrintTest::SetUp();
        party("C00001", "4000000001");
        party("C00002", "");
        party("F00001", "");
        prompts().ask_text = [this](std::string_view text, Tag) {
            told.emplace_back(text);
            return 1;
        };
    }

    // The note is what the journal export later writes as the customer's partner account.
    void party(std::string_view code, std::string_view note)
    {
        CustomerSupplier record = blank_record<CustomerSupplier>();
        record.code.assign_cut(code);
        record.name.assign_cut("Ditta " + std::string(code));
        record.note.assign_cut(note);
        add(record);
    }

    void document(std::string_view customer, DayNumber date, int32_t number)
    {
        FiscalDocument record = blank_record<FiscalDocument>();
        record.type_code.assign_cut("02");
        record.customer_code.assign_cut(customer);
        record.date = date;
        record.number = number;
        add(record);
    }

    std::filesystem::path out_folder() const { return std::filesystem::path(folder.path()) / "Rossi_Out"; }
    static std::string read(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::vector<std::string> told;
};

TEST_F(IdocExports, TheCustomersOfTheLastTwoMonthsAreWrittenOnceEach)
{
    // Seen from 10 March, the two months are January and February. C00001 has a document in each
    // and must still appear once, while F00001's document of 21 February falls in the period and
    // adds nothing.
    document("C00001", day(5, 1), 1);
    document("C00001", day(20, 2), 2);
    document("F00001", day(21, 2), 3);
    document("C00002", day(1, 3), 4); // this month: not yet
    FileSpec made;
    ASSERT_EQ(write_debmas_file(day(10, 3), &made), 0);
    EXPECT_STREQ(made.name, "CLIENTI_VELTO20260310.TXT");
    std::string text = read(out_folder() / made.name);
    // The lengths add up to 2242 bytes, plus four CR LF pairs, 2250 in all. A second customer or a
    // repeated one would make the file longer.
    EXPECT_EQ(text.size(), 524u + 928 + 307 + 483 + 4 * 2) << "one customer, four records";
    EXPECT_EQ(text.substr(524, 2), "\r\n");
    // The second record starts at 526, after the 524 bytes of the first and its line end. The code
    // is at offset 67 within it.
    EXPECT_EQ(text.substr(526 + 67, 6), "C00001");
}

TEST_F(IdocExports, AFileThatCannotBeWrittenIsNotLeftAndTheUserIsTold)
{
    // Gives the export a customer to write, so that it gets as far as making the file.
    document("C00001", day(20, 2), 2);
    // A folder stands where the file would go: the file cannot be made.
    std::filesystem::create_directories(out_folder() / "CLIENTI_VELTO20260310.TXT" / "inside");
    FileSpec made;
    EXPECT_EQ(write_debmas_file(day(10, 3), &made), msg::idoc_file_not_written);
    EXPECT_FALSE(std::filesystem::is_regular_file(out_folder() / "CLIENTI_VELTO20260310.TXT"));

    // The command says so, naming the file.
    EXPECT_EQ(export_debmas_customers(), msg::idoc_file_not_written);
    // Exactly one message after two failed exports: `write_debmas_file` only returns the error,
    // and the command is what tells the user.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("CLIENTI_VELTO20260310.TXT"), std::string::npos) << told[0];
}

// Adds a posted document and a matching two-row entry, passed straight to the IDoc writer without
// being stored in the archive.
class JournalIdoc : public IdocExports
{
protected:
    FiscalDocument posted() const
    {
        FiscalDocument record = blank_record<FiscalDocument>();
        record.type_code.assign_cut("02");
        record.customer_code.assign_cut("C00001");
        record.date = day(2, 3);
        record.number = 7;
        return record;
    }
    JournalEntryCard entry()
    {
        // The card returned below only points at these rows, so they live in the fixture. A second
        // call refills them and must not happen while an earlier card is in use.
        rows.assign(2, VatEntryRow{});
        rows[0].counter_account.assign_cut("08.01.001");
        rows[0].taxable = Amount(100000, 2);
        rows[0].vat_code.assign_cut("22");
        rows[0].vat = Amount(22000, 2);
        // The rows differ in their account alone, so a mapping file listing just 08.01.001 covers
        // the first and not the second.
        rows[1] = rows[0];
        rows[1].counter_account.assign_cut("08.01.002");
        return {.variant = 2, .document_number = "7", .rows = std::as_bytes(std::span(rows))};
    }
    std::vector<VatEntryRow> rows;
};

TEST_F(JournalIdoc, AnEntryIsAppendedWithTheCustomersAndTheMappedAccounts)
{
    // Each line of the mapping file is an account, a tab and the partner's account. The temporary
    // stream closes at the end of the statement, so the text is on disk before the export reads
    // it.
    std::ofstream(std::filesystem::path(folder.path()) / "corrispondenza_pdc.txt") << "08.01.001\t4711\r\n";
    FileSpec spec = folder.spec("600_primanota.txt");
    std::ofstream(folder.path() + "/600_primanota.txt") << "before\r\n";
    FAFileHandle* file = FAOpenFile(&spec, fa_read | fa_write);
    ASSERT_NE(file, nullptr);
    // The file has just been opened and not positioned, yet the old line must survive: the writer
    // itself goes to the end.
    EXPECT_EQ(write_idoc_fidccp02(entry(), posted(), file), 0);
    ASSERT_EQ(FACloseFile(file), 0);
    std::string text = read(folder.path() + "/600_primanota.txt");
    ASSERT_TRUE(text.starts_with("before\r\nEDI_DC40_U")) << text.substr(0, 40);
    size_t customer_item = text.find("E2FISEG");
    EXPECT_EQ(text.substr(customer_item + 448, 10), "4000000001") << "the customer's partner account";
    // The customer's item comes before the E2FINBU segment, so the first E2FISEG after it belongs
    // to the first revenue row.
    size_t first_revenue = text.find("E2FISEG", text.find("E2FINBU"));
    // The mapped account 4711 is filled with zeros on the left to the field's ten characters.
    EXPECT_EQ(text.substr(first_revenue + 448, 10), "0000004711");
    // Account 08.01.002 has no mapping, and that alone is not reported.
    EXPECT_TRUE(reports().empty());
}

TEST_F(JournalIdoc, WithoutTheMappingFileTheFailureIsReportedAndNothingIsMapped)
{
    FileSpec spec = folder.spec("600_primanota.txt");
    FAFileHandle* file =
        FACreateAndOpenFile(&spec, Tag("VLTO"), Tag("TEXT"), fa_delete_first | fa_open_after_create);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(write_idoc_fidccp02(entry(), posted(), file), 0);
    ASSERT_EQ(FACloseFile(file), 0);
    std::string text = read(folder.path() + "/600_primanota.txt");
    size_t first_revenue = text.find("E2FISEG", text.find("E2FINBU"));
    // An account that cannot be mapped leaves its ten characters blank, and the export still
    // answers 0.
    EXPECT_EQ(text.substr(first_revenue + 448, 10), std::string(10, ' '));
    // One report for the two rows: the missing file is reported once, not per account.
    EXPECT_EQ(reports().size(), 1u);
}

TEST_F(JournalIdoc, AFailedWriteIsAnsweredAndLeavesTheFileAsItWas)
{
    std::ofstream(folder.path() + "/600_primanota.txt") << "before\r\n";
    FileSpec spec = folder.spec("600_primanota.txt");
    // Opened for reading only, so that the write is refused.
    FAFileHandle* file = FAOpenFile(&spec, fa_read);
    ASSERT_NE(file, nullptr);
    EXPECT_LT(write_idoc_fidccp02(entry(), posted(), file), 0);
    ASSERT_EQ(FACloseFile(file), 0);
    EXPECT_EQ(read(folder.path() + "/600_primanota.txt"), "before\r\n");
}

// With the option on, a journal entry saved goes out as an IDoc in the
// journal's numbered file, with the data of the document it was posted from.
TEST_F(JournalIdoc, APendingEntryGoesOutAsAnIdocOfItsDocument)
{
    for (const ArchiveLayout* layout : stored_archives())
        ASSERT_EQ(db::Server::instance().describe(db::archive_desc(*layout)), 0);
    register_program_areas();
    ASSERT_EQ(unload_archive(), 0);
    ASSERT_EQ(open(), 0);
    FiscalDocument invoice = posted();
    invoice.number = 7;
    invoice.suffix.assign_cut("BS");
    // Differs from the type "02" that `posted` gives, so the type found in the IDoc can only come
    // from this stored document.
    invoice.type_code.assign_cut("03");
    add(invoice);
    auto flags = program_config().flags;
    program_config().flags.set(ProgramConfig::Flags::idoc_exports);
    // The number "7/BS" joins the invoice's number and suffix, and customer and date agree with it
    // as well.
    VatCard entry = vat_document("FV", "C00001", day(2, 3), "7/BS", {{"08.01.001", "100", "22", "22"}});
    ASSERT_GT(db::add_card(entry), 0);
    Result exported = export_pending_records(JournalEntry::tag);
    // The flags belong to the whole program, so they are put back before the result is checked: a
    // failing ASSERT leaves the test at once.
    program_config().flags = flags;
    ASSERT_EQ(exported, 0);
    std::string sent = read(out_folder() / "600_primanota.txt");
    ASSERT_TRUE(sent.starts_with("EDI_DC40_U")) << sent.substr(0, 40);
    size_t party = sent.find("E2FINBU");
    ASSERT_NE(party, std::string::npos);
    // The field is 30 characters wide: 26 zeros and the four of "7/BS".
    EXPECT_EQ(sent.substr(party + 343, 30), std::string(26, '0') + "7/BS");
    EXPECT_EQ(sent.substr(sent.find("E2FIKPF") + 83, 2), "CB") << "the stored document's type";
    // The customer's item carries the total, 100 plus 22 of VAT, zero-filled to 15 characters.
    EXPECT_EQ(sent.substr(sent.find("E2FISEG") + 107, 15), "000000000122.00");
}

} // namespace
} // namespace velto::testing
