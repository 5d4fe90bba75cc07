/*
 * Collects requests to flush files while a sequence of operations is open and carries them out
 * when the outermost sequence ends. Begin and end count the nesting, and the files asked for in
 * between wait in a small array guarded by the group's mutex. Without a mutex the group is not set
 * up, and requests go straight to the file.
 */
#include "storage/container/flush_group.h"

#include "storage/container/lock.h"

#include <algorithm>

namespace velto {

namespace {

FIFlushGroup* chosen(FIFlushGroup* group)
{
    // The main group can be null as well, so callers still test the result.
    return group ? group : main_flush_group();
}

} // namespace

void FIFlushGroup::init()
{
    mutex_.emplace();
    nesting_ = 0;
    files_.fill(nullptr);
}

void FIFlushGroup::remove()
{
    mutex_.reset();
    nesting_ = 0;
    files_.fill(nullptr);
}

void FIFlushGroup::begin()
{
    if (!mutex_)
        return;
    std::lock_guard lock(*mutex_);
    // An inner begin must keep what the outer sequence has recorded.
    if (nesting_ == 0)
        files_.fill(nullptr);
    ++nesting_;
}

Result FIFlushGroup::flush_in(BlockFile& file)
{
    if (!mutex_)
        return file.flush();
    std::lock_guard lock(*mutex_);
    if (nesting_ > 0) {
        for (BlockFile*& slot : files_) {
            // Slots fill from the front, so reaching an empty one proves the file is not recorded
            // yet. With eight other files recorded, a ninth is flushed at once below.
            if (slot == &file)
                return 0;
            if (!slot) {
                slot = &file;
                return 0;
            }
        }
    }
    return file.flush();
}

Result FIFlushGroup::end()
{
    if (!mutex_)
        return 0;
    std::lock_guard lock(*mutex_);
    // An end without a begin leaves the count at 0. From nesting 2 the first end does nothing and
    // the second flushes.
    if (nesting_ == 0 || --nesting_ > 0)
        return 0;
    for (BlockFile* file : files_) {
        if (!file)
            break;
        TRY(file->flush());
    }
    return 0;
}

void FIFlushGroup::forget(const BlockFile& file)
{
    if (!mutex_)
        return;
    std::lock_guard lock(*mutex_);
    // The files after it move up: the end stops at the first empty slot and keeps the order asked.
    auto kept = std::remove(files_.begin(), files_.end(), &file);
    // Forgetting B in A, B, C leaves A, C and empty slots.
    std::fill(kept, files_.end(), nullptr);
}

void FIInitFlushGroup(FIFlushGroup* group)
{
    if (FIFlushGroup* target = chosen(group))
        target->init();
}

void FIDeleteFlushGroup(FIFlushGroup* group)
{
    if (FIFlushGroup* target = chosen(group))
        target->remove();
}

void FIBeginFlushGroup(FIFlushGroup* group)
{
    if (FIFlushGroup* target = chosen(group))
        target->begin();
}

Result FIFlushInGroup(FIFlushGroup* group, BlockFile& file)
{
    FIFlushGroup* target = chosen(group);
    return target ? target->flush_in(file) : file.flush();
}

Result FIEndFlushGroup(FIFlushGroup* group)
{
    FIFlushGroup* target = chosen(group);
    return target ? target->end() : Result{0};
}

void leave_flush_groups(const BlockFile& file)
{
    for (FIFlushGroup* group : {main_flush_group(), journal_flush_group()})
        if (group)
            group->forget(file);
}

} // namespace velto
