/*
 * Fills the process-wide settings objects from the profile file at start and from two text files
 * beside the program, and writes changes back. load_start_settings comes first: it opens the
 * profile once, reads the configuration, texts, columns and window placements, closes it and
 * corrects the result in memory. load_start_text_files then relies on the flags found there to
 * decide which text files to read. Stored blocks carry a version number; an outdated one is
 * converted, taken from the caller's dictionary or replaced by built-in defaults. Each later save
 * opens and closes the profile for itself. An unreadable profile is renamed, and the open is tried
 * once more.
 */
#include "app/shell/settings.h"

#include "app/shell/messages.h"
#include "app/shell/placements.h"
#include "platform/core/report.h"
#include "platform/files/file_access.h"
#include "platform/files/file_info.h"
#include "platform/files/folders.h"
#include "platform/files/whole_file.h"
#include "platform/host/file.h"
#include "platform/text/file_type.h"
#include "resources/shell/messages.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace velto {

namespace {

// A database setting and the values it is kept between.
template <typename T>
struct Range
{
    // A pointer to the member rather than a value, so that one constant table serves both the
    // configuration being checked and the defaults.
    T ProgramConfig::*field;
    // Both bounds belong to the range: with 1 and 128, the values 1 and 128 are kept while 0 and
    // 129 are not.
    T low;
    T high;
};

constexpr Range<int16_t> short_ranges[] = {
    {&ProgramConfig::max_clients, 1, 128},
    {&ProgramConfig::database_nrck, 1, 30000},
    {&ProgramConfig::database_tmfv, 40, 30000},
    {&ProgramConfig::database_tmbd, 10, 30000},
    {&ProgramConfig::database_tmst, 40, 30000},
    {&ProgramConfig::database_mxse, 4, 1024},
    {&ProgramConfig::database_mxco, 1, 512},
    {&ProgramConfig::record_cache_size, 4, 8192},
    {&ProgramConfig::status_refresh_seconds, 1, 30000},
    {&ProgramConfig::database_tocn, 1, 30000},
    {&ProgramConfig::database_rtcn, 1, 30000},
    {&ProgramConfig::database_toda, 1, 30000},
    {&ProgramConfig::database_nrpo, 8, 30000},
    {&ProgramConfig::database_rqde, 1, 30000},
    {&ProgramConfig::database_rqwt, 1, 30000},
    {&ProgramConfig::database_nrdt, 1, 1000},
    {&ProgramConfig::database_rqtf, 1, 30000},
};

// Apart from the 16-bit table because a Range has one value type. A low bound of 0, as for
// database_ntsk, lets a zeroed field stand; the other fields here turn to their default when they
// are zero.
constexpr Range<int32_t> long_ranges[] = {
    {&ProgramConfig::database_ntsk, 0, 30000},     {&ProgramConfig::database_posz, 30720, 10485760},
    {&ProgramConfig::database_crsz, 4096, 102400}, {&ProgramConfig::database_mxlk, 400, 100000},
    {&ProgramConfig::database_mxlg, 100, 1048576}, {&ProgramConfig::database_mnkb, 10, 102400},
};

template <typename T, size_t N>
void keep_in_range(ProgramConfig& config, const ProgramConfig& defaults, const Range<T> (&ranges)[N])
{
    for (const Range<T>& range : ranges) {
        T value = get_member(config, range.field);
        // A value outside takes the default, not the nearest bound: max_clients at 200 becomes
        // what the defaults hold, not 128.
        if (value < range.low || value > range.high)
            set_member(config, range.field, get_member(defaults, range.field));
    }
}

const ProgramConfig& default_config()
{
    // Built on the first call and kept for the life of the program, so the reference may be held
    // and later calls cost nothing.
    static const ProgramConfig defaults = [] {
        ProgramConfig config;
        set_default_program_config(config);
        return config;
    }();
    return defaults;
}

// The previous version kept only the first words, and none of the server's block.
void upgrade_old_program_config(const ProgramConfig& stored, ProgramConfig& config)
{
    std::memset(static_cast<void*>(&config), 0, sizeof config);
    // Copies by position: the bytes before server_word_128 are taken as they were stored. Moving a
    // field across that point in the struct changes what an old profile brings along.
    std::memcpy(static_cast<void*>(&config), &stored, offsetof(ProgramConfig, server_word_128));
    constexpr size_t from = offsetof(ProgramConfig, database_ntsk);
    constexpr size_t to = offsetof(ProgramConfig, cash_register_active);
    // The fields from database_ntsk up to, but not including, cash_register_active come from the
    // defaults, since zero is below the lowest value of many of them. What lies outside both
    // copied stretches stays zero.
    std::memcpy(reinterpret_cast<char*>(static_cast<void*>(&config)) + from,
                reinterpret_cast<const char*>(&default_config()) + from, to - from);
    // Set after the copies, which could otherwise leave the old number in place. With the current
    // number load_program_config accepts the result and does not turn to the dictionary.
    config.version = program_config_version;
}

// Copies the smaller of the stored length and `size`. A stored block of 100 bytes read into 120
// leaves the last 20 as the caller had them, so callers clear or fill `out` beforehand; a longer
// block loses its end.
Result read_block(RFFile& profile, Tag type, void* out, int32_t size)
{
    RFEntryHeader key{type, 1};
    // The search also fills in key.length, which sizes the buffer and the read below.
    TRY(RFFindEntry(profile, &key, rf_find_through_map));
    std::vector<char> data(static_cast<size_t>(std::max(key.length, 0)));
    TRY(RFReadData(profile, data.data(), key.length, nullptr));
    std::memcpy(out, data.data(), std::min<size_t>(data.size(), static_cast<size_t>(size)));
    return 0;
}

// The dictionary is optional: saves pass an empty one, and the answer is then the same "not found"
// that sends callers to the built-in defaults.
Result from_dictionary(const DictionaryBlock& dictionary, Tag type, void* out, int32_t size)
{
    return dictionary ? dictionary(type, 1, out, size) : GEN_ERR_NOT_FOUND;
}

bool file_exists(const FileSpec& spec)
{
    return FAGetFileKind(&spec) == file_kind_file;
}

// No saved columns: each list shows its archive's own.
ColumnSettings blank_column_settings()
{
    ColumnSettings settings{};
    settings.version = ColumnSettings::version_now;
    return settings;
}

} // namespace

