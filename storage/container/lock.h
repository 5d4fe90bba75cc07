#pragma once
// The package's two re-entrant locks. Every core entry point (containers,
// areas, trees, cache, journal) holds the core lock; the member layer takes
// the package lock first, never the other way round.
//
//     CoreLock lock;
//     if (!lock)
//         return GEN_ERR_NOT_INITIALISED;

#include <mutex>

namespace velto {

class CoreLock
{
public:
    CoreLock();
    ~CoreLock();
    CoreLock(const CoreLock&) = delete;
    CoreLock& operator=(const CoreLock&) = delete;
    // False when the lock was never initialised; nothing may run then.
    explicit operator bool() const { return mutex_ != nullptr; }

private:
    std::recursive_mutex* mutex_;
};

class PackageLock
{
public:
    PackageLock();
    ~PackageLock();
    PackageLock(const PackageLock&) = delete;
    PackageLock& operator=(const PackageLock&) = delete;
    explicit operator bool() const { return mutex_ != nullptr; }

private:
    std::recursive_mutex* mutex_;
};

// 1 when it initialised, 0 when it already was.
int32_t FIInitPackage();
int32_t FIExitPackage();
// The core lock and the two flush groups.
int32_t FIInitCore();
int32_t FIExitCore();

} // namespace velto
