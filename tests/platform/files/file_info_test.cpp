/*
 * Checks file information, copying, unique names and archive targets against real files in a
 * temporary folder. A test builds a FileSpec with dir.spec, hands its address to an FA call and
 * compares the returned code, then looks at the disk where the call should have changed it. The
 * copy test also steers the call through callbacks, one of which gets the address of a counter as
 * its user parameter. The container creator of the last test is shared state and goes back to null
 * at the end.
 */
#include "platform/files/file_access.h"
#include "platform/files/file_info.h"
#include "platform/files/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace velto {
namespace {

using testing::TempFolder;

TEST(FileInfo, KindsSizesTimesAndTypes)
{
    TempFolder dir;
    dir.write("Report.txt", "12345");
    FileInfo info;
    FileSpec spec = dir.spec("Report.txt");
    ASSERT_EQ(FAGetFileInfo(&spec, &info), 0);
    EXPECT_EQ(info.size_low, 5u);
    EXPECT_EQ(info.type, Tag("TXT "));
    EXPECT_EQ(info.flags, 0);
    // Seconds since 1904: a file written now lies between 2020 and 2031.
    EXPECT_GT(info.modified, 3'660'681'600u);
    // Both bounds exceed 2,147,483,647, so the count has to stay unsigned.
    EXPECT_LT(info.modified, 4'102'444'800u);

    FileInfo opened;
    // Asking by opening gives the same size but leaves the type empty.
    ASSERT_EQ(FAGetFileInfoByOpening(&spec, &opened), 0);
    EXPECT_EQ(opened.size_low, 5u);
    EXPECT_EQ(opened.type, Tag());

    EXPECT_EQ(FAGetFileKind(&spec), file_kind_file);
    FileSpec folder = dir.spec();
    EXPECT_EQ(FAGetFileKind(&folder), file_kind_folder);
    ASSERT_EQ(FAGetFileInfo(&folder, &info), 0);
    EXPECT_EQ(info.flags & file_is_folder, file_is_folder);
    FileSpec missing = dir.spec("nulla.txt");
    // A missing file is an ordinary answer from FAGetFileKind but error -2 from FAGetFileInfo; a
    // missing folder on the way makes even the kind an error, -3.
    EXPECT_EQ(FAGetFileKind(&missing), file_kind_none);
    EXPECT_EQ(FAGetFileInfo(&missing, &info), -2);
    FileSpec no_folder = dir.spec("manca\\nulla.txt");
    EXPECT_EQ(FAGetFileKind(&no_folder), -3);
}

// The user value must be the address of a live int. Returning 0 lets the copy go on, while the 1
// returned by the stop callback further down ends it.
int count_calls(Param user, int32_t, int32_t)
{
    ++*reinterpret_cast<int*>(user);
    return 0;
}

TEST(FileCopy, CopiesInChunksAppendsAndReplaces)
{
    TempFolder dir;
    std::string bytes;
    // i * 7 cut to one byte takes all 256 values before it repeats, so zeros and line ends must
    // survive the copy.
    for (int i = 0; i < 5000; ++i)
        bytes += static_cast<char>(i * 7);
    dir.write("origine.dat", bytes);
    FileSpec source = dir.spec("origine.dat");
    FileSpec copy = dir.spec("copia.dat");
    int calls = 0;
    ASSERT_EQ(FACopyFile(&copy, &source, copy_carry_info, 1024, count_calls, param_of(&calls)), 0);
    EXPECT_EQ(dir.read("copia.dat"), bytes);
    EXPECT_EQ(calls, 1 + 5); // the start, then four full chunks and the short last one

    // Without append or replace an existing target is refused and keeps its bytes, as the exactly
    // doubled content after the append shows.
    EXPECT_EQ(FACopyFile(&copy, &source, 0, 0, nullptr, 0), -80);
    ASSERT_EQ(FACopyFile(&copy, &source, copy_append, 0, nullptr, 0), 0);
    EXPECT_EQ(dir.read("copia.dat"), bytes + bytes);
    ASSERT_EQ(FACopyFile(&copy, &source, copy_replace, -1, nullptr, 0), 0);
    EXPECT_EQ(dir.read("copia.dat"), bytes);

    auto stop = [](Param, int32_t, int32_t) { return 1; };
    FileSpec stopped = dir.spec("fermata.dat");
    EXPECT_EQ(FACopyFile(&stopped, &source, 0, 0, stop, 0), GEN_ERR_CANCELLED);
    EXPECT_EQ(dir.read("fermata.dat"), "");

    FileSpec missing = dir.spec("assente.dat");
    FileSpec target = dir.spec("mai.dat");
    EXPECT_EQ(FACopyFile(&target, &missing, 0, 0, nullptr, 0), -2);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/mai.dat"));
}

TEST(FileNames, UniqueNamesInAFolder)
{
    TempFolder dir;
    FileSpec spec = dir.spec();
    ASSERT_EQ(FAMakeUniqueFileSpec(&spec, nullptr, ".tmp", 12), 0);
    EXPECT_EQ(spec.name_text(), "_$$_$1.tmp");
    dir.write("_$$_$1.tmp", "");
    ASSERT_EQ(FAMakeUniqueFileSpec(&spec, nullptr, ".tmp", 12), 0);
    EXPECT_EQ(spec.name_text(), "_$$_$2.tmp");
    // A limit of 8 shortens the stem from _$$_$ to _, and the count starts again at 1; 7 is
    // refused.
    ASSERT_EQ(FAMakeUniqueFileSpec(&spec, nullptr, ".tmp", 8), 0);
    EXPECT_EQ(spec.name_text(), "_1.tmp");
    EXPECT_EQ(FAMakeUniqueFileSpec(&spec, nullptr, ".tmp", 7), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(FAMakeUniqueFileSpec(&spec, nullptr, ".tmpx", 12), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(FAMakeUniqueFileSpec(&spec, "x", nullptr, 32), GEN_ERR_BAD_PARAM);
}

TEST(ArchiveTargets, FoldersAndRegisteredContainers)
{
    TempFolder dir;
    FileSpec target = dir.spec("Ditta");
    EXPECT_EQ(FACreateArchiveTarget(&target, Tag(), Tag(), false), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/Ditta"));
    EXPECT_EQ(FACreateArchiveTarget(&target, Tag(), Tag(), false), GEN_ERR_DUPLICATE);

    // With no creator registered a container is unsupported, even though the name also exists as a
    // folder.
    EXPECT_EQ(FACreateArchiveTarget(&target, Tag(), Tag(), true), GEN_ERR_UNSUPPORTED);
    set_container_creator(
        [](const FileSpec&, Tag creator, Tag) -> Result { return creator == Tag("VELT") ? 7 : -1; });
    EXPECT_EQ(FACreateArchiveTarget(&target, Tag("VELT"), Tag("ARCH"), true), 7);
    set_container_creator(nullptr);
}

} // namespace
} // namespace velto
