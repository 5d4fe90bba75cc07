/*
 * Checks what the export log says about the backup settings, both when they are loaded and when
 * they are absent. Each test points VELTO_HOME at a temporary folder, opens the log, has the
 * settings logged and reads the text back from the Logs folder. The open log and the preferences
 * outlive a single test, so the teardown closes the one and empties the other.
 */
#include "app/shell/export_log.h"
#include "app/shell/settings.h"
#include "platform/files/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace velto {
namespace {

class ExportLog : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(setenv("VELTO_HOME", (home.path() + "/").c_str(), 1), 0); }
    void TearDown() override
    {
        close_export_log();
        backup_prefs().reset();
        unsetenv("VELTO_HOME");
    }

    // The one log in the logs folder.
    std::string log_text() const
    {
        std::string text;
        // The iterator throws if Logs does not exist, so call this only after open_export_log has
        // succeeded.
        for (const auto& entry : std::filesystem::directory_iterator(home.path() + "/Logs")) {
            std::string name = entry.path().filename().string();
            EXPECT_EQ(name.rfind("murra-export-", 0), 0u);
            EXPECT_EQ(name.find(':'), std::string::npos) << name;
            std::ostringstream read;
            read << std::ifstream(entry.path()).rdbuf();
            text += read.str();
        }
        return text;
    }

    testing::TempFolder home;
};

TEST_F(ExportLog, SaysWhatTheSettingsFileHeld)
{
    BackupPrefs prefs;
    prefs.stripped_name = "ditta";
    prefs.export_time = "2130";
    // Filling the preferences in memory is enough to count as a settings file being present; no
    // file is written.
    backup_prefs() = prefs;
    ASSERT_EQ(open_export_log(), 0);
    log_export_settings();
    std::string text = log_text();
    EXPECT_NE(text.find(" INFO: file di configurazione presente\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("INFO: bek_stripfname = ditta, orario export = 2130\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("non presente"), std::string::npos);
}

TEST_F(ExportLog, WithoutTheSettingsFileSaysSoAndWithoutALogWritesNothing)
{
    // No log is open yet, so this line must be dropped, not kept and written once one opens.
    write_export_log("prima");
    ASSERT_EQ(open_export_log(), 0);
    log_export_settings();
    std::string text = log_text();
    EXPECT_NE(text.find("INFO: file di configurazione non presente\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("prima"), std::string::npos);
}

} // namespace
} // namespace velto
