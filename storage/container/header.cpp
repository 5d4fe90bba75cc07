/*
 * Translates the 124-byte container header between its stored bytes and its structure, and makes
 * the header of a new container. The same pair of helpers handles the current and the committed
 * state, which share one layout at two offsets. Decoding and encoding must stay mirror images, or
 * a header read and written back would change.
 */
#include "storage/container/header.h"

namespace velto {

namespace {

// The tag takes 4 bytes and the rest of the block header 16, so the current state starts at 20. It
// is 52 bytes long, which puts the committed copy at 72 and the end at 124.
constexpr size_t now_at = 20;
constexpr size_t committed_at = 72;

AllocationState decode_state(const std::byte* at)
{
    AllocationState state;
    state.block_size = load_be32(at);
    state.free_head = load_be32(at + 4);
    state.allocated_end = load_be32(at + 8);
    state.reserved_size = load_be32(at + 12);
    state.reserved_36 = load_be32(at + 16);
    state.reserved_40 = load_be32(at + 20);
    // This field and the commit stamp use the other byte order; both functions must agree on it.
    state.allocated_end_at_commit = load_le32(at + 24);
    state.file_size_at_commit = load_be32(at + 28);
    std::memcpy(state.reserved_52.data(), at + 32, 4);
    state.commit_stamp = load_le32(at + 36);
    std::memcpy(state.reserved_60.data(), at + 40, 12);
    return state;
}

void encode_state(std::byte* at, const AllocationState& state)
{
    store_be32(at, state.block_size);
    store_be32(at + 4, state.free_head);
    store_be32(at + 8, state.allocated_end);
    store_be32(at + 12, state.reserved_size);
    store_be32(at + 16, state.reserved_36);
    store_be32(at + 20, state.reserved_40);
    store_le32(at + 24, state.allocated_end_at_commit);
    store_be32(at + 28, state.file_size_at_commit);
    std::memcpy(at + 32, state.reserved_52.data(), 4);
    store_le32(at + 36, state.commit_stamp);
    std::memcpy(at + 40, state.reserved_60.data(), 12);
}

} // namespace

FIContainerHeader decode_container_header(const HeaderBytes& bytes)
{
    FIContainerHeader header;
    header.magic = Tag(load_be32(bytes.data()));
    std::memcpy(header.head_rest.data(), bytes.data() + 4, header.head_rest.size());
    header.now = decode_state(bytes.data() + now_at);
    header.committed = decode_state(bytes.data() + committed_at);
    return header;
}

HeaderBytes encode_container_header(const FIContainerHeader& header)
{
    HeaderBytes bytes{};
    store_be32(bytes.data(), header.magic.value);
    std::memcpy(bytes.data() + 4, header.head_rest.data(), header.head_rest.size());
    encode_state(bytes.data() + now_at, header.now);
    encode_state(bytes.data() + committed_at, header.committed);
    return bytes;
}

FIContainerHeader new_container_header(Tag magic)
{
    FIContainerHeader header;
    header.magic = magic;
    header.now.block_size = block_size;
    header.now.free_head = no_block;
    // Block 0 and the main area at 1024 are in use, so the next unused block is at 2048.
    header.now.allocated_end = 2 * block_size;
    // The end at commit is still 0 in both copies, so no block counts as committed until the first
    // commit point is set.
    header.committed = header.now;
    return header;
}

} // namespace velto
