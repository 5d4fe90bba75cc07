/*
 * Uses a member container through the general location calls, so that creating, importing,
 * exporting and deleting files at the location acts on members of one archive file. SetUp makes
 * and opens the location, and the tests name their files through member(), which adds a folder
 * that must not matter. read() returns either the content or the error number in angle brackets,
 * so a missing file is compared like any text.
 */
#include "member_fixture.h"
#include "platform/files/location.h"
#include "storage/member/package.h"

namespace velto::testing {
namespace {

// A location made and opened the way the program does it once the package has started.
class MemberLocation : public ContainerTest
{
protected:
    void SetUp() override
    {
        // The test folder comes first, because spec() names a file inside it.
        ContainerTest::SetUp();
        static_cast<void>(FIInit());
        archive_ = spec("archivio.vlt");
        ASSERT_EQ(FICreateLocation(&archive_, location_container, Tag("VELT"), Tag("ARCH")), 0);
        // Success is 1 here, not the 0 that most calls around it give.
        ASSERT_EQ(FIOpenContainer(&location_, &archive_, 1, false), 1);
    }
    void TearDown() override
    {
        // Undoes SetUp backwards: the location closes while the package still runs, and the folder
        // goes last.
        EXPECT_EQ(FICloseContainer(&location_), 0);
        static_cast<void>(FIEndPackage());
        ContainerTest::TearDown();
    }
    // A name whose folder part the location ignores.
    FileSpec member(std::string_view name) const
    {
        FileSpec spec;
        EXPECT_EQ(FAPathToFileSpec(&spec, std::string("altrove\\") + std::string(name), true), 0);
        return spec;
    }
    std::string read(std::string_view name)
    {
        FileSpec named = member(name);
        FileHandleBase* file = FIOpenFile(&location_, &named, fa_read);
        if (!file)
            return "<" + std::to_string(FILastError(nullptr, last_error_of_member)) + ">";
        std::string bytes(size_t(FIGetFileSize(file)), '\0');
        EXPECT_EQ(FIReadExactly(file, bytes.data(), int32_t(bytes.size()), fa_from_start, 0), 0);
        EXPECT_EQ(FICloseFile(file), 0);
        return bytes;
    }
    void write_plain(const std::string& name, const std::string& bytes)
    {
        std::ofstream(path(name), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }

    FileSpec archive_;
    FILocation location_;
};

TEST_F(MemberLocation, ALocationMadeAsAContainerKeepsItsFilesAsMembers)
{
    EXPECT_EQ(FIIsContainerFile(&archive_), 1);
    FileSpec named = member("clienti.dat");
    ASSERT_EQ(FICreateFileIn(&location_, &named, Tag("VELT"), Tag("DATI")), 0);
    FileHandleBase* file = FIOpenFile(&location_, &named, fa_read | fa_write);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->tag, member_stream_tag);
    EXPECT_EQ(FIWriteExactly(file, "Rossi", 5, fa_from_start, 0), 0);
    EXPECT_EQ(FICloseFile(file), 0);
    EXPECT_EQ(read("clienti.dat"), "Rossi");
    EXPECT_FALSE(std::filesystem::exists(path("clienti.dat")));

    FIMemberDesc desc;
    // Goes past the location to the container itself. The bare name finds the member, so the
    // folder was dropped when it was created.
    ASSERT_EQ(FIGetMemberDesc(member_container_of(*location_.container), "clienti.dat", desc, nullptr), 0);
    EXPECT_EQ(desc.type, Tag("DATI"));
}

TEST_F(MemberLocation, ImportingMakesTheMemberAndReplacingMakesItAgain)
{
    write_plain("primo.txt", "prima versione");
    write_plain("secondo.txt", "seconda");
    FileSpec first = spec("primo.txt");
    FileSpec second = spec("secondo.txt");
    FileSpec named = member("note.txt");

    ASSERT_EQ(FIImportFileIn(&location_, &named, &first, 0, nullptr, 0), 0);
    EXPECT_EQ(read("note.txt"), "prima versione");
    // Without copy_replace an existing name is refused, and the read after it shows the old
    // content untouched.
    EXPECT_EQ(FIImportFileIn(&location_, &named, &second, 0, nullptr, 0), GEN_ERR_DUPLICATE);
    EXPECT_EQ(read("note.txt"), "prima versione");
    // "seconda" is shorter than "prima versione", so a replacement that merely overwrote the start
    // would leave a tail behind.
    ASSERT_EQ(FIImportFileIn(&location_, &named, &second, copy_replace, nullptr, 0), 0);
    EXPECT_EQ(read("note.txt"), "seconda");
    FileSpec fresh = member("nuovo.txt");
    // Replacing a name that is not there creates it, whereas FIImportFile with import_delete_first
    // answers member_not_found.
    ASSERT_EQ(FIImportFileIn(&location_, &fresh, &first, copy_replace, nullptr, 0), 0);
    EXPECT_EQ(read("nuovo.txt"), "prima versione");

    FileSpec out = spec("esportato.txt");
    ASSERT_EQ(FIExportFileFrom(&location_, &out, &named, 0, nullptr, 0), 0);
    std::ifstream in(path("esportato.txt"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "seconda");

    ASSERT_EQ(FIDeleteFileIn(&location_, &named), 0);
    // The text read() builds for a failed open, here with error -2.
    EXPECT_EQ(read("note.txt"), "<-2>");
}

} // namespace
} // namespace velto::testing
