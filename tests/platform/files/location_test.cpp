/*
 * Checks the FI layer, which gives one set of calls for files in a plain folder and for members of
 * a container. FIOpenContainer decides which it is and returns 0 for a folder or 1 for a
 * container; later calls take the location or a FileHandleBase and go either to the disk or to the
 * registered ContainerOps table. The container here is a fake that records some calls and serves
 * fixed bytes, so the test can see what was forwarded and in which order. The table and the
 * journal callback are shared by the process and are set back to null after use.
 */
#include "platform/files/location.h"
#include "platform/files/temp_folder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velto {
namespace {

using testing::TempFolder;

TEST(Locations, AFolderHoldsPlainFiles)
{
    TempFolder dir;
    dir.write("dati.txt", "riga");
    FILocation location;
    FileSpec folder = dir.spec();
    ASSERT_EQ(FIOpenContainer(&location, &folder, 0, false), 0);
    EXPECT_EQ(FIHasContainer(&location), 0);
    // Only a container can be dirty or be committed; on a folder these are invalid requests,
    // whereas asking for the stamp succeeds and gives 0.
    EXPECT_EQ(FILocationIsDirty(&location), GEN_ERR_INVALID_REQUEST);
    EXPECT_EQ(FICommitLocation(&location, 1), GEN_ERR_INVALID_REQUEST);
    // Starts at 9 so that the 0 expected below has to be written by the call.
    uint32_t stamp = 9;
    EXPECT_EQ(FIGetLocationStamp(&location, &stamp), 0);
    EXPECT_EQ(stamp, 0u);

    FileSpec name;
    // Only the last part of the name counts: the file appears in the open folder, not in
    // C:\altrove.
    ASSERT_EQ(name.set_name("C:\\altrove\\nuovo.dat"), 0);
    ASSERT_EQ(FICreateFileIn(&location, &name, Tag(), Tag()), 0);
    FileHandleBase* file = FIOpenFile(&location, &name, fa_read | fa_write);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FIWriteExactly(file, "abc", 3, fa_from_start, 0), 0);
    EXPECT_EQ(FIGetFileSize(file), 3);
    EXPECT_EQ(FISeekFile(file, fa_from_start, 1), 0);
    char out[4] = {};
    // From position 1 of 3 bytes only 2 are left. The short read is a count, with the reason in
    // the last error; FIReadExactly turns the same shortage into an error result.
    EXPECT_EQ(FIReadFile(file, out, 4, fa_from_position, 0), 2);
    EXPECT_EQ(FILastError(file, 0), FA_ERR_EOF);
    EXPECT_EQ(FIReadExactly(file, out, 4, fa_from_start, 0), FA_ERR_EOF);
    EXPECT_EQ(FIFlushFile(file), 0);
    EXPECT_EQ(FICloseFile(file), 0);
    EXPECT_EQ(dir.read("nuovo.dat"), "abc");
    EXPECT_EQ(FIDeleteFileIn(&location, &name), 0);

    char component[8];
    // nuovo.dat has 9 characters and the buffer takes 7 and a NUL. The result is the length
    // stored, not the size needed.
    EXPECT_EQ(FIGetLastPathComponent(&name, component, sizeof component), 7);
    // Colons and backslashes both separate parts, and the part after the last of them is taken.
    ASSERT_EQ(name.set_name("a:b\\c"), 0);
    EXPECT_EQ(FIGetLastPathComponent(&name, component, sizeof component), 1);
    EXPECT_STREQ(component, "c");
    EXPECT_EQ(FICloseContainer(&location), 0);
}

