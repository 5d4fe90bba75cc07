/*
 * Exercises the life of an open company: which archives companies share, opening and closing an
 * archive file, the questions asked on the way, and switching company or warehouse. Most tests
 * first change the stored records, then open the archive and compare the program and company state
 * with what was stored. Prompts, window closing, upgrades and the cash register are replaceable
 * steps, so a test can answer, refuse or record them. Archive handlers note their events in one
 * shared list, which shows the order in which archives are described and closed.
 */
#include "app/shell/company.h"
#include "app/shell/messages.h"
#include "app/shell/users.h"
#include "database/stored_records.h"
#include "database/vdx.h"
#include "platform/files/buffer.h"
#include "platform/host/dialogs.h"
#include "platform/shell/fake_desktop.h"
#include "records/activity_log.h"
#include "resources/program_resources.h"
#include "shell_fixture.h"

#include <filesystem>
#include <fstream>
#include <future>

namespace velto {
namespace {

using testing::blank_record;
using testing::reported;
using testing::reports;

TEST(Sharing, ArchivesAreSharedOrKeptPerCompanyByTheirSharingBit)
{
    // The answer is -1 for an archive kept per company and 0 for a shared one. DBCF changes from
    // shared to per company when bit 0x1 is set, DBMV is per company with no bit set, and TBPU
    // stays shared with three bits set.
    struct Case
    {
        Tag tag;
        uint16_t bits;
        int32_t per_company;
    } cases[] = {
        {"TBPU", 0x7, 0},  {"SYST", 0x7, 0}, {"DBCF", 0, 0},    {"DBCF", 0x1, -1}, {"TBZO", 0x6, 0},
        {"DBSK", 0x2, -1}, {"TBXE", 0x1, 0}, {"DBMG", 0x4, -1}, {"TBMF", 0x3, 0},  {"DBMV", 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_archive_per_company(c.tag, c.bits), c.per_company) << c.tag.text() << " " << c.bits;
    EXPECT_TRUE(is_database_wide_archive(Tag("DBLP")));
    EXPECT_FALSE(is_database_wide_archive(Tag("DBMV")));
}

TEST(Sharing, BackupSpecsListAPerCompanyArchiveOncePerCompany)
{
    // The third argument picks a company, or all of them with -1, and the last is how many there
    // are. The shared DBCF adds one entry, DBMV one for each of the three, then one more for
    // company 2 alone, and DBMP none: 1 + 3 + 1 + 0 makes five. Companies count from 0 here, so
    // the last entry of the group of three, at index 3, is company 2.
    std::vector<ArchiveSpec> specs;
    EXPECT_EQ(add_dbspecs2dh(specs, Tag("DBCF"), -1, 3), 1);
    EXPECT_EQ(add_dbspecs2dh(specs, Tag("DBMV"), -1, 3), 3);
    EXPECT_EQ(add_dbspecs2dh(specs, Tag("DBMV"), 2, 3), 1);
    EXPECT_EQ(add_dbspecs2dh(specs, Tag("DBMP"), -1, 3), 0);
    ASSERT_EQ(specs.size(), 5u);
    EXPECT_EQ(specs[3].company, 2);
    EXPECT_EQ(specs[4].company, 2);
    EXPECT_EQ(add_shared_table_specs(specs, -1, 2), 24);
    EXPECT_EQ(add_company_table_specs(specs, -1, 2), 12);
}

TEST(Sharing, TheSisterCompanyIsKnownByTheArchiveNamesFirstFiveLetters)
{
    // Case and whatever follows the fifth letter do not matter. A shorter name fails, and so does
    // one whose fifth character is a blank.
    EXPECT_TRUE(is_sister_company_name("Orvik"));
    EXPECT_TRUE(is_sister_company_name("oRVIK Nord"));
    EXPECT_FALSE(is_sister_company_name("Orv"));
    EXPECT_FALSE(is_sister_company_name("Orvi Srl"));
    // The two characters of the code form one word with the first in the high byte: "0" is 0x30
    // and "1" is 0x31.
    EXPECT_EQ(warehouse_reference("01"), 0x3031);
}

TEST(Sharing, TheBackupHeaderFlipsItsWordsOnly)
{
    unsigned char header[124];
    // Each byte holds its own index, so after the flip its value tells where it came from.
    for (size_t i = 0; i < sizeof header; ++i)
        header[i] = static_cast<unsigned char>(i);
    flip_backup_header(header);
    // Bytes 0 to 3 are turned round as one word of four bytes, as are those from 22 to 25, while
    // 20 and 114 begin words of two bytes.
    EXPECT_EQ(header[0], 3);
    EXPECT_EQ(header[3], 0);
    EXPECT_EQ(header[20], 21);
    EXPECT_EQ(header[22], 25);
    EXPECT_EQ(header[26], 26) << "between the words nothing moves";
    EXPECT_EQ(header[114], 115);
    // Flipping twice must give back the original, so the same function serves for reading and for
    // writing.
    flip_backup_header(header);
    for (size_t i = 0; i < sizeof header; ++i)
        ASSERT_EQ(header[i], i);
}

// Handlers that note what they heard.
std::vector<std::pair<Tag, CardEvent>>& heard()
{
    // One list for the whole process, because the handlers are plain functions and cannot reach a
    // fixture; SetUp empties it before each test.
    static std::vector<std::pair<Tag, CardEvent>> events;
    return events;
}

Result noting_proc(ArchiveDesc& desc, CardEvent event, Param, Param)
{
    heard().emplace_back(desc.tag, event);
    // The handler has to give the record length while the archive is described; the size of the
    // cache is worked out from these 70 bytes.
    if (event == CARD_EV_DESCRIBE)
        desc.master_len[0] = 70;
    return 0;
}

// Fails the description alone and answers 0 to the other events.
Result refusing_proc(ArchiveDesc& desc, CardEvent event, Param, Param)
{
    heard().emplace_back(desc.tag, event);
    return event == CARD_EV_DESCRIBE ? -1 : 0;
}

class CompanyOpen : public testing::ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        heard().clear();
        // Records each question with its detail and gives the value of answer at that moment, so a
        // test may change the answer at any time before it opens the archive.
        prompts().ask = [this](Tag text, Tag buttons, std::string_view detail) {
            asked.push_back(text);
            details.emplace_back(detail);
            (void)buttons;
            return answer;
        };
    }
    std::vector<Tag> asked;
    std::vector<std::string> details;
    int32_t answer = 1;
};

TEST_F(CompanyOpen, OpeningLoadsTheCompanyAndDescribesTheArchivesWithHandlers)
{
    // Handlers must be registered before opening, as that is when the archives are described.
    register_archive_proc(Tag("TBMA"), noting_proc);
    register_archive_proc(Tag("TBPU"), noting_proc);
    register_archive_proc(Tag("DBXX"), noting_proc); // described nowhere
    EXPECT_EQ(open_archive_label(), "NESSUNO");
    ASSERT_EQ(open(), 0);
    EXPECT_TRUE(program_state().archive_open);
    EXPECT_EQ(open_archive_label(), "Ditta");
    const CompanyState& state = company_state();
    EXPECT_EQ(state.archive_file_name, "Ditta.vtqm");
    EXPECT_EQ(state.warehouse_ref, 0x3031);
    EXPECT_EQ(state.company.current_year_end, DayNumber::from_date(31, 12, 2026).value());
    EXPECT_EQ(state.user.name.view(), "Amministratore");
    db::ClientData client;
    // Asks the server itself, not the program's copy, which user is working.
    ASSERT_EQ(VDXClientDataFromNum(&client, 1, 0), 0);
    EXPECT_EQ(+client.user, +state.user.header.id) << "the server knows who works";
    // The rate is 1936,2700, the value used when the currency table has no row for the euro.
    EXPECT_EQ(program_state().exchange_rate, (Decimal<8>(19362700, 4)))
        << "no euro row in the currency table";

    // Three handlers were registered but only two descriptors are built, because DBXX has no
    // description.
    ASSERT_EQ(state.descs.size(), 2u);
    EXPECT_EQ(state.descs[0].tag, Tag("TBMA"));
    EXPECT_EQ(+state.descs[0].record_count, 1);
    EXPECT_EQ(state.descs[1].tag, Tag("TBPU"));
    EXPECT_EQ(get_archive_desc(Tag("TBPU")), &state.descs[1]);
    EXPECT_EQ(get_archive_desc(Tag("DBXX")), nullptr);
    // 13 records of 70 bytes make 910 bytes.
    EXPECT_EQ(state.descs[1].cache_buf.size(), 70u * 13)
        << "the configured cache of 12 and the record handed out";

    // What goes wrong while it is open is written in its error log.
    auto logged = [] {
        std::vector<InternalError> lines;
        for (const InternalError& line : testing::stored_records<InternalError>(1))
            lines.push_back(line);
        return lines;
    };
    // The entry goes into the archive that is open, so this has to come before it is closed.
    log_error(Tag("PROV"), -2017, "prova");
    std::vector<InternalError> errors = logged();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].context, "PROV");
    EXPECT_EQ(+errors[0].code, -2017);
    EXPECT_EQ(errors[0].text, "prova");

    ASSERT_EQ(close_archive(), 0);
    EXPECT_FALSE(program_state().archive_open);
    EXPECT_EQ(open_archive_label(), "NESSUNO");
    EXPECT_TRUE(company_state().descs.empty());
    // Closing sends each described archive its close event, and TBPU is the last to hear it.
    EXPECT_EQ(heard().back(), (std::pair{Tag("TBPU"), CARD_EV_CLOSE_ARCHIVE}));
}

