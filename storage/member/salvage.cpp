/*
 * Copies what can still be read of one member's data from a damaged container into an output file.
 * It uses neither the directory nor the data list: it reads the file block by block from the
 * start, picks the data blocks that carry the member's id and writes each at the place its index
 * gives. A block that fails verification ends the scan, unless it was never written.
 */
#include "storage/container/lock.h"
#include "storage/member/copy.h"

#include <algorithm>

namespace velto {

namespace {

// How far back from a damaged end the scan looks for a sound last block.
constexpr int sound_end_search = 16;

// The end of the part worth scanning: just past the last sound block near the end.
uint32_t scan_end(FAFileHandle* damaged)
{
    auto size = static_cast<uint32_t>(std::max(FAGetFileSize(damaged), 0));
    uint32_t end = size - size % block_size;
    BlockImage block;
    // If the last whole block is bad and the one before it sound, the result is one block_size
    // short of the full end. With no sound block among the sixteen, all whole blocks are scanned.
    for (int back = 1; back <= sound_end_search && end >= uint32_t(back) * block_size; ++back) {
        uint32_t offset = end - uint32_t(back) * block_size;
        if (succeeded(FIReadVerifiedBlock(damaged, block, offset, any_known_tag)))
            return offset + block_size;
    }
    return end;
}

bool never_written(const BlockImage& block)
{
    return std::all_of(block.begin(), block.end(), [](std::byte b) { return b == std::byte{0}; });
}

// A data block the streams wrote for `member`: its low id word matches and
// its first header word has become the count of bytes it holds.
bool holds_member_data(ConstBlockBytes block, BlockOffset member)
{
    if (block_tag_of(block) != block_tag::member_data)
        return false;
    DataBlockHeader header = read_data_block_header(block);
    // Only the low 16 bits are compared: member 0x00012000 matches id_low 0x2000. The limits on
    // the count keep put_block from reading past the block's data.
    return header.id_low == (member & 0xFFFF) && header.used_or_id_high >= 1 &&
           header.used_or_id_high <= data_block_bytes;
}

Result put_block(FAFileHandle* output, ConstBlockBytes block, int32_t& length)
{
    DataBlockHeader header = read_data_block_header(block);
    uint64_t at = uint64_t{header.index} * data_block_bytes;
    if (at + header.used_or_id_high > uint64_t{INT32_MAX})
        return GEN_ERR_OUT_OF_RANGE;
    auto position = static_cast<int32_t>(at);
    // Blocks come in file order, not index order. If index 2 with 100 bytes comes first, the
    // output is extended to 2 * data_block_bytes and length becomes that plus 100; index 0, found
    // later, fills in the start and leaves length alone.
    if (position > length)
        TRY(FASetFileSize(output, position));
    const std::byte* data = block.data() + block_header_size;
    TRY(FAWriteExact(output, data, header.used_or_id_high, fa_from_start, position));
    length = std::max(length, position + header.used_or_id_high);
    return 0;
}

Result salvage(FAFileHandle* damaged, FAFileHandle* output, BlockOffset member, int32_t& length,
               FICheckReport& report, MemberWalkProc callback, Param user)
{
    if (member % block_size != 0)
        return verify_unaligned;
    TRY(FASetFileSize(output, 0));
    uint32_t end = scan_end(damaged);
    MemberVisit visit{nullptr, &report};
    visit.source = damaged;
    visit.output = output;
    TRY(notify(callback, user, MemberEvent::salvage_start, visit));
    BlockImage block;
    for (uint32_t offset = 0; offset < end; offset += block_size) {
        Result verified = FIReadVerifiedBlock(damaged, block, offset, any_known_tag);
        // A block of zeros gives 0 as its own offset, so anywhere past offset 0 it fails the self
        // test. That test must stay ahead of the tag test in FIReadVerifiedBlock for this to be
        // recognised.
        if (verified == verify_wrong_self && never_written(block))
            continue; // room the file grew by and no block has used yet
        if (failed(verified))
            return verified;
        if (!holds_member_data(block, member))
            continue;
        // Set before the write, so that the report names the block if put_block fails.
        report.block = offset;
        TRY(put_block(output, block, length));
        report.expected = read_data_block_header(block).used_or_id_high;
        TRY(notify(callback, user, MemberEvent::salvage_block, visit));
    }
    return 0;
}

} // namespace

Result FIReadVerifiedBlock(FAFileHandle* file, BlockBytes buffer, uint32_t offset, Tag expected)
{
    if (buffer.empty() || offset % buffer.size() != 0)
        return verify_unaligned;
    TRY(FAReadExact(file, buffer.data(), static_cast<int32_t>(buffer.size()), fa_from_start,
                    static_cast<int32_t>(offset)));
    if (buffer.size() < block_header_size || block_self(buffer) != offset)
        return verify_wrong_self;
    Tag tag = block_tag_of(buffer);
    if (expected == any_known_tag)
        return block_kind(tag) == BlockKind::unknown ? verify_wrong_tag : Result{0};
    return expected != no_tag_test && tag != expected ? verify_wrong_tag : Result{0};
}

Result FISalvageMember(FAFileHandle* damaged, FAFileHandle* output, BlockOffset member, int32_t* length,
                       FICheckReport& report, MemberWalkProc callback, Param user)
{
    PackageLock lock;
    if (!damaged || !output)
        return GEN_ERR_BAD_PARAM;
    int32_t written = 0;
    Result result = salvage(damaged, output, member, written, report, callback, user);
    report.error = result;
    // The length reached is handed back after a failure too, for the part already written.
    if (length)
        *length = written;
    return result;
}

} // namespace velto
