/*
 * Exercises how the program's settings are loaded, checked, repaired and saved: the profile with
 * its configuration block, column block and strings, and the text files for backup and for the
 * distributor link. Most tests first put a profile or file into a given state, then run
 * load_start_settings or a single reader, and compare the settings in memory with what was stored
 * and what was reported. Where a test loads a second time, it shows that a repair reached the
 * disk, since the same damage would otherwise be met again. Profiles are closed before another
 * function opens them.
 */
#include "app/shell/messages.h"
#include "app/shell/settings.h"
#include "resources/shell/messages.h"
#include "shell_fixture.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace velto {
namespace {

using testing::reported;
using testing::reports;

class Settings : public testing::ShellTest
{
protected:
    // The profile as a later start finds it.
    void write_profile(const ProgramConfig& config)
    {
        RFFile profile;
        // ASSERT leaves only this helper when it fails; the calling test runs on with the failure
        // recorded.
        ASSERT_EQ(open_profile(profile, {}), 0);
        ASSERT_EQ(write_program_config(profile, config), 0);
        ASSERT_EQ(RFClosePrefsFile(profile), 0);
    }
    // Reads the block from the profile itself, so a test can tell what was saved from what
    // program_config() merely holds in memory.
    ProgramConfig stored_config()
    {
        RFFile profile;
        ProgramConfig config = testing::blank_record<ProgramConfig>();
        // EXPECT, because gtest's ASSERT returns without a value and cannot be used in a function
        // that returns one.
        EXPECT_EQ(open_profile(profile, {}), 0);
        EXPECT_EQ(read_program_config(profile, config), 0);
        EXPECT_EQ(RFClosePrefsFile(profile), 0);
        return config;
    }
    // Lets a test handle a profile as a plain file, to damage it or look for a copy, without going
    // through the RF calls.
    std::string prefs(std::string_view name) const { return home.path() + "/Prefs/" + std::string(name); }
};

TEST_F(Settings, AFreshProfileIsMadeWithTheDefaultsWithoutComplaint)
{
    ASSERT_EQ(load_start_settings({}), 0);
    EXPECT_TRUE(reports().empty());
    const ProgramConfig& config = program_config();
    EXPECT_EQ(config.version, program_config_version);
    // Unary plus makes a plain integer copy of the field, so the macro's reference binds to that
    // and not to the member.
    EXPECT_EQ(+config.max_clients, 16);
    EXPECT_EQ(+config.database_posz, 307200);
    EXPECT_EQ(config.flags.bits(), uint16_t(ProgramConfig::Flags::set_on_new));
    EXPECT_EQ(+config.print_slots[3].lines_code, 5);
    EXPECT_EQ(+config.backup_reminder_days, 5);
    EXPECT_EQ(+config.cash_register_active, 0) << "a fresh profile opens no register port";
    EXPECT_EQ(config.cash_register_options.bits(), 21u);
    EXPECT_EQ(profile_texts().barcode_font, "Code 39");

    // A change written is what the next start reads.
    ProgramConfig changed = config;
    // Only the copy is changed; the live settings still say 5, so the 12 found after the next load
    // must have come from the profile.
    changed.backup_reminder_days = 12;
    write_profile(changed);
    ASSERT_EQ(load_start_settings({}), 0);
    EXPECT_EQ(+program_config().backup_reminder_days, 12);
}

TEST(ModuleButtons, TheOtherModuleBitsStay)
{
    ProgramConfig config;
    set_default_program_config(config);
    set_module_buttons(config, true, false);
    // 0x1FFF without 0x2 is 0x1FFD: the one false flag clears one bit and the other twelve stay.
    EXPECT_EQ(config.enabled_modules.bits(), 0x1FFF & ~0x2);
    // The flags are swapped on the same block, so the bit cleared before has to come back while
    // the accounting bit goes.
    set_module_buttons(config, false, true);
    EXPECT_TRUE(config.enabled_modules.has(ProgramConfig::EnabledModules::associated_articles));
    EXPECT_TRUE(config.enabled_modules.has(ProgramConfig::EnabledModules::distributor_queries));
    EXPECT_FALSE(config.enabled_modules.has(ProgramConfig::EnabledModules::accounting));
}

// An empty profile, one cut short and a text file: each is kept aside as it
// was, a new one takes its defaults, and the user is told once.
TEST_F(Settings, AnUnreadableProfileIsSetAsideAndMadeAfresh)
{
    ASSERT_EQ(load_start_settings({}), 0);
    std::string sound;
    {
        std::ifstream in(prefs(profile_name), std::ios::binary);
        sound.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Makes sure that the first 40 bytes really are a cut and not the whole profile.
    ASSERT_GT(sound.size(), 64u);
    for (const std::string& damaged :
         {std::string(), sound.substr(0, 40), std::string("[Velto]\nlingua=it\n")}) {
        reports().clear();
        std::ofstream(prefs(profile_name), std::ios::binary | std::ios::trunc) << damaged;
        // A value the defaults do not have: the 16 expected below then proves that this load set
        // it and that it is not left from the pass before.
        program_config().max_clients = 0;
        ASSERT_EQ(load_start_settings({}), 0) << damaged.size();
        // A replaced profile is not reported as an error; the news travels through
        // take_profile_set_aside, which answers true once and then forgets.
        EXPECT_TRUE(reports().empty()) << damaged.size();
        EXPECT_TRUE(take_profile_set_aside());
        EXPECT_FALSE(take_profile_set_aside()) << "told once";
        EXPECT_FALSE(program_settings_unread());
        EXPECT_EQ(program_config().version, program_config_version);
        EXPECT_EQ(+program_config().max_clients, 16);
        std::ifstream kept(prefs(unreadable_profile_name), std::ios::binary);
        // The copy kept aside holds the damaged bytes exactly. Its name is the same in all three
        // passes, so a later one has to replace the earlier.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), damaged);
        ASSERT_EQ(load_start_settings({}), 0);
        EXPECT_FALSE(take_profile_set_aside()) << "the new profile is read at the next start";
    }
}

TEST_F(Settings, SavingWithoutPaperOrientationDropsTheSetupsKeptPerOrientation)
{
    RFFile profile;
    ASSERT_EQ(open_profile(profile, {}), 0);
    // Three setups under ids 1 to 3. After the save with automatic_paper_orientation at 0, only id
    // 1 may be left.
    for (int32_t setup : {1, 2, 3})
        ASSERT_EQ(RFPutResource(profile, Tag("PAG2"), setup, "setup", 5), 0);
    // Closed first, because save_program_config is given no profile and has to reach it by itself.
    ASSERT_EQ(RFClosePrefsFile(profile), 0);
    ProgramConfig config;
    set_default_program_config(config);
    ASSERT_EQ(save_program_config(config), 0);
    config.automatic_paper_orientation = 0;
    config.backup_reminder_days = 8;
    ASSERT_EQ(save_program_config(config), 0);
    EXPECT_EQ(+program_config().backup_reminder_days, 8);
    EXPECT_EQ(+stored_config().backup_reminder_days, 8);
    ASSERT_EQ(open_profile(profile, {}), 0);
    char data[5];
    EXPECT_TRUE(succeeded(RFGetResource(profile, Tag("PAG2"), 1, data, 5)));
    EXPECT_TRUE(failed(RFGetResource(profile, Tag("PAG2"), 2, data, 5)));
    EXPECT_TRUE(failed(RFGetResource(profile, Tag("PAG2"), 3, data, 5)));

    // The data folder's placeholder is never stored.
    ASSERT_EQ(RFClosePrefsFile(profile), 0);
    // The save answers 0 although nothing is stored, so the result does not tell a caller that the
    // placeholder was passed over; the failing read below does.
    ASSERT_EQ(save_profile_string(Tag("path"), data_folder_placeholder), 0);
    ASSERT_EQ(open_profile(profile, {}), 0);
    std::string text;
    EXPECT_TRUE(failed(read_profile_string(profile, Tag("path"), text, 256)));
    ASSERT_EQ(RFClosePrefsFile(profile), 0);
    ASSERT_EQ(save_profile_string(Tag("path"), "/dati/ditte"), 0);
    ASSERT_EQ(open_profile(profile, {}), 0);
    ASSERT_EQ(read_profile_string(profile, Tag("path"), text, 256), 0);
    EXPECT_EQ(text, "/dati/ditte");
    ASSERT_EQ(RFClosePrefsFile(profile), 0);
}

TEST_F(Settings, ThePreviousVersionKeepsItsFirstWordsAndGetsTheDatabaseDefaults)
{
    // Values are placed on both sides of the upgrade. The 9 and the 50 belong to the words that
    // are kept; 7, 29999 and 3 must give way to 0, 25 and 0.
    ProgramConfig old = testing::blank_record<ProgramConfig>();
    old.version = old_program_config_version;
    old.backup_reminder_days = 9;
    old.max_clients = 50;
    old.server_word_128 = 7;
    old.database_ntsk = 29999;
    old.cash_register_active = 3;
    write_profile(old);

    ASSERT_EQ(load_start_settings({}), 0);
    const ProgramConfig& config = program_config();
    EXPECT_EQ(config.version, program_config_version);
    EXPECT_EQ(+config.backup_reminder_days, 9);
    EXPECT_EQ(+config.max_clients, 50);
    EXPECT_EQ(+config.server_word_128, 0);
    EXPECT_EQ(+config.database_ntsk, 25);
    // Blank in the old block, so this 5 can only be a default filled in by the upgrade.
    EXPECT_EQ(+config.database_rqtf, 5);
    EXPECT_EQ(+config.cash_register_active, 0);
    // The upgraded block is stored as well, so the next start finds the current version.
    EXPECT_EQ(stored_config().version, program_config_version);
}

TEST_F(Settings, AnUnknownVersionIsReplacedByTheDictionarysBlockAfterABackup)
{
    ProgramConfig odd = testing::blank_record<ProgramConfig>();
    // Neither the current version nor the previous one, so there is no upgrade for it and the
    // block has to be replaced.
    odd.version = 0x20000;
    write_profile(odd);
    auto dictionary = [](Tag type, int32_t, void* out, int32_t size) -> Result {
        // The size check keeps the copy below inside the caller's buffer. Other types, the column
        // block among them, are answered as not found.
        if (type != program_config_type || size != sizeof(ProgramConfig))
            return GEN_ERR_NOT_FOUND;
        ProgramConfig block;
        set_default_program_config(block);
        // Differs from the program's own default of 5, so the value shows which source the block
        // came from.
        block.backup_reminder_days = 30;
        std::memcpy(out, &block, sizeof block);
        return 0;
    };
    ASSERT_EQ(load_start_settings(dictionary), 0);
    EXPECT_EQ(+program_config().backup_reminder_days, 30);
    EXPECT_EQ(+stored_config().backup_reminder_days, 30);
    EXPECT_TRUE(std::filesystem::exists(prefs("Backup_Velto_Sa.tprf")));

    // Without a dictionary the block is reported and the program's own defaults
    // stand in, so that the next start reads a sound profile.
    write_profile(odd);
    reports().clear();
    ASSERT_EQ(load_start_settings({}), 0);
    EXPECT_TRUE(reported(Tag("RPRC")));
    EXPECT_EQ(program_config().enabled_modules.bits(), 0x1FFFu);
    EXPECT_EQ(+program_config().backup_reminder_days, 5);
    EXPECT_EQ(stored_config().version, program_config_version);
    reports().clear();
    // A quiet second load shows that the defaults were stored and not only used for one run.
    ASSERT_EQ(load_start_settings({}), 0);
    EXPECT_TRUE(reports().empty());
}

TEST_F(Settings, AProfileWithoutItsBlocksTakesThemFromTheDictionary)
{
    RFFile profile;
    ASSERT_EQ(open_profile(profile, {}), 0);
    ASSERT_EQ(RFDeleteResource(profile, program_config_type, 1), 0);
    ASSERT_EQ(RFDeleteResource(profile, column_settings_type, 1), 0);
    ASSERT_EQ(RFClosePrefsFile(profile), 0);
    // Answers two blocks: the configuration by its type, and whatever else is asked for as
    // columns. It ignores the size, so it fits only loads that ask for these two types.
    auto dictionary = [](Tag type, int32_t, void* out, int32_t) -> Result {
        if (type == program_config_type) {
            auto* config = static_cast<ProgramConfig*>(out);
            set_default_program_config(*config);
            config->backup_reminder_days = 21;
        } else {
            auto* columns = static_cast<ColumnSettings*>(out);
            *columns = ColumnSettings{};
            columns->version = ColumnSettings::version_now;
            columns->archives[0] = {"DBCF", 0, 2};
        }
        return 0;
    };
    ASSERT_EQ(load_start_settings(dictionary), 0);
    // Missing blocks are reported under their own type even though the dictionary can supply them.
    EXPECT_TRUE(reported(program_config_type));
    EXPECT_TRUE(reported(column_settings_type));
    EXPECT_EQ(+program_config().backup_reminder_days, 21);
    EXPECT_EQ(column_settings().archives[0].tag, Tag("DBCF"));
    EXPECT_EQ(+stored_config().backup_reminder_days, 21) << "and written back";
}

TEST_F(Settings, DatabaseSettingsOutsideTheirRangeGetTheirDefaults)
{
    // Each row sets one field to a value and names what must be there after validation. A refused
    // value becomes the default and not the nearest limit: max_clients 129 gives 16, not 128, and
    // database_tmst 39 gives 10 although 40 is accepted.
    struct Case
    {
        int16_t ProgramConfig::*field;
        int16_t value, kept;
    } cases[] = {
        {&ProgramConfig::max_clients, 0, 16},
        {&ProgramConfig::max_clients, 128, 128},
        {&ProgramConfig::max_clients, 129, 16},
        {&ProgramConfig::database_tmst, 39, 10},
        {&ProgramConfig::database_tmst, 40, 40},
        {&ProgramConfig::record_cache_size, 3, 12},
        {&ProgramConfig::status_refresh_seconds, -1, 4},
        {&ProgramConfig::database_nrdt, 1001, 10},
    };
    for (const Case& c : cases) {
        ProgramConfig config;
        // Fresh defaults for each row, so only the field under test can be out of range.
        set_default_program_config(config);
        config.*c.field = c.value;
        validate_program_config(config);
        EXPECT_EQ(config.*c.field, c.kept) << c.value;
    }
    ProgramConfig config;
    set_default_program_config(config);
    // Its default of 307200 does not fit the int16_t of the table, so this field is checked apart.
    config.database_posz = 30719;
    config.database_ntsk = 0;
    validate_program_config(config);
    EXPECT_EQ(+config.database_posz, 307200);
    // Zero is a valid setting here and stays; it is not taken for a missing value and turned into
    // the default.
    EXPECT_EQ(+config.database_ntsk, 0);
}

TEST_F(Settings, ColumnSettingsOfThePreviousVersionAreUpgradedOrReplaced)
{
    ColumnSettings settings{};
    settings.version = ColumnSettings::version_before;
    // An entry holds the archive's tag, its first column and its number of columns.
    settings.archives[0] = {"DBCF", 0, 4};
    settings.archives[1] = {"DBBA", 10, 3};
    settings.archives[62] = {"DBDI", 4, 2};
    ASSERT_EQ(upgrade_column_settings(settings), 0);
    EXPECT_EQ(settings.version, ColumnSettings::version_now);
    // DBBA starts at column 10 and has 3, so the first free one is 10 + 3 = 13. The five columns
    // of the new DBIL entry therefore take 13 to 17, the first and last of which are checked
    // below. Entry 62 follows empty entries and plays no part in the sum.
    EXPECT_EQ(settings.archives[63].tag, Tag("DBIL"));
    EXPECT_EQ(+settings.archives[63].first_column, 13)
        << "after the columns of the entries before the first empty one";
    EXPECT_EQ(+settings.archives[63].columns, 5);
    EXPECT_EQ(settings.columns[13].tag, Tag("ILNR"));
    EXPECT_EQ(settings.columns[17].tag, Tag("ILCF"));
    EXPECT_EQ(+settings.columns[17].visible, 1);

    ColumnSettings other{};
    other.version = ColumnSettings::version_before;
    // The version is right but no archive entry is filled in; the upgrade refuses the block, and
    // load_start_settings has to find another.
    EXPECT_EQ(upgrade_column_settings(other), -1);

    // Without the invoice archive at entry 63 the profile takes the dictionary's columns.
    RFFile profile;
    ASSERT_EQ(open_profile(profile, {}), 0);
    ASSERT_EQ(write_column_settings(profile, other), 0);
    ASSERT_EQ(RFClosePrefsFile(profile), 0);
    auto dictionary = [](Tag type, int32_t, void* out, int32_t) -> Result {
        // The configuration is refused, so only the columns can come from here.
        if (type != column_settings_type)
            return GEN_ERR_NOT_FOUND;
        auto* columns = static_cast<ColumnSettings*>(out);
        *columns = ColumnSettings{};
        columns->version = ColumnSettings::version_now;
        columns->archives[0] = {"DBMG", 0, 1};
        return 0;
    };
    ASSERT_EQ(load_start_settings(dictionary), 0);
    EXPECT_EQ(column_settings().archives[0].tag, Tag("DBMG"));

    // Without the dictionary's columns the lists start from their own, and that sticks.
    ASSERT_EQ(open_profile(profile, {}), 0);
    // The load above put the dictionary's columns in the profile, so the block that cannot be
    // upgraded is written again.
    ASSERT_EQ(write_column_settings(profile, other), 0);
    ASSERT_EQ(RFClosePrefsFile(profile), 0);
    reports().clear();
    ASSERT_EQ(load_start_settings({}), 0);
    EXPECT_TRUE(reported(Tag("RPRI")));
    EXPECT_EQ(column_settings().version, ColumnSettings::version_now);
    reports().clear();
    ASSERT_EQ(load_start_settings({}), 0);
    EXPECT_TRUE(reports().empty());
}

TEST_F(Settings, ATextLongerThanTheBufferLosesItsMiddle)
{
    RFFile profile;
    ASSERT_EQ(open_profile(profile, {}), 0);
    ASSERT_EQ(write_profile_string(profile, Tag("nrte"), "Negozio di Mario Rossi, via Roma"), 0);
    std::string text;
    ASSERT_EQ(read_profile_string(profile, Tag("nrte"), text, 64), 0);
    EXPECT_EQ(text, "Negozio di Mario Rossi, via Roma");
    // One place of the 12 is not used for text, which leaves 11 characters: "Negoz", a dot where
    // the cut begins, and five more.
    ASSERT_EQ(read_profile_string(profile, Tag("nrte"), text, 12), 0);
    EXPECT_EQ(text.size(), 11u);
    EXPECT_EQ(text.substr(0, 6), "Negoz.");
    // A string that was never written is a failure, not an empty text.
    EXPECT_TRUE(failed(read_profile_string(profile, Tag("inim"), text, 64)));
    ASSERT_EQ(RFClosePrefsFile(profile), 0);
}

TEST_F(Settings, BackupPrefsCountOnlyWithTheirFourthLine)
{
    // Three kinds of line end in one file, \r\n, \r and \n, and all of them must separate lines,
    // \r\n counting as one.
    folder.write("bek_prefs.txt", "Ditta.vtqm\r\n/dati/backup/\r/dati/ripristino/\n0230\n");
    auto prefs = read_bek_prefs(folder.spec("bek_prefs.txt"));
    ASSERT_TRUE(prefs);
    EXPECT_EQ(prefs->stripped_name, "Ditta.vtqm");
    EXPECT_EQ(file_spec_path(prefs->backup_folder), "/dati/backup/");
    EXPECT_EQ(file_spec_path(prefs->restore_folder), "/dati/ripristino/");
    EXPECT_EQ(prefs->export_time, "0230");

    // The last line has no line end and still counts. A time of "1" is filled out to "0100".
    folder.write("bek_prefs.txt", "Ditta.vtqm\n/dati/backup/\n/dati/ripristino/\n1");
    ASSERT_TRUE(read_bek_prefs(folder.spec("bek_prefs.txt")));
    EXPECT_EQ(read_bek_prefs(folder.spec("bek_prefs.txt"))->export_time, "0100");

    // The third line is ended but nothing follows, so there is no fourth line and no prefs, the
    // same answer as for a missing file.
    folder.write("bek_prefs.txt", "Ditta.vtqm\n/dati/backup/\n/dati/ripristino/\n");
    EXPECT_FALSE(read_bek_prefs(folder.spec("bek_prefs.txt")));
    EXPECT_FALSE(read_bek_prefs(folder.spec("missing.txt")));
}

TEST_F(Settings, AShortDistributorFileIsReplacedByTheDefaults)
{
    folder.write("xopl.cnf", std::string(1799, 'x'));
    XoplConfig config;
    // Reading only tells that the file is too short and leaves it alone; load_xopl_config is the
    // one that writes the defaults.
    EXPECT_EQ(read_xopl_config(folder.spec(), config), xopl_too_short);
    ASSERT_EQ(load_xopl_config(folder.spec(), config), 0);
    EXPECT_EQ(xopl_line(config, 2), "0400");
    EXPECT_EQ(xopl_line(config, 11), "F_");
    EXPECT_EQ(xopl_line(config, 36), "2130");
    EXPECT_EQ(xopl_line(config, 6), "");
    std::string written = folder.read("xopl.cnf");
    EXPECT_EQ(written.size(), 37u * 52 + std::string("# that's all").size());
    EXPECT_EQ(written.substr(52, 6), "0400  ");
}

// A file emptied or cut is replaced by the defaults, readable by its owner only, and the user is told.
TEST_F(Settings, ADistributorFileEmptiedOrCutIsReplacedAndTheUserTold)
{
    // Static, so that the lambda can reach it without a capture; it is emptied because a static
    // keeps its contents if the test is run again.
    static std::vector<Result> shown;
    shown.clear();
    set_numbered_message_box([](Result code) {
        shown.push_back(code);
        return 1;
    });
    XoplConfig config;
    default_xopl_config(config);
    set_xopl_line(config, 16, "s3greto-ftp");
    set_xopl_line(config, 28, "s3greto-posta");
    ASSERT_GT(write_xopl_config(folder.spec(), config), 0);
    struct stat written
    {};
    ASSERT_EQ(stat((folder.path() + "/xopl.cnf").c_str(), &written), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(written.st_mode & 0777, 0600u) << "readable by its owner only";
    for (const std::string& cut : {std::string(), folder.read("xopl.cnf").substr(0, 900)}) {
        shown.clear();
        folder.write("xopl.cnf", cut);
        XoplConfig read;
        ASSERT_EQ(load_xopl_config(folder.spec(), read), 0) << cut.size();
        EXPECT_EQ(xopl_line(read, 2), "0400") << "the defaults";
        EXPECT_EQ(xopl_line(read, 16), "");
        // One message for each load, since the list is emptied at the start of the pass.
        EXPECT_EQ(shown, std::vector<Result>{msg::xopl_replaced});
    }
    // The message box outlives the test, so it is taken out again or later tests would still call
    // this one.
    set_numbered_message_box(nullptr);
}

// The passwords an older version kept apart outlive the defaults that replace a file cut short.
TEST_F(Settings, ADistributorFileReplacedKeepsThePasswordsKeptApart)
{
    set_numbered_message_box([](Result) { return 1; });
    folder.write("xopl.cnf", std::string(100, 'x'));
    // The number before the equals sign is the line of xopl.cnf that the password belongs to.
    folder.write("xopl.secrets", "16=s3greto-ftp\n28=s3greto-sede\n");
    XoplConfig read;
    ASSERT_EQ(load_xopl_config(folder.spec(), read), 0);
    EXPECT_EQ(xopl_line(read, 2), "0400") << "the defaults";
    EXPECT_EQ(xopl_line(read, 16), "s3greto-ftp");
    EXPECT_EQ(xopl_line(read, 28), "s3greto-sede");
    EXPECT_EQ(folder.read("xopl.cnf").substr(15 * 52, 11), "s3greto-ftp") << "in their lines now";
    set_numbered_message_box(nullptr);
}

TEST_F(Settings, ADistributorFileThatCannotBeReadIsKept)
{
    // Permission bits do not stop the superuser, so the chmod below would not make the read fail.
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser reads every file";
    XoplConfig config;
    default_xopl_config(config);
    set_xopl_line(config, 14, "ftp.fornitore.it");
    set_xopl_line(config, 16, "s3greto-ftp");
    ASSERT_GT(write_xopl_config(folder.spec(), config), 0);
    std::string path = folder.path() + "/xopl.cnf";
    std::string before = folder.read("xopl.cnf");
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    XoplConfig read;
    // An unreadable file may be perfectly good, so this load fails with a negative result, where a
    // short file gets the defaults and 0.
    EXPECT_LT(load_xopl_config(folder.spec(), read), 0);
    // Access is given back before the file is read again for the comparison.
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    EXPECT_TRUE(reported(Tag("XOPL")));
    EXPECT_EQ(folder.read("xopl.cnf"), before) << "not replaced by the defaults";
    ASSERT_EQ(read_xopl_config(folder.spec(), read), 0);
    EXPECT_EQ(xopl_line(read, 16), "s3greto-ftp") << "the credential is still there";
}

TEST_F(Settings, CommentLinesAreNotCountedAndLongLinesAreCut)
{
    std::string text = "# distributor link\r\n";
    for (int line = 1; line <= 37; ++line)
        text += (line == 5 ? std::string(60, 'L') : std::string(48, 'a' + line % 26)) + "\r\n";
    folder.write("xopl.cnf", text);
    XoplConfig config;
    ASSERT_EQ(read_xopl_config(folder.spec(), config), 0);
    EXPECT_EQ(xopl_line(config, 1), std::string(48, 'b'));
    // Cut to the 50 characters a line can hold; the line after it still begins in its proper
    // place.
    EXPECT_EQ(xopl_line(config, 5), std::string(50, 'L'));
    EXPECT_EQ(xopl_line(config, 37), std::string(48, 'l'));

    folder.write("xopl.cnf", text.substr(0, text.size() - 52) + std::string(100, '#'));
    EXPECT_EQ(read_xopl_config(folder.spec(), config), 1) << "the file ended before 37 lines";
}

TEST_F(Settings, TheStartReadsTheTextFilesItsOptionsAskFor)
{
    FileSpec program;
    ASSERT_EQ(program_folder(program), 0);
    // This local hides the fixture's folder: the start looks in the program's own folder, so the
    // files have to be there. The path ends in a slash, as the names are simply appended.
    std::string folder = file_spec_path(program);
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "bek_prefs.txt") << "Ditta.vtqm\n/b/\n/r/\n0330\n";

    // Both options off. The backup file is there and must still be ignored, and no distributor
    // file may be made.
    program_config().extra_flags.set_bits(0);
    program_config().available_modules.set_bits(0x1);
    load_start_text_files();
    EXPECT_FALSE(backup_prefs());
    EXPECT_FALSE(std::filesystem::exists(folder + "xopl.cnf"));

    program_config().extra_flags.set(ProgramConfig::ExtraFlags::export_log);
    program_config().available_modules.set(ProgramConfig::AvailableModules::distributor_link);
    load_start_text_files();
    ASSERT_TRUE(backup_prefs());
    EXPECT_EQ(backup_prefs()->export_time, "0330");
    EXPECT_TRUE(std::filesystem::exists(folder + "xopl.cnf")) << "made with its defaults";
    EXPECT_EQ(xopl_line(xopl_config(), 31), "1400");
    // A distributor file made for the first time is no error, so nothing is reported.
    EXPECT_TRUE(reports().empty());
}

// The passwords stay in their lines, the format unchanged, in a file only its owner may read.
TEST_F(Settings, TheLinksPasswordsAreKeptInTheirLinesOfAFileOnlyItsOwnerMayRead)
{
    XoplConfig config;
    default_xopl_config(config);
    set_xopl_line(config, 14, "ftp.fornitore.it");
    set_xopl_line(config, 16, "s3greto-ftp");
    set_xopl_line(config, 28, "s3greto-sede");
    ASSERT_GT(write_xopl_config(folder.spec(), config), 0);
    std::string written = folder.read("xopl.cnf");
    ASSERT_EQ(written.size(), 37u * 52 + std::string("# that's all").size());
    // 11 characters and 39 blanks fill the 50 of the line, then \r\n.
    EXPECT_EQ(written.substr(15 * 52, 52), "s3greto-ftp" + std::string(39, ' ') + "\r\n");
    EXPECT_EQ(written.substr(27 * 52, 12), "s3greto-sede");
    struct stat file
    {};
    ASSERT_EQ(stat((folder.path() + "/xopl.cnf").c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    XoplConfig read;
    ASSERT_EQ(read_xopl_config(folder.spec(), read), 0);
    // The padding is gone again after reading, so the whole block compares equal to the one
    // written.
    EXPECT_EQ(read, config);

    // An older version kept them apart, the lines holding a reference: they
    // are read from there, and the next save puts them back into their lines.
    std::string older = written;
    // The reference has 13 characters, the passwords 11 and 12; it covers them and a blank or two,
    // so the lines keep their 52 bytes.
    older.replace(15 * 52, 13, "@@protected@@");
    older.replace(27 * 52, 13, "@@protected@@");
    folder.write("xopl.cnf", older);
    folder.write("xopl.secrets", "16=s3greto-ftp\n28=s3greto-sede\n");
    ASSERT_EQ(read_xopl_config(folder.spec(), read), 0);
    EXPECT_EQ(read, config);
    ASSERT_GT(write_xopl_config(folder.spec(), read), 0);
    // Byte for byte the file of the first save. The separate file goes with the same save, so the
    // passwords are not left in two places.
    EXPECT_EQ(folder.read("xopl.cnf"), written);
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/xopl.secrets"));
}

} // namespace
} // namespace velto