TEST_F(CompanyOpen, DescribingStopsAtTheFirstArchiveThatRefuses)
{
    register_archive_proc(Tag("TBMA"), noting_proc);
    register_archive_proc(Tag("TBPU"), refusing_proc);
    register_archive_proc(Tag("TBUT"), noting_proc);
    // The refusal is reported, yet opening still succeeds with the archives described up to that
    // point.
    ASSERT_EQ(open(), 0);
    EXPECT_TRUE(reported(Tag("ARII")));
    ASSERT_EQ(company_state().descs.size(), 1u) << "the ones built before stay";
    EXPECT_EQ(company_state().descs[0].tag, Tag("TBMA"));
    // The two events are the descriptions of TBMA and TBPU.
    EXPECT_EQ(heard().size(), 2u) << "TBUT is never asked";
}

TEST_F(CompanyOpen, AFailedUpgradeLeavesTheArchiveClosedAndItsDescriptorsFreed)
{
    register_archive_proc(Tag("TBMA"), noting_proc);
    // The upgrades come after the archives are described, so a failure there has to undo work
    // already done: the handler must hear the close event and the descriptors must go.
    archive_open_steps().apply_data_upgrades = [] { return Result{-1}; };
    EXPECT_EQ(open(), login_cancelled);
    EXPECT_FALSE(program_state().archive_open);
    EXPECT_TRUE(company_state().descs.empty());
    EXPECT_EQ(heard().back(), (std::pair{Tag("TBMA"), CARD_EV_CLOSE_ARCHIVE}));
    EXPECT_FALSE(reported(Tag("LOUD"))) << "the refusal is not reported again";
    // An empty step does nothing. The open that follows would fail if the server still held the
    // file from the refused attempt.
    archive_open_steps().apply_data_upgrades = {};
    EXPECT_EQ(open(), 0) << "the server let the file go";
}

