/*
 * Owns the package's two mutexes and the core state with its flush groups, and gives access to the
 * locks through scoped objects. Each lock object keeps the pointer it found at construction, so it
 * unlocks the mutex it locked and tests false when there was none. Package set-up also brings up
 * the core, while package exit leaves the core to FIExitCore.
 */
#include "storage/container/lock.h"

#include "storage/container/file_access_place.h"
#include "storage/container/flush_group.h"

#include <memory>

namespace velto {

namespace {

struct Core
{
    std::recursive_mutex lock;
    FIFlushGroup main_group;
    FIFlushGroup journal_group;
};

std::unique_ptr<std::recursive_mutex> package_mutex;
std::unique_ptr<Core> core;

} // namespace

CoreLock::CoreLock() : mutex_(core ? &core->lock : nullptr)
{
    if (mutex_)
        mutex_->lock();
}

CoreLock::~CoreLock()
{
    if (mutex_)
        mutex_->unlock();
}

PackageLock::PackageLock() : mutex_(package_mutex.get())
{
    if (mutex_)
        mutex_->lock();
}

PackageLock::~PackageLock()
{
    if (mutex_)
        mutex_->unlock();
}

int32_t FIInitPackage()
{
    if (package_mutex)
        return 0;
    package_mutex = std::make_unique<std::recursive_mutex>();
    static_cast<void>(FIInitCore());
    register_container_files(true);
    return 1;
}

int32_t FIExitPackage()
{
    if (!package_mutex)
        return 0;
    register_container_files(false);
    package_mutex.reset();
    return 1;
}

int32_t FIInitCore()
{
    if (core)
        return 0;
    core = std::make_unique<Core>();
    // The core has to exist by now: journal_flush_group() gives null until it does.
    FIInitFlushGroup(nullptr);
    FIInitFlushGroup(journal_flush_group());
    return 1;
}

int32_t FIExitCore()
{
    if (!core)
        return 0;
    // The journal group lives inside Core, so it goes before the reset. No CoreLock may be held
    // here, as its mutex is destroyed too.
    FIDeleteFlushGroup(journal_flush_group());
    FIDeleteFlushGroup(nullptr);
    core.reset();
    return 1;
}

FIFlushGroup* main_flush_group()
{
    return core ? &core->main_group : nullptr;
}

FIFlushGroup* journal_flush_group()
{
    return core ? &core->journal_group : nullptr;
}

} // namespace velto
