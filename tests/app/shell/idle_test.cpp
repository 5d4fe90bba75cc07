/*
 * Drives the idle work of the shell with a test clock: times of day and intervals coming due, the
 * choice of one pending job, and the tick that runs it. A check compares the time of the last
 * check with the time now, so each test sets the clock, then asks. The jobs are replaceable
 * functions in idle_jobs(), which the tests fill with recorders. State such as the pending job,
 * the receipt queue and the countdown lives in idle_state(), and run_idle_jobs() acts on it and
 * clears what it has done.
 */
#include "app/shell/idle.h"
#include "shell_fixture.h"

namespace velto {
namespace {

using testing::set_test_time;

// Gives the tests their starting points in time and a configuration with one scheduled exchange.
class Idle : public testing::ShellTest
{
protected:
    // The day lies in March 2026 and the time is in milliseconds from midnight: 9:29:50 gives ((9
    // * 60 + 29) * 60 + 50) * 1000 = 34190000.
    LastCheck at(int day, int hour, int minute, int second)
    {
        return {DayNumber::from_date(day, 3, 2026).value(),
                static_cast<uint32_t>(((hour * 60 + minute) * 60 + second) * 1000)};
    }
    void schedule(char mode)
    {
        program_config().available_modules.set_bits(0x1FFF);
        default_xopl_config(xopl_config());
        set_xopl_line(xopl_config(), 30, std::string(1, mode));
        program_state().archive_open = true;
    }
};

TEST_F(Idle, ATimeWindowFiresOnceWhenOneOfItsTimesComes)
{
    // 9:30 lies between 9:29:50 and 9:30:20, so the first check fires. It also moves last forward,
    // which is why the check at 9:30:50 finds nothing new.
    LastCheck last = at(10, 9, 29, 50);
    set_test_time(10, 3, 9, 30, 20);
    EXPECT_EQ(check_time_window("0930", "1500", last), 1);
    set_test_time(10, 3, 9, 30, 50);
    EXPECT_EQ(check_time_window("0930", "1500", last), 0);
    set_test_time(10, 3, 15, 0, 10);
    EXPECT_EQ(check_time_window("0930", "1500", last), 1);
}

TEST_F(Idle, AZeroTimeFiresOnTheFirstCheckOfEachDay)
{
    LastCheck last = at(10, 23, 59, 40);
    set_test_time(11, 3, 0, 0, 10);
    EXPECT_EQ(check_time_window("0000", "1500", last), 1);
    set_test_time(11, 3, 0, 0, 40);
    EXPECT_EQ(check_time_window("0000", "1500", last), 0);
}

TEST_F(Idle, ATimeJustAfterMidnightIsNotMissedOverTheDayChange)
{
    // The last check has the later time of day, 23:59:50 against 00:05:10, so comparing the times
    // alone would miss 00:05; the day has to count as well.
    LastCheck last = at(10, 23, 59, 50);
    set_test_time(11, 3, 0, 5, 10);
    EXPECT_EQ(check_time_window("0005", "2100", last), 1);
}

TEST_F(Idle, AnIntervalDuePastMidnightStartsAgainFromMidnight)
{
    // The last run keeps a time of day without its day. Counted from 23:50 the half hour would
    // have ended at 00:20; counted from midnight it ends at 00:30, between the checks at 00:29:40
    // and 00:30:10.
    uint32_t last_run = at(10, 23, 50, 0).time;
    LastCheck last = at(11, 0, 29, 40);
    set_test_time(11, 3, 0, 30, 10);
    EXPECT_EQ(interval_passed("0030", last_run, last), 1);
    EXPECT_EQ(last_run, at(11, 0, 30, 10).time);
    set_test_time(11, 3, 0, 30, 40);
    EXPECT_EQ(interval_passed("0030", last_run, last), 0);
    EXPECT_EQ(interval_passed("0000", last_run, last), 0);
    EXPECT_EQ(last.time, 0u);
}

TEST_F(Idle, TheLaterHitOfOneCheckReplacesTheEarlier)
{
    program_config().extra_flags.set(ProgramConfig::ExtraFlags::export_log);
    backup_prefs() = BackupPrefs{};
    backup_prefs()->export_time = "1400";
    schedule('2');
    set_test_time(10, 3, 13, 59, 50);
    // The reset comes after the clock is set to 13:59:50 and before it moves on, so that 14:00
    // falls between the reset and the check. Both the export and the upload are then due, and the
    // one pending slot keeps the upload.
    reset_scheduled_checks();
    set_test_time(10, 3, 14, 0, 20);
    check_scheduled_jobs();
    EXPECT_EQ(idle_state().pending, job_upload);

    // Without an open archive only the scheduled export is looked at.
    idle_state().pending = job_none;
    program_state().archive_open = false;
    set_test_time(10, 3, 13, 59, 50);
    reset_scheduled_checks();
    set_test_time(10, 3, 14, 0, 20);
    check_scheduled_jobs();
    EXPECT_EQ(idle_state().pending, job_scheduled_export);
}

TEST_F(Idle, TheIdleTickRunsThePendingJobOnce)
{
    std::vector<std::string> ran;
    int downloads = 0;
    idle_jobs().upload = [&] {
        ran.push_back("upload");
        return 0;
    };
    idle_jobs().download = [&] {
        ran.push_back("download");
        // The first download fails and the second succeeds, so the whole exchange makes four calls
        // and still goes on to the import.
        return ++downloads == 1 ? Result{-1} : Result{0};
    };
    idle_jobs().import_folder = [&] {
        ran.push_back("import");
        return 0;
    };
    idle_state().pending = job_exchange_all;
    run_idle_jobs();
    EXPECT_EQ(ran, (std::vector<std::string>{"upload", "download", "download", "import"}))
        << "a failed download is tried once more";
    EXPECT_EQ(idle_state().pending, job_none);
    ran.clear();
    // The pending job was cleared by the first tick, so a second one runs nothing.
    run_idle_jobs();
    EXPECT_TRUE(ran.empty());
}

TEST_F(Idle, QueuedReceiptsArePostedInOrderWhenMovementsAreMadeAtOnce)
{
    std::vector<int32_t> posted;
    idle_jobs().post_receipt = [&](int32_t receipt) {
        posted.push_back(receipt);
        return 0;
    };
    for (int32_t receipt : {41, 42, 43})
        ASSERT_TRUE(queue_receipt(receipt));
    program_state().archive_open = true;
    // Mode 1 leaves the receipts in the queue even with the archive open; mode 2 posts them on the
    // next tick, first in, first out.
    program_config().receipt_movement_mode.set_bits(1);
    run_idle_jobs();
    EXPECT_TRUE(posted.empty()) << "in batch mode they wait";
    program_config().receipt_movement_mode.set_bits(2);
    run_idle_jobs();
    EXPECT_EQ(posted, (std::vector<int32_t>{41, 42, 43}));
    EXPECT_TRUE(idle_state().receipts.empty());

    // The queue is empty again here, so the 32 receipts fill it exactly and the next one is
    // refused.
    for (int32_t receipt = 0; receipt < 32; ++receipt)
        ASSERT_TRUE(queue_receipt(receipt));
    EXPECT_FALSE(queue_receipt(99));
}

TEST_F(Idle, TheServerGetsItsIdlePassWithThePollKeptOut)
{
    int passes = 0;
    int32_t busy_inside = 0;
    idle_jobs().server_idle = [&] {
        ++passes;
        // Reads the flag from inside the pass: it is 1 while the server works and 0 again
        // afterwards.
        busy_inside = idle_state().busy;
    };
    run_idle_jobs();
    EXPECT_EQ(passes, 0) << "no server running yet";
    connection_state().server_running = true;
    run_idle_jobs();
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(busy_inside, 1);
    EXPECT_EQ(+idle_state().busy, 0);
    // The connection state is put back by hand, so that a later test does not start with a running
    // server.
    connection_state().server_running = false;
}

TEST_F(Idle, AnExpiredShutdownCountdownLogsEveryClientOut)
{
    int removed = 0, refreshed = 0;
    idle_jobs().remove_all_clients = [&] { ++removed; };
    idle_jobs().refresh_clients_window = [&] { ++refreshed; };
    idle_state().shutdown_armed = true;
    (void)TMStartTimeout(&idle_state().shutdown, 600);
    run_idle_jobs();
    EXPECT_EQ(removed, 0) << "a minute has not passed";
    (void)TMStartTimeout(&idle_state().shutdown, 0);
    // Two ticks follow the expiry, yet the clients are removed once: the first tick disarms the
    // countdown.
    run_idle_jobs();
    run_idle_jobs();
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(refreshed, 1);
    EXPECT_FALSE(idle_state().shutdown_armed);
}

TEST_F(Idle, TheArchiveClosesWhenTheLastClientHasGone)
{
    ASSERT_EQ(open(), 0);
    int32_t clients = 1;
    idle_jobs().connected_clients = [&] { return clients; };
    // With action 2 the archive stays open while one client remains and closes on the first tick
    // that counts none. The action is then cleared, so it holds for one closing.
    idle_state().no_clients_action = 2;
    run_idle_jobs();
    EXPECT_TRUE(program_state().archive_open);
    clients = 0;
    run_idle_jobs();
    EXPECT_FALSE(program_state().archive_open);
    EXPECT_EQ(+idle_state().no_clients_action, 0);
}

} // namespace
} // namespace velto
