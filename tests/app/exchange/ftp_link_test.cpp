// The exchange files through a partner's FTP area on the loopback address:
// what goes out, what comes in, and the markers that keep the two sides apart.

#include "../shell/starter_fixture.h"
#include "app/areas.h"
#include "app/cards/card_requests.h"
#include "app/exchange/exchange_folders.h"
#include "app/exchange/ftp_link.h"
#include "app/exchange/in_folder.h"
#include "app/shell/idle.h"
#include "app/shell/settings.h"
#include "database/db.h"
#include "database/journal_fixture.h"
#include "database/stored_records.h"
#include "partner_ftp.h"
#include "platform/host/file.h"
#include "records/activity_log.h"
#include "records/archive_catalog.h"
#include "records/customer_supplier.h"
#include "records/journal_entry.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace velto::testing {
namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be opened reads as an empty string, so callers that need real
// content check for it before comparing.
std::string read_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream closes on return, so the bytes are on disk before a run looks for them. Empty bytes
// still make a file of length zero, but a missing parent folder makes nothing and raises no error.
void write_bytes(const fs::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Sorted because directory iteration has no fixed order. Subfolders are skipped, so `Old`, `in`
// and `out` do not show up, and a missing folder gives the same empty list as an empty one.
std::vector<std::string> names_in(const fs::path& folder)
{
    std::vector<std::string> names;
    if (fs::exists(folder))
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file())
                names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One journal line cut down to what the tests compare. The defaulted equality lets a whole run be
// checked as a single vector.
struct Step
{
    int32_t code = 0;
    int32_t value = 0;
    std::string text;
    bool operator==(const Step&) const = default;
};

// Lets GoogleTest print the steps readably when a comparison of runs fails.
std::ostream& operator<<(std::ostream& out, const Step& step)
{
    return out << "{" << step.code << ", " << step.value << ", \"" << step.text << "\"}";
}

// Joins an open archive, whose exchange folders lie beside it, to a live FTP server whose
// `scambio` folder has the `in` and `out` the link works on. Tests play the partner by touching
// the server's folder directly on disk.
class FtpLinkTest : public StarterTest
{
protected:
    static constexpr std::string_view user = "sede", password = "Pa55-scambio";

    void SetUp() override
    {
        StarterTest::SetUp();
        // A failed ASSERT in the base set-up leaves only that function, so without this check the
        // work would go on with a half-made fixture.
        if (HasFatalFailure())
            return;
        for (const ArchiveLayout* layout : stored_archives())
            ASSERT_EQ(db::Server::instance().describe(db::archive_desc(*layout)), 0);
        register_program_areas();
        ASSERT_EQ(unload_archive(), 0);
        ASSERT_EQ(open(), 0);
        reports().clear();
        // The pause is a replaceable function shared beyond this object. It does nothing during a
        // test, so runs do not wait, and TearDown puts the 60-tick wait back.
        ftp_link_pause() = [] {};
        fs::create_directories(area() / "in");
        fs::create_directories(area() / "out");
        ASSERT_TRUE(server.address().size()) << server.failure();
        link_to(server.address(), password, 0x20);
    }
    void TearDown() override
    {
        ftp_link_pause() = [] { wait_ticks(60); };
        StarterTest::TearDown();
    }

    static void link_to(const std::string& address, std::string_view pass, uint32_t receive_set)
    {
        // Starting from the defaults makes each call replace the whole link set-up, so a test can
        // call this again after SetUp with another password or receive set.
        XoplConfig& config = xopl_config();
        default_xopl_config(config);
        set_xopl_line(config, 26, address);
        set_xopl_line(config, 27, user);
        set_xopl_line(config, 28, pass);
        set_xopl_line(config, 29, "scambio/");
        // The set travels as one character, offset from '0': 0x20 becomes 0x50, 'P', and 0x21
        // becomes 'Q'. Sets above 0xCF would no longer fit in the byte.
        set_xopl_line(config, 37, std::string(1, static_cast<char>('0' + receive_set)));
    }

    fs::path path_of(const FileSpec& spec)
    {
        std::string path;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. After a failure the test goes on with whatever path is there.
        EXPECT_EQ(system_path(spec, path), 0);
        return path;
    }
    fs::path area() { return server.root() / "scambio"; }
    fs::path beside(std::string_view name) { return path_of(folder.spec(name)); }

    // The link's journal lines of one kind, "start" and "end" included.
    static std::vector<Step> journalled(std::string_view context)
    {
        std::vector<Step> steps;
        for (const ActivityEntry& line : velto::testing::stored_records<ActivityEntry>(1))
            if (line.context == context)
                steps.push_back({line.first_value, line.second_value, std::string(line.text.view())});
        return steps;
    }

    static void export_customers_changes(SystemStatus& status)
    {
        status.change_export_flags.set(SystemStatus::ChangeExportFlags::automatic_export);
        status.change_export_flags.set(SystemStatus::ChangeExportFlags::customers_suppliers);
    }
    static int32_t add_customer(std::string_view code, std::string_view name, std::string_view town)
    {
        db::CardOf<CustomerSupplier> customer{cleared_record<CustomerSupplier>()};
        customer.master.code.assign_cut(code);
        customer.master.name.assign_cut(name);
        customer.master.town.assign_cut(town);
        customer.master.summary_account_position = 1;
        return db::add_card(customer);
    }
    static db::Found<CustomerSupplier> customer(std::string_view code)
    {
        return db::find<CustomerSupplier>(CustomerSupplier::by_code.number, db::key_bytes(code));
    }
    static std::string card_bytes(CustomerSupplier c)
    {
        // The header holds the record's id, which belongs to the archive that stores it, so it is
        // blanked in this by-value copy. All other bytes take part in the comparison, including
        // fields no test sets.
        c.header = RecordHeader{};
        return std::string(reinterpret_cast<const char*>(&c), sizeof c);
    }

    // The new archive lies in the same temporary folder as the first, so its name alone keeps the
    // exchange folders apart: `Sede_In` and `Sede_Out` against `Rossi_In` and `Rossi_Out`. From
    // here on `customer` and the other helpers work on the new archive.
    void open_other_archive(std::string_view name)
    {
        FileSpec other = folder.spec(std::string(name) + ".vtqm");
        ASSERT_EQ(unload_archive(), 0);
        ASSERT_EQ(db::create_archive(path_of(other), {"Ditta Sede", "09876543210", 2026, 1, 2}), 0);
        ASSERT_EQ(open_archive(false, &other), 0);
    }

    // Must stay declared before `server`, which takes its path while being built. Destruction runs
    // in reverse, so the server stops before its folder goes.
    TempFolder ftp_root;
    PartnerFtp server{fs::path(ftp_root.path()) / "area", std::string(user), std::string(password)};
};

// The scenario of two offices: the customers' changes go out, come in
// elsewhere and are replayed there as they were, with nothing sent back.
TEST_F(FtpLinkTest, ChangesSentToTheAreaComeInAtTheOtherOfficeAsTheyWere)
{
    // Switched on before the first card is added, so that additions, the update and the deletion
    // all reach the exchange file.
    change(company_state().status, export_customers_changes);
    ASSERT_GT(add_customer("C00001", "Bianchi Costruzioni Srl", "Verona"), 0);
    ASSERT_GT(add_customer("C00002", "Rossi Impianti Snc", "Padova"), 0);
    db::CardOf<CustomerSupplier> moved{*customer("C00001")};
    moved.master.town.assign_cut("Milano");
    ASSERT_EQ(db::update_card(moved, moved.master.header.id), 0);
    ASSERT_EQ(VDXDeleteArc(CustomerSupplier::tag, customer("C00002")->header.id), 0);
    std::string sent_customer = card_bytes(*customer("C00001"));
    fs::path outgoing = beside("Rossi_Out");
    // The file exists before any send has run: saving the cards wrote it, and the send only has to
    // carry it over.
    std::string changes = read_bytes(outgoing / "100_auto_export.txt");
    // A missing file would read as empty too, and the later comparisons with `changes` would then
    // prove nothing.
    ASSERT_FALSE(changes.empty());
    write_bytes(outgoing / "400_ordclienti.txt", "");

    ASSERT_EQ(ftp_send_exchange_files(), 0);
    std::vector<std::string> out = names_in(area() / "out");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], "100326090000-100_auto_export.txt") << "dated DDMMYY HHMMSS";
    EXPECT_EQ(read_bytes(area() / "out" / out[0]), changes);
    EXPECT_EQ(names_in(outgoing), std::vector<std::string>{"400_ordclienti.txt"})
        << "the sent file went to Old, the empty one waits";
    EXPECT_EQ(names_in(outgoing / "Old").size(), 1u);
    EXPECT_EQ(names_in(area()), std::vector<std::string>{}) << "our marker is taken away again";
    FileSpec program;
    ASSERT_EQ(program_folder(program), 0);
    EXPECT_EQ(read_bytes(path_of(program) / "in_tx.txt"), "Remola");
    // The -7037 on the line with code 5 does not fail the run: its end line still carries 0, as
    // does the returned result.
    EXPECT_EQ(journalled("UPLD"),
              (std::vector<Step>{{0, 0, "start"}, {2, 0, ""}, {5, -7037, ""}, {100, 0, "end"}}));

    // The partner's system passes the file on to the other office.
    fs::rename(area() / "out" / out[0], area() / "in" / "100_auto_export.txt");
    open_other_archive("Sede");
    // The second office exports customers' changes as well. Without this the missing `Sede_Out` at
    // the end would prove nothing, since no change would be written out there anyway.
    change(company_state().status, export_customers_changes);
    ASSERT_EQ(ftp_receive_exchange_files(), 0);
    EXPECT_EQ(names_in(area() / "in"), std::vector<std::string>{}) << "a fetched file leaves the area";
    EXPECT_EQ(read_bytes(beside("Sede_In") / "100_auto_export.txt"), changes);
    EXPECT_EQ(
        journalled("DWNL"),
        (std::vector<Step>{{1, 0, "start"}, {2, 0, "100_auto_export.txt"}, {99, 0, ""}, {100, 0, "end"}}));
    // Receiving only puts the file into `Sede_In`; this separate step replays its changes into the
    // archive.
    ASSERT_EQ(import_in_folder(get_archive_spec(), {}, true), 0);
    ASSERT_TRUE(customer("C00001"));
    EXPECT_EQ(card_bytes(*customer("C00001")), sent_customer);
    // The file both adds and deletes C00002, so its absence, with C00001 present, shows that the
    // deletion was replayed too.
    EXPECT_FALSE(customer("C00002"));
    EXPECT_FALSE(fs::exists(beside("Sede_Out"))) << "nothing echoed back";
}

