#pragma once
// Container files kept as File Access files: a FileSpec names the file, and
// its journal is the same name after a 0xFE byte in the same folder.
//
//     FIContainer container;
//     if (Result r = FIOpenContainerFile(container, spec, container_no_default_tree); failed(r))
//         return r;

#include "platform/files/file_spec.h"
#include "storage/container/container.h"

namespace velto {

class FileAccessPlace : public FilePlace
{
public:
    explicit FileAccessPlace(const FileSpec& spec) : spec_(spec) {}
    [[nodiscard]] Result find(Found& found, uint32_t& length, Tag& creator) const override;
    [[nodiscard]] Result create(Tag creator, Tag type) const override;
    [[nodiscard]] Result remove() const override;
    [[nodiscard]] Result open(std::unique_ptr<BlockFile>& file) const override;
    std::unique_ptr<FilePlace> journal_place() const override;

    const FileSpec& spec() const { return spec_; }

private:
    FileSpec spec_;
};

[[nodiscard]] Result FICreateContainerFile(FIContainer& container, const FileSpec& spec, Tag creator,
                                           Tag type, bool make_tree_0, uint32_t flags);
[[nodiscard]] Result FIOpenContainerFile(FIContainer& container, const FileSpec& spec, uint32_t flags);

// Lets File Access create container files (FACreateArchiveTarget); undone with `false`.
void register_container_files(bool on);

} // namespace velto
