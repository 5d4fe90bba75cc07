/*
 * Tests that a journaled container returns to its last commit however the writing process ends.
 * Each commit writes a mark, a number kept both in the main area and in a newly allocated block,
 * so a partly restored file shows up as two numbers that disagree. Crashes are made with child
 * processes that exit or are killed without closing, after which the parent opens the file again
 * and reads the mark. One test wraps the file places instead, and records the order of writes and
 * flushes across the container and its journal.
 */
#include "storage/container/cache.h"
#include "storage/container/flush_group.h"
#include "storage/container/journal.h"
#include "test_files.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <random>
#include <sys/wait.h>

namespace velto::testing {
namespace {

using Journal = ContainerTest;

// The area's caller data holds a commit number and the block that repeats it.
struct Mark
{
    uint32_t number = 0;
    BlockOffset block = 0;
};

Mark read_mark(FIContainer& container)
{
    std::array<std::byte, 8> data{};
    EXPECT_EQ(FIGetAreaData(container, nullptr, 0, data), 0);
    // Two big-endian words: the number at 0 and the block offset at 4. A new container gives 0 for
    // the number, which stands for no commit yet.
    return {load_be32(data.data()), load_be32(data.data() + 4)};
}

Result write_mark(FIContainer& container, uint32_t number)
{
    std::byte* image = nullptr;
    BlockOffset block = 0;
    // Passing no_block asks for a new block, whose offset comes back in the variable. Each mark
    // therefore uses a block of its own and leaves the one of the earlier mark untouched.
    TRY(FIGetBlock(container, no_block, &image, &block, block_for_tree));
    format_block({image, block_size}, block_tag::empty, block);
    store_be32(image + 20, number);
    // The number was stored in the cached image, so the block has to be marked for the change to
    // be written out.
    TRY(FIMarkBlockDirty(image, 0));
    std::array<std::byte, 8> data{};
    store_be32(data.data(), number);
    store_be32(data.data() + 4, block);
    return FISetAreaData(container, nullptr, 0, data);
}

uint32_t number_in_block(FIContainer& container, BlockOffset block)
{
    // 24 bytes reach just past the number, which write_mark puts at 20.
    std::array<std::byte, 24> head{};
    EXPECT_EQ(FIGetBlockBytes(container, block, head), 0);
    return load_be32(head.data() + 20);
}

void create(const FilePlace& where)
{
    FIContainer container;
    ASSERT_EQ(FICreateContainerFile(container, where, Tag("VELT"), Tag("DATI"), false, 0), 0);
}

// Files that note, in one shared list, which of them were written and flushed.
struct FileEvents
{
    std::vector<std::pair<std::string, std::string>> events; // (file, what)

