#pragma once
// The program's own settings, as opposed to a company's: the profile file with
// the configuration block, the list columns and a few texts; "bek_prefs.txt"
// for the backup and export runs; "xopl.cnf" for the distributor link.
//
//     Result read = load_start_settings(dictionary_block);
//     const ProgramConfig& config = program_config();

#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "platform/files/file_spec.h"
#include "platform/resources/resource_file.h"
#include "records/program_config.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace velto {

inline constexpr std::string_view profile_name = "Velto_Sa.tprf";
inline constexpr Tag profile_creator{"VLTO"};
inline constexpr Tag program_config_type{"CPGM"};
inline constexpr Tag column_settings_type{"SHIX"};
inline constexpr Tag profile_text_type{"CSTR"};

inline constexpr int32_t program_config_version = 0x10003;
inline constexpr int32_t old_program_config_version = 0x10001;

// The settings of this run, read at start and read everywhere.
ProgramConfig& program_config();

// The register kinds of the settings.
enum CashRegisterKind : uint16_t
{
    register_kind_rch = 1,
    register_kind_fasy = 2,
    register_kind_epson = 3,
};
// The kind whose driver runs: any stored kind but RCH and Epson runs the Fasy
// driver, so the settings show it as Fasy too.
CashRegisterKind register_kind_in_use(const ProgramConfig& config);

// A fresh profile's block.
void set_default_program_config(ProgramConfig& config);
// Every database setting found outside its range gets its default back.
void validate_program_config(ProgramConfig& config);

// Reads CPGM 1 and brings an older version up to date; a version it does not
// know leaves the block alone but for its version word.
[[nodiscard]] Result read_program_config(RFFile& profile, ProgramConfig& config);
[[nodiscard]] Result write_program_config(RFFile& profile, const ProgramConfig& config);

// The columns of the archives' list windows.
struct ColumnSettings
{
    static constexpr int32_t version_now = 65561;
    static constexpr int32_t version_before = 65560;
    static constexpr size_t archive_count = 96;
    static constexpr size_t column_count = 512;
    static constexpr size_t stored_size = 21252;

    struct Archive
    {
        Tag tag; // none ends the used entries
        int16_t first_column = 0;
        int16_t columns = 0;
    };
    struct Column
    {
        int32_t visible = 0;
        Tag tag;
        std::array<unsigned char, 28> data{};
        int32_t last_word = 0;
    };

    int32_t version = 0;
    std::array<Archive, archive_count> archives{};
    std::array<Column, column_count> columns{};
};
static_assert(sizeof(ColumnSettings) == ColumnSettings::stored_size);

ColumnSettings& column_settings();
[[nodiscard]] Result read_column_settings(RFFile& profile, ColumnSettings& settings);
[[nodiscard]] Result write_column_settings(RFFile& profile, const ColumnSettings& settings);
// 65560 to 65561: the invoice-list archive gets its five columns. -1 when the
// block is not the one that version wrote.
[[nodiscard]] Result upgrade_column_settings(ColumnSettings& settings);

// Text items of the profile. A text longer than `size` - 1 loses characters
// in the middle, marked by a point.
[[nodiscard]] Result read_profile_string(RFFile& profile, Tag id, std::string& text, int32_t size);
[[nodiscard]] Result write_profile_string(RFFile& profile, Tag id, std::string_view text);

// The configuration form's two module buttons; the module bits that other
// parts of the program read (associated articles, distributor queries) stay.
void set_module_buttons(ProgramConfig& config, bool accounting, bool warehouse_invoicing);

// A change of the settings goes to the profile at once. Without automatic
// paper orientation the printer setups kept per orientation (2 and 3) go.
[[nodiscard]] Result save_program_config(const ProgramConfig& config);
// The data folder's placeholder text is shown, never stored.
inline constexpr std::string_view data_folder_placeholder = "disco dei dati";
[[nodiscard]] Result save_profile_string(Tag id, std::string_view text);

