#pragma once
// A flush group lets a sequence of operations ask for file flushes that are
// carried out once each, in the order asked, when the outermost sequence ends.
// The main group serves container files, the journal group the journal, so
// the journal reaches the disk before the container it protects.

#include "platform/core/error.h"
#include "storage/container/file_place.h"

#include <array>
#include <mutex>
#include <optional>
#include <utility>

namespace velto {

// A group that is not set up records nothing: every file is flushed at once.
class FIFlushGroup
{
public:
    void init();
    void remove();
    void begin();
    // Recorded while a sequence is open and a slot is left; else flushed now.
    [[nodiscard]] Result flush_in(BlockFile& file);
    // The outermost end flushes what was recorded, stopping at the first error.
    [[nodiscard]] Result end();
    // The group keeps bare pointers, so a file that closes must leave it first.
    void forget(const BlockFile& file);

private:
    std::optional<std::mutex> mutex_;
    int32_t nesting_ = 0;
    std::array<BlockFile*, 8> files_{};
};

// Null means the main group; both exist while the core is initialised.
FIFlushGroup* main_flush_group();
FIFlushGroup* journal_flush_group();
// Sets a group up empty with nesting 0, or deletes it; the core does both for its two groups.
void FIInitFlushGroup(FIFlushGroup* group);
void FIDeleteFlushGroup(FIFlushGroup* group);
void FIBeginFlushGroup(FIFlushGroup* group);
[[nodiscard]] Result FIFlushInGroup(FIFlushGroup* group, BlockFile& file);
[[nodiscard]] Result FIEndFlushGroup(FIFlushGroup* group);
// Takes a file that is closing out of both groups, so no group's end flushes it.
void leave_flush_groups(const BlockFile& file);

// Begins a group for one scope and ends it; `end()` gives the result of the end.
class FlushGroupScope
{
public:
    explicit FlushGroupScope(FIFlushGroup* group) : group_(group ? group : main_flush_group())
    {
        FIBeginFlushGroup(group_);
    }
    ~FlushGroupScope()
    {
        if (group_)
            static_cast<void>(FIEndFlushGroup(group_));
    }
    FlushGroupScope(const FlushGroupScope&) = delete;
    FlushGroupScope& operator=(const FlushGroupScope&) = delete;
    [[nodiscard]] Result end() { return FIEndFlushGroup(std::exchange(group_, nullptr)); }

private:
    FIFlushGroup* group_;
};

} // namespace velto