// While the partner works on the area neither side transfers anything; the
// pending records still go into the outgoing folder for the next run.
TEST_F(FtpLinkTest, ThePartnersMarkerStopsBothRunsBeforeAnyTransfer)
{
    change(company_state().status, [](SystemStatus& s) { s.batch_export_archives = 0x10; });
    GeneralCard entry = general_entry("GIRO", day(5, 3), {{"03.02.001", "03.01.001", "250"}});
    ASSERT_GT(db::add_card(entry), 0);
    write_bytes(area() / "in_mix.txt", "al lavoro");
    write_bytes(area() / "in" / "300_docfiscali.txt", "1\tdocumento\r\n");
    link_to(server.address(), password, 0x7F);

    EXPECT_EQ(ftp_send_exchange_files(), -7036);
    // The pending entry is written out before the marker stops the run, so `600_primanota.txt` is
    // there despite the error. A copy of the partner's marker is left in the same folder.
    EXPECT_EQ(names_in(beside("Rossi_Out")), (std::vector<std::string>{"600_primanota.txt", "in_mix.txt"}));
    EXPECT_EQ(names_in(area() / "out"), std::vector<std::string>{});
    EXPECT_EQ(ftp_receive_exchange_files(), -7036);
    EXPECT_EQ(names_in(area() / "in"), std::vector<std::string>{"300_docfiscali.txt"});
    EXPECT_EQ(names_in(area()), std::vector<std::string>{"in_mix.txt"}) << "no marker of ours placed";
    // The last line of each run repeats the result the call returned, so a stopped run can be told
    // from the journal alone.
    EXPECT_EQ(journalled("UPLD").back(), (Step{100, -7036, "end"}));
    EXPECT_EQ(journalled("DWNL").back(), (Step{100, -7036, "end"}));
}