// The one shared configuration, all zero until load_start_settings fills it. Callers get a
// reference, so a change made through it is seen everywhere at once.
ProgramConfig& program_config()
{
    static ProgramConfig config{};
    return config;
}

ColumnSettings& column_settings()
{
    static ColumnSettings settings{};
    return settings;
}

ProfileTexts& profile_texts()
{
    static ProfileTexts texts;
    return texts;
}

// A stored number that is neither rch nor epson counts as fasy, so a damaged or zeroed
// configuration still gives a kind the program knows.
CashRegisterKind register_kind_in_use(const ProgramConfig& config)
{
    switch (config.cash_register_kind) {
    case register_kind_rch:
    case register_kind_epson:
        return static_cast<CashRegisterKind>(config.cash_register_kind);
    default:
        return register_kind_fasy;
    }
}

void set_default_program_config(ProgramConfig& config)
{
    // Clearing must come before apply_defaults, or it would wipe what that sets; fields it leaves
    // alone are then zero and not chance bytes, which matters because the whole struct is written
    // to the profile.
    std::memset(static_cast<void*>(&config), 0, sizeof config);
    config.apply_defaults();
    config.version = program_config_version;
    config.flags.set(ProgramConfig::Flags::set_on_new);
}

void validate_program_config(ProgramConfig& config)
{
    keep_in_range(config, default_config(), short_ranges);
    keep_in_range(config, default_config(), long_ranges);
}

// Reads into a local copy, so a failed read leaves `config` as it was. A block of the current
// version is taken whole and one of the previous version is converted. From one of an unknown
// version only the number is taken over, which shows the caller that the rest is not usable.
Result read_program_config(RFFile& profile, ProgramConfig& config)
{
    ProgramConfig stored;
    // A stored block shorter than the struct fills only its beginning; the remainder must be zero.
    std::memset(static_cast<void*>(&stored), 0, sizeof stored);
    if (Result read = read_block(profile, program_config_type, &stored, sizeof stored); failed(read)) {
        (void)report_error(read, program_config_type, "", 0);
        return read;
    }
    if (stored.version == program_config_version)
        config = stored;
    else if (stored.version == old_program_config_version)
        upgrade_old_program_config(stored, config);
    else
        config.version = stored.version;
    return 0;
}

// The struct goes into the profile as its raw bytes, so its layout is the stored format. Changing
// a field's place or size calls for a new version number and a conversion in read_program_config.
Result write_program_config(RFFile& profile, const ProgramConfig& config)
{
    return RFPutResource(profile, program_config_type, 1, &config, sizeof config);
}

