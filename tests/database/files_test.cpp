#include "archive_fixture.h"

#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace velto::testing {
namespace {

using ArchiveFiles = ArchiveTest;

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
    EXPECT_EQ(VDXServerLoadCompanyEx((folder_ / "none.vtq").c_str(), 0, 0, 0), db::no_archive);
    EXPECT_EQ(VDXServerCreateArchive(path.c_str()), db::bad_argument) << "creating never overwrites";
    EXPECT_FALSE(db::result_text(db::not_an_archive).empty());
    load();
}

TEST_F(ArchiveFiles, AReadOnlyFileIsRefused)
{
    db::Server::instance().unload();
    std::string before = contents(file_);
    std::filesystem::permissions(file_, std::filesystem::perms::owner_read);
    if (std::ofstream(file_, std::ios::app))
        GTEST_SKIP() << "running with rights that ignore file permissions";
    EXPECT_EQ(VDXServerLoadCompanyEx(file_.c_str(), 0, 0, 0), db::read_only_file);
    EXPECT_EQ(contents(file_), before);
    std::filesystem::permissions(file_, std::filesystem::perms::owner_all);
    load();
}

TEST_F(ArchiveFiles, ASecondProcessMeetsTheOwnersLock)
{
    add(bank("B00001"));
    pid_t child = fork();
    if (child == 0) {
        db::Server second;
        _exit(second.load(file_) == db::open_elsewhere ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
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

} // namespace
} // namespace velto::testing