// Only the files of the receive set are fetched; one that came empty is not
// kept; one whose earlier copy still waits here stays on the area for later.
TEST_F(FtpLinkTest, AReceiveFetchesItsSetAndLeavesAFileWhoseCopyStillWaits)
{
    link_to(server.address(), password, 0x21);
    write_bytes(area() / "in" / "100_auto_export.txt", "nuovo");
    write_bytes(area() / "in" / "200_carscarico.txt", "");
    write_bytes(area() / "in" / "300_docfiscali.txt", "fuori dall'insieme");
    // The incoming folder has to be made by hand here, or the waiting copy would silently not be
    // written.
    fs::create_directories(beside("Rossi_In"));
    write_bytes(beside("Rossi_In") / "100_auto_export.txt", "in attesa");

    ASSERT_EQ(ftp_receive_exchange_files(), 0);
    EXPECT_EQ(read_bytes(beside("Rossi_In") / "100_auto_export.txt"), "in attesa");
    EXPECT_EQ(names_in(beside("Rossi_In")), std::vector<std::string>{"100_auto_export.txt"})
        << "the empty file is not kept";
    EXPECT_EQ(names_in(area() / "in"),
              (std::vector<std::string>{"100_auto_export.txt", "300_docfiscali.txt"}));
    // The waiting copy is journalled as `sys_file_exists` against its name, yet the run goes on to
    // the next file and ends with 0. The file outside the set leaves no line at all.
    EXPECT_EQ(journalled("DWNL"), (std::vector<Step>{{1, 0, "start"},
                                                     {2, host::sys_file_exists, "100_auto_export.txt"},
                                                     {3, 0, "200_carscarico.txt"},
                                                     {99, 0, ""},
                                                     {100, 0, "end"}}));
}

TEST_F(FtpLinkTest, ARunThatCannotLogInEndsWithTheConnectionsErrorAndOneWithNothingToSendReachesNoServer)
{
    link_to(server.address(), "sbagliata", 0x20);
    Result refused = ftp_receive_exchange_files();
    EXPECT_LT(refused, 0);
    // The login error is passed through unchanged to the end line, and no marker was placed on the
    // area.
    EXPECT_EQ(journalled("DWNL").back(), (Step{100, refused, "end"}));
    EXPECT_EQ(names_in(area()), std::vector<std::string>{});

    ASSERT_FALSE(fs::exists(beside("Rossi_Out")));
    // The wrong password is still configured, so a result of 0 is possible only if the send never
    // tried to log in. The journal agrees, with no step between start and end.
    EXPECT_EQ(ftp_send_exchange_files(), 0);
    EXPECT_EQ(journalled("UPLD"), (std::vector<Step>{{0, 0, "start"}, {100, 0, "end"}}));
    EXPECT_FALSE(fs::exists(beside("Rossi_Out"))) << "the send makes no folder";
}

} // namespace
} // namespace velto::testing
