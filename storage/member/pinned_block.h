#pragma once
// A cached block held in place for one scope: the cache may not give its
// slot away while other blocks are loaded.

#include "storage/container/cache.h"

namespace velto {

class PinnedBlock
{
public:
    PinnedBlock() = default;
    explicit PinnedBlock(std::byte* image) : image_(image) { static_cast<void>(FIPinBlock(image_)); }
    ~PinnedBlock()
    {
        if (image_)
            static_cast<void>(FIUnpinBlock(image_));
    }
    PinnedBlock(const PinnedBlock&) = delete;
    PinnedBlock& operator=(const PinnedBlock&) = delete;

    std::byte* get() const { return image_; }

private:
    std::byte* image_ = nullptr;
};

} // namespace velto
