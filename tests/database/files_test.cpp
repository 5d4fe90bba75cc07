#include "archive_fixture.h"

#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace velto::testing {
namespace {

using ArchiveFiles = ArchiveTest;

constexpr uid_t nobody = 65534;

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const std::string& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

TEST_F(ArchiveFiles, FilesThatAreNoArchiveOfOursAreRefusedAndLeftAlone)
{
    add(bank("B00001"));
    db::Server::instance().unload();
    std::string good = contents(file_);
    ASSERT_GT(good.size(), 8192u);

    std::string newer = good;
    newer[63] = db::schema_version + 1; // the stored version, big-endian at 60
    std::string foreign = good;
    foreign[71] = 'X'; // the application id
    struct Case
    {
        const char* what;
        std::string bytes;
    } cases[] = {{"text", "Fattura n. 1 del 2026\n"},
                 {"empty", ""},
                 {"truncated", good.substr(0, good.size() - 4096)},
                 {"cut inside a page", good.substr(0, good.size() - 100)},
                 {"of a later version", newer},
                 {"another program's", foreign}};
    std::string path = (folder_ / "other.vtq").string();
    for (const Case& c : cases) {
        write_file(path, c.bytes);
        EXPECT_EQ(VDXServerLoadCompanyEx(path.c_str(), 0, 0, 0), db::not_an_archive) << c.what;
        EXPECT_EQ(contents(path), c.bytes) << c.what;
    }
    std::string older = good;
    older[63] = db::schema_version - 1;
    write_file(path, older);
    EXPECT_EQ(VDXServerLoadCompanyEx(path.c_str(), 0, 0, 0), db::older_archive)
        << "said apart from a foreign file";
    EXPECT_EQ(contents(path), older);
    EXPECT_EQ(VDXServerLoadCompanyEx((folder_ / "none.vtq").c_str(), 0, 0, 0), db::no_archive);
    EXPECT_EQ(VDXServerCreateArchive(path.c_str()), db::bad_argument) << "creating never overwrites";
    EXPECT_FALSE(db::result_text(db::not_an_archive).empty());
    load();
}

// A kill in the middle of a checkpoint can leave the file's first page saying
// it holds more pages than it has yet, while the log still holds them all.
TEST_F(ArchiveFiles, AnArchiveKilledInACheckpointOpensFromItsLog)
{
    for (int i = 0; i < 300; ++i)
        add(bank("B" + std::to_string(i), std::string(40, 'x')));
    std::string copy = (folder_ / "killed.vtq").string();
    std::filesystem::copy_file(file_, copy);
    std::filesystem::copy_file(file_ + "-wal", copy + "-wal");
    ASSERT_GT(std::filesystem::file_size(copy + "-wal"), 0u) << "the writes are still in the log";
    db::Server::instance().unload();

    std::string bytes = contents(copy);
    uint32_t pages = static_cast<uint32_t>(bytes.size() / 4096) + 3;
    for (int i = 0; i < 4; ++i) {
        bytes[28 + i] = static_cast<char>(pages >> (24 - 8 * i));
        bytes[92 + i] = bytes[24 + i]; // the count is taken as valid
    }
    write_file(copy, bytes);
    ASSERT_EQ(VDXServerLoadCompanyEx(copy.c_str(), 0, 0, 0), 0);
    int32_t client = 0;
    ASSERT_GT(VDXInternalLogin(0, 0, 0, &client), 0);
    EXPECT_EQ(count(Bank::tag), 300);
    db::Server::instance().unload();

    std::filesystem::remove(copy + "-wal");
    write_file(copy, bytes);
    EXPECT_EQ(VDXServerLoadCompanyEx(copy.c_str(), 0, 0, 0), db::not_an_archive)
        << "without its log it is cut short";
    load();
}

// Runs `check` in a child process; under root the child gives up its rights,
// so that file permissions hold for it. True when the check held.
bool holds_in_child(const std::function<bool()>& check)
{
    pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0))
            _exit(2);
        _exit(check() ? 0 : 1);
    }
    int status = -1;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Under root the checks run without rights, which a temporary folder under a
// closed home cannot be reached with.
bool child_reaches(const std::filesystem::path& folder)
{
    return holds_in_child([&] { return access(folder.c_str(), R_OK | X_OK) == 0; });
}

TEST_F(ArchiveFiles, AReadOnlyFileOrFolderIsRefusedAndLeftAlone)
{
    if (!child_reaches(folder_))
        GTEST_SKIP() << "the temporary folder is closed to a user without rights";
    namespace fs = std::filesystem;
    add(bank("B00001"));
    db::Server::instance().unload();
    std::string before = contents(file_);
    // A copy that nobody has opened yet, in a folder that cannot take a new file.
    fs::path shelf = folder_ / "shelf";
    fs::create_directory(shelf);
    std::string copy = (shelf / "archive.vtq").string();
    fs::copy_file(file_, copy);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(copy.c_str(), nobody, nobody), 0);
    }
    auto read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(file_, read_only);
    fs::permissions(shelf,
                    read_only | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);

    for (const std::string& path : {file_, copy}) {
        EXPECT_TRUE(holds_in_child([&] {
            db::Server server;
            return server.load(path) == db::read_only_file;
        })) << path;
        EXPECT_EQ(contents(path), before) << path;
    }
    EXPECT_FALSE(fs::exists(copy + "-wal"));
    fs::permissions(shelf, fs::perms::owner_all);
    fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);
    load();
}

