#pragma once
// The open company: opening an archive loads it into the server, logs this
// program in, picks the company, the warehouse and the user, builds the
// descriptors of its archives and loads its status, fixed codes and company
// record. Everything the program knows of the open company is in one state.

#include "app/shell/archive_desc.h"
#include "platform/files/file_spec.h"
#include "platform/numbers/decimal_value.h"
#include "records/common_data.h"
#include "records/company.h"
#include "records/fiscal_meter.h"
#include "records/fixed_codes.h"
#include "records/system_status.h"
#include "records/user.h"
#include "resources/shell/messages.h"

#include <functional>
#include <string>
#include <vector>

namespace velto {

struct CompanyState
{
    int32_t client_id = 0;
    std::string archive_file_name; // as the server names it
    std::string archive_name;      // without its extension
    int32_t company_index = 0;     // the server's company number is this + 1
    uint16_t warehouse_ref = 0;    // the first warehouse's code, first character high
    bool previous_year = false;
    int32_t log_options = 0; // bit 0: server messages go to the log, not to the screen
    CommonData common{};
    SystemStatus status{};
    FixedCodes fixed{};
    User user{};
    std::vector<FieldOption> field_options;
    std::vector<ArchiveInfo> archives;
    Company company{};
    std::vector<ArchiveDesc> descs;
};

// What lives beside the company's state for the whole run.
struct ProgramState
{
    bool archive_open = false;
    FileSpec archive_spec{};
    Decimal<8> exchange_rate = Decimal<8>(19362700, 4); // lire for one euro
    bool sister_company = false;
    bool unattended = false;
    FiscalMeter fiscal_meter{};
    int32_t client_data_id = 0;
};

CompanyState& company_state();
ProgramState& program_state();

// What opening an archive runs of other parts of the program, by name; an
// empty slot is passed over.
struct ArchiveOpenSteps
{
    std::function<Result()> apply_data_upgrades;
    std::function<void()> load_balance_groupings;
    // A spec in the folder whose incoming exchange folder is imported: the program's, then the archive's.
    std::function<void(const FileSpec& place)> automatic_import;
    // The server's change file goes to the outgoing folder while the archive is open.
    std::function<void(bool open)> change_recording;
    std::function<void(int32_t port, int32_t meter)> open_register;
    std::function<void()> close_register;
    // The register's driver is made once the settings are read, and goes at the quit.
    std::function<void()> start_register;
    std::function<void()> release_register;
    // What the register's driver says it is, for the settings.
    std::function<std::string()> register_description;
    std::function<void(Tag archive)> automatic_export;
    // Asks the open windows to close; non-zero keeps them, and the archive, open.
    std::function<int32_t()> close_windows;
    // Each descriptor once built; all of them before they go at the company's close.
    std::function<void(ArchiveDesc& desc)> desc_built;
    std::function<void(std::vector<ArchiveDesc>& descs)> descs_closing;
};
ArchiveOpenSteps& archive_open_steps();

// ---- Sharing of archives between companies

bool is_database_wide_archive(Tag tag);
// -1 when each company keeps its own records of the archive, 0 when all share them.
int32_t is_archive_per_company(Tag tag, uint16_t sharing_bits);

struct ArchiveSpec
{
    Tag tag;
    int32_t company = 0;
};
// Appends the archive for the given company, or for each of `companies` when
// `company` is -1 (a database-wide archive once); the count appended.
int32_t add_dbspecs2dh(std::vector<ArchiveSpec>& specs, Tag tag, int32_t company, int32_t companies);
int32_t add_shared_table_specs(std::vector<ArchiveSpec>& specs, int32_t company, int32_t companies);
int32_t add_company_table_specs(std::vector<ArchiveSpec>& specs, int32_t company, int32_t companies);

// ---- Open and close

// Opens the archive file at `spec`, or the one the user picks when it is null;
// reconnecting logs in to the loaded archive afresh. Returns 0, or the failure
// that kept it closed (GEN_ERR_CANCELLED when no file was picked).
[[nodiscard]] Result open_archive(bool reconnect_only, const FileSpec* spec);
// 0 when closed; -1 while a window kept it open.
[[nodiscard]] Result close_archive();
// Closes without asking the windows.
[[nodiscard]] Result unload_archive();
[[nodiscard]] Result login_and_load_company();
[[nodiscard]] Result reload_company_state(bool current_year);
// Frees what the open company holds; logs out unless `keep_login`.
void free_archive_descs(bool keep_login);

// The desk's company and warehouse fields. A user bound to one company
// cannot leave it (msg::company_not_allowed); a window that refuses to close keeps the old
// choice (-54321).
inline constexpr Result windows_kept_open = -54321;
[[nodiscard]] Result select_company(int32_t number);
[[nodiscard]] Result select_warehouse(std::string_view code);
// The company a user's field options bind him to (1-based), or 0.
int32_t bound_company();

// Whether the open company keeps its own records of the archive.
bool archive_per_company(Tag tag);

ArchiveDesc* get_archive_desc(Tag tag);
void empty_desc_caches();

// The open archive's name for the desk, "NESSUNO" without one.
std::string open_archive_label();

// The company's list of archives with their counts, as the server answers it.
[[nodiscard]] Result request_company_archives(std::vector<ArchiveInfo>& archives);

// The currency table's euro rate, when the table has it.
void load_euro_rate();
int32_t get_tbmf_number();

// The archive name's first five letters make a sister company of the customer edition.
bool is_sister_company_name(std::string_view archive_name);
// The company's warehouse reference from a warehouse code.
uint16_t warehouse_reference(std::string_view code);

// The backup header's words change byte order.
void flip_backup_header(unsigned char* header);

} // namespace velto
