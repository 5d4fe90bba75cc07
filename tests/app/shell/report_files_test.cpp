/*
 * Checks the text files the shell writes, reads and puts away: reports, import logs, settings
 * files and processed files. Fixture tests work in a temporary folder, address files through
 * spec_of and read them back as raw bytes, so that line ends and single-byte accents are compared
 * exactly. Reports and import logs are closed before their text is read.
 */
#include "app/shell/report_files.h"
#include "platform/files/temp_folder.h"
#include "resources/shell/messages.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace velto {
namespace {

class ReportFiles : public ::testing::Test
{
protected:
    FileSpec spec_of(const std::string& name)
    {
        FileSpec spec;
        EXPECT_EQ(FAPathToFileSpec(&spec, folder.path() + "/" + name, true), 0);
        return spec;
    }
    std::string read(const std::string& name)
    {
        // Binary mode keeps \r\n as written. A file that cannot be opened gives an empty string,
        // not a failure.
        std::ifstream in(folder.path() + "/" + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    testing::TempFolder folder;
};

TEST_F(ReportFiles, LinesAndErrorsAreWrittenAndAnEmptyReportGoes)
{
    std::unique_ptr<ReportFile> report = open_report_file(spec_of("import.txt"));
    ASSERT_TRUE(report->file);
    ASSERT_EQ(write_report_line(*report, "Importazione articoli"), 0);
    ASSERT_EQ(write_report_error(*report, msg::duplicate_code, Tag("DBMG")), 0);
    // One line of text plus two for the error: the archive line and the message line.
    EXPECT_EQ(report->lines, 3);
    close_report_file(std::move(report));
    std::string text = read("import.txt");
    // 21 characters of text and the two of \r\n make 23.
    EXPECT_EQ(text.substr(0, 23), "Importazione articoli\r\n");
    EXPECT_NE(text.find("// Archivio: DBMG errore = "), std::string::npos);
    EXPECT_NE(text.find("** err = -2017 **\r\n// Codice gi"), std::string::npos);

    // Opened and closed with no line written, so closing removes the file.
    close_report_file(open_report_file(spec_of("empty.txt")));
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/empty.txt"));
}

TEST_F(ReportFiles, AnImportLogTakesTheSameErrorLines)
{
    FileSpec spec = spec_of("import.log");
    // write_import_error takes an open handle and not a ReportFile, so the log is created and
    // opened by hand.
    ASSERT_EQ(FACreateFile(&spec, Tag(), Tag("TEXT")), 0);
    FAFileHandle* log = FAOpenFile(&spec, fa_read | fa_write);
    ASSERT_TRUE(log);
    ASSERT_EQ(write_import_error(log, Tag("DBRQ"), msg::duplicate_code), 0);
    ASSERT_EQ(FACloseFile(log), 0);
    std::string text = read("import.log");
    EXPECT_EQ(text.substr(0, 27), "// Archivio: DBRQ errore = ");
    EXPECT_NE(text.find("\r\n// Codice gi"), std::string::npos);
}

TEST_F(ReportFiles, ErrorCodeTexts)
{
    // \xE0 is a single byte, the Latin-1 accented a; UTF-8 would need two.
    EXPECT_EQ(get_error_code_text(msg::duplicate_code), "Codice gi\xE0 esistente.");
    // The low 16 bits carry two letters, 'C' and 'F', which end the text as XXCF.
    EXPECT_EQ(get_error_code_text(-0x20000 + ('C' << 8 | 'F')), "Codice non trovato archivio/tabella XXCF");
    EXPECT_EQ(get_error_code_text(-2999), "");
}

TEST_F(ReportFiles, SettingsFilesSkipComments)
{
    std::ofstream(folder.path() + "/settings.txt") << "# comment\r\n#another\nfirst line\nsecond\n";
    Result opened = 0;
    std::unique_ptr<SettingsFile> settings = open_settings_file(spec_of("settings.txt"), fa_read, &opened);
    ASSERT_TRUE(settings) << opened;
    std::string line;
    // The limit cuts "first line" to five characters, and the rest of that line is dropped: the
    // next read gives "second". The result is the length read, negative once the lines run out.
    EXPECT_EQ(read_settings_line(*settings, line, 5), 5);
    EXPECT_EQ(line, "first");
    EXPECT_EQ(read_settings_line(*settings, line, 100), 6);
    EXPECT_EQ(line, "second");
    EXPECT_LT(read_settings_line(*settings, line, 100), 0);
    EXPECT_FALSE(open_settings_file(spec_of("missing.txt"), fa_read, &opened));
    EXPECT_LT(opened, 0);
}

TEST_F(ReportFiles, ProcessedFilesMoveToOld)
{
    std::ofstream(folder.path() + "/INVOIC0000042.txt") << "x";
    ASSERT_EQ(move_file_to_old_folder(spec_of("INVOIC0000042.txt")), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/INVOIC0000042.txt"));
    int moved = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() + "/Old"))
        moved += entry.path().filename().string().ends_with("INVOIC0000042.txt");
    EXPECT_EQ(moved, 1);
}

TEST(TrimmedText, FitsOrNothing)
{
    EXPECT_EQ(copy_trimmed_text("ABC       ", 8), "ABC");
    // A limit of 3 does not hold three characters; it has to exceed the trimmed length. Blank text
    // gives nullopt too, not an empty string.
    EXPECT_EQ(copy_trimmed_text("ABC       ", 3), std::nullopt);
    EXPECT_EQ(copy_trimmed_text("          ", 8), std::nullopt);
}

} // namespace
} // namespace velto
