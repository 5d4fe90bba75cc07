#include "storage/container/area.h"
#include "storage/container/flush_group.h"
#include "storage/container/journal.h"
#include "test_files.h"

#include <memory>
#include <vector>

namespace velto::testing {
namespace {

// A file that notes its number in a shared list when flushed, and can be made to fail.
class CountingFile : public BlockFile
{
public:
    CountingFile(std::vector<int>& flushed, int number, Result flush_result = 0)
        : flushed_(flushed), number_(number), flush_result_(flush_result)
    {}
    Result read(uint32_t, BlockBytes) override { return 0; }
    Result write(uint32_t, ConstBlockBytes) override { return 0; }
    Result length(uint32_t& length) override
    {
        length = 0;
        return 0;
    }
    Result set_length(uint32_t) override { return 0; }
    Result flush() override
    {
        // The number is noted before the result is returned, so a flush that fails still shows in
        // the list.
        flushed_.push_back(number_);
        return flush_result_;
    }
    Result close() override { return 0; }

private:
    // The list is held by reference and has to outlive the files.
    std::vector<int>& flushed_;
    int number_;
    Result flush_result_;
};

std::vector<std::unique_ptr<CountingFile>> counting_files(std::vector<int>& flushed, int count)
{
    // Separate allocations keep the address of each file fixed while the vector grows, which
    // matters once a group has recorded the file.
    std::vector<std::unique_ptr<CountingFile>> files;
    for (int number = 1; number <= count; ++number)
        files.push_back(std::make_unique<CountingFile>(flushed, number));
    return files;
}

TEST(FlushGroups, NineFilesFlushTheNinthAtOnceAndTheFirstEightAtTheOutermostEnd)
{
    FIFlushGroup group;
    FIInitFlushGroup(&group);
    std::vector<int> flushed;
    auto files = counting_files(flushed, 9);
    FIBeginFlushGroup(&group);
    // The group is opened twice, so the first end below must flush nothing and only the second one
    // flushes the eight recorded files.
    FIBeginFlushGroup(&group);
    for (auto& file : files)
        ASSERT_EQ(FIFlushInGroup(&group, *file), 0);
    // A file recorded twice takes no second slot and is not flushed at once, although the group is
    // full. It also appears only once in the final list.
    ASSERT_EQ(FIFlushInGroup(&group, *files[0]), 0); // recorded already
    EXPECT_EQ(flushed, std::vector<int>{9});
    EXPECT_EQ(FIEndFlushGroup(&group), 0);
    EXPECT_EQ(flushed, std::vector<int>{9});
    EXPECT_EQ(FIEndFlushGroup(&group), 0);
    EXPECT_EQ(flushed, (std::vector<int>{9, 1, 2, 3, 4, 5, 6, 7, 8}));
    FIDeleteFlushGroup(&group);
}

TEST(FlushGroups, AFileThatLeavesIsSkippedAndTheEndStopsAtTheFirstError)
{
    FIFlushGroup group;
    FIInitFlushGroup(&group);
    std::vector<int> flushed;
    auto files = counting_files(flushed, 4);
    CountingFile failing(flushed, 5, GEN_ERR_DAMAGED);
    FIBeginFlushGroup(&group);
    for (int i : {0, 1, 2})
        ASSERT_EQ(FIFlushInGroup(&group, *files[size_t(i)]), 0);
    ASSERT_EQ(FIFlushInGroup(&group, failing), 0);
    ASSERT_EQ(FIFlushInGroup(&group, *files[3]), 0);
    // The recorded order is 1, 2, 3, 5, 4. File 2 leaves here, so the end flushes 1 and 3, then
    // stops at the error of 5 and never reaches 4.
    group.forget(*files[1]);
    EXPECT_EQ(FIEndFlushGroup(&group), GEN_ERR_DAMAGED);
    EXPECT_EQ(flushed, (std::vector<int>{1, 3, 5}));
    FIDeleteFlushGroup(&group);
}

TEST(FlushGroups, AGroupNotSetUpOrDeletedFlushesAtOnce)
{
    FIFlushGroup group;
    std::vector<int> flushed;
    auto files = counting_files(flushed, 2);
    // Beginning and ending a group that was not set up is allowed; it just puts nothing off.
    FIBeginFlushGroup(&group);
    EXPECT_EQ(FIFlushInGroup(&group, *files[0]), 0);
    EXPECT_EQ(FIEndFlushGroup(&group), 0);
    FIInitFlushGroup(&group);
    // Deleting returns the group to the same state as one never set up.
    FIDeleteFlushGroup(&group);
    FIBeginFlushGroup(&group);
    EXPECT_EQ(FIFlushInGroup(&group, *files[1]), 0);
    EXPECT_EQ(FIEndFlushGroup(&group), 0);
    EXPECT_EQ(flushed, (std::vector<int>{1, 2}));
}

// Offers fresh files to an open group until one is flushed at once, then ends
// the group: the number of slots that were still free.
int free_slots_then_end(FIFlushGroup* group)
{
    std::vector<int> flushed;
    // The files have to stay alive until the group has ended or been set up anew, because the
    // group still refers to them. Both happen below before this vector is destroyed.
    std::vector<std::unique_ptr<CountingFile>> files;
    int recorded = 0;
    while (flushed.empty()) {
        files.push_back(std::make_unique<CountingFile>(flushed, recorded + 1));
        EXPECT_EQ(FIFlushInGroup(group, *files.back()), 0);
        // Adds 1 as long as nothing was flushed, so the file that finds no slot is not counted.
        // With eight free slots, the ninth file is flushed and the count stays 8.
        recorded += flushed.empty();
    }
    // Eight free slots mean that only the files made here are recorded, so the group may flush
    // them.
    if (recorded == 8)
        EXPECT_EQ(FIEndFlushGroup(group), 0);
    else
        FIInitFlushGroup(group); // a closed file is still held: never flush it
    return recorded;
}

using FlushGroupFiles = ContainerTest;

TEST_F(FlushGroupFiles, ClosingAContainerTakesItAndItsJournalOutOfOpenGroups)
{
    {
        FIContainer created;
        ASSERT_EQ(FICreateContainerFile(created, place(), Tag("VELT"), Tag("DATI"), false, 0), 0);
    }
    FIContainer container;
    ASSERT_EQ(FIOpenContainerFile(container, place(), container_journaled | container_no_default_tree), 0);
    // The groups have to be open before the container is flushed, or its files would be flushed at
    // once and never recorded.
    FIBeginFlushGroup(main_flush_group());
    FIBeginFlushGroup(journal_flush_group());
    const std::array<std::byte, 4> data{std::byte{1}, std::byte{2}, std::byte{3}, std::byte{4}};
    // The main area existed when the container was opened, so changing it makes the journal save
    // its old content.
    ASSERT_EQ(FISetAreaData(container, nullptr, 0, data), 0);
    ASSERT_EQ(FIFlushContainerFile(container), 0);
    ASSERT_GT(journal_saved_count(), 0u); // the journal was asked for a flush
    ASSERT_EQ(FICloseContainerFile(container, keep_commit_stamp), 0);
    // Were the closed journal still recorded, only seven slots would be free here.
    EXPECT_EQ(free_slots_then_end(journal_flush_group()), 8);
    EXPECT_EQ(free_slots_then_end(main_flush_group()), 8);
}

} // namespace
} // namespace velto::testing