TEST_F(ArchiveFiles, ASecondProcessMeetsTheOwnersLock)
{
    if (!child_reaches(folder_))
        GTEST_SKIP() << "the temporary folder is closed to a user without rights";
    add(bank("B00001"));
    std::string link = (folder_ / "shortcut.vtq").string();
    std::filesystem::create_symlink(file_, link);
    for (const std::string& path : {file_, link}) {
        EXPECT_TRUE(holds_in_child([&] {
            db::Server second;
            return second.load(path) == db::open_elsewhere;
        })) << path;
    }
    EXPECT_EQ(VDXKeyExists(Bank::tag, 1, "B00001", 6), 1) << "the owner goes on";
}

TEST_F(ArchiveFiles, AFullDiskFailsTheCallAndLeavesTheArchiveAsItWas)
{
    for (int i = 0; i < 20; ++i)
        add(bank("A" + std::to_string(i)));
    ASSERT_EQ(db::Server::instance().limit_size(40), 0);
    Result result = 0;
    int added = 20;
    for (; succeeded(result) && added < 5000; ++added) {
        Bank b = bank("B" + std::to_string(added), std::string(40, 'x'), std::to_string(added));
        result = VDXPutRecordFromRecID(Bank::tag, 0, &b, sizeof b);
    }
    ASSERT_EQ(result, db::disk_full);
    int32_t stored = count(Bank::tag);
    EXPECT_EQ(stored, added - 1);
    EXPECT_EQ(VDXKey2RecID(Bank::tag, 1, ("B" + std::to_string(added - 1)).c_str(), 6), 0);

    db::Server::instance().unload();
    load();
    EXPECT_EQ(count(Bank::tag), stored);
    int32_t scanned = 0;
    for (const Bank& b : db::scan<Bank>(1)) {
        (void)b;
        ++scanned;
    }
    EXPECT_EQ(scanned, stored) << "every key holds every record";
}

// A full disk inside a transaction may end the store's transaction with the
// call: then all of it is undone, in memory too; what follows is refused rather
// than stored on its own, and the commit says so rather than storing what the
// memory kept.
TEST_F(ArchiveFiles, AFullDiskThatEndsTheStoresTransactionUndoesAllOfIt)
{
    for (int i = 0; i < 20; ++i)
        add(bank("A" + std::to_string(i), "", "A" + std::to_string(i)));
    ASSERT_EQ(db::Server::instance().limit_size(60), 0);
    ASSERT_EQ(VDXBeginTransaction(), 0);
    Result result = 0;
    int added = 20;
    for (; succeeded(result) && added < 20000; ++added) {
        Bank b = bank("B" + std::to_string(added), std::string(40, 'x'), std::to_string(added));
        result = VDXPutRecordFromRecID(Bank::tag, 0, &b, sizeof b);
    }
    ASSERT_EQ(result, db::disk_full);
    ASSERT_GT(added, 100) << "the disk filled in a call that wrote what earlier ones kept";
    std::string last = std::to_string(added - 2);
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(count(Bank::tag), 20);
        EXPECT_EQ(VDXKey2RecID(Bank::tag, 1, ("B" + last).c_str(), int32_t(last.size() + 1)), 0);
        EXPECT_EQ(VDXKey2RecID(Bank::tag, 3, last.c_str(), int32_t(last.size())), 0);
        for (int32_t key : {1, 2, 3, 4}) {
            int32_t scanned = 0;
            for (const Bank& b : db::scan<Bank>(key)) {
                (void)b;
                ++scanned;
            }
            EXPECT_EQ(scanned, 20) << "key " << key;
        }
    };
    check("after the call");
    ASSERT_EQ(db::Server::instance().limit_size(1 << 20), 0);
    Bank later = bank("C1", "", "C1");
    EXPECT_EQ(VDXPutRecordFromRecID(Bank::tag, 0, &later, sizeof later), db::disk_full);
    EXPECT_EQ(VDXBeginTransaction(), db::disk_full) << "an inner level would begin a transaction of its own";
    check("after a later call");
    EXPECT_EQ(VDXCommitTransaction(), db::disk_full);
    EXPECT_EQ(VDXCommitTransaction(), db::bad_argument) << "the transaction is over";
    db::Server::instance().unload();
    load();
    check("loaded again");
}

} // namespace
} // namespace velto::testing
