/*
 * Makes archives with db::create_archive in a temporary folder, loads them into the process-wide
 * server and reads their records back. The fixture hands each test an empty folder and a path; its
 * open() loads a file, describes the tables and logs a client in, so it has to run before records
 * are read, and VDXClientSetCurrentAzienda picks the company whose records are seen. Expected
 * values are literals or the starter data loaded a second time. The refusal and failure tests look
 * at the folder instead, comparing file names or bytes with what should be there.
 */
#include "database/db.h"
#include "database/new_archive.h"
#include "database/starter/starter_data.h"
#include "database/stored_records.h"
#include "platform/dates/dates.h"
#include "records/common_data.h"
#include "records/company.h"
#include "records/customer_supplier.h"
#include "records/document_type.h"
#include "records/fixed_codes.h"
#include "records/system_status.h"
#include "records/user.h"
#include "records/vat_register.h"
#include "records/warehouse.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velto::testing {
namespace {

namespace fs = std::filesystem;
namespace starter = db::starter;

// Gives the whole file as bytes. A file that cannot be opened gives an empty string, not an error.
std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Sorted because a directory iterator returns entries in no fixed order. It does not follow links,
// so a link whose target is missing is listed too.
std::vector<std::string> files_in(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

db::ArchiveSettings two_by_two()
{
    return {"Ferramenta Rossi S.r.l.", "01234567890", 2026, 2, 2};
}

class NewArchive : public ::testing::Test
{
protected:
    // The process id and the test name keep tests in parallel processes apart. No archive is made
    // here, because some tests need the folder to start empty.
    void SetUp() override
    {
        folder_ =
            fs::temp_directory_path() / ("velto-new-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same id may have left.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        path_ = (folder_ / "rossi.vtq").string();
    }
    void TearDown() override
    {
        // The server outlives the test, so the archive is unloaded before its file goes and before
        // the next test loads another.
        db::Server::instance().unload();
        fs::remove_all(folder_);
    }
    // Opens the archive as the program does, with every archive it holds described.
    void open(const std::string& path)
    {
        ASSERT_EQ(VDXServerLoadCompanyEx(path.c_str(), 0, 0, 0), 0);
        for (const starter::Table& table : starter::tables())
            EXPECT_EQ(db::Server::instance().describe(db::archive_desc(table.layout)), 0);
        EXPECT_EQ(db::Server::instance().describe(db::archive_desc(Warehouse::archive)), 0);
        // The load and the describes give 0 on success, the login a positive number, hence the
        // different assertions.
        int32_t client = 0;
        ASSERT_GT(VDXInternalLogin(0, 0, 0, &client), 0);
    }

    fs::path folder_;
    std::string path_;
};

// The defaults go in before the code and the description, so they cannot replace either.
Warehouse warehouse_record(std::string_view code)
{
    Warehouse record{};
    record.apply_defaults();
    record.code.assign_cut(code);
    record.description.assign_cut("Deposito esterno");
    return record;
}

// A failed read is reported with table, id and error, then an empty record is returned. The test
// goes on and never dereferences a missing record.
template <class R>
R by_id(int32_t id)
{
    db::Found<R> found = db::find_by_id<R>(id);
    EXPECT_TRUE(found) << R::tag.text() << " " << id << " error " << found.error;
    return found ? *found : R{};
}

TEST_F(NewArchive, TwoCompaniesWithTwoWarehousesOpenWithTheirOwnStateAndWarehouses)
{
    ASSERT_EQ(db::create_archive(path_, two_by_two()), 0);
    EXPECT_EQ(files_in(folder_), std::vector<std::string>{"rossi.vtq"}) << "nothing is left beside it";
    open(path_);

    EXPECT_EQ(by_id<CommonData>(1).last_user_number, 1);
    User admin = by_id<User>(1);
    EXPECT_EQ(admin.name, "Amministratore");
    EXPECT_EQ(int32_t{admin.header.user_number}, 1);
    EXPECT_FALSE(admin.header.flags.has(RecordHeader::Flags::password_enciphered));
    EXPECT_EQ(admin.password, "");

    for (int32_t company = 1; company <= 2; ++company) {
        SCOPED_TRACE("company " + std::to_string(company));
        // The reads of warehouses below see only the company set here.
        ASSERT_EQ(VDXClientSetCurrentAzienda(company), 0);
        Company data = by_id<Company>(company);
        // Only the first company takes the name and VAT number of the settings; the second gets a
        // numbered name and no VAT number.
        EXPECT_EQ(data.name, company == 1 ? "Ferramenta Rossi S.r.l." : "Azienda 2");
        EXPECT_EQ(data.vat_number, company == 1 ? "01234567890" : "");
        EXPECT_EQ(data.current_year_start, DayNumber::from_date(1, 1, 2026));
        EXPECT_EQ(data.current_year_end, DayNumber::from_date(31, 12, 2026));
        SystemStatus status = by_id<SystemStatus>(company);
        EXPECT_EQ(+status.vat_year, 2026);
        for (uint16_t currency :
             {status.current_year_currency, status.previous_year_currency, status.reference_currency})
            EXPECT_EQ(currency, 2) << "euro";
        EXPECT_EQ(+status.euro_amount_decimals, 2);
        EXPECT_EQ(int32_t{status.last_journal_number}, 0);
        EXPECT_EQ(status.per_company_archives.bits(), 0) << "the companies share what may be shared";
        EXPECT_EQ(by_id<FixedCodes>(company).sales_vat_account, "05.02.001");

        // Each company numbers its own warehouses from 01. Comparing the whole list also catches
        // an extra one or one from the other company.
        std::vector<std::string> warehouses;
        for (const Warehouse& warehouse : testing::stored_records<Warehouse>(1))
            warehouses.push_back(warehouse.code.str());
        EXPECT_EQ(warehouses, (std::vector<std::string>{"01", "02"}));
    }
}

// A company added to an archive in use starts as the first ones did: its own
// status (VAT year from its fiscal year), fixed codes, registers, document
// types (which no window can add) and main warehouse.
TEST_F(NewArchive, ACompanyAddedLaterGetsItsStatusFixedCodesAndWarehouse)
{
    ASSERT_EQ(db::create_archive(path_, {"Ferramenta Rossi S.r.l.", "", 2026, 1, 1}), 0);
    open(path_);
    // The first company's record serves as a template: only code, name and start of year are
    // changed before it is stored as new.
    Company second = by_id<Company>(1);
    second.code.assign_cut("02");
    second.name.assign_cut("Rossi Servizi S.n.c.");
    second.current_year_start = *DayNumber::from_date(1, 1, 2027);
    // Record id 0 asks for a new record, and the put returns the id given to it, here 2.
    ASSERT_EQ(VDXPutRecordFromRecID(Company::tag, 0, &second, sizeof second), 2);

    ASSERT_EQ(VDXClientSetCurrentAzienda(2), 0);
    // 2027 comes from the start of year set above; the first company's own year is 2026.
    EXPECT_EQ(+by_id<SystemStatus>(2).vat_year, 2027);
    EXPECT_EQ(+by_id<SystemStatus>(1).vat_year, 2026) << "the first company's is its own";
    EXPECT_EQ(by_id<FixedCodes>(2).sales_vat_account, "05.02.001");
    std::vector<std::string> warehouses;
    for (const Warehouse& warehouse : testing::stored_records<Warehouse>(1))
        warehouses.push_back(warehouse.code.str() + " " + warehouse.description.str());
    EXPECT_EQ(warehouses, std::vector<std::string>{"01 Magazzino principale"});
    starter::Data data = starter::load(starter::built_in_files(), {{Warehouse::tag, "01"}});
    for (const starter::Record* type : data.of(DocumentType::tag)) {
        // The key is the code at its full field width, padding included, as the record holds it.
        std::string_view code = type->bytes_at(offsetof(DocumentType, code), sizeof(DocumentType::code));
        EXPECT_EQ(VDXKeyExists(DocumentType::tag, 1, code.data(), static_cast<int32_t>(code.size())), 1)
            << code;
    }
    // Registers with an empty code are left out of the count that is compared with the starter
    // data.
    int registers = 0;
    for (const VatRegister& kept : testing::stored_records<VatRegister>(1))
        registers += !kept.code.empty();
    EXPECT_EQ(registers, static_cast<int>(data.of(VatRegister::tag).size()));
    ASSERT_EQ(VDXClientSetCurrentAzienda(1), 0);
    // A warehouse 01 written under the wrong company would make this count 2.
    int first_company_warehouses = 0;
    for (const Warehouse& warehouse : testing::stored_records<Warehouse>(1))
        first_company_warehouses += warehouse.code.str() == "01";
    EXPECT_EQ(first_company_warehouses, 1) << "the first company keeps its own";

    // The records come with the company's record, or not at all.
    Company third = second;
    third.code.assign_cut("03");
    // The put inside the transaction gives id 3, then the rollback takes the company away. Its
    // status must go too, which shows that both were written in the same transaction.
    ASSERT_EQ(VDXBeginTransaction(), 0);
    ASSERT_EQ(VDXPutRecordFromRecID(Company::tag, 0, &third, sizeof third), 3);
    ASSERT_EQ(VDXRollbackTransaction(), 0);
    SystemStatus none{};
    EXPECT_EQ(VDXGetRecordFromRecID(SystemStatus::tag, 3, &none, sizeof none), db::no_record);
}

// A starter record as creation stores it: a party carries the day it was made.
std::vector<unsigned char> as_made(const starter::Record& record)
{
    // Records of other tables are stored exactly as the starter data has them.
    if (record.tag != CustomerSupplier::tag)
        return record.bytes;
    auto party = record.as<CustomerSupplier>();
    party.created_date = party.modified_date = DTGetToday();
    std::vector<unsigned char> bytes(sizeof party);
    std::memcpy(bytes.data(), &party, sizeof party);
    return bytes;
}

// Every starter record is stored as the starter data has it, found by its code,
// in each company for the tables that each company keeps.
TEST_F(NewArchive, EveryStarterRecordReadsBackByItsCode)
{
    ASSERT_EQ(db::create_archive(path_, two_by_two()), 0);
    open(path_);
    starter::Data data = starter::load(starter::built_in_files(), {{Warehouse::tag, "01"}});
    // Checked first, since records lost to a loading problem would just not be compared below.
    ASSERT_TRUE(data.problems.empty());
    int checked = 0;
    for (int32_t company = 1; company <= 2; ++company) {
        ASSERT_EQ(VDXClientSetCurrentAzienda(company), 0);
        for (const starter::Table& table : starter::tables()) {
            // A table without a code field has no key to look its records up by.
            if (!table.code)
                continue;
            for (const starter::Record* record : data.of(table.shape.tag)) {
                std::string_view code = record->bytes_at(table.code->offset, table.code->length);
                std::vector<unsigned char> stored(record->bytes.size());
                ASSERT_EQ(VDXGetRecordFromKey(record->tag, 1, code.data(), static_cast<int32_t>(code.size()),
                                              stored.data(), static_cast<int32_t>(stored.size())),
                          0)
                    << record->file << ":" << record->line;
                // The first 26 bytes are the record's header, with values such as the id that are
                // given on storing, so the comparison starts after them.
                EXPECT_TRUE(std::equal(stored.begin() + 26, stored.end(), as_made(*record).begin() + 26))
                    << record->file << ":" << record->line;
                ++checked;
            }
        }
    }
    // Keeps the test from passing when the loops found little or nothing to compare.
    EXPECT_GT(checked, 300);
}

// Each code of a stored starter record names a record that the archive holds.
TEST_F(NewArchive, EveryCodeNamesARecordOfTheArchive)
{
    ASSERT_EQ(db::create_archive(path_, two_by_two()), 0);
    open(path_);
    ASSERT_EQ(VDXClientSetCurrentAzienda(2), 0);
    int named = 0;
    for (const starter::Table& table : starter::tables()) {
        // Ids are read from 1 up to the first that fails, so the ids of a new archive have to run
        // without gaps to be covered.
        for (int32_t id = 1;; ++id) {
            std::vector<unsigned char> stored(table.shape.size);
            if (VDXGetRecordFromRecID(table.shape.tag, id, stored.data(), table.shape.size) != 0)
                break;
            for (const starter::FieldAt& field : starter::lookup_fields(table.shape)) {
                // A view into the stored record, valid only while this iteration's buffer lives.
                std::string_view code(reinterpret_cast<const char*>(stored.data()) + field.offset,
                                      field.size);
                // A blank code refers to nothing, so there is no record to look for.
                if (code.find_first_not_of(' ') == std::string_view::npos)
                    continue;
                EXPECT_EQ(VDXKeyExists(field.lookup, 1, code.data(), field.size), 1)
                    << table.shape.tag.text() << " " << id << " " << field.name << " " << code;
                ++named;
            }
        }
    }
    EXPECT_GT(named, 100);
}

TEST_F(NewArchive, AnExistingFileIsNeverOverwritten)
{
    ASSERT_EQ(db::create_archive(path_, two_by_two()), 0);
    std::string archive = contents(path_);
    fs::path text = folder_ / "note.txt";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // creation is tried.
    std::ofstream(text) << "Fattura n. 1 del 2026\n";
    // A test for existence that follows links would find nothing here, and creating through the
    // link would make missing.vtq. The list of files below would then show it.
    fs::create_symlink(folder_ / "missing.vtq", folder_ / "dangling.vtq");
    std::vector<std::string> before = files_in(folder_);

    EXPECT_EQ(db::create_archive(path_, {"Altra S.p.A.", "", 2027, 1, 1}), db::archive_exists);
    EXPECT_EQ(db::create_archive(text.string(), two_by_two()), db::archive_exists);
    EXPECT_EQ(db::create_archive((folder_ / "dangling.vtq").string(), two_by_two()), db::archive_exists);

    EXPECT_EQ(contents(path_), archive);
    EXPECT_EQ(contents(text), "Fattura n. 1 del 2026\n");
    EXPECT_EQ(files_in(folder_), before);
    EXPECT_FALSE(db::result_text(db::archive_exists).empty());
}

TEST_F(NewArchive, SettingsThatDoNotFitAreRefusedBeforeAnyFileIsMade)
{
    // In turn: no name, a name of 41 characters, a VAT number of 10 digits, one with a country
    // prefix, a year before 1900, a count of 0 and a count of 100.
    db::ArchiveSettings cases[] = {
        {"", "01234567890", 2026, 1, 1},     {std::string(41, 'x'), "", 2026, 1, 1},
        {"Rossi", "0123456789", 2026, 1, 1}, {"Rossi", "IT01234567890", 2026, 1, 1},
        {"Rossi", "", 1899, 1, 1},           {"Rossi", "", 2026, 0, 1},
        {"Rossi", "", 2026, 1, 100},
    };
    for (const db::ArchiveSettings& settings : cases)
        EXPECT_EQ(db::create_archive(path_, settings), db::bad_archive_settings)
            << settings.company_name.size();
    EXPECT_TRUE(files_in(folder_).empty());
}

// Made while another archive is open in the process, on a server of its own:
// the open archive and its client go on as they were.
TEST_F(NewArchive, MakingAnArchiveLeavesTheOpenOneAlone)
{
    std::string other = (folder_ / "open.vtq").string();
    ASSERT_EQ(VDXServerCreateArchive(other.c_str()), 0);
    open(other);
    ASSERT_EQ(VDXClientSetCurrentAzienda(1), 0);
    // The new archive holds only warehouses 01 and 02, so finding 07 afterwards proves that this
    // client still reads the open one.
    Warehouse first = warehouse_record("07");
    ASSERT_GT(db::put(first, 0), 0);

    ASSERT_EQ(db::create_archive(path_, two_by_two()), 0);
    EXPECT_TRUE(db::find<Warehouse>(1, std::span(reinterpret_cast<const unsigned char*>("07"), 2)))
        << "this thread's client still works";
}

// The file system refuses to let the file grow midway: nothing is left behind.
TEST_F(NewArchive, AFailureMidwayLeavesNoFile)
{
    // The limit goes on a child process, because a lowered hard limit cannot be raised again and
    // would hamper the later tests.
    pid_t child = fork();
    if (child == 0) {
        // Unless ignored, this signal would end the child at the limit; ignored, the write fails
        // with an error that the creation can handle.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        Result made = db::create_archive(path_, two_by_two());
        // _exit skips the exit handlers and the test framework's own work, which belong to the
        // parent. Code 0 means that the creation failed, as wanted.
        _exit(failed(made) ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has not exited, so a crash fails the test as well.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the creation failed";
    EXPECT_TRUE(files_in(folder_).empty());
}

} // namespace
} // namespace velto::testing
