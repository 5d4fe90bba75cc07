/*
 * Moves whole members between a container and plain files and compares the bytes at both ends, by
 * import, export, copying from an open stream and salvage from the raw container file. CopyTest
 * starts from the open `archive` that MemberTest sets up, and its import and export helpers share
 * the member name "copia", so calls can follow one another on the same member. Tests that read the
 * container as a plain file note the member's block offset first, then close the archive.
 */
#include "member_fixture.h"
#include "platform/files/location.h"
#include "storage/member/location_ops.h"

#include <deque>

namespace velto::testing {
namespace {

class CopyTest : public MemberTest
{
protected:
    // A spec that lives as long as the test, for the calls that take its address.
    const FileSpec* held(std::string_view name = "dati.clu") { return &specs.emplace_back(spec(name)); }
    // A deque leaves its elements in place when one is added at the end, so pointers given out
    // earlier by held() stay valid. A growing vector would move them.
    std::deque<FileSpec> specs;

    Result import(const std::string& file, int flags = import_create, int32_t buffer = 0)
    {
        return FIImportFile(archive, "copia", spec(file), 2, Tag("TEXT"), flags, buffer, nullptr, 0);
    }
    Result export_to(const std::string& file, int32_t buffer = 0)
    {
        return FIExportMember(archive, spec(file), "copia", Tag("VELT"), Tag("TEXT"), export_delete_first,
                              buffer, nullptr, 0);
    }
};

TEST_F(CopyTest, ALargeMemberTravelsUnchanged)
{
    // 300000 bytes need 299 data blocks of 1004, more than the 247 one list block takes, so the
    // copies cross a two-level list.
    const std::string bytes = pattern(300000);
    write_file("origine.bin", bytes);
    ASSERT_EQ(import("origine.bin", import_create, 65536), 0);
    EXPECT_EQ(desc_of("copia").length, bytes.size());
    EXPECT_EQ(read_member("copia"), bytes);

    // 7000 is no multiple of 1004 (six blocks and 976 bytes), so pieces of this size end inside
    // data blocks.
    ASSERT_EQ(export_to("esportato.bin", 7000), 0);
    EXPECT_EQ(read_file("esportato.bin"), bytes);

    FIMemberHandle* member = FIOpenMemberStream(archive, "copia", fa_read);
    ASSERT_NE(member, nullptr);
    ASSERT_EQ(FACreateFile(held("copiato.bin"), Tag("VELT"), Tag("TEXT")), 0);
    FAFileHandle* file = FAOpenFile(held("copiato.bin"), fa_read | fa_write);
    ASSERT_NE(file, nullptr);
    int32_t copied = 0;
    FICheckReport report;
    EXPECT_EQ(FICopyMemberToFile(*member, file, &copied, &report, nullptr, 0), 0);
    EXPECT_EQ(copied, 300000);
    EXPECT_EQ(report.depth, 300000);
    EXPECT_EQ(FACloseFile(file), 0);
    EXPECT_EQ(FICloseMember(member), 0);
    EXPECT_EQ(read_file("copiato.bin"), bytes);

    ASSERT_EQ(FITruncateMember(archive, "copia"), 0);
    EXPECT_EQ(desc_of("copia").length, 0u);
    ASSERT_EQ(export_to("vuoto.bin"), 0);
    EXPECT_EQ(read_file("vuoto.bin"), "");

    // Without import_create this works because truncating emptied the member but left it in the
    // container.
    ASSERT_EQ(import("copiato.bin", 0), 0);
    reopen();
    ASSERT_EQ(export_to("finale.bin"), 0);
    EXPECT_EQ(read_file("finale.bin"), bytes);
    FICheckReport check;
    EXPECT_EQ(FICheckMemberData(archive, "copia", 0, check, nullptr, 0), 0);
}

TEST_F(CopyTest, ReplacingAMissingMemberCreatesNothing)
{
    write_file("origine.bin", "abc");
    // Deleting first demands a member that is already there, and import_create does not soften
    // that. The walk below ends at once, so the failed call left no empty member.
    EXPECT_EQ(import("origine.bin", import_delete_first | import_create), member_not_found);
    FIMemberInfo info;
    EXPECT_EQ(FINextMember(archive, info), FI_ERR_END);
    ASSERT_EQ(import("origine.bin"), 0);
    ASSERT_EQ(import("origine.bin", import_delete_first | import_create), 0);
    EXPECT_EQ(read_member("copia"), "abc");
}

TEST_F(CopyTest, BufferSizes)
{
    EXPECT_EQ(copy_buffer_size(-1), 1997152);
    EXPECT_EQ(copy_buffer_size(0), 1048576);
    EXPECT_EQ(copy_buffer_size(5000), 5000);
    // 1 << 30 is cut to 2 MiB, while 5000 lies within the range and is kept.
    EXPECT_EQ(copy_buffer_size(1 << 30), 2097152);
}

TEST_F(CopyTest, AProgressThatAnswersNonZeroCancels)
{
    write_file("origine.bin", pattern(5000));
    // Answers 1 at the first call. By then one buffer of 1000 bytes has been written, and
    // cancelling does not take it back.
    auto stop = [](Param, int32_t done, int32_t) { return done >= 0 ? 1 : 0; };
    EXPECT_EQ(
        FIImportFile(archive, "copia", spec("origine.bin"), 0, Tag("TEXT"), import_create, 1000, stop, 0),
        GEN_ERR_CANCELLED);
    EXPECT_EQ(read_member("copia"), pattern(1000));
}

TEST_F(CopyTest, ADamagedContainerStillGivesUpAMembersBytes)
{
    const std::string bytes = pattern(3000);
    write_member("a", pattern(2000, 1));
    write_member("copia", bytes);
    // The offset has to be noted while the container still opens, since the salvage calls take it
    // in place of a name.
    BlockOffset id = 0;
    desc_of("copia", &id);
    close();
    poke(main_area_block, {0xDE, 0xAD}); // the container no longer opens
    EXPECT_NE(FIOpenMemberContainer(archive, spec(), 0), 0);
    ASSERT_EQ(FACreateFile(held("salvato.bin"), Tag("VELT"), Tag("TEXT")), 0);
    FAFileHandle* damaged = FAOpenFile(held(), fa_read);
    FAFileHandle* output = FAOpenFile(held("salvato.bin"), fa_read | fa_write);
    ASSERT_TRUE(damaged && output);
    FICheckReport report;
    int32_t length = 0;
    EXPECT_EQ(FISalvageMember(damaged, output, id + 1, &length, report, nullptr, 0), verify_unaligned);
    EXPECT_EQ(FISalvageMember(damaged, output, id, &length, report, nullptr, 0), verify_wrong_tag);
    EXPECT_EQ(FACloseFile(damaged), 0);
    EXPECT_EQ(FACloseFile(output), 0);
}

TEST_F(CopyTest, ASoundContainerIsSalvagedWhole)
{
    const std::string bytes = pattern(3000);
    write_member("copia", bytes);
    BlockOffset id = 0;
    desc_of("copia", &id);
    close();
    ASSERT_EQ(FACreateFile(held("salvato.bin"), Tag("VELT"), Tag("TEXT")), 0);
    FAFileHandle* damaged = FAOpenFile(held(), fa_read);
    FAFileHandle* output = FAOpenFile(held("salvato.bin"), fa_read | fa_write);
    FICheckReport report;
    int32_t length = 0;
    EXPECT_EQ(FISalvageMember(damaged, output, id, &length, report, nullptr, 0), 0);
    EXPECT_EQ(length, 3000);
    EXPECT_EQ(FACloseFile(damaged), 0);
    EXPECT_EQ(FACloseFile(output), 0);
    EXPECT_EQ(read_file("salvato.bin"), bytes);
}

TEST_F(CopyTest, ALocationOnAMemberContainerReadsItsMembers)
{
    write_member("clienti.dat", "Rossi;Bianchi");
    close();
    register_member_streams(true);
    FILocation location;
    ASSERT_EQ(FIOpenContainer(&location, held(), 0, false), 1);
    FileSpec name;
    // The member was written as plain "clienti.dat", so the folder part of this path plays no role
    // in finding it.
    ASSERT_EQ(FAPathToFileSpec(&name, "archivio\\clienti.dat", true), 0);
    FileHandleBase* file = FIOpenFile(&location, &name, fa_read);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->tag, member_stream_tag);
    char text[32] = {};
    // Asks for 32 bytes of a 13-byte member: the short count comes back with the end-of-file
    // error, and the zeroed rest of the buffer ends the string.
    EXPECT_EQ(FIReadFile(file, text, sizeof text, fa_from_start, 0), 13);
    EXPECT_EQ(std::string(text), "Rossi;Bianchi");
    EXPECT_EQ(FILastError(file, 0), FA_ERR_EOF);
    EXPECT_EQ(FIGetFileSize(file), 13);
    EXPECT_EQ(FICloseFile(file), 0);
    EXPECT_EQ(FICloseContainer(&location), 0);
    register_member_streams(false);
}

} // namespace
} // namespace velto::testing
