/*
 * Creates small containers, changes them through the container calls, and then checks both what
 * the calls return and the bytes left on disk. A container must be created, then opened, before
 * blocks, areas or trees can be used, and the file is read raw only after closing. Offsets follow
 * from the 1024-byte block: the header is at 0 and the main area at 1024. The last test needs no
 * file and checks how an area is encoded and decoded in memory.
 */
#include "storage/container/cache.h"
#include "storage/container/journal.h"
#include "test_files.h"

#include <fstream>
#include <vector>

namespace velto::testing {
namespace {

std::vector<unsigned char> file_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // The empty braces stand for the end-of-stream iterator. A file that cannot be opened gives an
    // empty vector, so callers check the size before they index.
    return {std::istreambuf_iterator<char>(in), {}};
}

using Containers = ContainerTest;

TEST_F(Containers, NewFileAllocationAndFreeList)
{
    FIContainer container;
    ASSERT_EQ(FICreateContainerFile(container, place(), Tag("VELT"), Tag("DATI"), false, 0), 0);
    auto bytes = file_bytes(path());
    ASSERT_EQ(bytes.size(), 2048u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "*CLU");
    EXPECT_EQ(std::string(bytes.begin() + 1024, bytes.begin() + 1028), "*CHK");
    // The file was created without a default tree, so opening it needs the flag that says so. The
    // failed attempt leaves the container object fit for the next one.
    EXPECT_EQ(FIOpenContainerFile(container, place(), 0), FI_ERR_NO_TREE);
    ASSERT_EQ(FIOpenContainerFile(container, place(), container_no_default_tree), 0);
    EXPECT_EQ(FIGetDefaultTreeHandle(container)->desc.root, 0u);
    EXPECT_EQ(FIAllocBlock(container, true, true), 2048u);
    // The file grows by more than the block asked for: 2048 + 32 * 1024 = 34816.
    EXPECT_EQ(std::filesystem::file_size(path()), 34816u);
    BlockOffset second = FIAllocBlock(container, true, true);
    ASSERT_EQ(FIFreeBlock(container, 2048, true), 0);
    ASSERT_EQ(FIFreeBlock(container, second, true), 0);
    EXPECT_EQ(FIAllocBlock(container, false, true), second); // a stack: last freed, first reused
    EXPECT_EQ(FIAllocBlock(container, false, true), 2048u);
    // The main area can never go on the free list.
    EXPECT_EQ(FIFreeBlock(container, main_area_block, true), FI_ERR_BAD_OFFSET);

    BlockImage wrong{};
    // A block carries its own offset. This one is formatted for 4096, so writing it at 2048 is
    // refused before it can replace the block there.
    format_block(wrong, block_tag::empty, 4096);
    EXPECT_EQ(write_whole_block(container, 2048, wrong), FI_ERR_BAD_SELF);
    ASSERT_EQ(FICloseContainerFile(container, keep_commit_stamp), 0);

    // Allocation state is big-endian, except the end at commit and the stamp.
    bytes = file_bytes(path());
    // The field counts allocated blocks, 2048 + 2 * 1024 = 4096, and not the 34816 bytes the file
    // had grown to.
    EXPECT_EQ(bytes[28 + 2], 0x10); // end of the allocated space 4096 = 00 00 10 00
    // Taken again without being written: a reused block keeps what freeing left.
    EXPECT_EQ(std::string(bytes.begin() + 2048, bytes.begin() + 2052), "*FRE");
}

TEST_F(Containers, JournaledHeaderKeepsCommitFieldsLeastSignificantFirst)
{
    FIContainer container;
    ASSERT_EQ(
        FICreateContainerFile(container, place(), Tag("VELT"), Tag("DATI"), true, container_member_magic), 0);
    ASSERT_EQ(FIOpenContainerFile(container, place(), container_journaled), 0);
    // This file was created with a default tree, whose root takes the third block. That is why the
    // end checked below is 3 * 1024 = 3072.
    EXPECT_NE(FIGetDefaultTreeHandle(container)->desc.root, 0u);
    // The four bytes of the stamp all differ, so a wrong byte order cannot go unnoticed.
    ASSERT_EQ(FICommitContainer(container, 0x01020304), 0);
    uint32_t stamp = 0;
    ASSERT_EQ(FIGetCommitStamp(container, stamp), 0);
    EXPECT_EQ(stamp, 0x01020304u);
    ASSERT_EQ(FICloseContainerFile(container, keep_commit_stamp), 0);
    EXPECT_FALSE(std::filesystem::exists(path("þdati.clu"))); // closed cleanly: no journal
    auto bytes = file_bytes(path());
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "*BJM");
    EXPECT_EQ(bytes[56], 0x04);     // stamp, least significant byte first
    // The two fields hold the same 0x00000C00 in opposite orders, so the 0x0C is the second byte
    // here and the third byte below.
    EXPECT_EQ(bytes[44 + 1], 0x0C); // end at commit 3072 = 00 0C 00 00 backwards
    EXPECT_EQ(bytes[28 + 2], 0x0C); // end now, most significant byte first
}