TEST_F(CompanyOpen, AFileThatIsNoArchiveIsReportedAndNothingOpens)
{
    folder.write("Altro.vtqm", "not an archive at all");
    FileSpec other = folder.spec("Altro.vtqm");
    // Any failure code will do here; what counts is the report and that the state still says
    // nothing is open.
    EXPECT_TRUE(failed(open_archive(false, &other)));
    EXPECT_FALSE(program_state().archive_open);
    EXPECT_TRUE(reported(Tag("LCOM")));
    EXPECT_EQ(open_archive_label(), "NESSUNO");
}

TEST_F(CompanyOpen, TheEuroRateComesFromTheCurrencyTable)
{
    with_archive([] {
        Currency euro = blank_record<Currency>();
        euro.code.assign_cut("EU");
        // 1936,2800 differs from the built-in 1936,2700, so the check can only pass with the rate
        // read from the table.
        euro.lire_rate = Decimal<8>(19362800, 4);
        add(euro);
    });
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(program_state().exchange_rate, (Decimal<8>(19362800, 4)));
}

TEST_F(CompanyOpen, TheFiscalMeterComesFromItsTableOrTheFixedCodes)
{
    with_archive([] {
        // No fiscal meter is stored in this first half, so its customer and causal have to come
        // from the fixed codes.
        FixedCodes fixed = *db::find_by_id<FixedCodes>(1);
        fixed.receipt_customer_code.assign_cut("C00001");
        fixed.receipt_sales_causal_code.assign_cut("VE");
        ASSERT_EQ(db::put(fixed, 1), 1);
    });
    ASSERT_EQ(open(), 0);
    const FiscalMeter& meter = program_state().fiscal_meter;
    // The code is made up as well: number 1, padded with blanks to the four characters of the
    // field.
    EXPECT_EQ(meter.code.stored(), "1   ");
    EXPECT_EQ(meter.customer_code.view(), "C00001");
    EXPECT_EQ(meter.sales_causal_code.view(), "VE");
    EXPECT_EQ(get_tbmf_number(), 1);
    ASSERT_EQ(close_archive(), 0);

    // Once the table has a row it wins over the fixed codes, which still hold C00001.
    with_archive([] {
        FiscalMeter stored = blank_record<FiscalMeter>();
        stored.code.assign_cut("0001");
        stored.customer_code.assign_cut("C00077");
        add(stored);
    });
    int32_t port = 0, number = 0;
    program_config().cash_register_active = 1;
    program_config().cash_register_port = 2;
    // Notes what the opening passes to the register: the port from the configuration, and the
    // number 1 read from the code "0001".
    archive_open_steps().open_register = [&](int32_t p, int32_t n) {
        port = p;
        number = n;
    };
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(program_state().fiscal_meter.customer_code.view(), "C00077");
    EXPECT_EQ(port, 2);
    EXPECT_EQ(number, 1);
}