// A folder given as a path without its last backslash: its files are its own,
// not its parent's.
TEST(Locations, AFolderNamedByItsNameHoldsItsOwnFiles)
{
    TempFolder dir;
    std::filesystem::create_directory(dir.path() + "/sotto");
    FileSpec name;
    ASSERT_EQ(name.set_name("nuovo.dat"), 0);
    // A strict and a lenient open must agree when the folder exists.
    for (bool lenient : {false, true}) {
        FileSpec folder = dir.spec("sotto");
        FILocation location;
        ASSERT_EQ(FIOpenContainer(&location, &folder, 0, lenient), 0);
        ASSERT_EQ(FICreateFileIn(&location, &name, Tag(), Tag()), 0);
        EXPECT_TRUE(std::filesystem::exists(dir.path() + "/sotto/nuovo.dat")) << lenient;
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/nuovo.dat")) << lenient;
        // Both places are cleared so that the second round cannot pass or fail on files left by
        // the first. Removing a file that is not there is no error.
        std::filesystem::remove(dir.path() + "/sotto/nuovo.dat");
        std::filesystem::remove(dir.path() + "/nuovo.dat");
    }
}

TEST(Locations, StrictAndLenientOpens)
{
    TempFolder dir;
    dir.write("testo.txt", "non un contenitore");
    dir.write("archivio.bjm", "*BJM....");
    FILocation location;
    FileSpec text = dir.spec("testo.txt");
    EXPECT_EQ(FIOpenContainer(&location, &text, 0, false), GEN_ERR_BAD_FORMAT);
    // A lenient open of a file that is no container falls back to the folder the file lies in.
    ASSERT_EQ(FIOpenContainer(&location, &text, 0, true), 0);
    EXPECT_EQ(location.folder.folder_text(), dir.spec().folder_text());
    EXPECT_EQ(location.folder.name_text(), "");

    FileSpec missing = dir.spec("assente");
    EXPECT_EQ(FIOpenContainer(&location, &missing, 0, false), -2);
    // Lenient succeeds even when nothing is there and leaves the folder empty, so a 0 alone does
    // not mean that a folder was found.
    EXPECT_EQ(FIOpenContainer(&location, &missing, 0, true), 0);
    EXPECT_EQ(location.folder.folder_text(), "");

    FileSpec archive = dir.spec("archivio.bjm");
    EXPECT_EQ(FIIsContainerFile(&archive), 1);
    EXPECT_EQ(FIIsContainerFile(&text), 0);
    EXPECT_EQ(FIOpenContainer(&location, &archive, 0, false), GEN_ERR_UNSUPPORTED); // none registered
}

// A container that keeps one member in memory, to show what goes where.
struct Member : FileHandleBase
{
    // The member's whole content; its size is also the length that get_length reports.
    std::string bytes;
};
std::vector<std::string> calls;
// Holds the flags the fake's open was last given; -1 means it has not been called.
int open_flags_seen = -1;
// Just a recognisable non-null value. It must never be followed as a pointer, and the functions
// below ignore it.
FIContainer* const the_container = reinterpret_cast<FIContainer*>(0x10);

// Entries must stay in the order in which ContainerOps declares them, as designated initialisers
// require. Those set to null, such as write and set_position, are not needed by the test; a test
// that does need one has to fill it in first. The comma expressions record the call and then give
// 0.
const ContainerOps fake_ops = {
    .open = [](const FileSpec&, int flags, FIContainer** out) -> Result {
        open_flags_seen = flags;
        *out = the_container;
        return 0;
    },
    .close = [](FIContainer*) -> Result { return calls.push_back("close"), 0; },
    .flush = [](FIContainer*) -> Result { return calls.push_back("flush"), 0; },
    .is_dirty = [](FIContainer*) -> Result { return 1; },
    .commit = [](FIContainer*, uint32_t) -> Result { return 0; },
    .roll_back = [](FIContainer*) -> Result { return 0; },
    .get_stamp = [](FIContainer*, uint32_t* stamp) -> Result { return *stamp = 77, 0; },
    .create_member = [](FIContainer*, std::string_view name, Tag, Tag) -> Result {
        return calls.push_back("create " + std::string(name)), 0;
    },
    .delete_member = [](FIContainer*, std::string_view) -> Result { return 0; },
    .open_member = [](FIContainer*, std::string_view, int) -> FileHandleBase* {
        // Owned by whoever opened it until close_member deletes it. That function casts to Member
        // first, so it may be given no other kind of handle.
        auto* member = new Member;
        // Callers hold just a FileHandleBase, so the tag has to be in place before the handle is
        // given out.
        member->tag = member_stream_tag;
        member->bytes = "dal membro";
        return member;
    },
    .open_member_into = nullptr,
    .import_file = nullptr,
    .export_member = nullptr,
    .close_member = [](FileHandleBase* member) -> Result { return delete static_cast<Member*>(member), 0; },
    .set_position = nullptr,
    .get_position = nullptr,
    .get_length =
        [](FileHandleBase* member) {
            return static_cast<int32_t>(static_cast<Member*>(member)->bytes.size());
        },
    .read =
        [](FileHandleBase* member, void* buffer, int32_t count, int, int32_t) {
            // Origin and offset are ignored: every read starts at the first byte, which is enough
            // for the reads at position 0 made here.
            const std::string& bytes = static_cast<Member*>(member)->bytes;
            int32_t take = std::min(count, static_cast<int32_t>(bytes.size()));
            std::memcpy(buffer, bytes.data(), static_cast<size_t>(take));
            return take;
        },
    .write = nullptr,
    .flush_member = nullptr,
    .last_error = [](FileHandleBase*, int) -> Result { return -5; },
};