// Unlike read_program_config, this reads straight into `settings` and does not judge the version;
// load_column_settings does that afterwards.
Result read_column_settings(RFFile& profile, ColumnSettings& settings)
{
    Result read = read_block(profile, column_settings_type, &settings, sizeof settings);
    if (failed(read))
        (void)report_error(read, column_settings_type, "", 0);
    return read;
}

Result write_column_settings(RFFile& profile, const ColumnSettings& settings)
{
    return RFPutResource(profile, column_settings_type, 1, &settings, sizeof settings);
}

// Adds the invoice list's archive entry and its five columns behind the columns already in use.
// The checks come before the first write, so a refused upgrade leaves the settings unchanged.
Result upgrade_column_settings(ColumnSettings& settings)
{
    constexpr size_t invoices = 62, invoice_list = 63;
    // The new entry goes into slot 63, right after the invoices; if slot 62 holds something else,
    // the table is not arranged as this step expects.
    if (settings.archives[invoices].tag != Tag("DBDI"))
        return -1;
    int32_t next = 0;
    for (const ColumnSettings::Archive& archive : settings.archives) {
        if (archive.tag == Tag())
            break;
        // Finds the first free column as the highest end of any archive, whatever their order.
        // Archives starting at 0 with 8 columns and at 8 with 6 give 14, and the new columns then
        // take 14 to 18.
        next = std::max(next, archive.first_column + archive.columns);
    }
    constexpr Tag columns[] = {"ILNR", "ILDT", "ILCC", "ILPI", "ILCF"};
    if (next + std::size(columns) > ColumnSettings::column_count)
        return -1;
    settings.archives[invoice_list] = {"DBIL", static_cast<int16_t>(next), std::size(columns)};
    for (size_t i = 0; i < std::size(columns); ++i)
        settings.columns[static_cast<size_t>(next) + i] = {1, columns[i], {}, 0};
    settings.version = ColumnSettings::version_now;
    return 0;
}

// Leaves `text` untouched when the entry is missing or cannot be read, so the caller can tell
// failure from a stored empty text and put in a default of its own.
Result read_profile_string(RFFile& profile, Tag id, std::string& text, int32_t size)
{
    // The text's four-character tag, taken as a number, is the entry's id within the profile's
    // text type.
    RFEntryHeader key{profile_text_type, static_cast<int32_t>(id.value)};
    TRY(RFFindEntry(profile, &key, rf_find_through_map));
    std::string data(static_cast<size_t>(std::max(key.length, 0)), '\0');
    TRY(RFReadData(profile, data.data(), key.length, nullptr));
    // Ends the text at its first zero byte, dropping the padding write_profile_string adds: "Code
    // 39" stored in 256 bytes comes back as 7 characters. Without a zero, find gives npos and the
    // minimum keeps the full length.
    data.resize(std::min(data.size(), data.find('\0')));
    std::vector<char> out(static_cast<size_t>(std::max(size, 1)));
    (void)UTCopyString(out.data(), data, static_cast<int32_t>(out.size()), copy_dot_in_middle);
    text = out.data();
    return 0;
}

Result write_profile_string(RFFile& profile, Tag id, std::string_view text)
{
    // At least 256 bytes, and at least one zero after the text: 7 characters make a block of 256,
    // 300 make one of 301.
    std::string block(std::max<size_t>(256, text.size() + 1), '\0');
    std::copy(text.begin(), text.end(), block.begin());
    return RFPutResource(profile, profile_text_type, static_cast<int32_t>(id.value), block.data(),
                         static_cast<int32_t>(block.size()));
}

// Called back by the open of the profile. Only the creation event writes anything; other events
// succeed untouched. A new profile gets both blocks at once, so the loads that follow find current
// versions.
Result init_new_profile(int32_t event, RFFile& profile, const DictionaryBlock& dictionary)
{
    if (event != rf_prefs_created)
        return 0;
    ProgramConfig config;
    set_default_program_config(config);
    TRY(write_program_config(profile, config));
    // Without the dictionary's columns the lists start from their own.
    ColumnSettings columns{};
    if (failed(from_dictionary(dictionary, column_settings_type, &columns, sizeof columns)))
        columns = blank_column_settings();
    return write_column_settings(profile, columns);
}

