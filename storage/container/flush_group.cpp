#include "storage/container/flush_group.h"

#include "storage/container/lock.h"

namespace velto {

void FIFlushGroup::begin()
{
    std::lock_guard lock(mutex_);
    if (nesting_ == 0)
        files_.fill(nullptr);
    ++nesting_;
}

Result FIFlushGroup::flush_in(BlockFile& file)
{
    std::lock_guard lock(mutex_);
    if (nesting_ > 0) {
        for (BlockFile*& slot : files_) {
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
    std::lock_guard lock(mutex_);
    if (nesting_ == 0 || --nesting_ > 0)
        return 0;
    for (BlockFile* file : files_) {
        if (!file)
            break;
        if (Result result = file->flush(); failed(result))
            return result;
    }
    return 0;
}

void FIBeginFlushGroup(FIFlushGroup* group)
{
    if (FIFlushGroup* chosen = group ? group : main_flush_group())
        chosen->begin();
}

Result FIFlushInGroup(FIFlushGroup* group, BlockFile& file)
{
    FIFlushGroup* chosen = group ? group : main_flush_group();
    return chosen ? chosen->flush_in(file) : file.flush();
}

Result FIEndFlushGroup(FIFlushGroup* group)
{
    FIFlushGroup* chosen = group ? group : main_flush_group();
    return chosen ? chosen->end() : 0;
}

} // namespace velto
