/*
 * Checks what passes between the shell and its database: the byte blocks built from the program
 * configuration for client and server, the comparison of library versions, and starting, ending
 * and polling a connection. The block tests read words back at fixed offsets. The connection tests
 * share a fixture that starts the connection after the basic set-up and ends it by force before
 * the basic tear-down.
 */
#include "app/shell/connection.h"
#include "shell_fixture.h"

namespace velto {
namespace {

using testing::reported;
using testing::reports;

// Copies the bytes out because offsets such as 18 are not aligned for a four-byte word, where
// reading through a cast pointer would be undefined. The caller keeps at + sizeof(T) within the
// block.
template <typename T, size_t N>
T word_at(const std::array<unsigned char, N>& block, size_t at)
{
    T value;
    std::memcpy(&value, block.data() + at, sizeof value);
    return value;
}

TEST(ConnectionBlocks, TheClientAndServerTakeTheirSettingsFromTheConfiguration)
{
    ProgramConfig config;
    set_default_program_config(config);
    config.flags.set(ProgramConfig::Flags::automatic_client_disconnect); // beside set_on_new
    config.database_port = 5123;
    config.database_pade = 77;
    config.automatic_backup = 1;
    config.automatic_backup_time = TimeOfDay::from_clock(22, 30, 0);
    config.server_block_840.assign_cut("blocco");
    config.font_choice = 4;

    ClientConfigBlock client;
    ASSERT_EQ(build_client_config(&config, &client), 0);
    EXPECT_EQ(word_at<int32_t>(client, 0), program_config_version);
    EXPECT_EQ(word_at<uint16_t>(client, 6), 0x4002);
    EXPECT_EQ(word_at<int16_t>(client, 8), 19);
    EXPECT_EQ(word_at<int32_t>(client, 18), 307200);
    EXPECT_EQ(word_at<int32_t>(client, 28), 5123);
    EXPECT_EQ(word_at<int32_t>(client, 32), 77);

    ServerConfigBlock server;
    ASSERT_EQ(build_server_config(&config, &server), 0);
    EXPECT_EQ(word_at<uint16_t>(server, 4), 0x1FFF);
    EXPECT_EQ(word_at<int16_t>(server, 12), 1) << "the automatic backup switch";
    // 22:30 is 81000 s after midnight, so the block holds 81000000.
    EXPECT_EQ(word_at<uint32_t>(server, 88), config.automatic_backup_time.milliseconds());
    EXPECT_EQ(word_at<int32_t>(server, 92), 5123);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(server.data()) + 614, 6), "blocco");
    EXPECT_EQ(word_at<uint16_t>(server, 1200), 4);
    EXPECT_EQ(server[1190], 0) << "bytes not listed stay zero";

    EXPECT_EQ(build_client_config(nullptr, &client), -1);
    EXPECT_EQ(build_server_config(&config, nullptr), -1);
}

TEST(ConnectionBlocks, OnlyTheLibraryVersionAboveItsLastByteCounts)
{
    set_error_reporter(testing::record_report);
    reports().clear();
    // Without their last byte both are 0x17B, so nothing is reported; 0x17C00 against 0x17B00
    // still differs there and gives one report.
    check_library_versions(0x17B42, 0x17BFF);
    EXPECT_TRUE(reports().empty());
    check_library_versions(0x17C00, 0x17B00);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].code, client_version_differs);
    EXPECT_EQ(reports()[0].context, Tag("CLIV"));
    set_error_reporter(nullptr);
}

class Connection : public testing::ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Answers 0 to every event of TBMA, the archive whose entry the polling test expects in
        // the company's list.
        register_archive_proc(Tag("TBMA"), [](ArchiveDesc&, CardEvent, Param, Param) { return Result{0}; });
        start_database_connection();
    }
    // The end is forced, so an archive that a test left open cannot refuse it and keep the server
    // running into the next test.
    void TearDown() override
    {
        (void)end_database_connection(true);
        ShellTest::TearDown();
    }
};

TEST_F(Connection, TheStartLeavesTheServerRunningInThisProcess)
{
    EXPECT_EQ(get_server_mode(), server_mode_in_process);
    EXPECT_TRUE(connection_state().server_running);
    EXPECT_EQ(program_state().exchange_rate, (Decimal<8>(19362700, 4)));
    EXPECT_TRUE(reports().empty());
}

TEST_F(Connection, AQuitRefusedByTheOpenArchiveLeavesEverythingAsItWas)
{
    ASSERT_EQ(open(), 0);
    // A step returning 1 is a refusal: the unforced end gives -1 and both archive and server stay
    // up.
    archive_open_steps().close_windows = [] { return 1; };
    EXPECT_EQ(end_database_connection(false), -1);
    EXPECT_TRUE(program_state().archive_open);
    EXPECT_TRUE(connection_state().server_running);
    EXPECT_EQ(end_database_connection(true), 0) << "forced, nobody is asked";
    EXPECT_FALSE(program_state().archive_open);
    EXPECT_FALSE(connection_state().server_running);
}

TEST_F(Connection, TheCompanyStatusIsPolledOnlyWhileAnArchiveIsOpen)
{
    ASSERT_EQ(open(), 0);
    // Each poll is judged by whether it fills the emptied list again. The timeout of zero makes
    // the refresh due at once.
    company_state().archives.clear();
    connection_state().status_refresh = TickTimeout{};
    (void)TMStartTimeout(&connection_state().status_refresh, 0);
    poll_company_status(nullptr, 0, 0);
    ASSERT_EQ(company_state().archives.size(), 1u);
    EXPECT_EQ(company_state().archives[0].tag, Tag("TBMA"));
    EXPECT_EQ(+company_state().archives[0].record_count, 1);

    // Not again until the refresh interval has passed.
    company_state().archives.clear();
    poll_company_status(nullptr, 0, 0);
    EXPECT_TRUE(company_state().archives.empty());

    // Nor while the server's idle pass runs, nor without an archive.
    (void)TMStartTimeout(&connection_state().status_refresh, 0);
    idle_state().busy = 1;
    poll_company_status(nullptr, 0, 0);
    EXPECT_TRUE(company_state().archives.empty());
    idle_state().busy = 0;
    ASSERT_EQ(close_archive(), 0);
    poll_company_status(nullptr, 0, 0);
    EXPECT_TRUE(company_state().archives.empty());
}

} // namespace
} // namespace velto