Result program_folder(FileSpec& folder)
{
    TRY(FAGetProgramFileSpec(&folder));
    return folder.set_name("");
}

namespace {

struct ProfileState
{
    bool unread = false;    // the start could not read a profile, nor make one
    bool set_aside = false; // until the user has been told
};

ProfileState& profile_state()
{
    static ProfileState state;
    return state;
}

// An empty file, one cut short or one of another kind: what a new profile may replace.
bool is_unreadable_profile(Result opened)
{
    // Other failures are left out on purpose of the retry: with a code not listed here
    // open_profile leaves the file in place and hands the error on.
    return opened == GEN_ERR_BAD_PARAM || opened == GEN_ERR_DAMAGED || opened == GEN_ERR_BAD_FORMAT ||
           opened == FA_ERR_EOF;
}

// The profile that an open found, in the program's folder or else the preferences folder.
std::optional<FileSpec> existing_profile(const FileSpec& folder)
{
    // The program's folder wins when both places hold a profile. None in either gives an empty
    // result, and set_profile_aside then has nothing to rename.
    FileSpec here = folder;
    if (succeeded(here.set_name(profile_name)) && file_exists(here))
        return here;
    FileSpec prefs;
    if (failed(FAGetSpecialFolder(folder_prefs, &prefs)) || failed(prefs.set_name(profile_name)) ||
        !file_exists(prefs))
        return std::nullopt;
    return prefs;
}

// Keeps the unreadable file under another name, replacing one kept before, so
// that a new profile can take its place and nothing of it is lost.
bool set_profile_aside(const FileSpec& folder)
{
    std::optional<FileSpec> damaged = existing_profile(folder);
    if (!damaged)
        return false;
    FileSpec kept = *damaged;
    if (failed(kept.set_name(unreadable_profile_name)))
        return false;
    // Frees the name for the rename. Its own result is ignored because the rename's result alone
    // decides whether the file counts as set aside.
    if (file_exists(kept))
        (void)FADeleteFile(&kept);
    return succeeded(FARenameFile(&*damaged, unreadable_profile_name));
}

} // namespace

// Opens the profile, or has a new one made and filled through `created`. When the file is
// unreadable and could be renamed, a second open can make a new one; there is no third try. If the
// rename fails, the first open's error is answered.
Result open_profile(RFFile& profile, const DictionaryBlock& dictionary)
{
    FileSpec folder;
    TRY(program_folder(folder));
    auto created = [&](int32_t event, RFFile& file, Param) {
        return init_new_profile(event, file, dictionary);
    };
    Result opened = RFOpenPrefsFile(profile, profile_name, folder, created, profile_creator, 0, 0);
    if (!is_unreadable_profile(opened) || !set_profile_aside(folder))
        return opened;
    // Noted before the second open, so the user can be told of the renamed file even if that open
    // fails.
    profile_state().set_aside = true;
    return RFOpenPrefsFile(profile, profile_name, folder, created, profile_creator, 0, 0);
}

// Reading the note also clears it: after a profile was set aside the first call answers true and
// the next one false, so the user is told once.
bool take_profile_set_aside()
{
    return std::exchange(profile_state().set_aside, false);
}

bool program_settings_unread()
{
    return profile_state().unread;
}

void reset_profile_state()
{
    profile_state() = {};
}

// Copies `name` to "Backup_" plus that name in the same folder, replacing the earlier backup, so
// only the latest is kept.
Result backup_prefs_file(const FileSpec& folder, std::string_view name)
{
    FileSpec source = folder, copy = folder;
    std::string backup_name = "Backup_" + std::string(name);
    TRY(source.set_name(name));
    TRY(copy.set_name(backup_name));
    return FACopyFile(&copy, &source, copy_replace | copy_carry_info, 0, nullptr, 0);
}