    // Whether `file` was written after its last flush, among the first `count` events.
    bool unflushed(const std::string& file, size_t count) const
    {
        bool pending = false;
        // A write sets the state, a flush clears it and other events leave it alone. For write,
        // flush, write the answer is true with a count of 3 and false with a count of 2; the event
        // at the index equal to the count is left out.
        for (size_t i = 0; i < count; ++i)
            if (events[i].first == file)
                pending = events[i].second == "write" ? true : events[i].second == "flush" ? false : pending;
        return pending;
    }
};

class RecordingFile : public BlockFile
{
public:
    RecordingFile(std::unique_ptr<BlockFile> file, std::string name, FileEvents& log)
        : file_(std::move(file)), name_(std::move(name)), log_(log)
    {}
    Result read(uint32_t offset, BlockBytes bytes) override { return file_->read(offset, bytes); }
    Result write(uint32_t offset, ConstBlockBytes bytes) override
    {
        // The real write runs first, as the argument, so the event is noted after the operation is
        // done. It is noted even when the operation fails.
        return note("write", file_->write(offset, bytes));
    }
    Result length(uint32_t& length) override { return file_->length(length); }
    Result set_length(uint32_t length) override
    {
        // Cutting a file to 0 gets its own name, because that is how the emptying of the journal
        // is found in the log.
        return note(length == 0 ? "empty" : "length", file_->set_length(length));
    }
    Result flush() override { return note("flush", file_->flush()); }
    Result close() override { return file_->close(); }

private:
    Result note(const char* what, Result result)
    {
        log_.events.emplace_back(name_, what);
        return result;
    }
    std::unique_ptr<BlockFile> file_;
    std::string name_;
    // One log serves the container and the journal, which is what makes their events comparable in
    // order. It has to outlive the files that write to it.
    FileEvents& log_;
};

class RecordingPlace : public FilePlace
{
public:
    RecordingPlace(std::unique_ptr<FilePlace> place, std::string name, FileEvents& log)
        : place_(std::move(place)), name_(std::move(name)), log_(log)
    {}
    Result find(Found& found, uint32_t& length, Tag& creator) const override
    {
        return place_->find(found, length, creator);
    }
    Result create(Tag creator, Tag type) const override { return place_->create(creator, type); }
    Result remove() const override { return place_->remove(); }
    Result open(std::unique_ptr<BlockFile>& file) const override
    {
        std::unique_ptr<BlockFile> opened;
        // A failed opening returns here, so the caller's pointer is set only to a file that is
        // really open.
        TRY(place_->open(opened));
        file = std::make_unique<RecordingFile>(std::move(opened), name_, log_);
        return 0;
    }
    std::unique_ptr<FilePlace> journal_place() const override
    {
        // The journal's place is wrapped as well, or its writes and flushes would be absent from
        // the log.
        return std::make_unique<RecordingPlace>(place_->journal_place(), "journal", log_);
    }

private:
    std::unique_ptr<FilePlace> place_;
    std::string name_;
    FileEvents& log_;
};

// In a child that ends without closing: one commit, then changes on disk but uncommitted.
void crash_after_uncommitted_change(const FilePlace& where)
{
    pid_t child = fork();
    if (child == 0) {
        FIContainer container;
        // The steps stop at the first failure. Mark 1 is committed; mark 2 is only flushed, so it
        // is on disk while the journal still holds what it replaced.
        bool ok = succeeded(FIOpenContainerFile(container, where,
                                                container_journaled | container_no_default_tree)) &&
                  succeeded(write_mark(container, 1)) && succeeded(FICommitContainer(container, 1)) &&
                  succeeded(write_mark(container, 2)) && succeeded(FIFlushContainerFile(container));
        // _exit runs no destructors and no exit handlers, so the container stays unclosed and its
        // journal stays behind. It also keeps the child from going on with the parent's tests.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A failure here leaves only this helper; the calling test continues.
    ASSERT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(Journal, OpeningReturnsToTheLastCommit)
{
    create(place());
    crash_after_uncommitted_change(place());
    auto journal = path("þdati.clu");
    ASSERT_TRUE(std::filesystem::exists(journal));
    // The journal grows by whole blocks.
    EXPECT_EQ(std::filesystem::file_size(journal) % block_size, 0u);

    FIContainer container;
    // Opening does the roll back, using the journal the child left behind.
    ASSERT_EQ(FIOpenContainerFile(container, place(), container_journaled | container_no_default_tree), 0);
    Mark mark = read_mark(container);
    EXPECT_EQ(mark.number, 1u);
    EXPECT_EQ(number_in_block(container, mark.block), 1u);
    // The block allocated for mark 2 lies past the committed end, so the allocation has to go back
    // along with the content.
    EXPECT_EQ(container.header.now.allocated_end, container.header.committed.allocated_end);

    // Saved once however often changed; a block allocated since the commit is not saved.
    ASSERT_EQ(write_mark(container, 3), 0);
    // The mark changes two blocks, a new one and the main area, but only the main area existed at
    // the last commit. That is why a single block is saved.
    ASSERT_EQ(FIFlushContainerFile(container), 0);
    uint32_t saved = journal_saved_count();
    EXPECT_EQ(saved, 1u); // the main area only
    // The main area is already in the journal with its committed content. Saving it again would
    // put uncommitted content there, so the count must not move.
    ASSERT_EQ(FISetAreaData(container, nullptr, 0, std::array<std::byte, 1>{}), 0);
    ASSERT_EQ(FIFlushContainerFile(container), 0);
    EXPECT_EQ(journal_saved_count(), saved);
    ASSERT_EQ(FICloseContainerFile(container, keep_commit_stamp), 0);
    EXPECT_FALSE(std::filesystem::exists(journal));
}

TEST_F(Journal, AFailedRollBackRefusesTheOpeningAndKeepsTheJournal)
{
    create(posix_place());
    crash_after_uncommitted_change(posix_place());
    // This place uses the raw byte 0xFE in the name, not its UTF-8 form. The literal is split
    // because d and a are hex digits and would otherwise be read as part of the escape.
    auto journal = path("\xFE"
                        "dati.clu");
    auto saved = std::filesystem::file_size(journal);

    FIContainer container;
    // The roll back has to write to the container, so failing writes stop it halfway and the
    // opening must be refused.
    fail_writes = true;
    EXPECT_TRUE(failed(
        FIOpenContainerFile(container, posix_place(), container_journaled | container_no_default_tree)));
    // Cleared before the next assertion, which could leave the test with the flag still set.
    fail_writes = false;
    ASSERT_TRUE(std::filesystem::exists(journal));
    // The size is unchanged, so the failed attempt neither emptied the journal nor added to it.
    EXPECT_EQ(std::filesystem::file_size(journal), saved);

    // The journal that was kept is enough for a second attempt, once writes work again.
    ASSERT_EQ(FIOpenContainerFile(container, posix_place(), container_journaled | container_no_default_tree),
              0);
    EXPECT_EQ(read_mark(container).number, 1u);
    ASSERT_EQ(FICloseContainerFile(container, keep_commit_stamp), 0);
}

// A crash while a block was being appended can leave its room in the journal
// as zeros: that block was never overwritten, so the rest still rolls back.
TEST_F(Journal, AZeroTailLeftByACrashedAppendIsPassedOver)
{
    create(place());
    crash_after_uncommitted_change(place());
    {
        // Append mode leaves the saved blocks in place and adds two blocks of zeros behind them.
        // The braces close the stream before the container is opened.
        std::ofstream journal(path("þdati.clu"), std::ios::binary | std::ios::app);
        std::vector<char> zeros(2 * block_size, 0);
        journal.write(zeros.data(), std::streamsize(zeros.size()));
    }
    FIContainer container;
    ASSERT_EQ(FIOpenContainerFile(container, place(), container_journaled | container_no_default_tree), 0);
    Mark mark = read_mark(container);
    // Both numbers are back at 1, so the real blocks ahead of the zeros were restored.
    EXPECT_EQ(mark.number, 1u);
    EXPECT_EQ(number_in_block(container, mark.block), 1u);
    ASSERT_EQ(FICloseContainerFile(container, keep_commit_stamp), 0);
}

// A writer that commits in a loop and says which commit it finished, killed at random moments.
[[noreturn]] void run_writer(const FilePlace& where, int ack)
{
    FIContainer container;
    if (failed(FIOpenContainerFile(container, where, container_journaled | container_no_default_tree)))
        _exit(2);
    // Counting goes on from the number found in the file, so the numbers keep rising from one
    // round to the next.
    for (uint32_t number = read_mark(container).number + 1;; ++number) {
        if (failed(write_mark(container, number)) || failed(FICommitContainer(container, number)))
            _exit(3);
        // The number is sent only after its commit has returned. Whatever the parent reads was
        // therefore committed before the kill.
        if (write(ack, &number, sizeof number) != sizeof number)
            _exit(4);
    }
}

TEST_F(Journal, AKilledWriterReopensAtItsLastCommit)
{
    create(place());
    // The fixed seed repeats the same delays in each run, but where a kill lands still depends on
    // the timing of the machine.
    std::mt19937 random(20260310);
    uint32_t last_ack = 0;
    for (int round = 0; round < 12; ++round) {
        int pipe_ends[2];
        ASSERT_EQ(pipe(pipe_ends), 0);
        pid_t child = fork();
        if (child == 0) {
            close(pipe_ends[0]);
            // The writer never returns, so the child cannot fall through into the parent's half of
            // the loop.
            run_writer(place(), pipe_ends[1]);
        }
        // The parent has to close its own write end. While it stays open the pipe never reports
        // its end, and the reading loop below would wait forever.
        close(pipe_ends[1]);
        usleep(std::uniform_int_distribution<useconds_t>(200, 20000)(random));
        kill(child, SIGKILL);
        int status = 0;
        // Waiting until the child is gone makes sure that it no longer writes to the file or the
        // pipe.
        waitpid(child, &status, 0);
        uint32_t number = 0;
        // The pipe keeps what was sent before the kill, so reading to its end leaves the last
        // number acknowledged. If the child sent nothing, the value of the earlier round stands.
        while (read(pipe_ends[0], &number, sizeof number) == sizeof number)
            last_ack = number;
        close(pipe_ends[0]);

        FIContainer container;
        ASSERT_EQ(FIOpenContainerFile(container, place(), container_journaled | container_no_default_tree),
                  0);
        Mark mark = read_mark(container);
        // The commit in flight when killed may have finished before its acknowledgement.
        EXPECT_TRUE(mark.number == last_ack || mark.number == last_ack + 1) << mark.number << " " << last_ack;
        // The number 0 means that no commit has finished yet, so there is no block to compare.
        if (mark.number > 0) {
            EXPECT_EQ(number_in_block(container, mark.block), mark.number);
        }
        // The number in the file is carried over, not the one acknowledged. If 7 was acknowledged
        // and the file holds 8, a next round that acknowledges nothing may end at 8 or 9, which a
        // base of 7 would reject.
        last_ack = mark.number;
        RecordProperty("commits_" + std::to_string(round), static_cast<int>(last_ack));
        ASSERT_EQ(FICloseContainerFile(container, keep_commit_stamp), 0);
    }
}

// A commit inside open flush groups must not wait for their end: the journal is
// emptied at once, so by then the container and the saved blocks are on disk.
TEST_F(Journal, ACommitInsideFlushGroupsFlushesBeforeEmptyingTheJournal)
{
    create(place());
    FileEvents log;
    // Wrapping the place puts the recorder under both files without a change to the container
    // code.
    RecordingPlace recorded(std::make_unique<FileAccessPlace>(spec()), "container", log);
    FIContainer container;
    ASSERT_EQ(FIOpenContainerFile(container, recorded, container_journaled | container_no_default_tree), 0);
    ASSERT_EQ(write_mark(container, 1), 0);
    ASSERT_EQ(FICommitContainer(container, 1), 0);
    ASSERT_EQ(write_mark(container, 2), 0);
    // Clearing the log leaves only the events of the second commit, so earlier writes and flushes
    // cannot hide a wrong order.
    log.events.clear();
    {
        FlushGroupScope main(main_flush_group());
        FlushGroupScope journal(journal_flush_group());
        ASSERT_EQ(FICommitContainer(container, 2), 0);
        // Looks for the first time the journal is emptied; from then on the old content can no
        // longer be restored. What the commit wrote to the container has to be flushed before that
        // point.
        auto emptied = std::find(log.events.begin(), log.events.end(),
                                 std::pair<std::string, std::string>{"journal", "empty"});
        ASSERT_NE(emptied, log.events.end());
        auto before = static_cast<size_t>(emptied - log.events.begin());
        EXPECT_FALSE(log.unflushed("container", before));
        // Each flush of the container finds the blocks saved before it on disk.
        for (size_t i = 0; i < before; ++i) {
            // Overwritten blocks may reach the disk only after their old content has. A container
            // flush with journal writes still pending would leave a crash at that moment with
            // nothing to restore from.
            if (log.events[i] == std::pair<std::string, std::string>{"container", "flush"}) {
                EXPECT_FALSE(log.unflushed("journal", i)) << i;
            }
        }
        // The group is ended by hand so that its result can be checked.
        ASSERT_EQ(main.end(), 0);
    }
    ASSERT_EQ(FICloseContainerFile(container, keep_commit_stamp), 0);
    FIContainer reopened;
    // Opening again through the plain place shows that mark 2 is really in the file and is not
    // rolled back.
    ASSERT_EQ(FIOpenContainerFile(reopened, place(), container_journaled | container_no_default_tree), 0);
    EXPECT_EQ(read_mark(reopened).number, 2u);
    ASSERT_EQ(FICloseContainerFile(reopened, keep_commit_stamp), 0);
}

} // namespace
} // namespace velto::testing
