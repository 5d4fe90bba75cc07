/*
 * Checks making, finding, walking and scanning folders, and where the standard folders are placed.
 * Walks push their entries through a callback into a vector that the test reaches by a global
 * pointer, while a scan is pulled entry by entry with FANextFolderEntry between a begin and an end
 * call. The tests of standard folders steer the result through environment variables, which belong
 * to the whole process, so they set them before the first call and unset them at the end.
 */
#include "platform/files/file_access.h"
#include "platform/files/folders.h"
#include "platform/files/temp_folder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace velto {
namespace {

using testing::TempFolder;

TEST(Folders, CreateOneLevelAndFind)
{
    TempFolder dir;
    FileSpec spec = dir.spec("A");
    FileSpec made;
    // With false the call only looks for the folder; with true it makes it.
    EXPECT_EQ(FACreateFolder(&spec, false, &made), GEN_ERR_NOT_FOUND);
    ASSERT_EQ(FACreateFolder(&spec, true, &made), 0);
    // The answer names the folder itself, with its name moved into the folder text and closed by a
    // backslash, which is the form FAFindFolder wants.
    EXPECT_TRUE(made.names_folder());
    EXPECT_TRUE(made.folder_text().ends_with("\\A\\"));
    EXPECT_EQ(FAFindFolder(&made, nullptr), 0);
    EXPECT_EQ(FAFindFolder(&spec, nullptr), GEN_ERR_NOT_FOUND); // a spec with a name is a file

    FileSpec deep = dir.spec("B\\C");
    EXPECT_EQ(FACreateFolder(&deep, true, nullptr), -3); // only one level is made
}

// Where note_entry puts the names. It must point at a live vector before a walk starts, and each
// test sets it to its own.
std::vector<std::string>* walked;
Result note_entry(const FileSpec& entry, bool is_folder, Param)
{
    // The slash marks folders, so the expected lists show the kind as well as the name.
    walked->push_back(std::string(entry.name_text()) + (is_folder ? "/" : ""));
    return 0;
}

TEST(Folders, WalkAndScan)
{
    TempFolder dir;
    dir.write("uno.txt", "");
    dir.write("due.txt", "");
    std::filesystem::create_directory(dir.path() + "/sotto");
    dir.write("sotto/tre.txt", "");
    FileSpec folder = dir.spec();

    std::vector<std::string> names;
    walked = &names;
    ASSERT_EQ(FAWalkFolder(&folder, false, note_entry, 0), 0);
    // The list is compared unsorted, so the walk itself must give a fixed order. A flat walk
    // reports folders and the two dot entries too; the recursive one below gives tre.txt in place
    // of sotto/.
    EXPECT_EQ(names, (std::vector<std::string>{"./", "../", "due.txt", "sotto/", "uno.txt"}));
    names.clear();
    ASSERT_EQ(FAWalkFolder(&folder, true, note_entry, 0), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"due.txt", "tre.txt", "uno.txt"}));
    auto stop = [](const FileSpec&, bool, Param) { return Result{42}; };
    // A result other than 0 from the callback ends the walk and becomes its result.
    EXPECT_EQ(FAWalkFolder(&folder, true, stop, 0), 42);

    FolderScan scan;
    ASSERT_EQ(FABeginFolderScan(&scan, &folder, "*.txt"), 0);
    int entries = 0;
    int folders = 0;
    FileSpec entry;
    while (FANextFolderEntry(&scan, &entry) == 0) {
        // The pattern holds back files only: the two text files pass, and so do the two dot
        // entries and sotto, which makes 5 entries with 3 folders.
        ++entries;
        folders += (scan.flags & scan_entry_is_folder) != 0;
    }
    FAEndFolderScan(&scan);
    EXPECT_EQ(entries, 5);
    EXPECT_EQ(folders, 3);
    FileSpec file = dir.spec("uno.txt");
    EXPECT_EQ(FABeginFolderScan(&scan, &file, "*"), FA_ERR_NOT_FOUND);
}

// A link back up the tree must not send a recursive walk round for ever.
TEST(Folders, ARecursiveWalkDoesNotFollowALinkBackUp)
{
    TempFolder dir;
    dir.write("uno.txt", "");
    std::filesystem::create_directory(dir.path() + "/sotto");
    dir.write("sotto/due.txt", "");
    // giro leads from sotto back to the folder where the walk starts.
    std::filesystem::create_directory_symlink("..", dir.path() + "/sotto/giro");
    FileSpec folder = dir.spec();
    std::vector<std::string> names;
    walked = &names;
    ASSERT_EQ(FAWalkFolder(&folder, true, note_entry, 0), 0);
    // The link is reported as an entry but not entered, whereas the real folder sotto is entered
    // and not reported.
    EXPECT_EQ(names, (std::vector<std::string>{"due.txt", "giro/", "uno.txt"}));
}

