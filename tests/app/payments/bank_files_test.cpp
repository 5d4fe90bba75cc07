// The bank files written from the archives: the questions about gaps in the
// bank data, and files that appear whole or not at all.

#include "../shell/starter_fixture.h"
#include "app/payments/bank_files.h"
#include "app/shell/dictionary.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "records/bank.h"
#include "records/company_bank.h"
#include "records/customer_supplier.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

namespace velto::testing {
namespace {

namespace fs = std::filesystem;

// Writes transfer and collection files from banks, a company bank and parties stored in a real
// archive, then reads them back as records of fixed length. Gaps in the data reach the user
// through prompts().ask_text, which is replaced here: the question goes into asked and the reply
// comes from answer. A file grows under a dotted .part name and takes its own name once complete,
// so tests of a stopped or failed run look for both names.
class BankFiles : public StarterTest
{
protected:
    void SetUp() override
    {
        StarterTest::SetUp();
        FileSpec dictionary;
        ASSERT_EQ(FAPathToFileSpec(&dictionary, VELTO_DICTIONARY, true), 0);
        ASSERT_EQ(open_data_dictionary_at(dictionary), 0);
        for (const ArchiveLayout& layout : {Bank::archive, CompanyBank::archive, Bill::archive})
            (void)db::Server::instance().describe(db::archive_desc(layout));
        // The archive is opened again once the dictionary and the layouts are in place, and
        // records are added only after that.
        ASSERT_EQ(unload_archive(), 0);
        ASSERT_EQ(open(), 0);
        add_bank("BA0001", "030690", "016000");
        add_bank("BA0002", "051880", "128000");
        // The company bank holds the account and the SIA code but takes ABI and CAB from the bank
        // it points to, BA0001.
        CompanyBank own{};
        own.code.assign_cut("BZ0001");
        own.bank_code.assign_cut("BA0001");
        own.bank_account.assign_cut("000012345678");
        own.sia_code.assign_cut("A1B2");
        own.cin.assign_cut("X");
        own.iban_check_digits.assign_cut("42");
        ASSERT_GT(db::put(own, 0), 0);
        supplier = add_party("F00001");
        add_party("C00001");
        // The reply is read at the moment of the question, so a test can change it between two
        // files.
        prompts().ask_text = [this](std::string_view text, Tag) {
            asked.emplace_back(text);
            return answer;
        };
    }

    // Both codes are stored with six digits, but the files carry the first five: 030690 is written
    // as 03069 and 016000 as 01600.
    void add_bank(std::string_view code, std::string_view abi, std::string_view cab)
    {
        Bank bank{};
        bank.code.assign_cut(code);
        bank.description.assign_cut("Banca " + std::string(code));
        bank.abi.assign_cut(abi);
        bank.cab.assign_cut(cab);
        bank.iban_country.assign_cut("IT");
        ASSERT_GT(db::put(bank, 0), 0);
    }

    // Returns the record after the put, when it has its id; a test that changes the supplier needs
    // that id to store it again. A failed put is checked with EXPECT, since ASSERT cannot be used
    // in a function that returns a value.
    CustomerSupplier add_party(std::string_view code)
    {
        CustomerSupplier party{};
        party.code.assign_cut(code);
        party.name.assign_cut("Bulloneria Emiliana");
        party.address.assign_cut("Via Emilia 200");
        party.town.assign_cut("Reggio Emilia");
        party.vat_number.assign_cut("09876543210");
        party.bank_code.assign_cut("BA0002");
        party.bank_account.assign_cut("CC0000998877");
        party.iban_check_digits.assign_cut("17");
        party.cin.assign_cut("K");
        EXPECT_GT(db::put(party, 0), 0);
        return party;
    }

    FileSpec file(std::string_view name) { return folder.spec(name); }
    std::string path(std::string_view name) { return folder.path() + "/" + std::string(name); }

