/*
 * Damages a closed container at chosen bytes and checks that the calls answer with errors instead
 * of hanging or reading on. write_and_close() notes in a Layout where the member's blocks lie, a
 * row of `damages` turns that into a file offset and new bytes, poke() writes them, and
 * expect_refused() tries the reopened file. A Layout holds good just for the file it was taken
 * from, so the table test makes a new container for each row.
 */
#include "member_fixture.h"

namespace velto::testing {
namespace {

// Where a written member lies, noted before the file is damaged.
struct Layout
{
    // The block that holds the member's descriptor; the rows below reach its length at +24 and its
    // list root at +46.
    BlockOffset area = 0;
    BlockOffset root = 0;
    BlockOffset first_data = 0;
    BlockOffset second_list = 0; // of a two-level list: its first lowest-level block
    BlockOffset directory = 0;
};

class DamageTest : public MemberTest
{
protected:
    // Everything is looked up through the open container, so close() comes last. Only after it can
    // poke() change the file without the open archive in between.
    Layout write_and_close(size_t length)
    {
        write_member("dati", pattern(length));
        Layout layout;
        FIMemberDesc desc = desc_of("dati", &layout.area);
        layout.root = desc.data_list.root;
        layout.directory = archive.main_area.image.trees[0].root;
        EXPECT_GE(FIFindDataBlock(archive, desc.data_list, 0, nullptr, &layout.first_data), 0);
        BlockImage root_image = block(layout.root);
        ListBlock root(root_image.data());
        // The root of a short list points straight at data blocks, and second_list then stays 0.
        // Damage to second_list therefore needs a member of more than 247 data blocks, such as
        // 1004 * 250 bytes.
        if (!root.lowest())
            layout.second_list = root.pointer(0);
        close();
        return layout;
    }
    // Whatever the damage, reading, checking, writing and deleting answer without hanging.
    void expect_refused(size_t length, bool check_sees)
    {
        // A container that no longer opens is refused already, and nothing is left open to close.
        if (failed(FIOpenMemberContainer(archive, spec(), 0)))
            return;
        FIMemberHandle* member = FIOpenMemberStream(archive, "dati", fa_read | fa_write);
        if (member) {
            std::string bytes(length, '\0');
            // The damaged member may still open, but then the read must come back short and leave
            // an error on the handle.
            EXPECT_LT(FIReadMember(*member, bytes.data(), int32_t(length), fa_from_start, 0),
                      int32_t(length));
            EXPECT_TRUE(failed(FIMemberLastError(member)));
            // The results of the write, the close and the delete are dropped: the test asks that
            // they return, whatever they answer.
            static_cast<void>(FIWriteMember(*member, "abc", 3, fa_from_end, 0));
            static_cast<void>(FICloseMember(member));
        } else {
            EXPECT_TRUE(failed(FIMemberLastError(nullptr)));
        }
        FICheckReport report;
        Result checked = FICheckMemberData(archive, "dati", walk_past_problems, report, nullptr, 0);
        if (check_sees) {
            EXPECT_TRUE(failed(checked));
        }
        static_cast<void>(FIDeleteMember(archive, "dati"));
        static_cast<void>(FICloseMemberContainer(archive));
    }
};

struct Damage
{
    const char* what;
    size_t length;
    // Functions rather than plain values, because the offsets are known only once the row's member
    // has been written.
    uint32_t (*offset)(const Layout&);
    std::vector<uint8_t> (*bytes)(const Layout&);
    bool check_sees = true; // the list check looks at data blocks only as far as reading them
};

const Damage damages[] = {
    {"directory entries", 3000, [](const Layout& l) { return l.directory + 20; },
     [](const Layout&) { return std::vector<uint8_t>(200, 0xFF); }},
    {"descriptor length", 3000, [](const Layout& l) { return l.area + 24; },
     [](const Layout&) { return be32(0x7FFFFFF0); }},
    {"descriptor root unaligned", 3000, [](const Layout& l) { return l.area + 46; },
     [](const Layout&) { return be32(0x12345); }},
    {"descriptor root on the main area", 3000, [](const Layout& l) { return l.area + 46; },
     [](const Layout&) { return be32(main_area_block); }},
    {"descriptor root past the end", 3000, [](const Layout& l) { return l.area + 46; },
     [](const Layout&) { return be32(0x40000000); }},
    {"descriptor root on a data block", 3000, [](const Layout& l) { return l.area + 46; },
     [](const Layout& l) { return be32(l.first_data); }},
    {"list count", 3000, [](const Layout& l) { return l.root + 22; },
     [](const Layout&) {
         // 0x270F is 9999, far above the 247 pointers of a full list block.
         return std::vector<uint8_t>{0x27, 0x0F};
     }},
    {"list level", 3000, [](const Layout& l) { return l.root + 20; },
     [](const Layout&) {
         return std::vector<uint8_t>{0x00, 0x07};
     }},
    {"list pointer on the area", 3000, [](const Layout& l) { return l.root + 36; },
     [](const Layout& l) { return be32(l.area); }},
    {"list pointer unaligned", 3000, [](const Layout& l) { return l.root + 40; },
     [](const Layout&) { return be32(0x777); }},
    {"data block index", 3000, [](const Layout& l) { return l.first_data + 12; },
     [](const Layout&) { return be32(9); }, false},
    {"data block self", 3000, [](const Layout& l) { return l.first_data + 4; },
     [](const Layout&) { return be32(4096); }},
    {"lowest list block made an upper one", 1004 * 250, [](const Layout& l) { return l.second_list + 20; },
     [](const Layout&) {
         // Zero makes this an upper block, so its pointers to data blocks are followed as if they
         // led to list blocks.
         return std::vector<uint8_t>{0x00, 0x00};
     }},
};

TEST_F(DamageTest, DamagedMembersGiveErrors)
{
    // SetUp left a container open under the same name; it must be closed before the loop creates
    // its own.
    close();
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        ASSERT_EQ(FICreateMemberContainer(nullptr, spec(), Tag("VELT"), Tag("ARCH")), 0);
        ASSERT_EQ(FIOpenMemberContainer(archive, spec(), 0), 0);
        Layout layout = write_and_close(damage.length);
        poke(damage.offset(layout), damage.bytes(layout));
        expect_refused(damage.length, damage.check_sees);
    }
}

TEST_F(DamageTest, ASelfLoopInTheListEndsTheWalk)
{
    Layout layout = write_and_close(1004 * 250);
    poke(layout.second_list + 20, {0x00, 0x00}); // an upper block now
    // The first pointer, at +36, now leads back to its own block. A walk that simply followed it
    // down would never reach a lowest block.
    poke(layout.second_list + 36, be32(layout.second_list));
    ASSERT_EQ(FIOpenMemberContainer(archive, spec(), 0), 0);
    FICheckReport report;
    EXPECT_EQ(FICheckMemberData(archive, "dati", walk_past_problems, report, nullptr, 0), GEN_ERR_DAMAGED);
    EXPECT_NE(report.problems, 0);
    FIMemberHandle* member = FIOpenMemberStream(archive, "dati", fa_read);
    ASSERT_NE(member, nullptr);
    std::string bytes(1004 * 250, '\0');
    // The read has to stop short of the 251000 bytes asked for.
    EXPECT_LT(FIReadMember(*member, bytes.data(), int32_t(bytes.size()), fa_from_start, 0), 1004 * 250);
    EXPECT_EQ(FIMemberLastError(member), GEN_ERR_DAMAGED);
    EXPECT_EQ(FICloseMember(member), 0);
}

TEST_F(DamageTest, ARootWithABaseIsReported)
{
    Layout layout = write_and_close(3000);
    // The base is the index of the first data block a list block covers, so a root, which starts
    // at block 0, cannot have base 7.
    poke(layout.root + 28, be32(7));
    ASSERT_EQ(FIOpenMemberContainer(archive, spec(), 0), 0);
    FICheckReport report;
    EXPECT_EQ(FICheckMemberData(archive, "dati", 0, report, nullptr, 0), GEN_ERR_DAMAGED);
    // Masked, so other problem bits may be set beside this one.
    EXPECT_EQ(report.problems & list_bad_base, list_bad_base);
    EXPECT_EQ(report.block, layout.root);
}

TEST_F(DamageTest, AWrongTagIsNamedInTheReport)
{
    Layout layout = write_and_close(3000);
    poke(layout.root, {'*', 'Q', 'Q', 'Q'});
    ASSERT_EQ(FIOpenMemberContainer(archive, spec(), 0), 0);
    FICheckReport report;
    EXPECT_EQ(FICheckMemberData(archive, "dati", 0, report, nullptr, 0), GEN_ERR_DAMAGED);
    // Compared whole, unlike the masked test above: the wrong tag must be the one problem
    // reported.
    EXPECT_EQ(report.problems, list_wrong_tag);
    EXPECT_EQ(Tag(report.expected), block_tag::list_root);
    EXPECT_EQ(Tag(report.found), Tag("*QQQ"));
}

} // namespace
} // namespace velto::testing
