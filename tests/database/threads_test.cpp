/*
 * Checks what a transaction opened on one thread means for other clients. A helper logs in on a
 * second thread and gathers what it can read there; the tests compare that before and after the
 * commit. Writes differ from reads: from another thread they wait for the commit, while a second
 * client on the transaction's own thread is refused at once.
 */
#include "archive_fixture.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace velto::testing {
namespace {

using namespace std::chrono_literals;

// What another thread sees of the banks: record count, codes in key order, and
// the code at rank 1 of the description key.
struct Seen
{
    // Stays -1 if the login or the status call fails, so a failed look cannot pass for an empty
    // archive.
    int32_t records = -1;
    std::string codes;
    std::string first_by_description;
    Result read_new = 0;
};

Seen look_from_another_thread()
{
    Seen seen;
    if (failed(VDXInternalLogin(0, 0, 0, nullptr)))
        return seen;
    DBStatus status;
    if (VDXGetDBStatus(Bank::tag, 0, &status) == 0)
        seen.records = status.records;
    Bank read;
    seen.read_new = VDXGetRecordFromKey(Bank::tag, 1, "B00002", 6, &read, sizeof read);
    int32_t scan = VDXScanOpen(Bank::tag, 1);
    while (VDXScanNext(Bank::tag, scan, &read, sizeof read) == 0)
        seen.codes += std::string(read.code, 6) + " ";
    (void)VDXScanClose(scan);
    KeyPosition position;
    if (VDXGetData(Bank::tag, 2, 27, 1, &position, &read, sizeof read) == 0)
        seen.first_by_description = std::string(read.code, 6);
    (void)VDXLogout();
    return seen;
}

using Threads = ArchiveTest;

TEST_F(Threads, OtherThreadsReadTheLastCommittedStateWithoutWaiting)
{
    add(bank("B00001", "Zeta"));
    ASSERT_EQ(VDXBeginTransaction(), 0);
    // Alfa sorts before Zeta, so if the open transaction leaked, rank 1 of the description key
    // would already be B00002 instead of B00001.
    add(bank("B00002", "Alfa"));

    auto seen = std::async(std::launch::async, look_from_another_thread);
    ASSERT_EQ(seen.wait_for(10s), std::future_status::ready) << "a read waited for the transaction";
    Seen during = seen.get();
    EXPECT_EQ(+during.records, 1);
    EXPECT_EQ(during.codes, "B00001 ");
    EXPECT_EQ(during.first_by_description, "B00001");
    EXPECT_EQ(during.read_new, db::no_record);

    ASSERT_EQ(VDXCommitTransaction(), 0);
    Seen after = std::async(std::launch::async, look_from_another_thread).get();
    EXPECT_EQ(+after.records, 2);
    EXPECT_EQ(after.codes, "B00001 B00002 ");
    EXPECT_EQ(after.first_by_description, "B00002");
    EXPECT_EQ(+after.read_new, 0);
}

TEST_F(Threads, AnotherThreadsWriteWaitsForTheCommit)
{
    ASSERT_EQ(VDXBeginTransaction(), 0);
    add(bank("B00001"));
    std::atomic<bool> written = false;
    std::thread writer([&] {
        // An ASSERT here leaves only the lambda; written then stays false and the check after the
        // join fails.
        ASSERT_GT(VDXInternalLogin(0, 0, 0, nullptr), 0);
        Bank b = bank("B00002");
        EXPECT_EQ(VDXPutRecordFromRecID(Bank::tag, 0, &b, sizeof b), 2);
        written = true;
        (void)VDXLogout();
    });
    // Gives the writer time to reach its put, which should still be blocked when the flag is read.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(written) << "the write went in while the transaction was open";
    ASSERT_EQ(VDXCommitTransaction(), 0);
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(count(Bank::tag), 2);
}

TEST_F(Threads, AnotherClientOnTheSameThreadIsRefused)
{
    ASSERT_EQ(VDXBeginTransaction(), 0);
    add(bank("B00001"));
    // This login makes a second client current on the thread that holds the transaction. Waiting
    // could not end, since the same thread would have to commit, hence record_in_use.
    ASSERT_GT(VDXInternalLogin(0, 0, 0, nullptr), 0);
    Bank b = bank("B00002");
    EXPECT_EQ(VDXPutRecordFromRecID(Bank::tag, 0, &b, sizeof b), msg::record_in_use);
    EXPECT_EQ(VDXBeginTransaction(), msg::record_in_use);
    EXPECT_EQ(VDXKillArchFromRecID(Bank::tag, 1), msg::record_in_use);
}

} // namespace
} // namespace velto::testing
