/*
 * Takes named members of a container through creating, listing, truncating, deleting and walking,
 * and looks at the stored blocks as well as the results. Descriptors and blocks are read back from
 * the container after each change, so the tests check what was recorded and not just what a call
 * returned. Open handles matter throughout: they hold off deletion and truncation, and closing the
 * container has to finish their work.
 */
#include "member_fixture.h"

namespace velto::testing {
namespace {

using MemberContainerTest = MemberTest;

TEST_F(MemberContainerTest, NamesAreComparedWithoutRegardToCase)
{
    ASSERT_EQ(FICreateMember(archive, "Clienti", 1, Tag("TEXT")), 0);
    EXPECT_EQ(FICreateMember(archive, "CLIENTI", 1, Tag("TEXT")), GEN_ERR_DUPLICATE);
    EXPECT_EQ(archive.last_error, GEN_ERR_DUPLICATE);
    FIMemberDesc desc;
    EXPECT_EQ(FIGetMemberDesc(archive, "fornitori", desc, nullptr), member_not_found);
    EXPECT_EQ(FIDeleteMember(archive, "fornitori"), member_not_found);
    EXPECT_EQ(FITruncateMember(archive, "fornitori"), member_not_found);
}

TEST_F(MemberContainerTest, MembersAreListedInOrderAndAgainAfterRewinding)
{
    // Created as b, a, c but listed as abc, so the order does not depend on creation. Reopening
    // first makes the listing start from the stored container.
    for (const char* name : {"b", "a", "c"})
        ASSERT_EQ(FICreateMember(archive, name, 3, Tag("TEXT")), 0);
    reopen();
    std::string names;
    FIMemberInfo info;
    while (succeeded(FINextMember(archive, info)))
        names += info.name_text();
    EXPECT_EQ(names, "abc");
    // Once the end is reached the listing stays there until it is rewound.
    EXPECT_EQ(FINextMember(archive, info), FI_ERR_END);
    ASSERT_EQ(FIRewindMembers(archive), 0);
    ASSERT_EQ(FINextMember(archive, info), 0);
    EXPECT_EQ(info.name_text(), "a");
    EXPECT_EQ(info.desc.type, Tag("TEXT"));
    EXPECT_EQ(info.desc.kind, 3);
    // A member that has never been written to already has a root block.
    EXPECT_NE(info.desc.data_list.root, 0u);
}

TEST_F(MemberContainerTest, TheDescriptorIsStoredBigEndianInTheArea)
{
    write_member("dati", pattern(5000));
    BlockOffset id = 0;
    FIMemberDesc desc = desc_of("dati", &id);
    BlockImage area = block(id);
    // The descriptor begins right after the block header. The offsets below are places in the
    // stored format, so shifting a field would make existing containers unreadable.
    const std::byte* stored = area.data() + block_header_size;
    EXPECT_EQ(Tag(load_be32(stored)), Tag("TEXT"));
    EXPECT_EQ(load_be32(stored + 4), 5000u);
    EXPECT_EQ(load_be16(stored + 8), 1);
    EXPECT_EQ(load_be32(stored + 26), desc.data_list.root);
    EXPECT_EQ(load_be32(stored + 30), data_block_bytes);
    EXPECT_EQ(load_be32(stored + 34), 0xFFFFFFFFu);
    EXPECT_EQ(load_be32(stored + 46), 5u);
    EXPECT_EQ(decode_member_desc(stored), desc);
    EXPECT_EQ(encode_member_desc(desc), [&] {
        MemberDescBytes bytes;
        std::copy_n(stored, member_desc_size, bytes.begin());
        return bytes;
    }());
}

TEST_F(MemberContainerTest, TruncatingLeavesOneEmptyRoot)
{
    write_member("dati", pattern(5000));
    FIMemberDesc before = desc_of("dati");
    ASSERT_EQ(FITruncateMember(archive, "dati"), 0);
    FIMemberDesc after = desc_of("dati");
    EXPECT_EQ(after.length, 0u);
    EXPECT_EQ(after.data_list.block_count, 0u);
    // Truncating leaves the modified value as it was.
    EXPECT_EQ(after.modified, before.modified);
    // The image needs a name of its own because the ListBlock is made from a pointer to its bytes.
    BlockImage root_image = block(after.data_list.root);
    ListBlock root(root_image.data());
    EXPECT_EQ(root.count(), 0);
    EXPECT_EQ(root.tag(), block_tag::list_root);
    EXPECT_EQ(read_member("dati"), "");
}

TEST_F(MemberContainerTest, DeletingFreesEveryBlockForTheNextMember)
{
    write_member("vecchio", pattern(300000));
    // Taken before the deletion. If a new member of the same length leaves the end where it was,
    // the freed blocks were given out again and the container did not grow.
    uint32_t end = archive.header.now.allocated_end;
    ASSERT_EQ(FIDeleteMember(archive, "vecchio"), 0);
    FIMemberDesc gone;
    EXPECT_EQ(FIGetMemberDesc(archive, "vecchio", gone, nullptr), member_not_found);
    write_member("nuovo", pattern(300000, 3));
    EXPECT_EQ(archive.header.now.allocated_end, end);
    EXPECT_EQ(read_member("nuovo"), pattern(300000, 3));
}

// An open handle keeps its own copy of the descriptor and holds a data block
// pinned: freeing the member under it would leave it writing into blocks that
// another member has since been given.
TEST_F(MemberContainerTest, AMemberStillOpenIsNeitherDeletedNorTruncated)
{
    write_member("dati", pattern(5000));
    // Either kind of handle holds off the three calls, even the second one, which is open for
    // reading only.
    for (bool stream : {true, false}) {
        FIMemberHandle* member = stream ? FIOpenMemberStream(archive, "dati", fa_read | fa_write)
                                        : FIOpenMember(archive, "dati", fa_read);
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(FIDeleteMember(archive, "dati"), GEN_ERR_IN_USE);
        EXPECT_EQ(FITruncateMember(archive, "dati"), GEN_ERR_IN_USE);
        EXPECT_EQ(FIDeleteMemberTrees(archive, "dati", -1), GEN_ERR_IN_USE);
        EXPECT_EQ(archive.last_error, GEN_ERR_IN_USE);
        EXPECT_EQ(FICloseMember(member), 0);
    }
    EXPECT_EQ(read_member("dati"), pattern(5000));
    // With the handles closed, the same calls go through.
    ASSERT_EQ(FITruncateMember(archive, "dati"), 0);
    EXPECT_EQ(FIDeleteMember(archive, "dati"), 0);
}

TEST_F(MemberContainerTest, OpenStreamsAreClosedWithTheContainer)
{
    ASSERT_EQ(FICreateMember(archive, "dati", 1, Tag("TEXT")), 0);
    FIMemberHandle* member = FIOpenMemberStream(archive, "dati", fa_read | fa_write);
    ASSERT_NE(member, nullptr);
    ASSERT_EQ(FIWriteMember(*member, "ciao", 4, fa_from_start, 0), 4);
    EXPECT_EQ(FIMemberContainerIsDirty(archive), 0); // a write-through container has written it
    // The member handle is still open here and is not used again: closing the container has to
    // deal with it, and the text must be there after the next opening.
    close();
    ASSERT_EQ(FIOpenMemberContainer(archive, spec(), 0), 0);
    EXPECT_EQ(read_member("dati"), "ciao");
}

TEST_F(MemberContainerTest, WalkingAMemberShowsItsAreaAndTrees)
{
    write_member("dati", pattern(10));
    FICheckReport report;
    std::vector<MemberEvent> events;
    // Without captures the lambda can serve as a plain callback, so the vector travels through the
    // user parameter.
    auto record = [](MemberEvent event, Param user, const MemberVisit&) -> Result {
        reinterpret_cast<std::vector<MemberEvent>*>(user)->push_back(event);
        return 0;
    };
    ASSERT_EQ(FIWalkMember(archive, "dati", report, record, param_of(&events)), 0);
    EXPECT_EQ(events, (std::vector<MemberEvent>{MemberEvent::member, MemberEvent::trees}));
    EXPECT_EQ(report.list_root, desc_of("dati").data_list.root);
    // The callback only appends, so the events of the first walk must be removed before the
    // second. Ten bytes then give one list block and one data block.
    events.clear();
    ASSERT_EQ(FICheckMemberData(archive, "dati", 0, report, record, param_of(&events)), 0);
    EXPECT_EQ(events, (std::vector<MemberEvent>{MemberEvent::list_block, MemberEvent::data_block}));
}

} // namespace
} // namespace velto::testing