TEST_F(CompanyOpen, TheBackupReminderCountsTheDaysSinceTheLastBackup)
{
    program_config().backup_reminder_days = 5;
    // With five days configured the 13th is still too early, the 14th is the first day that
    // reminds, and the 20th shows that the reminder goes on after that.
    struct Case
    {
        int today;
        bool reminded;
    } cases[] = {{13, false}, {14, true}, {20, true}};
    for (const Case& c : cases) {
        testing::set_test_time(c.today, 3, 9, 0, 0);
        // The question comes while an archive is opened, so each day needs its own open and close,
        // and the list is emptied to count that opening alone.
        asked.clear();
        ASSERT_EQ(open(), 0);
        EXPECT_EQ(std::count(asked.begin(), asked.end(), Tag("BKUP")), c.reminded ? 1 : 0) << c.today;
        ASSERT_EQ(close_archive(), 0);
    }
    // The switch turns the reminder off even though the date is still the 20th and the days have
    // long passed.
    program_config().backup_reminder = 0;
    asked.clear();
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), Tag("BKUP")), 0);
}

TEST_F(CompanyOpen, AnArchiveNeverCopiedIsRemindedWithoutADate)
{
    ASSERT_EQ(open(), 0);
    db::Found<CommonData> common = db::find_by_id<CommonData>(1);
    ASSERT_TRUE(common);
    CommonData never = *common;
    // An empty date means no copy was ever made. It gets a question of its own, BKNO, since there
    // are no days to count.
    never.last_backup_date = DayNumber{};
    ASSERT_GE(db::put(never, 1), 0);
    // Close and open again, because the date is examined during opening.
    ASSERT_EQ(close_archive(), 0);
    program_config().backup_reminder_days = 5;
    asked.clear();
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), Tag("BKNO")), 1);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), Tag("BKUP")), 0);
}

TEST_F(CompanyOpen, ANewCompanyIsAskedOnceWhetherItKeepsAccounts)
{
    // For this question 0 is the answer that sets keeps_accounts, as the flag below shows.
    answer = 0;
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), Tag("NEWC")), 1);
    EXPECT_TRUE(company_state().status.flags.has(SystemStatus::Flags::keeps_accounts));
    ASSERT_EQ(close_archive(), 0);
    asked.clear();
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), Tag("NEWC")), 0);
    // This stored flag is what keeps the second opening from asking again.
    EXPECT_TRUE(company_state().status.flags.has(SystemStatus::Flags::new_company_handled));
}

