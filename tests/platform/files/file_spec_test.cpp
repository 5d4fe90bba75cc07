/*
 * Checks how paths become FileSpecs, with a drive, a folder and a name, and how they turn back
 * into paths. Text enters through FAPathToFileSpec, FASetFileSpec or set_name and leaves through
 * file_spec_path, FAFileSpecToPath or system_path, the last of which also maps drives to roots and
 * can refuse a name. Inside a spec folders use backslashes; the paths that come out use slashes.
 * The drive roots are shared state, so the order of calls in the drive test matters.
 */
#include "platform/core/text.h"
#include "platform/files/file_spec.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a failure
// the spec is still returned and the test goes on.
FileSpec spec_of(std::string_view path)
{
    FileSpec spec;
    EXPECT_EQ(FAPathToFileSpec(&spec, path, true), 0);
    return spec;
}

TEST(FileSpecs, PathsSplitIntoDriveFolderAndName)
{
    FileSpec spec = spec_of("D:\\Dati\\Ditta\\conti.dat");
    EXPECT_EQ(spec.drive, 'D');
    EXPECT_EQ(spec.folder_text(), "\\Dati\\Ditta\\");
    EXPECT_EQ(spec.name_text(), "conti.dat");

    spec = spec_of("/home/anna/Documenti/fattura 12.txt");
    EXPECT_EQ(spec.drive, 'C'); // cleared first
    EXPECT_EQ(spec.folder_text(), "\\home\\anna\\Documenti\\");
    EXPECT_EQ(file_spec_path(spec), "/home/anna/Documenti/fattura 12.txt");
    EXPECT_EQ(file_spec_path(spec, spec_folder_name), "/home/anna/Documenti/fattura 12.txt");
    EXPECT_EQ(file_spec_path(spec, spec_drive_folder), "/home/anna/Documenti/");

    // A network folder never gets a drive; an unrooted drive keeps its letter.
    EXPECT_EQ(file_spec_path(spec_of("\\\\srv\\s\\a.txt")), "//srv/s/a.txt");
    EXPECT_EQ(file_spec_path(spec_of("D:\\x\\"), spec_drive_folder), "D:/x/");
}

TEST(FileSpecs, TooLongIsAnErrorNeverACut)
{
    FileSpec spec;
    // name_size counts the closing NUL, so this name is one character too long and the same name
    // without its first letter just fits.
    std::string long_name(FileSpec::name_size, 'a');
    EXPECT_EQ(FASetFileSpec(&spec, nullptr, set_spec_name, 0, {}, long_name), GEN_ERR_TOO_LONG);
    EXPECT_EQ(spec.name_text(), "");
    EXPECT_EQ(FASetFileSpec(&spec, nullptr, set_spec_name, 0, {}, long_name.substr(1)), 0);
    EXPECT_EQ(spec.name_text().size(), FileSpec::name_size - 1);

    std::string deep;
    while (deep.size() < FileSpec::folder_size)
        deep += "\\cartella";
    EXPECT_EQ(FAPathToFileSpec(&spec, deep + "\\x", true), GEN_ERR_TOO_LONG);

    char out[8];
    spec = spec_of("/tmp/lungo.txt");
    // The 14 characters do not fit in 8 bytes; the buffer is left as an empty string, not as the
    // start of a path that could name something else.
    EXPECT_EQ(FAFileSpecToPath(&spec, out, sizeof out, spec_all), GEN_ERR_BUFFER_TOO_SMALL);
    EXPECT_STREQ(out, "");
}

TEST(FileSpecs, NamesFromDataCannotLeaveTheirFolder)
{
    // Separators become underscores while dots inside a longer name stay; a name that is just two
    // dots comes back empty.
    EXPECT_EQ(safe_file_name("12/A"), "12_A");
    EXPECT_EQ(safe_file_name("..\\..\\etc"), ".._.._etc");
    EXPECT_EQ(safe_file_name(".."), "");

    std::string path;
    FileSpec spec = spec_of("/tmp/");
    for (std::string_view name : {"12/A.pdf", "..", "sub\\..", "..\\..\\etc\\passwd", "a\\..\\..\\b"}) {
        // set_name takes these names without complaint; the refusal comes when system_path builds
        // the real path.
        ASSERT_EQ(spec.set_name(name), 0);
        EXPECT_EQ(system_path(spec, path), -123) << name;
    }
    using namespace literals;
    ASSERT_EQ(spec.set_name("Però 12.txt"_w), 0);
    EXPECT_EQ(system_path(spec, path), 0);
    EXPECT_EQ(path, "/tmp/Per\xC3\xB2 12.txt"); // Windows-1252 inside, UTF-8 on disk
}