    // Length includes the line end when the file has one: 120 without, 122 with. Bytes beyond the
    // last full record fail the check and are not returned.
    std::vector<std::string> records_of(std::string_view name, size_t length)
    {
        std::ifstream in(path(name), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(bytes.size() % length, 0u);
        std::vector<std::string> records;
        for (size_t at = 0; at + length <= bytes.size(); at += length)
            records.push_back(bytes.substr(at, length));
        return records;
    }

    bool nothing_left(std::string_view name)
    {
        return !fs::exists(path(name)) && !fs::exists(path("." + std::string(name) + ".part"));
    }

    std::vector<PaymentOrder> orders{{Amount::from_text("610,00"), "F00001", "Fatt. 12 del 01/03/26"}};
    CustomerSupplier supplier;
    std::vector<std::string> asked;
    int32_t answer = 0; // OK
};

TEST_F(BankFiles, AnOrderWritesTenRecordsFromTheArchives)
{
    EXPECT_EQ(write_cbi_transfer_file(file("bonifici.txt"), "BZ0001", day(20, 3), {}, orders),
              BankFileOutcome::written);
    EXPECT_TRUE(asked.empty());
    std::vector<std::string> records = records_of("bonifici.txt", 120);
    ASSERT_EQ(records.size(), 10u);
    // After PC come the SIA code A1B2, filled to five characters with a zero in front, and the
    // company bank's ABI 03069.
    EXPECT_EQ(records[0].substr(1, 12), "PC0A1B203069");
    // Both sides' ABI, CAB and account.
    EXPECT_EQ(records[1].substr(47, 44), std::string("0306901600000012345678") + "0518812800CC0000998877");
    // The closing record counts all the records, itself and the opening one included.
    EXPECT_EQ(records[9].substr(82, 7), "0000010");
    EXPECT_FALSE(fs::exists(path(".bonifici.txt.part")));
}

TEST_F(BankFiles, EachGapIsPutToTheUserWhoMayStop)
{
    // This makes the first of two gaps, a supplier without a complete account. The second is an
    // order for F00099, a supplier that was not stored.
    supplier.cin.clear();
    ASSERT_TRUE(succeeded(db::put(supplier, supplier.header.id)));
    orders.push_back({Amount::from_text("5,00"), "F00099", ""});

    answer = 1; // Annulla at the first gap: no file
    EXPECT_EQ(write_cbi_transfer_file(file("stop.txt"), "BZ0001", {}, {}, orders), BankFileOutcome::stopped);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("il fornitore F00001 non ha il conto corrente"), std::string::npos);
    EXPECT_TRUE(nothing_left("stop.txt"));

    asked.clear();
    answer = 0;
    EXPECT_EQ(write_cbi_transfer_file(file("go.txt"), "BZ0001", {}, {}, orders), BankFileOutcome::written);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[1].find("il fornitore F00099 non esiste"), std::string::npos);
    // The gone supplier's order writes nothing but is counted.
    std::vector<std::string> records = records_of("go.txt", 120);
    // The count of ten is that of a single order: the one with the incomplete account is still
    // written once the user agrees.
    ASSERT_EQ(records.size(), 10u);
    EXPECT_EQ(records[9].substr(45, 7), "0000002");
}

TEST_F(BankFiles, ACompanyBankWithoutItsCodesWritesNoFile)
{
    // BA0001 is the bank behind the company's own account. The reply is still 0, OK, yet the run
    // stops: a gap on the company's side cannot be passed over as a supplier's can.
    Bank bank = *find_by_code(Bank::by_code, "BA0001");
    bank.iban_country.clear();
    ASSERT_TRUE(succeeded(db::put(bank, bank.header.id)));
    EXPECT_EQ(write_cbi_transfer_file(file("no.txt"), "BZ0001", {}, {}, orders), BankFileOutcome::stopped);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].rfind("La Banca dell'azienda BA0001 non ha il codice ABI", 0), 0u);
    EXPECT_TRUE(nothing_left("no.txt"));
}