// A start that could read no profile knows none of the modules: the new
// company is neither asked nor stored as not keeping the accounts.
TEST_F(CompanyOpen, WithoutReadableSettingsANewCompanyWaitsForItsQuestion)
{
    std::filesystem::create_directories(home.path());
    // Puts a plain file where the settings folder belongs, so loading the settings fails whatever
    // the machine the test runs on.
    std::filesystem::remove_all(home.path() + "/Prefs");
    std::ofstream(home.path() + "/Prefs") << "no folder";
    ASSERT_LT(load_start_settings({}), 0);
    ASSERT_TRUE(program_settings_unread());
    // If the question were asked, this answer would set keeps_accounts; the flag staying clear
    // therefore shows that nothing was decided.
    answer = 0;
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), Tag("NEWC")), 0);
    // The company must stay unhandled, so that a later start with readable settings still asks.
    EXPECT_FALSE(company_state().status.flags.has(SystemStatus::Flags::new_company_handled));
    EXPECT_FALSE(company_state().status.flags.has(SystemStatus::Flags::keeps_accounts));
    std::filesystem::remove(home.path() + "/Prefs");
}

TEST_F(CompanyOpen, TheYearQuestionPicksThePreviousYearWhenTwoAreOpen)
{
    with_archive([] {
        CommonData common = *db::find_by_id<CommonData>(1);
        // Two conditions are set up for the question: the archive asks for the year, and the
        // company has two years open.
        common.flags.set(CommonData::Flags::ask_fiscal_year);
        ASSERT_EQ(db::put(common, 1), 1);
        SystemStatus status = *db::find_by_id<SystemStatus>(1);
        status.flags.set(SystemStatus::Flags::two_years_open);
        ASSERT_EQ(db::put(status, 1), 1);
    });
    // Answer 3 picks the previous year.
    answer = 3;
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(std::count(asked.begin(), asked.end(), Tag("ESER")), 1);
    EXPECT_TRUE(company_state().previous_year);
    EXPECT_NE(details[0].find("31/12/2026"), std::string::npos) << details[0];
    std::vector<ActivityEntry> journal;
    // Filters the journal by context, as opening may write other entries too.
    for (const ActivityEntry& line : testing::stored_records<ActivityEntry>(1))
        if (line.context == "CAMB")
            journal.push_back(line);
    ASSERT_EQ(journal.size(), 1u) << "the choice of year is journalled";
    EXPECT_EQ(journal[0].flags.bits(), 1u);
    EXPECT_EQ(+journal[0].user, +company_state().user.header.id);
    // Reloading the state this way goes back to the current year, so the choice does not survive
    // it.
    ASSERT_EQ(reload_company_state(true), 0);
    EXPECT_FALSE(company_state().previous_year);
}

TEST_F(CompanyOpen, AnArchiveOtherClientsStillUseStaysOpen)
{
    // The refusal opens the clients window, which needs its description and a screen.
    register_program_resources();
    test::FakeDesktop desktop;
    ASSERT_EQ(open(), 0);
    // The two promises put the threads in step: the first hands over the id once the second client
    // is logged in, the other keeps its thread waiting until the refusal has been checked.
    std::promise<int32_t> logged_in;
    std::promise<void> done;
    auto other = std::async(std::launch::async, [&] {
        int32_t id = 0;
        EXPECT_GT(VDXInternalLogin(0, 0, 0, &id), 0);
        logged_in.set_value(id);
        done.get_future().wait();
    });
    int32_t id = logged_in.get_future().get();
    // With another client logged in, closing is refused, the user is told with PDCL and the
    // archive stays usable.
    EXPECT_EQ(close_archive(), -1);
    EXPECT_TRUE(program_state().archive_open);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), Tag("PDCL")), 1);
    // The thread must be released before other.get(), which would otherwise wait for ever.
    done.set_value();
    other.get();
    // The second client is taken off the server by its id, and only then can the archive be
    // closed.
    ASSERT_EQ(VDXRemoveClient(id), 0);
    EXPECT_EQ(close_archive(), 0) << "once the others have gone";
    EXPECT_FALSE(program_state().archive_open);
}