TEST(FileSpecs, DrivesMapToRoots)
{
    std::string path;
    FileSpec spec = spec_of("E:\\dati\\a.txt");
    EXPECT_EQ(system_path(spec, path), -3);
    // The letter's case does not matter, and the root's closing slash is not doubled in the
    // result.
    set_drive_root('e', "/mnt/chiavetta/");
    EXPECT_EQ(system_path(spec, path), 0);
    EXPECT_EQ(path, "/mnt/chiavetta/dati/a.txt");
    set_drive_root('E', "");
    EXPECT_EQ(system_path(spec_of("\\\\srv\\s\\a.txt"), path), -3);
}

TEST(FileSpecs, Normalising)
{
    FileSpec spec;
    FileSpec containing;
    int is_folder = -1;
    int is_root = -1;
    ASSERT_EQ(spec.set_name("C:\\a\\b.txt"), 0);
    // The name holds a full path with its own drive, and that C: wins over the D set here.
    spec.drive = 'D';
    ASSERT_EQ(FANormalizeFileSpec(&spec, &containing, &is_folder, &is_root), 0);
    EXPECT_EQ(spec.drive, 'C');
    EXPECT_EQ(spec.folder_text(), "\\a\\");
    EXPECT_EQ(spec.name_text(), "b.txt");
    EXPECT_EQ(is_folder, 0);
    EXPECT_EQ(is_root, 0);
    EXPECT_EQ(containing.folder_text(), "\\a\\");
    EXPECT_EQ(containing.name_text(), "");

    spec = spec_of("\\a\\");
    ASSERT_EQ(spec.set_name("sub\\b"), 0);
    // The flag makes the last part of the name a folder too: sub\b joins \a\, and the containing
    // folder is one level up. Results the caller does not want may be null.
    ASSERT_EQ(FANormalizeFileSpecEx(&spec, &containing, &is_folder, nullptr, normalize_name_is_folder), 0);
    EXPECT_EQ(spec.folder_text(), "\\a\\sub\\b\\");
    EXPECT_EQ(is_folder, 1);
    EXPECT_EQ(containing.folder_text(), "\\a\\sub\\");

    spec = spec_of("\\a\\b\\\\\\");
    // All three trailing backslashes go, so this folder text has no closing backslash, unlike the
    // others here.
    ASSERT_EQ(FANormalizeFileSpecEx(&spec, nullptr, nullptr, nullptr, normalize_no_backslash), 0);
    EXPECT_EQ(spec.folder_text(), "\\a\\b");

    spec = spec_of("\\");
    ASSERT_EQ(FANormalizeFileSpec(&spec, &containing, &is_folder, &is_root), 0);
    EXPECT_EQ(is_root, 1);
    EXPECT_EQ(is_folder, 1);
}

TEST(FileSpecs, NamesAndExtensions)
{
    FileSpec spec = spec_of("\\x\\sub\\report.txt");
    ASSERT_EQ(spec.set_name("sub\\report.txt"), 0);
    char out[32];
    EXPECT_EQ(FAGetFileName(&spec, out, sizeof out), 10);
    EXPECT_STREQ(out, "report.txt");
    // The text is cut to three letters and a NUL, and the result is 10 + 1; a result above the
    // buffer size tells the caller about the cut.
    EXPECT_EQ(FAGetFileName(&spec, out, 4), 11); // the size needed
    EXPECT_STREQ(out, "rep");

    // The prefix goes after the last backslash, not before sub: 4 + 4 + 10 + 4 = 22 characters.
    EXPECT_EQ(FADecorateFileName(&spec, "old_", ".bak"), 22);
    EXPECT_EQ(spec.name_text(), "sub\\old_report.txt.bak");
    EXPECT_EQ(FADecorateFileName(&spec, std::string(FileSpec::name_size, 'x'), {}), -1);

    EXPECT_EQ(FAGetExtensionType("report.txt"), Tag("TXT "));
    EXPECT_EQ(FAGetExtensionType("a.jpeg"), Tag("JPEG"));
    EXPECT_EQ(FAGetExtensionType("a.tdic"), Tag("TDIC"));
    EXPECT_EQ(FAGetExtensionType("a.abcdefghij"), Tag("EFGH")); // eight taken, the last four kept
    EXPECT_EQ(FAGetExtensionType("report"), Tag());
    EXPECT_STREQ(FAGetExtension("a.b.pdf"), "pdf");
    EXPECT_EQ(FAGetExtension("a."), nullptr);

    char text[16] = "\\a\\\\\\";
    EXPECT_EQ(FATrimTrailingBackslashes(text, true), 3);
    EXPECT_STREQ(text, "\\a\\");
}

} // namespace
} // namespace velto