// The bill is stored because the question about a missing bank names it by its id.
Bill bill(std::string_view euro, std::string_view bank = "BA0002")
{
    Bill b{};
    b.due_date = day(30, 4);
    b.customer_code.assign_cut("C00001");
    b.bank_code.assign_cut(bank);
    b.amount = {Amount{}, Amount::from_text(euro)};
    b.documents[0].document_number.assign_cut("12/A");
    b.documents[0].document_date = day(1, 3);
    EXPECT_GT(db::put(b, 0), 0);
    return b;
}

TEST_F(BankFiles, CollectionsAppearOnlyWhenWrittenWhole)
{
    // The last argument asks for line ends, so each record is read as 120 characters plus CR and
    // LF.
    auto writer =
        CollectionWriter::create(file("riba.txt"), business::CollectionKind::receipts, "BZ0001", true);
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(writer->add(bill("600,00")));
    EXPECT_TRUE(writer->add(bill("500,00")));
    EXPECT_FALSE(fs::exists(path("riba.txt")));
    ASSERT_TRUE(writer->finish());
    std::vector<std::string> records = records_of("riba.txt", 122);
    // Each bill takes seven records: 2 x 7 plus the opening and closing ones make 16. The total
    // below is in cents, 600,00 + 500,00 = 110000, filled to 15 digits.
    ASSERT_EQ(records.size(), 16u);
    EXPECT_EQ(records[0].substr(120, 2), "\r\n");
    EXPECT_EQ(records[15].substr(52, 15), "000000000110000");

    // A bill without its bank: told by number, and the file is abandoned.
    writer =
        CollectionWriter::create(file("rid.txt"), business::CollectionKind::direct_debits, "BZ0001", false);
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(writer->add(bill("10,00")));
    Bill gone = bill("20,00", "NOSUCH");
    EXPECT_FALSE(writer->add(gone));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Manca la banca nell'effetto nr. " + std::to_string(gone.header.id) + ".");
    // Abandoning also drops the bill that had been added without trouble.
    writer->abandon();
    EXPECT_TRUE(nothing_left("rid.txt"));
}

TEST_F(BankFiles, AWriteThatFailsLeavesNoFile)
{
    // Stored before the limit is set, because the limit holds for every file this process writes,
    // the archive included.
    Bill one = bill("1,00");
    // The kernel refuses to let the file grow past two records.
    struct sigaction ignore
    {
    }, before{};
    // By default SIGXFSZ ends the process. Ignored, it lets the write come back with an error that
    // the code under test can handle.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &before), 0);
    rlimit limit{}, kept{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &kept), 0);
    limit = kept;
    // Only the soft limit goes down, to 2 x 120 bytes; the hard one stays, so the old value can be
    // set again without privileges.
    limit.rlim_cur = 240;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // Results are only kept here and checked after the limit is lifted, so that a failing check
    // does not leave the test with the limit still in force.
    BankFileOutcome outcome = write_cbi_transfer_file(file("short.txt"), "BZ0001", {}, {}, orders);
    auto writer =
        CollectionWriter::create(file("short2.txt"), business::CollectionKind::receipts, "BZ0001", false);
    bool added = writer && writer->add(one);
    // The limit is lifted before the signal's old handling returns; the other way round, a write
    // in between could end the process.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &kept), 0);
    ASSERT_EQ(sigaction(SIGXFSZ, &before, nullptr), 0);

    EXPECT_EQ(outcome, BankFileOutcome::failed);
    EXPECT_TRUE(reported(Tag("filc")));
    EXPECT_TRUE(nothing_left("short.txt"));
    ASSERT_NE(writer, nullptr);
    EXPECT_FALSE(added);
    EXPECT_TRUE(reported(Tag("RIBA")));
    // Destroying a writer that was not finished must remove its partial file, even without a call
    // to abandon.
    writer.reset();
    EXPECT_TRUE(nothing_left("short2.txt"));
}

} // namespace
} // namespace velto::testing