TEST(Locations, AContainerTakesItsMembersOnceRegistered)
{
    TempFolder dir;
    dir.write("archivio.bjm", "*BJM....");
    set_container_ops(&fake_ops);
    std::vector<std::pair<int, Result>> journal;
    // The journal callback is a plain function and cannot capture a local variable. It can name a
    // static one, so the vector is reached through this pointer.
    static std::vector<std::pair<int, Result>>* noted = nullptr;
    noted = &journal;
    set_location_journal([](Tag source, int kind, Result value) {
        EXPECT_EQ(source, Tag("FILS"));
        noted->emplace_back(kind, value);
        return Result{0};
    });

    calls.clear();
    FILocation location;
    FileSpec archive = dir.spec("archivio.bjm");
    ASSERT_EQ(FIOpenContainer(&location, &archive, 5, false), 1);
    EXPECT_EQ(open_flags_seen, fa_write); // a strict open asks for writing when any flag is given
    EXPECT_EQ(FIHasContainer(&location), 1);
    EXPECT_EQ(FILocationIsDirty(&location), 1);
    uint32_t stamp = 0;
    EXPECT_EQ(FIGetLocationStamp(&location, &stamp), 0);
    EXPECT_EQ(stamp, 77u);
    FileSpec out;
    // A member of a container has no path of its own on disk, so no FileSpec can be made for it.
    EXPECT_EQ(FIMakeFileSpecIn(&location, &out, &archive), GEN_ERR_BAD_PARAM);

    FileSpec name;
    // The sub folder is dropped: the container is asked to create RIGHE.DAT, as the recorded calls
    // show.
    ASSERT_EQ(name.set_name("sub\\RIGHE.DAT"), 0);
    EXPECT_EQ(FICreateFileIn(&location, &name, Tag(), Tag()), 0);
    FileHandleBase* member = FIOpenFile(&location, &name, fa_read);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(FIGetFileSize(member), 10);
    char text[16] = {};
    EXPECT_EQ(FIReadExactly(member, text, 10, fa_from_start, 0), 0);
    EXPECT_STREQ(text, "dal membro");
    // Only 10 of the 16 bytes come back, and the error is the -5 from the table's last_error, not
    // the end-of-file code a plain file gives.
    EXPECT_EQ(FIReadExactly(member, text, 16, fa_from_start, 0), -5);
    EXPECT_EQ(FICloseFile(member), 0);
    EXPECT_EQ(FIFlushLocation(&location), 0);
    EXPECT_EQ(FICloseContainer(&location), 0);

    // The flush asked for comes before the close, and closing adds no second flush.
    EXPECT_EQ(calls, (std::vector<std::string>{"create RIGHE.DAT", "flush", "close"}));
    // The whole session makes two journal entries; creating, reading and flushing add none.
    EXPECT_EQ(journal, (std::vector<std::pair<int, Result>>{{12, 1}, {13, 0}}));
    // Must be undone before the test ends, because noted points at a vector that is destroyed with
    // it.
    set_location_journal(nullptr);
    set_container_ops(nullptr);
}

} // namespace
} // namespace velto