TEST_F(CompanyOpen, TheLotWordsAreClearedWithoutTheLotsModule)
{
    with_archive([] {
        SystemStatus status = *db::find_by_id<SystemStatus>(1);
        // Stored lot settings with both low bits on, as if the module had been in use before.
        status.lot_handling.set_bits(3);
        ASSERT_EQ(db::put(status, 1), 1);
    });
    // Leaves every module bit of 0x1FFF set except 0x800, so the value is 0x17FF and only the lots
    // are missing.
    program_config().available_modules.set_bits(0x1FFF & ~0x800);
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(company_state().status.lot_handling.bits(), 0);
    // The stored record is read again, because clearing only the copy in memory would bring the
    // bits back at the next opening.
    EXPECT_EQ(db::find_by_id<SystemStatus>(1)->lot_handling.bits(), 0);
}

TEST_F(CompanyOpen, OpeningASecondArchiveClosesTheFirstUnlessAWindowRefuses)
{
    ASSERT_EQ(open(), 0);
    int32_t refusals = 1;
    // Reads refusals by reference, so changing the variable later changes what the step answers.
    // Anything but zero means that a window stays open.
    archive_open_steps().close_windows = [&] { return refusals; };
    // Opening closes the current archive first; when that is refused the new one is not opened and
    // the old one stays.
    EXPECT_EQ(open(), -1);
    EXPECT_TRUE(program_state().archive_open);
    EXPECT_EQ(close_archive(), -1);
    EXPECT_TRUE(program_state().archive_open);
    refusals = 0;
    ASSERT_EQ(open(), 0);
    EXPECT_TRUE(program_state().archive_open);
}

TEST_F(CompanyOpen, AnArchiveOpenInAnotherProgramIsRefusedWithAClearMessage)
{
    // A second server object in the same process holds the file, which is enough for the program's
    // own server to find it taken.
    db::Server other;
    ASSERT_EQ(other.load(archive_path), 0);
    EXPECT_EQ(open(), db::open_elsewhere);
    EXPECT_FALSE(program_state().archive_open);
    ASSERT_FALSE(reports().empty());
    EXPECT_EQ(reports().back().context, Tag("LCOM"));
    EXPECT_EQ(reports().back().text, db::result_text(db::open_elsewhere));
    // Once the other server lets go, the same call succeeds, so the refusal left nothing behind.
    other.unload();
    EXPECT_EQ(open(), 0);
}

// Answers the file dialog with a path, or cancels it.
class ChosenFile : public host::AnswerSource
{
public:
    explicit ChosenFile(std::string path) : path_(std::move(path)) {}
    int32_t alert(const host::AlertRequest&) override { return 1; }
    host::FileDialogAnswer ask_file(const host::FileDialogRequest& request) override
    {
        asked = request;
        // An empty path counts as a cancelled dialog, any other as a chosen file.
        return {!path_.empty(), path_, 0};
    }
    // Keeps the last request, so the test can check the title and filters the dialog was given.
    host::FileDialogRequest asked;

private:
    std::string path_;
};

TEST_F(CompanyOpen, WithoutAFileTheUserPicksTheArchive)
{
    ChosenFile cancel("");
    host::set_answer_source(&cancel);
    // No file is given, so the dialog is asked; its cancellation comes back as a code of its own
    // and nothing is reported.
    EXPECT_EQ(open_archive(false, nullptr), GEN_ERR_CANCELLED);
    EXPECT_FALSE(program_state().archive_open);
    EXPECT_TRUE(reports().empty()) << "a cancelled choice is no failure";
    EXPECT_EQ(cancel.asked.title, "Apri l'archivio:");
    ASSERT_FALSE(cancel.asked.filters.empty());
    EXPECT_EQ(cancel.asked.filters[0].description, "Archivio Velto e Tarsa QM");

    ChosenFile pick(archive_path);
    host::set_answer_source(&pick);
    EXPECT_EQ(open_archive(false, nullptr), 0);
    EXPECT_EQ(open_archive_label(), "Ditta");
    // The source is a local object, so the pointer to it is withdrawn before the test returns.
    host::set_answer_source(nullptr);
}

