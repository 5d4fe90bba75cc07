// The nightly export, driven by the idle tick at its time on the program's
// clock: the day's backup copy is restored beside the archive as "Murra-" and
// its name, opened, exported and closed, every step in the export log; a step
// that fails is logged and leaves what an earlier night made as it was.
#include "app/maintenance/table_export_command.h"
#include "app/shell/export_log.h"
#include "app/shell/idle.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "app/shell/starter_fixture.h"
#include "database/backup.h"
#include "platform/files/folders.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace velto::testing {
namespace {

namespace fs = std::filesystem;

// Read in binary, so the bytes come unchanged. A file that can't be opened gives an empty string,
// which is why the tests check that the map is not empty before they use it.
std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class ScheduledExport : public StarterTest
{
protected:
    fs::path backups, restores;

    void SetUp() override
    {
        StarterTest::SetUp();
        backups = fs::path(folder.path()) / "copie";
        restores = fs::path(folder.path()) / "murra";
        fs::create_directories(backups);
        fs::create_directories(restores);
        program_config().extra_flags.set(ProgramConfig::ExtraFlags::export_log);
        FileSpec backup_spec, restore_spec;
        ASSERT_EQ(FAPathToFileSpec(&backup_spec, backups.string(), true), 0);
        ASSERT_EQ(FAPathToFileSpec(&restore_spec, restores.string(), true), 0);
        // The name and the time must match the helpers below: copy_of builds file names from
        // Rossi, and night_of steps the clock across 02:00.
        backup_prefs() = BackupPrefs{"Rossi", backup_spec, restore_spec, "0200"};
        idle_jobs().scheduled_export = run_scheduled_murra_export;
        ASSERT_EQ(open_export_log(), 0);
    }
    void TearDown() override
    {
        close_export_log();
        backup_prefs().reset();
        StarterTest::TearDown();
    }

    // Day 11 gives Rossi_20260311.bkp. The number is not padded, so days passed here need two
    // digits.
    fs::path copy_of(int day) const { return backups / ("Rossi_202603" + std::to_string(day) + ".bkp"); }
    // The night of the day: the check just before two and the one just after.
    static void night_of(int day)
    {
        // The reset starts the schedule from 1:59:50, so the check at 2:00:20 finds that 02:00 has
        // just gone by and leaves the job pending; run_idle_jobs then carries it out.
        set_test_time(day, 3, 1, 59, 50);
        reset_scheduled_checks();
        set_test_time(day, 3, 2, 0, 20);
        check_scheduled_jobs();
        ASSERT_EQ(idle_state().pending, job_scheduled_export);
        run_idle_jobs();
    }
    static std::string log_text()
    {
        FileSpec logs;
        EXPECT_EQ(FAGetSpecialFolder(folder_logs, &logs), 0);
        // Takes the first log whose name fits, and gives an empty text when there is none.
        for (const auto& entry : fs::directory_iterator(file_spec_path(logs)))
            if (entry.path().filename().string().starts_with("murra-export-"))
                return read_file(entry.path());
        return {};
    }
    fs::path murra_archive() const { return restores / "Murra-Rossi"; }
    fs::path murra_export() const { return restores / "Murra-Rossi_Murra"; }
};

std::set<fs::path> files_in(const fs::path& folder)
{
    std::set<fs::path> files;
    // Folders are listed as well as files, so an empty staging folder left behind would show too.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files.insert(entry.path());
    return files;
}

// The steps' lines in the order they were written.
void expect_in_order(const std::string& log, std::initializer_list<std::string_view> lines)
{
    size_t at = 0;
    for (std::string_view line : lines) {
        size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "\"" << line << "\" after byte " << at << " of:\n" << log;
        // The next search starts after this match, so the lines must come in the order given,
        // though others may stand between them.
        at = found + line.size();
    }
}

TEST_F(ScheduledExport, AtItsTimeTheDaysCopyIsRestoredBesideAndExported)
{
    ASSERT_EQ(db::write_backup(archive_path, copy_of(11).string()), 0);
    night_of(11);

    EXPECT_FALSE(program_state().archive_open) << "the run closes what it opened";
    EXPECT_TRUE(fs::exists(murra_archive()));
    std::string map = read_file(murra_export() / db::table_map_name);
    ASSERT_FALSE(map.empty());
    std::istringstream lines(map);
    std::string line;
    // The first line holds the column headings and is not counted. The rest begin with a file name
    // ended by a tab, and their number must be the one the log gives for exported tables.
    std::getline(lines, line);
    int files = 0;
    while (std::getline(lines, line)) {
        ++files;
        EXPECT_TRUE(fs::exists(murra_export() / line.substr(0, line.find('\t')))) << line;
    }
    EXPECT_GT(files, 10);
    EXPECT_FALSE(fs::exists(murra_export().string() + ".part"));
    expect_in_order(log_text(),
                    {"Esportazione per Murra: inizio", "Recuperata la copia " + copy_of(11).string(),
                     "Esportate " + std::to_string(files) + " tabelle", "Esportazione per Murra: fine"});
}

TEST_F(ScheduledExport, TheCopyOpensWithoutTheQuestionsOfTheYear)
{
    // Both flags are changed before the backup is written, so the copy that the night restores
    // carries them.
    change(company_state().common,
           [](CommonData& common) { common.flags.set(CommonData::Flags::ask_fiscal_year); });
    change(company_state().status,
           [](SystemStatus& status) { status.flags.set(SystemStatus::Flags::two_years_open); });
    ASSERT_EQ(db::write_backup(archive_path, copy_of(11).string()), 0);
    std::vector<Tag> asked;
    prompts().ask = [&](Tag text, Tag, std::string_view) {
        asked.push_back(text);
        return 0;
    };
    night_of(11);

    // Shows that the export really ran; with no run there would be no question either.
    EXPECT_TRUE(fs::exists(murra_export() / db::table_map_name));
    EXPECT_EQ(std::ranges::count(asked, Tag("ESER")), 0);
    EXPECT_FALSE(program_state().unattended) << "the next open by hand asks again";
}

TEST_F(ScheduledExport, ACopyThatFailsItsCheckIsLoggedAndTheLastNightsWorkStays)
{
    ASSERT_EQ(db::write_backup(archive_path, copy_of(11).string()), 0);
    night_of(11);
    std::string archive = read_file(murra_archive()), map = read_file(murra_export() / db::table_map_name);
    ASSERT_FALSE(map.empty());
    std::set<fs::path> made = files_in(restores);

    // The next night's copy was cut short.
    std::string whole = read_file(copy_of(11));
    // Half of a good copy under the next day's name. The stream is a temporary, closed at the end
    // of the statement, so the file is fully written before the night runs.
    std::ofstream(copy_of(12), std::ios::binary) << whole.substr(0, whole.size() / 2);
    night_of(12);

    std::string log = log_text();
    expect_in_order(log, {"Recupero della copia " + copy_of(12).string() + " non riuscito"});
    // The first night logged an end line too, so the search begins where the second copy is named;
    // only an end line after that would be wrong.
    EXPECT_EQ(log.find("Esportazione per Murra: fine", log.find(copy_of(12).string())), std::string::npos);
    EXPECT_EQ(read_file(murra_archive()), archive);
    EXPECT_EQ(read_file(murra_export() / db::table_map_name), map);
    EXPECT_EQ(files_in(restores), made) << "nothing staged is left behind";
}

} // namespace
} // namespace velto::testing
