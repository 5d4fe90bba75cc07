#pragma once
// Container files: one file cut into 1024-byte blocks. Block 0 holds the
// header, block 1024 the main area; every other block is a tree node, a further
// area, member data, or free. Every block goes through the block cache
// (cache.h); a journaled container saves each block's old contents before it is
// first overwritten after a commit (journal.h).
//
//     FIContainer container;
//     if (Result r = FIOpenContainerFile(container, place, container_journaled); failed(r))
//         return r;
//     ... change trees ...
//     return FICloseContainerFile(container, keep_commit_stamp);

#include "platform/core/error.h"
#include "storage/container/area.h"
#include "storage/container/file_place.h"
#include "storage/container/header.h"

#include <memory>
#include <vector>

namespace velto {

constexpr Result file_index_error(int32_t number)
{
    return package_error(Package::file_index, number);
}

inline constexpr Result FI_ERR_NOT_FOUND = file_index_error(-1);
inline constexpr Result FI_ERR_END = file_index_error(-2);
inline constexpr Result FI_ERR_NO_TREE = file_index_error(-3);
inline constexpr Result FI_ERR_TREE_EXISTS = file_index_error(-4);
inline constexpr Result FI_ERR_DUPLICATE = file_index_error(-5);
inline constexpr Result FI_ERR_BAD_OFFSET = file_index_error(-6);
inline constexpr Result FI_ERR_BAD_ENTRY = file_index_error(-7);
inline constexpr Result FI_ERR_BAD_TAG = file_index_error(-8);
inline constexpr Result FI_ERR_BAD_SELF = file_index_error(-9);
inline constexpr Result FI_ERR_CHECK_FAILED = file_index_error(-11);
inline constexpr Result FI_ERR_NO_BLOCK = file_index_error(-12);

// Flags given to creating and opening.
enum ContainerFlags : uint32_t
{
    container_no_default_tree = 0x0002,
    container_journaled = 0x0100,
    container_deferred_writes = 0x0200,
    container_no_ordinals = 0x0400,
    // At creation only: a member container.
    container_member_magic = 0x4000,
};

// When changed blocks reach the file.
enum class WriteMode : uint8_t
{
    journaled = 0,     // as deferred
    deferred = 1,      // at flush, commit, close or eviction
    tree_choice = 2,   // write-through for trees opened with `open_write_through`
    write_through = 3, // every tree writes through
};

// A commit stamp of -1 keeps the stored one.
inline constexpr uint32_t keep_commit_stamp = 0xFFFFFFFF;

struct FIContainer
{
    std::unique_ptr<BlockFile> file;
    // Where its journal lives.
    std::unique_ptr<FilePlace> journal_place;
    // Of the container file, for its journal.
    Tag creator;
    FIContainerHeader header;
    FIArea main_area;
    FITreeHandle default_tree;
    std::vector<FIArea*> open_areas;
    bool header_dirty = false;
    WriteMode write_mode = WriteMode::write_through;
    uint16_t open_tree_count = 0;
    uint32_t flags = 0;
    // Used by member containers.
    FITreeHandle directory_tree;
    Result last_error = 0;

    bool journaled() const { return flags & container_journaled; }
};

// Creates the file with its header and empty main area, then closes it.
[[nodiscard]] Result FICreateContainerFile(FIContainer& container, const FilePlace& place, Tag creator,
                                           Tag type, bool make_tree_0, uint32_t flags);
// Opens it; a journaled container first returns to its last commit.
[[nodiscard]] Result FIOpenContainerFile(FIContainer& container, const FilePlace& place, uint32_t flags);
// Writes every open area, the header and every dirty block, then flushes the file.
[[nodiscard]] Result FIFlushContainerFile(FIContainer& container);
[[nodiscard]] Result FIContainerIsDirty(FIContainer& container);
[[nodiscard]] Result FIGetCommitStamp(FIContainer& container, uint32_t& stamp);
[[nodiscard]] Result FICloseContainerFile(FIContainer& container, uint32_t commit_stamp);
FITreeHandle* FIGetDefaultTreeHandle(FIContainer& container);

// A new block's offset, or 0 when none could be had.
BlockOffset FIAllocBlock(FIContainer& container, bool write_empty, bool write_header);
[[nodiscard]] Result FIFreeBlock(FIContainer& container, BlockOffset block, bool write_header);
[[nodiscard]] Result FIWriteRawBytes(FIContainer& container, uint32_t offset, ConstBlockBytes bytes);
[[nodiscard]] Result FIReadRawBytes(FIContainer& container, uint32_t offset, BlockBytes bytes);
[[nodiscard]] Result FIReadContainerBlock(FIContainer& container, BlockBytes buffer, BlockOffset offset);

// The whole-block I/O every block goes through: the block's own-offset field must name `offset`.
[[nodiscard]] Result read_whole_block(FIContainer& container, BlockOffset offset, BlockBytes block);
[[nodiscard]] Result write_whole_block(FIContainer& container, BlockOffset offset, ConstBlockBytes block);
// Allocation without the package lock: 0 when no block could be had.
BlockOffset allocate_block(FIContainer& container);
// Frees with `image` as the free block's buffer (a node frees with its own last image).
[[nodiscard]] Result free_block_with(FIContainer& container, BlockOffset block, BlockBytes image);
[[nodiscard]] Result write_header(FIContainer& container);
[[nodiscard]] Result read_header(FIContainer& container);
[[nodiscard]] Result write_header_if_dirty(FIContainer& container);
// Flushes the file through the main flush group, reporting a failure.
[[nodiscard]] Result flush_container_file(FIContainer& container);
// The same at once, whatever flush group is open.
[[nodiscard]] Result flush_container_file_now(FIContainer& container);

} // namespace velto