// Where a block missing from the profile comes from: the data dictionary's copy.
using DictionaryBlock = std::function<Result(Tag type, int32_t id, void* out, int32_t size)>;

// The profile's on-create callback: it writes the defaults.
[[nodiscard]] Result init_new_profile(int32_t event, RFFile& profile, const DictionaryBlock& dictionary);

// The start-up reading: opens (or makes) the profile, reads the configuration,
// its texts and the list columns, and closes it. A profile that cannot be
// opened leaves the defaults of the database settings only.
inline constexpr std::string_view default_software_producer_tax_number = "00000000000";
struct ProfileTexts
{
    std::string receipt_header;      // nrte
    std::string receipt_header2;     // inim
    std::string barcode_font;        // falf
    std::string register_modem_init; // mini: sent to the register's modem first
    std::string register_modem_dial; // etrn: sent second
    // The software maker's tax number, which every record of the VAT models'
    // file for the agency carries.
    std::string software_producer_tax_number{default_software_producer_tax_number}; // cfsw
    // The partner that takes our purchase orders as a file: its line prefix and our account with it.
    std::string purchase_order_prefix{"999"}; // popf
    std::string purchase_order_account;       // poac
};
ProfileTexts& profile_texts();
[[nodiscard]] Result load_start_settings(const DictionaryBlock& dictionary);
// The profile of this program: its folder, else the preferences folder. One
// that cannot be read (empty, cut short, not a profile) is kept beside as
// `unreadable_profile_name` and a new one is made in its place.
[[nodiscard]] Result open_profile(RFFile& profile, const DictionaryBlock& dictionary);
inline constexpr std::string_view unreadable_profile_name = "Velto_Sa.tprf.illeggibile";
// Whether a profile was set aside since the last call: the user is told once.
bool take_profile_set_aside();
// The start found no profile it could read or make: its settings are no
// ground for deciding anything stored in an archive.
bool program_settings_unread();
void reset_profile_state();

// The program's folder, where its own files live.
[[nodiscard]] Result program_folder(FileSpec& folder);
// A copy of `name` in `folder` as "Backup_" + name, replacing an older one.
[[nodiscard]] Result backup_prefs_file(const FileSpec& folder, std::string_view name);

// "bek_prefs.txt": present only when its four lines were read.
struct BackupPrefs
{
    std::string stripped_name;
    FileSpec backup_folder;
    FileSpec restore_folder;
    std::string export_time; // "HHMM"
};
[[nodiscard]] std::optional<BackupPrefs> read_bek_prefs(const FileSpec& file);

// "xopl.cnf": 37 lines of 50 characters, the links' passwords among them, in
// a file that only its owner may read.
inline constexpr size_t xopl_lines = 37;
inline constexpr size_t xopl_width = 50;
using XoplConfig = std::array<std::array<char, xopl_width>, xopl_lines>;

std::string xopl_line(const XoplConfig& config, int line); // from 1, without trailing blanks
void set_xopl_line(XoplConfig& config, int line, std::string_view text);

inline constexpr Result xopl_too_short = -2;

void default_xopl_config(XoplConfig& config);
// 0, 1 when the file ended before 37 lines, -2 when it is shorter than 1800
// bytes, or the file's error. `folder` is tried first, then the preferences folder.
[[nodiscard]] Result read_xopl_config(const FileSpec& folder, XoplConfig& config);
[[nodiscard]] Result write_xopl_config(const FileSpec& folder, const XoplConfig& config);
// At start: a missing or short file is replaced by the defaults.
[[nodiscard]] Result load_xopl_config(const FileSpec& folder, XoplConfig& config);

// What the start read of the two text files, when their options ask for them.
XoplConfig& xopl_config();
std::optional<BackupPrefs>& backup_prefs();
// Reads "bek_prefs.txt" and "xopl.cnf" from the program's folder when the
// configuration uses them.
void load_start_text_files();

} // namespace velto