namespace {

// The folder that holds the profile: the program's, else the preferences folder.
void back_up_profile()
{
    FileSpec folder;
    if (failed(program_folder(folder)))
        return;
    FileSpec here = folder;
    // When the program's folder has no profile, `folder` itself is overwritten with the
    // preferences folder, which is what the backup call then uses. A failure here is passed over:
    // a missing backup does not stop the start.
    if (failed(here.set_name(profile_name)) || !file_exists(here))
        if (failed(FAGetSpecialFolder(folder_prefs, &folder)))
            return;
    (void)backup_prefs_file(folder, profile_name);
}

void load_program_config(RFFile& profile, const DictionaryBlock& dictionary)
{
    // The result is not needed: after a failed read the version in `config` is still the one it
    // had before, and the test below decides on that.
    ProgramConfig& config = program_config();
    (void)read_program_config(profile, config);
    if (config.version == program_config_version)
        return;
    // Without the dictionary's block the program's own defaults stand in: a
    // block of another version must not be written back as if it were this one.
    if (Result read = from_dictionary(dictionary, program_config_type, &config, sizeof config);
        failed(read)) {
        (void)report_error(read, Tag("RPRC"), "", 0);
        set_default_program_config(config);
    }
    // The backup must come before the write, which replaces the stored block of the other version.
    back_up_profile();
    (void)write_program_config(profile, config);
}

void load_column_settings(RFFile& profile, const DictionaryBlock& dictionary)
{
    ColumnSettings& settings = column_settings();
    settings = ColumnSettings{};
    (void)read_column_settings(profile, settings);
    if (settings.version == ColumnSettings::version_now)
        return;
    // The upgrade is tried only for the version just before this one. Where it succeeds the
    // dictionary is not asked; where it is refused, or the version is another, the dictionary's
    // columns are used, and failing those a blank set. All these ways end in the write below.
    if (settings.version != ColumnSettings::version_before || failed(upgrade_column_settings(settings)))
        if (Result read = from_dictionary(dictionary, column_settings_type, &settings, sizeof settings);
            failed(read)) {
            (void)report_error(read, Tag("RPRI"), "", 0);
            settings = blank_column_settings();
        }
    (void)write_column_settings(profile, settings);
}

void load_profile_texts(RFFile& profile)
{
    ProfileTexts& texts = profile_texts();
    (void)read_profile_string(profile, Tag("nrte"), texts.receipt_header, 64);
    (void)read_profile_string(profile, Tag("inim"), texts.receipt_header2, 64);
    (void)read_profile_string(profile, Tag("mini"), texts.register_modem_init, 61);
    (void)read_profile_string(profile, Tag("etrn"), texts.register_modem_dial, 41);
    // The default font is used only when the read fails, so a font stored as empty stays empty.
    // The tax number and the order prefix below treat an empty text like a missing one.
    if (failed(read_profile_string(profile, Tag("falf"), texts.barcode_font, 64)))
        texts.barcode_font = "Code 39";
    if (failed(read_profile_string(profile, Tag("cfsw"), texts.software_producer_tax_number, 12)) ||
        texts.software_producer_tax_number.empty())
        texts.software_producer_tax_number = default_software_producer_tax_number;
    if (failed(read_profile_string(profile, Tag("popf"), texts.purchase_order_prefix, 21)) ||
        texts.purchase_order_prefix.empty())
        texts.purchase_order_prefix = "999";
    (void)read_profile_string(profile, Tag("poac"), texts.purchase_order_account, 6);
}

} // namespace

// Fills the shared settings in place. When the profile cannot be opened, it reports that, corrects
// the ranges and returns early, so texts, columns and placements are not loaded. Otherwise
// failures of single parts do not stop it, and the answer is the result of closing the file.
Result load_start_settings(const DictionaryBlock& dictionary)
{
    ProgramConfig& config = program_config();
    std::memset(static_cast<void*>(&config), 0, sizeof config);
    RFFile profile;
    Result opened = open_profile(profile, dictionary);
    profile_state().unread = failed(opened);
    if (failed(opened)) {
        (void)report_error(opened, Tag("PRFS"), "", 0);
        // The configuration is all zero here; the check gives the database fields whose range
        // excludes zero their defaults.
        validate_program_config(config);
        return opened;
    }
    load_program_config(profile, dictionary);
    load_profile_texts(profile);
    load_column_settings(profile, dictionary);
    init_window_placements();
    (void)load_window_placements(profile);
    Result closed = RFClosePrefsFile(profile);
    // Done after the profile is closed: corrected values and the module mask below live in memory
    // only, and reach the file when the configuration is next saved.
    validate_program_config(config);
    // Keeps a module enabled only if it is also available: enabled bits 0111 with available bits
    // 0101 leave 0101.
    config.enabled_modules.set_bits(config.enabled_modules.bits() & config.available_modules.bits());
    return closed;
}

void set_module_buttons(ProgramConfig& config, bool accounting, bool warehouse_invoicing)
{
    config.enabled_modules.set(ProgramConfig::EnabledModules::accounting, accounting);
    config.enabled_modules.set(ProgramConfig::EnabledModules::warehouse_invoicing, warehouse_invoicing);
}