TEST_F(Containers, AreasAndTreeSlots)
{
    FIContainer container;
    ASSERT_EQ(FICreateContainerFile(container, place(), Tag("VELT"), Tag("DATI"), false, 0), 0);
    ASSERT_EQ(FIOpenContainerFile(container, place(), container_no_default_tree), 0);
    const std::byte caller[3] = {std::byte{'a'}, std::byte{'b'}, std::byte{'c'}};
    BlockOffset block = 0;
    ASSERT_EQ(FICreateArea(container, caller, &block), 0);
    std::array<std::byte, 200> data{};
    // The filler makes untouched bytes visible: after the call, 3 bytes are data, 125 are zeros
    // and the last 72 still hold 0x55.
    data.fill(std::byte{0x55});
    ASSERT_EQ(FIGetAreaData(container, nullptr, block, data), 0);
    EXPECT_EQ(data[2], std::byte{'c'});
    EXPECT_EQ(data[127], std::byte{0});    // padded with zeros to 128
    EXPECT_EQ(data[128], std::byte{0x55}); // and no further
    // A buffer of no bytes is an error, not an empty read.
    EXPECT_EQ(FIGetAreaData(container, nullptr, block, std::span(data).first(0)), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(FIDeleteArea(container, main_area_block, nullptr, 0), GEN_ERR_OUT_OF_RANGE);

    ASSERT_EQ(FICreateTree(container, nullptr, 0, 0, key_type_text, 20, 4), 0);
    ASSERT_EQ(FICreateTree(container, nullptr, 1, tree_equal_keys, 0, 8, no_tree_data), 0);
    EXPECT_EQ(FICreateTree(container, nullptr, 1, 0, 0, 8, 0), FI_ERR_TREE_EXISTS);
    EXPECT_EQ(FICreateTree(container, nullptr, 24, 0, 0, 8, 0), GEN_ERR_OUT_OF_RANGE);
    // Deleting slot 0 leaves a hole. The count drops to 1, but the other tree stays in slot 1, so
    // a count is not the highest slot in use.
    ASSERT_EQ(FIDeleteTree(container, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(FIGetTreeCount(container, nullptr), 1);
    ASSERT_EQ(FICloseContainerFile(container, keep_commit_stamp), 0);

    // Opening the file again shows that the descriptors come from disk and not from memory.
    ASSERT_EQ(FIOpenContainerFile(container, place(), container_no_default_tree), 0);
    FITreeDesc desc;
    EXPECT_EQ(FIGetTreeDesc(container, nullptr, 0, desc), FI_ERR_NO_TREE);
    ASSERT_EQ(FIGetTreeDesc(container, nullptr, 1, desc), 0);
    EXPECT_EQ(desc.key_length, 8);
    EXPECT_EQ(desc.data_length, no_tree_data);
    FITreeList list;
    ASSERT_EQ(FIOpenTreeList(container, list, main_area_block), 1); // positional: slot 0 only
    EXPECT_EQ(FINextTreeDesc(container, list), 1);
    // The one entry listed is the emptied slot, so a caller has to look at the root before using a
    // listed descriptor.
    EXPECT_EQ(list.desc.root, 0u);
    EXPECT_EQ(FINextTreeDesc(container, list), tree_list_end);
    static_cast<void>(FICloseTreeList(container, list));

    FITreeHandle tree;
    ASSERT_EQ(FIOpenTree(container, nullptr, &tree, 1, 0), 0);
    EXPECT_EQ(tree.write_through, write_now);
    ASSERT_EQ(FIDeleteArea(container, block, nullptr, 0), 0);
    ASSERT_EQ(FICloseContainerFile(container, keep_commit_stamp), 0);
}

TEST(DescriptorStorage, SlotsPastTheCountKeepMachineOrder)
{
    AreaImage area;
    area.header = {block_tag::area, main_area_block};
    area.tree_count = 1;
    // Slot 0 lies inside the tree count of 1 and slot 5 lies past it, so the two are stored in
    // different byte orders.
    area.trees[0] = {4, 4, 0, 0, 0x0102, 1, 0x00000C00, 7};
    area.trees[5] = {2, 0, 0, 0, 0x0304, 2, 0x00001000, 9};
    BlockImage block{};
    encode_area(area, block);
    EXPECT_EQ(block[150 + 4], std::byte{0x01});          // inside the count: big-endian
    // Descriptors are 16 bytes each and start at 150, so slot 5 is at 230. The low byte 0x04 of
    // 0x0304 comes first on a little-endian machine, which this line expects.
    EXPECT_EQ(block[150 + 5 * 16 + 4], std::byte{0x04}); // past it: machine order
    // Decoding has to split the slots at the same count as encoding, or one of the two would come
    // back with its bytes swapped.
    AreaImage back = decode_area(block);
    EXPECT_EQ(back.trees[0], area.trees[0]);
    EXPECT_EQ(back.trees[5], area.trees[5]);
}

} // namespace
} // namespace velto::testing
