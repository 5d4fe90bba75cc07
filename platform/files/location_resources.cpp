/*
 * Presents files of a location as resource streams, so resource code need not know whether a file
 * is a container member or a plain one. Opening wraps the handle in a stream that owns it and
 * passes its own position with each read and write; creating and removing go straight to the
 * location's functions.
 */
#include "platform/files/location_resources.h"

#include <utility>

namespace velto {

namespace {

// The stream keeps its own position, so that a seek past the end holds until
// the next write, which a member stream then fills up to with zeros.
class LocationStream final : public ResourceStream
{
public:
    explicit LocationStream(FileHandleBase* file) : file_(file) {}
    // The result of this close is lost; call close() first to learn of a failure.
    ~LocationStream() override { static_cast<void>(close()); }

    int32_t read(void* buffer, int32_t count) override
    {
        int32_t got = FIReadFile(file_, buffer, count, fa_from_start, position_);
        // A failed read gives a negative count, which must not move the position back.
        position_ += std::max(got, 0);
        return got;
    }
    Result write(const void* buffer, int32_t count) override
    {
        Result written = FIWriteExactly(file_, buffer, count, fa_from_start, position_);
        // The position moves only when all bytes were written, so a retry after a failure starts
        // at the same place.
        if (succeeded(written))
            position_ += count;
        return written;
    }
    Result seek(int32_t position) override
    {
        if (position < 0)
            return GEN_ERR_BAD_PARAM;
        position_ = position;
        return 0;
    }
    int32_t position() override { return position_; }
    int32_t size() override { return FIGetFileSize(file_); }
    Result flush() override { return FIFlushFile(file_); }
    // The handle is cleared as it is closed, so a second close, or the destructor after one, does
    // nothing and gives 0.
    Result close() override { return file_ ? FICloseFile(std::exchange(file_, nullptr)) : Result{0}; }
    Result last_error() override { return FILastError(file_, 0); }

private:
    FileHandleBase* file_;
    int32_t position_ = 0;
};

} // namespace

Result LocationResourceFiles::open(const FileSpec& spec, int mode,
                                   std::unique_ptr<ResourceStream>* stream) const
{
    FileHandleBase* file = FIOpenFile(&location_, &spec, mode);
    // With no handle to ask, the location decides whose last error is returned; the caller's
    // stream pointer is left untouched.
    if (!file)
        return FILastError(nullptr, location_.container ? last_error_of_member : 0);
    *stream = std::make_unique<LocationStream>(file);
    return 0;
}

Result LocationResourceFiles::create(const FileSpec& spec, Tag creator, Tag type) const
{
    return FICreateFileIn(&location_, &spec, creator, type);
}

Result LocationResourceFiles::remove(const FileSpec& spec) const
{
    return FIDeleteFileIn(&location_, &spec);
}

} // namespace velto