// The shared configuration is replaced only once the write has succeeded, so a failed save leaves
// the running program with its former settings. The profile is closed in either case, and a write
// error takes precedence over a close error in the answer.
Result save_program_config(const ProgramConfig& config)
{
    RFFile profile;
    TRY(open_profile(profile, {}));
    Result written = write_program_config(profile, config);
    // With automatic orientation off, the "PAG2" entries 2 and 3 are dropped as well. Whether they
    // were there does not matter to the save, so the results are ignored.
    if (succeeded(written) && config.automatic_paper_orientation == 0)
        for (int32_t setup : {2, 3})
            (void)RFDeleteResource(profile, Tag("PAG2"), setup);
    Result closed = RFClosePrefsFile(profile);
    if (succeeded(written))
        program_config() = config;
    return failed(written) ? written : closed;
}

Result save_profile_string(Tag id, std::string_view text)
{
    // The placeholder stands for a data folder and is not one, so it is not stored; the call still
    // counts as a success.
    if (id == Tag("path") && text == data_folder_placeholder)
        return 0;
    RFFile profile;
    TRY(open_profile(profile, {}));
    Result written = write_profile_string(profile, id, text);
    Result closed = RFClosePrefsFile(profile);
    return failed(written) ? written : closed;
}

// ---- bek_prefs.txt

namespace {

// Lines ended by LF, CR or CR LF; a last line without an end counts.
std::vector<std::string> split_lines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end;
        // CR followed by LF is taken as one line end, while two LF make an empty line between
        // them: "a\r\nb" gives two lines, "a\n\nb" three. A line end at the very end of the text
        // adds no empty line.
        if (start < text.size() && text[start] == '\r')
            ++start;
        if (start < text.size() && text[start] == '\n')
            ++start;
    }
    return lines;
}

} // namespace

// Needs at least four lines, in order: the stripped name, the backup folder, the restore folder
// and the export time. Too few lines or a path that cannot be converted gives no preferences at
// all, not a partly filled set.
std::optional<BackupPrefs> read_bek_prefs(const FileSpec& file)
{
    std::string text;
    if (!file_exists(file) || failed(read_file_text(file, text)))
        return std::nullopt;
    std::vector<std::string> lines = split_lines(text);
    if (lines.size() < 4)
        return std::nullopt;
    for (std::string& line : lines)
        line.resize(std::min<size_t>(line.size(), 1024));
    BackupPrefs prefs;
    prefs.stripped_name = lines[0];
    if (failed(FAPathToFileSpec(&prefs.backup_folder, lines[1], true)) ||
        failed(FAPathToFileSpec(&prefs.restore_folder, lines[2], true)))
        return std::nullopt;
    // The first four characters of the line: "02301" becomes "0230", and a line such as "230" is
    // too short and gives "0100".
    prefs.export_time = lines[3].size() < 4 ? "0100" : lines[3].substr(0, 4);
    return prefs;
}

// ---- xopl.cnf

namespace {

constexpr std::string_view xopl_name = "xopl.cnf";
constexpr std::string_view secrets_name = "xopl.secrets";
// A line of "xopl.cnf" holding exactly this text means that its value is in the secrets file under
// the same line number.
constexpr std::string_view secret_reference = "@@protected@@";
// Line numbers counted from 1, as xopl_line and set_xopl_line take them, not array positions.
constexpr int credential_lines[] = {13, 16, 23, 28};

bool is_credential_line(int line)
{
    return std::find(std::begin(credential_lines), std::end(credential_lines), line) !=
           std::end(credential_lines);
}

std::string trimmed(std::string_view text)
{
    size_t end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1));
}

// The file in `folder`, else in the preferences folder.
Result xopl_spec(const FileSpec& folder, std::string_view name, bool must_exist, FileSpec& spec)
{
    // With `must_exist` the file itself has to be in `folder`; without it, as for writing, the
    // folder is enough. The fallback path is not checked, so success does not mean that the file
    // exists.
    spec = folder;
    TRY(spec.set_name(name));
    FileSpec folder_kind = folder;
    (void)folder_kind.set_name("");
    if ((must_exist ? file_exists(spec) : FAGetFileKind(&folder_kind) == file_kind_folder))
        return 0;
    FileSpec prefs;
    TRY(FAGetSpecialFolder(folder_prefs, &prefs));
    spec = prefs;
    return spec.set_name(name);
}

