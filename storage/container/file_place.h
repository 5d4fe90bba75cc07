#pragma once
// The files a container stands on, seen through the few operations the
// package needs: whole reads and writes at an offset, length, flush. A
// FilePlace names where a file lives (and where its journal lives), so the
// container code is the same over File Access specs and over test files.

#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "storage/container/block.h"

#include <memory>

namespace velto {

class BlockFile
{
public:
    virtual ~BlockFile() = default;
    // All the bytes or an error; a short read is an error.
    [[nodiscard]] virtual Result read(uint32_t offset, BlockBytes bytes) = 0;
    [[nodiscard]] virtual Result write(uint32_t offset, ConstBlockBytes bytes) = 0;
    [[nodiscard]] virtual Result length(uint32_t& length) = 0;
    [[nodiscard]] virtual Result set_length(uint32_t length) = 0;
    // To the disk.
    [[nodiscard]] virtual Result flush() = 0;
    [[nodiscard]] virtual Result close() = 0;
};

class FilePlace
{
public:
    enum class Found
    {
        nothing,
        file,
        folder,
    };

    virtual ~FilePlace() = default;
    [[nodiscard]] virtual Result find(Found& found, uint32_t& length, Tag& creator) const = 0;
    // Replaces any file there with a new empty one.
    [[nodiscard]] virtual Result create(Tag creator, Tag type) const = 0;
    [[nodiscard]] virtual Result remove() const = 0;
    // Opens the file for reading and writing.
    [[nodiscard]] virtual Result open(std::unique_ptr<BlockFile>& file) const = 0;
    // The place of this file's journal: the same folder, the name after a byte 0xFE.
    virtual std::unique_ptr<FilePlace> journal_place() const = 0;
};

} // namespace velto
