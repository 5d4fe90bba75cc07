/*
 * Turns block tags into kinds by table position, and moves the 20-byte header between a block
 * image and a struct with big-endian loads and stores, so formatting a block is a zero fill
 * followed by a header write.
 */
#include "storage/container/block.h"

#include <algorithm>

namespace velto {

namespace {

// The position here is the BlockKind value, so the order must match the enum.
constexpr Tag tags_by_kind[] = {
    block_tag::member_container,
    block_tag::container,
    block_tag::area,
    block_tag::free,
    block_tag::empty,
    block_tag::tree_root,
    block_tag::tree_node,
    block_tag::list_root,
    block_tag::list_block,
    block_tag::member_data,
};

BlockKind kind_among(Tag tag, size_t known)
{
    for (size_t kind = 0; kind < known; ++kind)
        if (tags_by_kind[kind] == tag)
            return static_cast<BlockKind>(kind);
    return BlockKind::unknown;
}

} // namespace

BlockKind block_kind(Tag tag)
{
    return kind_among(tag, std::size(tags_by_kind));
}

BlockKind tree_block_kind(Tag tag)
{
    // Searches positions 0 to 6 only: '*LSR' at 7 comes back as unknown, though block_kind finds
    // it.
    return kind_among(tag, static_cast<size_t>(BlockKind::tree_node) + 1);
}

FIBlockHeader read_block_header(ConstBlockBytes block)
{
    const std::byte* at = block.data();
    return {Tag(load_be32(at)), load_be32(at + 4),  load_be32(at + 8),
            load_be32(at + 12), load_be16(at + 16), load_be16(at + 18)};
}

void write_block_header(BlockBytes block, const FIBlockHeader& header)
{
    std::byte* at = block.data();
    store_be32(at, header.tag.value);
    store_be32(at + 4, header.self);
    store_be32(at + 8, header.link);
    store_be32(at + 12, header.word);
    store_be16(at + 16, header.used);
    store_be16(at + 18, header.extra);
}

void format_block(BlockBytes block, Tag tag, BlockOffset self)
{
    std::fill(block.begin(), block.end(), std::byte{0});
    write_block_header(block, {tag, self});
}

} // namespace velto