// The text as a new file that only its owner may read or write.
Result write_private_file(const FileSpec& spec, std::string_view text)
{
    std::string path;
    TRY(system_path(spec, path));
    (void)host::delete_file(path);
    TRY(host::create_private_file(path));
    host::File file;
    TRY(file.open(path, host::Access::write));
    // A short write counts as a failure, since a cut file would otherwise pass for a finished one.
    if (file.write(text.data(), static_cast<int64_t>(text.size())) != static_cast<int64_t>(text.size()))
        return GEN_ERR_INCOMPLETE;
    return file.close();
}

// Passwords as "line=value" lines, in the file beside "xopl.cnf" where an
// older version kept them, its lines holding only a reference.
std::vector<std::pair<int, std::string>> read_secrets(const FileSpec& spec)
{
    std::vector<std::pair<int, std::string>> secrets;
    std::string text;
    if (failed(read_file_text(spec, text)))
        return secrets;
    for (const std::string& line : split_lines(text))
        if (size_t equals = line.find('='); equals != std::string::npos)
            secrets.emplace_back(std::atoi(line.substr(0, equals).c_str()), line.substr(equals + 1));
    return secrets;
}

void reveal_credentials(const FileSpec& xopl, XoplConfig& config)
{
    FileSpec spec = xopl;
    if (failed(spec.set_name(secrets_name)))
        return;
    std::vector<std::pair<int, std::string>> secrets = read_secrets(spec);
    for (int line : credential_lines) {
        if (xopl_line(config, line) != secret_reference)
            continue;
        // Cleared first, so that a reference without a matching secret ends as a blank value and
        // the marker is not used as a password. If a number occurs twice, the last value stays.
        set_xopl_line(config, line, "");
        for (const auto& [number, value] : secrets)
            if (number == line)
                set_xopl_line(config, line, value);
    }
}

// The passwords an older version kept apart, into a configuration that will
// replace the file's: writing it removes the file they were in.
void keep_credentials(const FileSpec& folder, XoplConfig& config)
{
    FileSpec secrets;
    if (failed(xopl_spec(folder, secrets_name, true, secrets)))
        return;
    for (const auto& [line, value] : read_secrets(secrets))
        if (is_credential_line(line))
            set_xopl_line(config, line, value);
}

} // namespace

// Numbers outside 1 to xopl_lines give an empty text. Trailing blanks are fill and are removed, so
// a value that really ended in blanks does not keep them.
std::string xopl_line(const XoplConfig& config, int line)
{
    if (line < 1 || line > static_cast<int>(xopl_lines))
        return {};
    const auto& text = config[static_cast<size_t>(line - 1)];
    return trimmed(std::string_view(text.data(), text.size()));
}

void set_xopl_line(XoplConfig& config, int line, std::string_view text)
{
    if (line < 1 || line > static_cast<int>(xopl_lines))
        return;
    auto& stored = config[static_cast<size_t>(line - 1)];
    // Blanks the whole field first, so a shorter value leaves no tail of the former one. Text
    // beyond xopl_width is cut.
    stored.fill(' ');
    std::copy_n(text.begin(), std::min(text.size(), xopl_width), stored.begin());
}

void default_xopl_config(XoplConfig& config)
{
    static constexpr std::pair<int, std::string_view> defaults[] = {
        {1, "1"},     {2, "0400"},  {3, "1"},     {4, "1"},     {5, "1"},     {7, "1"},
        {8, "1"},     {9, "1"},     {11, "F_"},   {20, "1"},    {30, "1"},    {31, "1400"},
        {32, "1415"}, {33, "1430"}, {34, "2100"}, {35, "2115"}, {36, "2130"}, {37, "0"},
    };
    // Lines not named in the table stay blank, the credential lines among them; keep_credentials
    // may fill those afterwards.
    for (auto& line : config)
        line.fill(' ');
    for (const auto& [line, text] : defaults)
        set_xopl_line(config, line, text);
}

