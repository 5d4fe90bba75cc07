/*
 * Takes containers through real paths, with blanks, accented letters and a journal name that
 * starts with the byte 0xFE. Names go in through file specs and are then looked up with the
 * standard library, so both routes have to lead to the same file on disk. The last test covers
 * places that do not exist.
 */
#include "platform/core/text.h"
#include "platform/files/file_info.h"
#include "platform/files/location.h"
#include "test_files.h"

#include <fstream>

namespace velto::testing {
namespace {

using namespace velto::literals;

using FileAccessContainers = ContainerTest;

TEST_F(FileAccessContainers, AnArchiveTargetWithBlanksAndAccentsOpensAgain)
{
    std::filesystem::create_directories(folder_ / "Dati ditta" / "Contabilità");
    FileSpec target;
    // The path ends in a slash and gives only the folder; the file name is set separately
    // afterwards.
    ASSERT_EQ(FAPathToFileSpec(&target, folder_.string() + std::string("/Dati ditta/Contabilità/"_w), true),
              0);
    ASSERT_EQ(target.set_name("Archivio è del 2026.arc"_w), 0);
    ASSERT_EQ(FACreateArchiveTarget(&target, Tag("VELT"), Tag("ARCH"), true), 0);

    auto on_disk = folder_ / "Dati ditta" / "Contabilità" / "Archivio è del 2026.arc";
    ASSERT_TRUE(std::filesystem::exists(on_disk));
    // The answer for a container is 1, not the 0 that means success elsewhere.
    EXPECT_EQ(FIIsContainerFile(&target), 1);
    FIContainer container;
    ASSERT_EQ(FIOpenContainerFile(container, target, container_no_default_tree), 0);
    EXPECT_NE(FIAllocBlock(container, true, true), 0u);
    ASSERT_EQ(FICloseContainerFile(container, keep_commit_stamp), 0);
    // One allocation grows the new file from 2048 by 32 blocks of 1024 bytes.
    EXPECT_EQ(std::filesystem::file_size(on_disk), 34816u);
}

TEST_F(FileAccessContainers, TheJournalSitsBesideTheFileAfterA0xFEByte)
{
    FIContainer container;
    ASSERT_EQ(FICreateContainerFile(container, spec("conti.clu"), Tag("VELT"), Tag("DATI"), true, 0), 0);
    // The journal exists only while the container is open: opening creates it and a clean close
    // removes it.
    ASSERT_EQ(FIOpenContainerFile(container, spec("conti.clu"), container_journaled), 0);
    // 0xFE is 'þ' in Windows-1252, so the system name holds its UTF-8 form.
    EXPECT_TRUE(std::filesystem::exists(path("þconti.clu")));
    ASSERT_EQ(FICloseContainerFile(container, keep_commit_stamp), 0);
    EXPECT_FALSE(std::filesystem::exists(path("þconti.clu")));
}

TEST_F(FileAccessContainers, MissingFilesAndFoldersGiveTheFileError)
{
    FIContainer container;
    EXPECT_TRUE(failed(FIOpenContainerFile(container, spec("nessuno.clu"), 0)));
    FileSpec nowhere = spec("x.clu");
    // Turning the path into a spec succeeds although the folder is missing, so the error has to
    // come from the creation below.
    ASSERT_EQ(FAPathToFileSpec(&nowhere, folder_.string() + "/manca/x.clu", true), 0);
    EXPECT_TRUE(failed(FACreateArchiveTarget(&nowhere, Tag("VELT"), Tag("ARCH"), true)));
}

} // namespace
} // namespace velto::testing
