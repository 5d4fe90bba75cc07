/*
 * Carries a container's reads, writes, length changes and flushes to File Access files named by a
 * FileSpec. A place finds, creates or removes the file, and its open hands out a BlockFile that
 * owns the open handle until it is closed or destroyed. The BlockFile works in unsigned 32-bit
 * offsets while the calls beneath take signed ones, so ranges are tested before the casts. The
 * functions at the end wrap a spec in a place and register a creator for member containers.
 */
#include "storage/container/file_access_place.h"

#include "platform/files/file_access.h"
#include "platform/files/file_info.h"
#include "storage/container/lock.h"

#include <limits>

namespace velto {

namespace {

constexpr uint32_t largest_offset = std::numeric_limits<int32_t>::max();

// Offsets and counts the 32-bit file calls can carry.
bool fits(uint32_t offset, size_t count)
{
    // The offset is tested first so that the subtraction cannot wrap. At offset 2147482624 there
    // is room for 1023 bytes, so a 1024-byte block is refused.
    return offset <= largest_offset && count <= largest_offset - offset;
}

class FileAccessFile : public BlockFile
{
public:
    ~FileAccessFile() override { static_cast<void>(close()); }

    Result open(const FileSpec& spec) { return FAOpenFileInto(&handle_, &spec, fa_read | fa_write); }

    Result read(uint32_t offset, BlockBytes bytes) override
    {
        if (!fits(offset, bytes.size()))
            return GEN_ERR_OUT_OF_RANGE;
        return FAReadExact(&handle_, bytes.data(), static_cast<int32_t>(bytes.size()), fa_from_start,
                           static_cast<int32_t>(offset));
    }
    Result write(uint32_t offset, ConstBlockBytes bytes) override
    {
        if (!fits(offset, bytes.size()))
            return GEN_ERR_OUT_OF_RANGE;
        return FAWriteExact(&handle_, bytes.data(), static_cast<int32_t>(bytes.size()), fa_from_start,
                            static_cast<int32_t>(offset));
    }
    Result length(uint32_t& length) override
    {
        int32_t size = FAGetFileSize(&handle_);
        // A negative size marks a failure: the caller then gets length 0 together with the
        // handle's last error.
        length = size > 0 ? static_cast<uint32_t>(size) : 0;
        return size < 0 ? FAGetLastError(&handle_) : Result{0};
    }
    Result set_length(uint32_t length) override
    {
        if (!fits(length, 0))
            return GEN_ERR_OUT_OF_RANGE;
        return FASetFileSize(&handle_, static_cast<int32_t>(length));
    }
    Result flush() override { return FAFlushFile(&handle_); }
    Result close() override
    {
        // Closing a handle that is not open succeeds, which lets the destructor call this whatever
        // happened before.
        if (!(handle_.state & fa_state_open))
            return 0;
        return FACloseFile(&handle_);
    }

private:
    FAFileHandle handle_;
};

Result create_container(const FileSpec& spec, Tag creator, Tag type)
{
    FIContainer container;
    return FICreateContainerFile(container, spec, creator, type, false, container_member_magic);
}

} // namespace

Result FileAccessPlace::find(Found& found, uint32_t& length, Tag& creator) const
{
    // The results are cleared first, so a missing file, a folder or an error leaves length 0 and
    // an empty creator.
    found = Found::nothing;
    length = 0;
    creator = Tag();
    Result kind = FAGetFileKind(&spec_);
    if (failed(kind))
        return kind;
    if (kind == file_kind_folder)
        found = Found::folder;
    // A kind that is neither file nor folder is reported as success with nothing found.
    if (kind != file_kind_file)
        return 0;
    FileInfo info;
    TRY(FAGetFileInfo(&spec_, &info));
    found = Found::file;
    length = info.size_low;
    creator = info.creator;
    return 0;
}

Result FileAccessPlace::create(Tag creator, Tag type) const
{
    // If the delete fails, no new file is created.
    TRY(FADeleteFile(&spec_));
    return FACreateFile(&spec_, creator, type);
}

Result FileAccessPlace::remove() const
{
    return FADeleteFile(&spec_);
}

Result FileAccessPlace::open(std::unique_ptr<BlockFile>& file) const
{
    auto opened = std::make_unique<FileAccessFile>();
    TRY(opened->open(spec_));
    // Handed over only after a successful open; on failure the caller's pointer keeps what it
    // held.
    file = std::move(opened);
    return 0;
}

std::unique_ptr<FilePlace> FileAccessPlace::journal_place() const
{
    // The name is changed in a copy, so this place goes on naming the container itself.
    FileSpec journal = spec_;
    if (failed(FADecorateFileName(&journal, "\xFE", "")))
        return nullptr; // a name too long for a journal: the container runs without one
    return std::make_unique<FileAccessPlace>(journal);
}

Result FICreateContainerFile(FIContainer& container, const FileSpec& spec, Tag creator, Tag type,
                             bool make_tree_0, uint32_t flags)
{
    return FICreateContainerFile(container, FileAccessPlace(spec), creator, type, make_tree_0, flags);
}

Result FIOpenContainerFile(FIContainer& container, const FileSpec& spec, uint32_t flags)
{
    return FIOpenContainerFile(container, FileAccessPlace(spec), flags);
}

void register_container_files(bool on)
{
    set_container_creator(on ? create_container : nullptr);
}

} // namespace velto