namespace {

// The value lines of the file, comments passed over; false when it ended early.
bool take_xopl_lines(std::string_view text, XoplConfig& config)
{
    int line = 0;
    for (const std::string& kept : split_lines(text)) {
        if (!kept.empty() && kept[0] == '#')
            continue;
        // Reached only by value lines, so comments after the last value do no harm and further
        // values are ignored. An empty line is a value too and takes up a number.
        if (line == static_cast<int>(xopl_lines))
            break;
        set_xopl_line(config, ++line, kept);
    }
    return line == static_cast<int>(xopl_lines);
}

// The file's text: each line blank-filled to its width.
std::string xopl_text(const XoplConfig& config)
{
    std::string text;
    for (const auto& line : config)
        text += std::string(line.data(), xopl_width) + "\r\n";
    // The closing line begins with '#', so take_xopl_lines passes over it. With each value at full
    // width the file has a fixed size: xopl_lines times (xopl_width + 2), plus 12 bytes.
    return text + "# that's all";
}

} // namespace

Result read_xopl_config(const FileSpec& folder, XoplConfig& config)
{
    // Blanked before anything can fail, so after an error the caller holds an empty configuration
    // and not a mixture of old and new lines.
    for (auto& line : config)
        line.fill(' ');
    FileSpec spec;
    TRY(xopl_spec(folder, xopl_name, true, spec));
    std::string text;
    TRY(read_file_text(spec, text));
    if (text.size() < 1800)
        return xopl_too_short;
    bool complete = take_xopl_lines(text, config);
    reveal_credentials(spec, config);
    // Too few value lines give 1, not an error: positive results count as success here, as with
    // the byte count write_xopl_config returns, so load_xopl_config keeps such a file.
    return complete ? 0 : 1;
}

Result write_xopl_config(const FileSpec& folder, const XoplConfig& config)
{
    FileSpec spec;
    TRY(xopl_spec(folder, xopl_name, false, spec));
    std::string text = xopl_text(config);
    // It holds the links' passwords: no one but its owner may read it.
    TRY(write_private_file(spec, text));
    // Passwords an older version kept apart are in the file now.
    FileSpec secrets = spec;
    std::string secrets_path;
    // Only reached once the new file is written and closed; removing the secrets earlier could
    // lose the passwords if the write failed.
    if (succeeded(secrets.set_name(secrets_name)) && succeeded(system_path(secrets, secrets_path)))
        (void)host::delete_file(secrets_path);
    return static_cast<Result>(text.size());
}

Result load_xopl_config(const FileSpec& folder, XoplConfig& config)
{
    Result read = read_xopl_config(folder, config);
    if (succeeded(read))
        return read;
    // Only a file that is missing or cut short gets the defaults: one that
    // cannot be read now keeps its settings and credentials for the next start.
    if (read != xopl_too_short && read != host::sys_path_not_found) {
        (void)report_error(read, Tag("XOPL"), "xopl.cnf", 0);
        return read;
    }
    // A file that was never there is made without a word; one cut short is told.
    FileSpec existing;
    // Must be found out before the write below, after which the file exists in any case.
    bool replaced = succeeded(xopl_spec(folder, xopl_name, true, existing)) && file_exists(existing);
    XoplConfig defaults;
    default_xopl_config(defaults);
    // Has to precede the write, which deletes the secrets file these values are read from.
    keep_credentials(folder, defaults);
    Result written = write_xopl_config(folder, defaults);
    if (succeeded(written))
        read = read_xopl_config(folder, config);
    if (failed(written) || failed(read))
        (void)report_error(failed(written) ? written : read, Tag("XOPL"), "xopl.cnf", 0);
    else if (replaced)
        (void)show_numbered_message(msg::xopl_replaced);
    return failed(written) ? written : read;
}

XoplConfig& xopl_config()
{
    static XoplConfig config = [] {
        XoplConfig blank;
        for (auto& line : blank)
            line.fill(' ');
        return blank;
    }();
    return config;
}

std::optional<BackupPrefs>& backup_prefs()
{
    static std::optional<BackupPrefs> prefs;
    return prefs;
}

// Call after load_start_settings: both flags tested here come from the shared configuration, which
// is zero before that. Neither text file is touched unless its flag is set, and a failure in one
// does not keep the other from loading.
void load_start_text_files()
{
    FileSpec folder;
    if (failed(program_folder(folder)))
        return;
    const ProgramConfig& config = program_config();
    if (config.extra_flags.has(ProgramConfig::ExtraFlags::export_log)) {
        FileSpec bek = folder;
        if (succeeded(bek.set_name("bek_prefs.txt")))
            backup_prefs() = read_bek_prefs(bek);
    }
    if (config.available_modules.has(ProgramConfig::AvailableModules::distributor_link))
        (void)load_xopl_config(folder, xopl_config());
}

} // namespace velto