TEST(Folders, StandardFoldersLiveUnderVeltoHome)
{
    TempFolder home;
    ASSERT_EQ(setenv("VELTO_HOME", home.path().c_str(), 1), 0);
    FileSpec folder;
    // This flag has to be tried first: the plain call after it makes the folder, and then there
    // would be nothing left to miss.
    EXPECT_EQ(FAGetSpecialFolder(folder_logs | folder_do_not_create, &folder), GEN_ERR_NOT_FOUND);
    EXPECT_FALSE(std::filesystem::exists(home.path() + "/Logs"));
    ASSERT_EQ(FAGetSpecialFolder(folder_logs, &folder), 0);
    EXPECT_TRUE(std::filesystem::is_directory(home.path() + "/Logs"));
    EXPECT_EQ(file_spec_path(folder), home.path() + "/Logs/");
    ASSERT_EQ(FAGetSpecialFolder(0x2000 | 2, &folder), GEN_ERR_BAD_PARAM);
    // The extra bit 0x2000 does not change the answer for folder_prefs, but together with 2 the
    // call is refused.
    ASSERT_EQ(FAGetSpecialFolder(folder_prefs | 0x2000, &folder), 0);
    EXPECT_EQ(file_spec_path(folder), home.path() + "/Prefs/");
    ASSERT_EQ(FAGetSpecialFolder(folder_documents, &folder), 0);
    EXPECT_EQ(file_spec_path(folder), home.path() + "/Documents/");
    ASSERT_EQ(FAGetSpecialFolder(folder_under_resources | folder_logs, &folder), 0);
    EXPECT_EQ(file_spec_path(folder), home.path() + "/Fq2Res/Logs/");
    EXPECT_EQ(FAGetSpecialFolder(0x10, &folder), GEN_ERR_BAD_PARAM);

    char path[512];
    ASSERT_EQ(FAGetResourceFolderPath(path, sizeof path), 0);
    EXPECT_EQ(std::string(path), home.path() + "/Fq2Res/");
    EXPECT_EQ(FAGetResourceFolderPath(path, 8), GEN_ERR_BUFFER_TOO_SMALL);

    FileSpec program;
    ASSERT_EQ(FAGetProgramFileSpec(&program), 0);
    EXPECT_EQ(program.name_text(), "velto_tests_platform");
    EXPECT_TRUE(std::filesystem::is_directory(home.path() + "/Program"));
    // Otherwise later tests in this process would go on using this test's folder.
    unsetenv("VELTO_HOME");
}

TEST(Folders, XdgFoldersWithoutVeltoHome)
{
    TempFolder xdg;
    // The XDG folders are used when VELTO_HOME is not set: preferences go under the config folder
    // and logs under the state folder.
    unsetenv("VELTO_HOME");
    setenv("XDG_CONFIG_HOME", (xdg.path() + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (xdg.path() + "/state").c_str(), 1);
    FileSpec folder;
    ASSERT_EQ(FAGetSpecialFolder(folder_prefs, &folder), 0);
    EXPECT_EQ(file_spec_path(folder), xdg.path() + "/config/velto/Prefs/");
    ASSERT_EQ(FAGetSpecialFolder(folder_logs, &folder), 0);
    EXPECT_EQ(file_spec_path(folder), xdg.path() + "/state/velto/Logs/");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_STATE_HOME");
}

TEST(Folders, DrivesAndFreeSpace)
{
    FileSpec root;
    uint32_t free_kb = 0;
    uint32_t total_kb = 0;
    ASSERT_EQ(FAGetFreeSpace(FAClearFileSpec(&root), &free_kb, &total_kb), 0);
    EXPECT_GT(total_kb, 0u);
    EXPECT_LE(free_kb, total_kb);

    DriveInfo drive;
    FABeginDriveScan(&drive);
    FileSpec spec;
    ASSERT_EQ(FANextDrive(&drive, &spec), 0);
    EXPECT_EQ(spec.drive, 'C');
    EXPECT_EQ(drive.kind, drive_fixed);
    // The end of the drives is 1, not a negative error.
    EXPECT_EQ(FANextDrive(&drive, &spec), 1);
}

} // namespace
} // namespace velto
