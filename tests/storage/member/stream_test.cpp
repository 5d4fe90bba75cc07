/*
 * Follows bytes written through an open member stream into data blocks of 1004 bytes and the list
 * that finds them, then checks positions, end of file and what remains after reopening. StreamTest
 * keeps the member "dati" open for reading and writing in `member`. A test that closes it itself
 * sets the pointer to null, since TearDown closes whatever is still there before the container
 * goes.
 */
#include "member_fixture.h"

namespace velto::testing {
namespace {

class StreamTest : public MemberTest
{
protected:
    void SetUp() override
    {
        MemberTest::SetUp();
        ASSERT_EQ(FICreateMember(archive, "dati", 1, Tag("TEXT")), 0);
        member = FIOpenMemberStream(archive, "dati", fa_read | fa_write);
        ASSERT_NE(member, nullptr);
    }
    void TearDown() override
    {
        if (member) {
            EXPECT_EQ(FICloseMember(member), 0);
        }
        MemberTest::TearDown();
    }
    int32_t write(const std::string& bytes, int32_t at)
    {
        return FIWriteMember(*member, bytes.data(), int32_t(bytes.size()), fa_from_start, at);
    }
    // The header and bytes of data block `index`.
    BlockImage data_block(int32_t index)
    {
        BlockOffset offset = 0;
        EXPECT_GE(FIFindDataBlock(archive, member->desc.data_list, index, nullptr, &offset), 0);
        // Flushed before block() takes its copy, so that the image includes what the stream was
        // still holding.
        EXPECT_EQ(FIFlushMember(*member), 0);
        return block(offset);
    }