TEST_F(CompanyOpen, AMissingWarehouseIsReported)
{
    with_archive([] { ASSERT_EQ(VDXKillArchFromRecID(Warehouse::tag, 1), 0); });
    // A missing warehouse does not prevent opening: it is reported, and the reference is left at
    // 0xFFFF.
    ASSERT_EQ(open(), 0);
    EXPECT_TRUE(reported(Tag("MAGA")));
    EXPECT_EQ(company_state().warehouse_ref, 0xFFFF);
}

} // namespace
} // namespace velto

namespace velto {
namespace {

// Adds a second company to the archive, so that switching between companies has somewhere to go.
class CompanyChoice : public testing::ShellTest
{
protected:
    void fill_archive() override
    {
        ShellTest::fill_archive();
        // A second company whose only warehouse is "02": it came with "01", which goes.
        ASSERT_EQ(add(testing::blank_record<SystemStatus>()), 2);
        Company second = testing::blank_record<Company>();
        second.code.assign_cut("SECONDA");
        ASSERT_EQ(add(second), 2);
        // New records belong to the client's current company, so it has to be set to the second
        // one before its warehouse is added.
        ASSERT_EQ(VDXClientSetCurrentAzienda(2), 0);
        Warehouse warehouse = testing::blank_record<Warehouse>();
        warehouse.code.assign_cut("02");
        add(warehouse);
        // The record number is found through the code, two characters long, within the company
        // just made current.
        int32_t first = VDXKey2RecID(Warehouse::tag, 1, "01", 2);
        ASSERT_GT(first, 0);
        ASSERT_EQ(VDXKillArchFromRecID(Warehouse::tag, first), 0);
    }
};

TEST_F(CompanyChoice, TheDeskSwitchesCompanyAndWarehouse)
{
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(select_company(2), 0);
    // The index counts from 0 while select_company takes numbers from 1, so company 2 has index 1.
    EXPECT_EQ(+company_state().company_index, 1);
    EXPECT_EQ(company_state().company.code.view(), "SECONDA");
    EXPECT_EQ(company_state().warehouse_ref, warehouse_reference("02"))
        << "the new company's first warehouse";

    EXPECT_EQ(+company_state().fixed.header.id, 2) << "its own fixed codes, none of the first company's";

    ASSERT_EQ(select_warehouse("01"), 0);
    EXPECT_EQ(company_state().warehouse_ref, 0x3031);

    // From here on a window refuses to close; both switches must answer so and leave the company
    // as it was.
    archive_open_steps().close_windows = [] { return 1; };
    EXPECT_EQ(select_company(1), windows_kept_open);
    EXPECT_EQ(+company_state().company_index, 1);
    EXPECT_EQ(select_warehouse("02"), windows_kept_open);
    // Asking for the current company changes nothing, so it succeeds even while windows refuse to
    // close.
    EXPECT_EQ(select_company(0), 0) << "0 is the current company";
}

TEST_F(CompanyChoice, AUserBoundToACompanyStaysInIt)
{
    ASSERT_EQ(open(), 0);
    std::vector<Result> shown;
    prompts().show_message = [&](Result code) { shown.push_back(code); };
    // Binds the user to company 2 while company 1 is the one open, so choosing company 1 must be
    // refused, with one message.
    company_state().field_options = {{"AZIE", "FM01", "AZIE", 2}};
    EXPECT_EQ(select_company(1), msg::company_not_allowed);
    EXPECT_EQ(shown, std::vector<Result>{msg::company_not_allowed});

    // At the next login the binding is read from the notes of the user's record.
    std::string entries = field_options_notes(company_state().field_options);
    DDSBuffer notes{};
    ASSERT_EQ(DDSInit(&notes), 0);
    ASSERT_GE(DDSAppendData(&notes, entries.data(), static_cast<int32_t>(entries.size())), 0);
    // Writes the options as notes on user record 1, which is where the login looks for them.
    ASSERT_GE(VDXWrite_Notes(User::tag, 1, "", 0, 1, 0, &notes), 0);
    DDSFree(&notes);
    // The copy in memory is emptied, so the binding can only come back from the stored notes.
    company_state().field_options.clear();
    ASSERT_EQ(open_archive(true, nullptr), 0);
    // The second company is now open without any call to select_company: the login followed the
    // binding.
    EXPECT_EQ(+company_state().company_index, 1);
    EXPECT_EQ(company_state().company.code.view(), "SECONDA");
}

} // namespace
} // namespace velto