    FIMemberHandle* member = nullptr;
};

TEST_F(StreamTest, WritingFillsDataBlocksAndCountsTheBytesOfTheLast)
{
    ASSERT_EQ(write(pattern(3000), 0), 3000);
    EXPECT_EQ(FIGetMemberLength(*member), 3000);
    EXPECT_EQ(member->desc.data_list.block_count, 3u);
    // 3000 is 1004 + 1004 + 992, so the third block is partly used.
    const uint16_t used[] = {1004, 1004, 992};
    for (int32_t index = 0; index < 3; ++index) {
        BlockImage image = data_block(index);
        DataBlockHeader header = read_data_block_header(image);
        EXPECT_EQ(block_tag_of(image), block_tag::member_data);
        EXPECT_EQ(header.index, uint32_t(index));
        EXPECT_EQ(header.used_or_id_high, used[index]);
        EXPECT_EQ(header.id_low, member->member & 0xFFFF);
    }
}

TEST_F(StreamTest, ByteFiveThousandLiesInBlockFourAtNineHundredEightyFour)
{
    std::string bytes = pattern(6000);
    ASSERT_EQ(write(bytes, 0), 6000);
    BlockImage image = data_block(4);
    // 5000 = 4 * 1004 + 984, counted from the end of the block's header.
    EXPECT_EQ(char(image[block_header_size + 984]), bytes[5000]);
}

TEST_F(StreamTest, WritingPastTheEndFillsTheGapWithZeros)
{
    // The result counts the one byte given, not the 5000 zeros that fill the gap before it.
    ASSERT_EQ(write("x", 5000), 1);
    EXPECT_EQ(FIGetMemberLength(*member), 5001);
    // Filled with question marks, so the zeros compared below must have come from the read.
    std::string bytes(5001, '?');
    ASSERT_EQ(FIReadMember(*member, bytes.data(), 5001, fa_from_start, 0), 5001);
    EXPECT_EQ(bytes, std::string(5000, '\0') + "x");
}

TEST_F(StreamTest, AShortReadAtTheEndSaysEndOfFile)
{
    ASSERT_EQ(write(pattern(2500), 0), 2500);
    char buffer[100];
    // Starts at 2490, which leaves 10 of the 100 bytes asked for.
    EXPECT_EQ(FIReadMember(*member, buffer, 100, fa_from_end, -10), 10);
    EXPECT_EQ(FIMemberLastError(nullptr), FA_ERR_EOF);
    EXPECT_EQ(FIMemberLastError(member), FA_ERR_EOF);
    EXPECT_EQ(FISetMemberPosition(*member, fa_from_start, 2500), 0);
    // The place just after the last byte is a valid position, but one further is not, although a
    // write may start beyond the end.
    EXPECT_EQ(FISetMemberPosition(*member, fa_from_start, 2501), FA_ERR_EOF);
    // Going back 3000 in a member of 2500 bytes lands before its start, which is a bad parameter
    // rather than an end of file.
    EXPECT_EQ(FISetMemberPosition(*member, fa_from_position, -3000), GEN_ERR_BAD_PARAM);
}

TEST_F(StreamTest, OverwritingInsideKeepsTheLengthAndReadsBack)
{
    std::string bytes = pattern(4000);
    ASSERT_EQ(write(bytes, 0), 4000);
    // Bytes 1000 to 1003 end the first block and the other four start the second.
    ASSERT_EQ(write("ABCDEFGH", 1000), 8); // across the first block's end
    bytes.replace(1000, 8, "ABCDEFGH");
    EXPECT_EQ(FICloseMember(member), 0);
    member = nullptr;
    EXPECT_EQ(read_member("dati"), bytes);
}

TEST_F(StreamTest, AFullRootIsPushedDownAndGetsASibling)
{
    ASSERT_EQ(write(pattern(1004 * 247), 0), 1004 * 247);
    // Noted before the next write, which gives the list a new root in another block.
    BlockOffset first_root = member->desc.data_list.root;
    BlockImage full_image = block(first_root);
    EXPECT_EQ(ListBlock(full_image.data()).count(), 247);
    // The 247 data blocks fill the single list block exactly, so this one byte needs a 248th and
    // forces a second level.
    ASSERT_EQ(write("z", 1004 * 247), 1);
    ASSERT_EQ(FIFlushMember(*member), 0);
    const FIDataList& list = member->desc.data_list;
    // ListBlock works on the image's bytes, so each image is a named local that outlives its view.
    BlockImage root_image = block(list.root);
    ListBlock root(root_image.data());
    EXPECT_EQ(root.tag(), block_tag::list_root);
    EXPECT_FALSE(root.lowest());
    // Each pointer of the root covers 247 data blocks: index 247 falls under pointer 1, as entry 0
    // there.
    EXPECT_EQ(root.span(), 247u);
    ASSERT_EQ(root.count(), 2);
    EXPECT_EQ(root.pointer(0), first_root);
    BlockImage old_image = block(first_root), sibling_image = block(root.pointer(1));
    ListBlock old_root(old_image.data()), sibling(sibling_image.data());
    // The old root stays in its block and becomes an ordinary list block with the new root as
    // parent.
    EXPECT_EQ(old_root.tag(), block_tag::list_block);
    EXPECT_EQ(old_root.parent(), list.root);
    EXPECT_EQ(sibling.tag(), block_tag::list_block);
    EXPECT_EQ(sibling.base(), 247u);
    EXPECT_EQ(sibling.count(), 1);
    EXPECT_EQ(list.tail, root.pointer(1));
    EXPECT_EQ(list.block_count, 248u);
    FICheckReport report;
    EXPECT_EQ(FICheckMemberList(archive, list.root, 0, report, nullptr, 0), 0);
}

TEST_F(StreamTest, FindingPastTheLastDataBlock)
{
    ASSERT_EQ(write(pattern(3000), 0), 3000);
    const FIDataList& list = member->desc.data_list;
    BlockOffset offset = 0;
    // Index 3 is one past the last block. It is a valid answer as long as no offset is asked for,
    // because no block lies there yet.
    EXPECT_EQ(FIFindDataBlock(archive, list, 3, nullptr, nullptr), 3); // the append place
    EXPECT_EQ(FIFindDataBlock(archive, list, 3, nullptr, &offset), GEN_ERR_BAD_POSITION);
    EXPECT_EQ(FIFindDataBlock(archive, list, last_data_block, nullptr, nullptr), 3);
    EXPECT_EQ(FIFindDataBlock(archive, list, 4, nullptr, &offset), GEN_ERR_OUT_OF_RANGE);
}

TEST_F(StreamTest, TheLengthSurvivesReopening)
{
    std::string bytes = pattern(12345);
    ASSERT_EQ(write(bytes, 0), 12345);
    EXPECT_EQ(FICloseMember(member), 0);
    member = nullptr;
    reopen();
    EXPECT_EQ(desc_of("dati").length, 12345u);
    // Created as "dati" and found as "DATI": names are matched without regard to case.
    EXPECT_EQ(read_member("DATI"), bytes);
}

TEST_F(StreamTest, AnIndexMemberHasNoStream)
{
    ASSERT_EQ(FICreateIndexMember(archive, "indice", Tag("INDX")), 0);
    // The stream call gives null and leaves its reason under the null handle. FIOpenMember does
    // open the member, and its trees are then made through that handle.
    EXPECT_EQ(FIOpenMemberStream(archive, "indice", fa_read), nullptr);
    EXPECT_EQ(FIMemberLastError(nullptr), GEN_ERR_NULL_POINTER);
    FIMemberHandle* index = FIOpenMember(archive, "indice", fa_read);
    ASSERT_EQ(FIMemberLastError(index), 0);
    EXPECT_EQ(FICreateMemberTree(*index, 0, 0, key_type_text, 0, 0), 0);
    EXPECT_EQ(FICloseMember(index), 0);
    FITreeDesc desc;
    EXPECT_EQ(FIGetMemberTreeDesc(archive, "indice", 0, desc), 0);
    EXPECT_EQ(desc.key_type, key_type_text);
    EXPECT_EQ(FICheckMemberTrees(archive, "indice"), 0);
}

} // namespace
} // namespace velto::testing
