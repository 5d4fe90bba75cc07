/*
 * Opens, switches and closes the archive the program works on, and keeps the state of the company
 * in use. Opening loads the file into the server, logs the client and the user in, builds the
 * archive descriptors, reads the company's records and then asks the opening questions; closing
 * runs the exports and releases the descriptors before the server unloads the file. The steps
 * share the two singletons company_state and program_state, so their order matters: the company
 * index must be settled before the records are read. Work that belongs to other modules is reached
 * through the optional hooks of archive_open_steps, which are tested before they are called.
 * Changing company or warehouse keeps the login and refreshes the same state in place.
 */
#include "app/shell/company.h"

#include "app/shell/clients_window.h"
#include "app/shell/company_settings.h"
#include "app/shell/connection.h"
#include "app/shell/help.h"
#include "app/shell/idle.h"
#include "app/shell/lookups.h"
#include "app/shell/member_procs.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "app/shell/users.h"
#include "app/shell/window_openers.h"
#include "database/db.h"
#include "database/results.h"
#include "platform/core/flip.h"
#include "platform/core/report.h"
#include "platform/dates/dates.h"
#include "platform/graphics/dialogs.h"
#include "platform/graphics/file_types.h"
#include "records/archive_catalog.h"
#include "records/currency.h"
#include "records/warehouse.h"
#include "ui/forms/members.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace velto {

namespace {

// is_archive_per_company tests this list first, so the sharing bits have no say over these tags.
constexpr Tag always_shared[] = {"CMMN", "DBBA", "DBNO", "IERR", "LGLG", "SYST", "TBAI",
                                 "TBGS", "TBNC", "TBPG", "TBPU", "TBQA", "TBQC", "TBSC",
                                 "TBTC", "TBUT", "TBVA", "TBVE", "TBXF"};
// This list and the next two hang on one sharing bit each: with the bit set its tags are kept per
// company, with it clear the whole database shares them.
constexpr Tag own_parties[] = {"DBAG", "DBCF", "DBLI", "DBPE", "TBRG", "TBZO"};
constexpr Tag own_accounts[] = {"DBSK", "TBCB", "TBCC", "TBCO", "TBXE"};
constexpr Tag own_articles[] = {"DBLP", "DBMG", "DBMX", "LGAT", "TBCM", "TBCP",
                                "TBCT", "TBDE", "TBMF", "TBOL", "TBTP"};
// Each of these tags also stands in one of the four lists above, so add_dbspecs2dh makes a single
// spec of it even when no company is named. A tag added here but not there would be multiplied by
// the number of companies.
constexpr Tag shared_tables[] = {"TBUT", "TBAI", "TBPG", "TBRG", "TBCC", "TBCO", "TBXE", "TBCB",
                                 "TBDE", "TBCT", "TBOL", "TBTP", "TBCM", "TBZO", "TBVE", "TBSC",
                                 "TBVA", "TBCP", "TBQA", "TBQC", "TBPU", "TBMF", "DBNO", "TBNC"};
// None of these is in the database-wide lists: without a named company each gives one spec per
// company, so six tags and three companies make 18 specs.
constexpr Tag company_tables[] = {"TBRV", "TBMA", "TBTD", "TBPI", "TBIC", "TBDP"};
// Exported at close when the status record asks, in the order of its bits.
constexpr Tag batch_exports[] = {"DBMV", "DBDF", "DBOR", "DBAQ", "DBPN", "DBSN", "DBLO"};

template <size_t N>
bool listed(const Tag (&tags)[N], Tag tag)
{
    return std::find(std::begin(tags), std::end(tags), tag) != std::end(tags);
}

// What the server answers when it refuses a load or a login.
constexpr Result load_cancelled = -7012;
constexpr Result clients_refused = -7022;

// The numbered messages a refused login shows.
struct LoginMessage
{
    Result code;
    Result message;
};
constexpr LoginMessage login_messages[] = {
    {GEN_ERR_DUPLICATE, msg::client_already_connected}, {GEN_ERR_BROKEN_CHAIN, msg::connection_broken},
    {GEN_ERR_IN_USE, msg::archive_held_exclusively},    {clients_refused, msg::clients_not_accepted},
    {db::not_loaded, msg::archive_not_loaded},
};

// 0 means that no message fits the code; log_in_client then shows nothing and leaves it to the
// report in give_up_open.
Result login_message(Result code)
{
    for (const LoginMessage& shown : login_messages)
        if (shown.code == code)
            return shown.message;
    return 0;
}

// A company whose archive list could not be read.
constexpr Result archive_list_unreadable = -2;

void report(Result code, Tag context)
{
    (void)report_error(code, context, db::result_text(code), 0);
}

// Cuts at the last dot only: "shop.2024.dat" becomes "shop.2024", and a name without a dot stays
// whole.
std::string name_without_extension(std::string_view name)
{
    size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

bool same_ignoring_case(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters of b as a has. The
    // casts matter too: tolower is undefined for a negative char, which an accented letter can be.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// ---- Descriptors

void bind_field_options(ArchiveDesc& desc, std::vector<FieldOption>& options)
{
    // The options of one archive must lie next to each other, since only the first run with the
    // tag is taken. With tags A, A, B, B, B the descriptor of B gets offset 2 and count 3; without
    // a match the count is 0.
    auto first = std::find_if(options.begin(), options.end(),
                              [&](const FieldOption& o) { return o.archive == desc.tag; });
    auto end =
        std::find_if(first, options.end(), [&](const FieldOption& o) { return o.archive != desc.tag; });
    desc.field_option_offset = static_cast<int32_t>(first - options.begin());
    desc.field_option_count = static_cast<int32_t>(end - first);
    // The values are rewritten in the shared list itself. Hidden wins over read-only, and any
    // other bit is dropped.
    for (auto option = first; option != end; ++option)
        option->value =
            (option->value & field_hidden) ? field_hidden_bound : (option->value & field_read_only);
}

// The master's fields and length of variant 0, from the declarations, before
// the handler describes the rest.
void bind_master_layout(ArchiveDesc& desc)
{
    for (const StoredFields& stored : stored_archive_fields())
        if (stored.tag == desc.tag)
            desc.master_layout[0] = stored.fields;
    for (const ArchiveLayout* layout : stored_archives())
        if (layout->tag == desc.tag)
            desc.master_len[0] = layout->record_size;
}

// Runs after the handler's describe event, because it relies on the rows flag and the rows tag.
// The tests for an empty layout and a zero length keep what the handler has set by itself.
void bind_rows_layout(ArchiveDesc& desc)
{
    if (!desc.has(ADF_ROWS))
        return;
    for (const StoredFields& stored : stored_archive_fields())
        if (stored.tag == desc.rows_tag && desc.row_layout[0].empty())
            desc.row_layout[0] = stored.fields;
    for (const ArchiveLayout* layout : stored_archives())
        if (layout->tag == desc.rows_tag && desc.row_len[0] == 0)
            desc.row_len[0] = layout->record_size;
}

void allocate_buffers(ArchiveDesc& desc)
{
    // Buffers are sized for the longest variant, so the lengths must be final by now. The floor of
    // 0 keeps a negative length from turning into a huge size_t below.
    desc.max_master_len = std::max(0, *std::max_element(desc.master_len.begin(), desc.master_len.end()));
    desc.max_row_len = std::max(0, *std::max_element(desc.row_len.begin(), desc.row_len.end()));
    desc.cache_capacity = program_config().record_cache_size;
    size_t record = static_cast<size_t>(desc.max_master_len);
    // One record more than the capacity is allocated: a capacity of 50 with records of 200 bytes
    // takes 10200 bytes.
    desc.cache_buf.assign(record * static_cast<size_t>(desc.cache_capacity + 1), 0);
    desc.master_buf.assign(record, 0);
    desc.rows_buf.assign(static_cast<size_t>(desc.max_row_len) * static_cast<size_t>(desc.rows_capacity), 0);
}

// A status that cannot be read counts as 0, so the caller cannot tell it from an empty archive.
int32_t record_count(Tag tag)
{
    DBStatus status;
    return succeeded(VDXGetDBStatus(tag, 0, &status)) ? status.records : 0;
}

// One descriptor; false stops the building, keeping the ones made.
bool build_desc(const ArchiveInfo& info, ArchiveProc proc)
{
    CompanyState& state = company_state();
    // The descriptor is built in place, so the handler already sees the address it will keep. The
    // reference holds only because build_descs has reserved the room beforehand.
    ArchiveDesc& desc = state.descs.emplace_back();
    desc.tag = info.tag;
    desc.proc = proc;
    desc.archive_info = info.tag;
    bind_master_layout(desc);
    if (Result described = proc(desc, CARD_EV_DESCRIBE, 0, 0); failed(described)) {
        // The reference to the descriptor is dead from here on; the report uses nothing of it.
        state.descs.pop_back();
        (void)report_error(described, Tag("ARII"), "", 0);
        return false;
    }
    bind_rows_layout(desc);
    allocate_buffers(desc);
    bind_field_options(desc, state.field_options);
    // These two are not counted, here or in reload_company_state; their counts stay as they were
    // after the describe event.
    if (desc.tag != Tag("SYST") && desc.tag != Tag("TBXF"))
        desc.record_count = desc.list_count = record_count(desc.tag);
    if (archive_open_steps().desc_built)
        archive_open_steps().desc_built(desc);
    return true;
}

void build_descs()
{
    CompanyState& state = company_state();
    state.descs.clear();
    // Reserved once for the largest number, so that adding a descriptor never moves the earlier
    // ones: get_archive_desc hands out pointers into this vector.
    state.descs.reserve(max_archive_descs);
    for (const ArchiveInfo& info : state.archives) {
        ArchiveProc proc = find_archive_proc(info.tag);
        if (!proc)
            continue;
        // One more than the reserved number would move the vector, so the building ends at the
        // limit just as it does after a failed description.
        if (state.descs.size() == max_archive_descs || !build_desc(info, proc))
            break;
    }
}

// ---- Loading the company

Result read_first_warehouse()
{
    CompanyState& state = company_state();
    std::optional<Warehouse> first;
    // The walk goes by code and the callback answers false at once, so the warehouse kept is the
    // one with the lowest code.
    Result read = db::each<Warehouse>(Warehouse::by_code.number, [&](const Warehouse& warehouse) {
        first = warehouse;
        return false;
    });
    if (!first) {
        // Without a warehouse the reference becomes 0xFFFF and the server is not told. The report
        // carries the read's own error, or -1 when the read went well but found nothing.
        state.warehouse_ref = static_cast<uint16_t>(-1);
        (void)report_error(failed(read) ? read : Result{-1}, Tag("MAGA"), "", 0);
        return -1;
    }
    state.warehouse_ref = warehouse_reference(first->code.stored());
    return VDXClientSetREF(state.warehouse_ref);
}

// The company's record, or a blank one: another company's must never stay.
// A damaged one is reported and answered, as nothing may be worked out from it.
template <typename R>
Result read_by_id(R& record, int32_t id)
{
    db::Found<R> found = db::find_by_id<R>(id);
    if (found) {
        record = *found;
        return 0;
    }
    // Reached for a missing record as well as for an error. A missing one passes silently, an
    // error is reported, and only damage is answered to the caller; after other errors the work
    // goes on with the blank record.
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    if (found.error)
        report(found.error, R::tag);
    return db::is_damage(found.error) ? found.error : Result{0};
}

Result refresh_status_and_codes()
{
    CompanyState& state = company_state();
    int32_t company = state.company_index + 1;
    // Record ids count from 1 and the index from 0. Both records are read before either result is
    // judged, so a damaged status does not leave the fixed codes of the former company in place.
    Result status = read_by_id(state.status, company), fixed = read_by_id(state.fixed, company);
    return failed(status) ? status : fixed;
}

// The first damage met: the company is not opened on blank figures.
Result load_company_records()
{
    CompanyState& state = company_state();
    // The common data has id 1 whatever the company. All the records are read before the loop
    // tests the results, so each one is this company's or blank even when the open is given up.
    Result common = read_by_id(state.common, 1);
    Result codes = refresh_status_and_codes();
    Result company = read_by_id(state.company, state.company_index + 1);
    for (Result read : {common, codes, company})
        TRY(read);
    return 0;
}

// A failed write is reported but not returned: the callers carry on with the status in memory.
void write_status()
{
    CompanyState& state = company_state();
    if (Result written = db::put(state.status, state.company_index + 1); failed(written))
        report(written, Tag("SYST"));
}

// The lot words are the lot module's; without it they are cleared.
void clear_lot_words()
{
    SystemStatus& status = company_state().status;
    if (program_config().available_modules.has(ProgramConfig::AvailableModules::lots))
        return;
    // Words already clear are not written again, which spares a write of the status record at
    // every open.
    if (status.lot_handling.bits() == 0 && status.lot_unload_checks.bits() == 0)
        return;
    status.lot_handling.set_bits(0);
    status.lot_unload_checks.set_bits(0);
    write_status();
}

// Gives the whole date and not just the year: two digits, two digits and four with two separators
// make the ten characters of the limit. A negative length from the formatter becomes an empty
// text.
std::string year_text(DayNumber day)
{
    char text[date_text_room + 1]{};
    int length = DTFormatDate(day, text, date_with_separators | date_four_digit_year);
    return std::string(text, static_cast<size_t>(std::clamp(length, 0, 10)));
}

void ask_fiscal_year()
{
    CompanyState& state = company_state();
    // Cleared before the tests, so that an early return leaves the current year in use.
    state.previous_year = false;
    if (!state.common.flags.has(CommonData::Flags::ask_fiscal_year) ||
        !state.status.flags.has(SystemStatus::Flags::two_years_open))
        return;
    const Company& company = state.company;
    // The question's text takes five values parted by tabs: the archive name, then the start and
    // end of the previous year and of the current one.
    std::string detail = state.archive_name + "\t" + year_text(company.previous_year_start) + "\t" +
                         year_text(company.previous_year_end) + "\t" + year_text(company.current_year_start) +
                         "\t" + year_text(company.current_year_end);
    // Answer 3 chooses the previous year; any other answer keeps the current one. The choice also
    // goes to the journal as 1 or 0.
    state.previous_year = ask_user(Tag("ESER"), Tag("eser"), detail) == 3;
    (void)VDXAdd2Journal(Tag("CAMB"), state.previous_year ? 1 : 0, 0, 0, 0, nullptr);
}

void ask_new_company()
{
    SystemStatus& status = company_state().status;
    // Without the program's settings the modules are unknown: the question waits for a start that has them.
    if (status.flags.has(SystemStatus::Flags::new_company_handled) || program_settings_unread())
        return;
    // Set whatever the answer will be, and stored by the single write at the end, so that the next
    // open does not ask again.
    status.flags.set(SystemStatus::Flags::new_company_handled);
    using Modules = ProgramConfig::AvailableModules;
    auto modules = program_config().available_modules;
    // Compares the whole word, not one bit: when accounting is the only module there is nothing to
    // ask. With accounting among others the user decides, and answer 0 means yes; without it the
    // flag is left alone.
    if (modules.bits() == static_cast<uint16_t>(Modules::accounting))
        status.flags.set(SystemStatus::Flags::keeps_accounts);
    else if (modules.has(ProgramConfig::AvailableModules::accounting) &&
             ask_user(Tag("NEWC"), Tag("nosi")) == 0)
        status.flags.set(SystemStatus::Flags::keeps_accounts);
    write_status();
}

void remind_backup()
{
    const ProgramConfig& config = program_config();
    DayNumber last = company_state().common.last_backup_date;
    // The reminder starts on the day the limit is reached: with a limit of 7 days, a copy made 7
    // days ago is reminded and one made 6 days ago is not.
    if (config.backup_reminder == 0 || DTGetToday().days_since(last) < config.backup_reminder_days)
        return;
    // An archive never copied has no date to show.
    if (last.is_null())
        (void)ask_user(Tag("BKNO"), Tag("cont"));
    else
        (void)ask_user(Tag("BKUP"), Tag("cont"), year_text(last));
}

void load_fiscal_meter()
{
    ProgramState& program = program_state();
    FiscalMeter meter;
    // The number comes from the meter already held in program_state, with 1 as the least. It is
    // padded to the four digits of the code: 7 looks up "0007".
    std::string code = std::to_string(std::max(get_tbmf_number(), 1));
    code.insert(0, 4 - std::min<size_t>(code.size(), 4), '0');
    db::Found<FiscalMeter> found = find_by_code(FiscalMeter::by_code, code);
    if (failed(found.error)) {
        // Not the fixed codes' customer and causals in its place: the register is not opened on it.
        report_read_failure(found.error, FiscalMeter::tag);
        return;
    }
    if (found) {
        meter = *found;
    } else {
        // No record for the meter: the fixed codes hold what it would.
        const FixedCodes& fixed = company_state().fixed;
        std::memset(static_cast<void*>(&meter), 0, sizeof meter);
        meter.code.assign_cut("1");
        meter.customer_code = fixed.receipt_customer_code;
        meter.sales_causal_code = fixed.receipt_sales_causal_code;
        meter.returns_causal_code = fixed.receipt_returns_causal_code;
    }
    // Must be stored before the register is opened, because get_tbmf_number reads the number from
    // this record.
    program.fiscal_meter = meter;
    const ProgramConfig& config = program_config();
    if (config.cash_register_active != 0 && archive_open_steps().open_register)
        archive_open_steps().open_register(config.cash_register_port, get_tbmf_number());
}

void run_automatic_imports()
{
    auto& import = archive_open_steps().automatic_import;
    if (!import)
        return;
    // Two places are searched, first the program's folder and then the archive's own. When the
    // folder cannot be found, only the first is skipped.
    FileSpec beside_program;
    if (succeeded(program_folder(beside_program)))
        import(beside_program);
    import(program_state().archive_spec);
}

Result log_in_client()
{
    CompanyState& state = company_state();
    // Each login starts again from the first company and no warehouse; bind_user_company and
    // read_first_warehouse settle them later.
    state.company_index = 0;
    state.warehouse_ref = 0;
    uint16_t port = connection_state().database_port;
    int32_t client = 0;
    Result login = VDXInternalLogin(port, port + 1, 0, &client);
    if (failed(login)) {
        if (Result message = login_message(login); message != 0)
            show_message(message);
        return login;
    }
    state.client_id = client;
    return 0;
}

// A user bound to one company works in it.
void bind_user_company()
{
    // The bound number counts from 1 and the index from 0: a user bound to company 3 works at
    // index 2.
    if (int32_t bound = bound_company(); bound > 0)
        company_state().company_index = bound - 1;
}

bool windows_refuse_to_close()
{
    auto& close_windows = archive_open_steps().close_windows;
    return close_windows && close_windows() != 0;
}

Result load_archive_list()
{
    CompanyState& state = company_state();
    std::vector<ArchiveInfo> archives;
    // An unreadable list is reported and answered with 0, so the open goes on, but without
    // descriptors and without a new archive name.
    if (Result asked = request_company_archives(archives); failed(asked)) {
        (void)report_error(archive_list_unreadable, Tag("GEDB"), "", 0);
        return 0;
    }
    state.archives = std::move(archives);
    state.archive_file_name = program_state().archive_spec.name_text();
    state.archive_name = name_without_extension(state.archive_file_name);
    build_descs();
    return 0;
}

} // namespace

CompanyState& company_state()
{
    static CompanyState state;
    return state;
}

ProgramState& program_state()
{
    static ProgramState state;
    return state;
}

// The open windows are the members beside the base member under the root; the
// first that refuses (a card whose changes the user keeps) stops the others.
int32_t close_archive_windows()
{
    // The windows are collected before any is closed, because closing one can change the links
    // this walk follows.
    std::vector<int32_t> open;
    const Member* root = FMGetMember(root_member);
    for (int32_t child = root ? root->links.first_child : 0; child > 0;
         child = FMGetMember(child)->links.next)
        if (child != base_member && FMTestMemberFlags(child, MEMBER_OPEN))
            open.push_back(child);
    // Tested again just before the message, as closing an earlier window may have closed this one
    // too.
    for (int32_t member : open)
        if (FMTestMemberFlags(member, MEMBER_OPEN))
            if (int32_t kept = FMSendMemberMessage(member, MEMBER_MSG_CLOSE, 0, 0); kept != 0)
                return kept;
    return 0;
}

ArchiveOpenSteps& archive_open_steps()
{
    // Only the closing of windows has a default; the other hooks stay empty until a module
    // installs them.
    static ArchiveOpenSteps steps{.close_windows = close_archive_windows};
    return steps;
}

// Goes by the lists alone and ignores the sharing bits, unlike is_archive_per_company.
bool is_database_wide_archive(Tag tag)
{
    return listed(always_shared, tag) || listed(own_parties, tag) || listed(own_accounts, tag) ||
           listed(own_articles, tag);
}

// The answer is -1 or 0, not 1, so test it against 0. A tag in none of the lists is per company.
// For example, "DBCF" gives -1 with the own_parties bit set and 0 without it, while "DBMV" gives
// -1 either way.
int32_t is_archive_per_company(Tag tag, uint16_t sharing_bits)
{
    if (listed(always_shared, tag))
        return 0;
    using Own = SystemStatus::PerCompanyArchives;
    if (listed(own_parties, tag))
        return sharing_bits & static_cast<uint16_t>(Own::own_parties) ? -1 : 0;
    if (listed(own_accounts, tag))
        return sharing_bits & static_cast<uint16_t>(Own::own_accounts) ? -1 : 0;
    if (listed(own_articles, tag))
        return sharing_bits & static_cast<uint16_t>(Own::own_articles) ? -1 : 0;
    return -1;
}

int32_t add_dbspecs2dh(std::vector<ArchiveSpec>& specs, Tag tag, int32_t company, int32_t companies)
{
    if (tag == Tag("DBMP"))
        return 0;
    // A negative company stands for all of them. With company -1 and 3 companies, "TBVA" adds one
    // spec at company 0 and returns 1, while "TBRV" adds specs for 0, 1 and 2 and returns 3. Specs
    // are appended, so what the list already holds stays.
    if (company >= 0 || is_database_wide_archive(tag)) {
        specs.push_back({tag, std::max(company, 0)});
        return 1;
    }
    for (int32_t each = 0; each < companies; ++each)
        specs.push_back({tag, each});
    return companies;
}

int32_t add_shared_table_specs(std::vector<ArchiveSpec>& specs, int32_t company, int32_t companies)
{
    int32_t count = 0;
    for (Tag tag : shared_tables)
        count += add_dbspecs2dh(specs, tag, company, companies);
    return count;
}

int32_t add_company_table_specs(std::vector<ArchiveSpec>& specs, int32_t company, int32_t companies)
{
    int32_t count = 0;
    for (Tag tag : company_tables)
        count += add_dbspecs2dh(specs, tag, company, companies);
    return count;
}

Result request_company_archives(std::vector<ArchiveInfo>& archives)
{
    // Until the server answers the list in one request, each archive that
    // has a card handler is counted by itself.
    archives.clear();
    for (Tag tag : registered_archive_tags()) {
        DBStatus status;
        Result asked = VDXGetDBStatus(tag, 0, &status);
        if (asked == db::no_archive)
            continue;
        // Leaves the list half filled. The callers here pass a local list and move it into the
        // company state only on success.
        if (failed(asked))
            return asked;
        archives.push_back({tag, status.records, db::Server::instance().change_word(tag)});
    }
    return 0;
}

namespace {

// The client, the user, the company and warehouse the server works for.
Result log_in_company()
{
    CompanyState& state = company_state();
    TRY(log_in_client());
    // The client is already logged in at this point, so a user who gives up must be followed by a
    // logout.
    if (login_user(LoginMode::archive_open) != 0) {
        (void)VDXLogout();
        return login_cancelled;
    }
    // Must precede the calls below, which tell the server the company, numbered from 1. The
    // warehouse sent with it is still the 0 of log_in_client.
    bind_user_company();
    (void)VDXClientSetCurrentAzienda(state.company_index + 1);
    (void)VDXClientSetREF(state.warehouse_ref);
    // The activity journal names the user of each line.
    (void)VDXClientSetUserID(state.user.header.id);
    return 0;
}

// What other parts of the program do at every open: upgrades and imports.
Result run_open_steps()
{
    ArchiveOpenSteps& steps = archive_open_steps();
    // Comes before the other steps, so that groupings and imports do not run on data whose upgrade
    // failed. The login_cancelled answer keeps give_up_open from reporting it again as a failed
    // open.
    if (steps.apply_data_upgrades && failed(steps.apply_data_upgrades())) {
        (void)VDXLogout();
        return login_cancelled;
    }
    if (steps.load_balance_groupings)
        steps.load_balance_groupings();
    if (steps.change_recording)
        steps.change_recording(true);
    run_automatic_imports();
    return 0;
}

// The questions of an open, then the fiscal meter.
void settle_open_company()
{
    if (!program_state().unattended)
        ask_fiscal_year();
    connection_state().working_decimals = company_settings().working_amount_decimals();
    ask_new_company();
    remind_backup();
    // Needs the fixed codes of the company, which stand in when the meter has no record.
    load_fiscal_meter();
    program_state().sister_company = is_sister_company_name(company_state().archive_name);
    clear_receipt_queue();
}

} // namespace

Result login_and_load_company()
{
    TRY(log_in_company());
    TRY(load_archive_list());
    (void)read_first_warehouse();
    // Once the client is logged in, a step that fails here logs out before it returns, since
    // give_up_open does not do so.
    if (Result damaged = load_company_records(); failed(damaged)) {
        (void)VDXLogout();
        return damaged;
    }
    clear_lot_words();
    // Needed for unattended opens, where ask_fiscal_year is not called and would not reset it.
    company_state().previous_year = false;
    load_euro_rate();
    TRY(run_open_steps());
    settle_open_company();
    return 0;
}

namespace {

// The archive the user picks; GEN_ERR_CANCELLED when none.
Result ask_archive_file(FileSpec& spec)
{
    std::array<uint8_t, 128> list{};
    TRY(OSInitFileTypeList(list, 2));
    TRY(OSAddFileType(list.data(), Tag("VTQM"), "Archivio Velto e Tarsa QM", std::nullopt));
    FileDialogReply reply;
    if (OSAskOpenFile(&reply, list.data(), 0, "Apri l'archivio:") == 0)
        return GEN_ERR_CANCELLED;
    return OSGetReplyFileSpec(&reply, &spec);
}

// What the error reporter writes down while an archive is open.
void log_internal_error(Tag context, Result code, std::string_view text)
{
    (void)VDXAdd_Internal_Err(context, code, 0, std::string(text).c_str());
}

Result load_into_server(const FileSpec& spec)
{
    std::string path;
    TRY(system_path(spec, path));
    Result loaded = VDXServerLoadCompanyEx(path.c_str(), 0, 0, 0);
    if (failed(loaded)) {
        // The two cancelled answers are passed on without a report.
        if (loaded != load_cancelled && loaded != login_cancelled)
            report(loaded, Tag("LCOM"));
        return loaded;
    }
    program_state().archive_open = true;
    program_state().archive_spec = spec;
    // The logger writes through the server, so it is installed only after a successful load and
    // removed before the archive is unloaded.
    set_error_log(log_internal_error);
    return 0;
}

} // namespace

namespace {

// The archive the user asked for, loaded into the server after the open one closed.
Result load_new_archive(const FileSpec* spec)
{
    // The open archive is closed before the user picks another, so cancelling the file dialog
    // leaves none open. If the close is refused, the old archive stays and nothing is asked.
    if (program_state().archive_open && failed(close_archive()))
        return -1;
    FileSpec chosen;
    if (!spec)
        TRY(ask_archive_file(chosen));
    return load_into_server(spec ? *spec : chosen);
}

// The old login goes; nothing is exported for it.
void drop_login()
{
    // The flag only skips the exports and the logout of free_archive_descs; the logout follows
    // here. The archive itself stays loaded in the server.
    free_archive_descs(true);
    end_administrator_mode();
    (void)VDXLogout();
}

// A failed login or load leaves nothing open, in this program or in the server.
Result give_up_open(Result failure)
{
    set_error_log(nullptr);
    // The login is not dropped here: the step that failed has already logged out, or never got in.
    free_archive_descs(true);
    program_state().archive_open = false;
    // These three need no further report: the user cancelled, or log_in_client has shown a
    // message.
    if (failure != login_cancelled && failure != db::not_loaded && failure != clients_refused)
        report(failure, Tag("LOUD"));
    (void)VDXServerUnloadCompany(0, -1);
    return failure;
}

} // namespace

// With reconnect_only the loaded archive is kept, only the login and the company state are
// renewed, and spec is ignored.
Result open_archive(bool reconnect_only, const FileSpec* spec)
{
    if (!reconnect_only)
        TRY(load_new_archive(spec));
    if (!program_state().archive_open)
        return db::not_loaded;
    if (reconnect_only)
        drop_login();
    if (Result loaded = login_and_load_company(); failed(loaded))
        return give_up_open(loaded);
    program_state().client_data_id = company_state().client_id;
    return 0;
}

namespace {

// The archives whose new records go to the exchange files at close.
void run_batch_exports()
{
    auto& export_archive = archive_open_steps().automatic_export;
    if (!export_archive ||
        program_config().extra_flags.has(ProgramConfig::ExtraFlags::no_batch_export_at_close))
        return;
    // Bit 0 stands for the first entry of batch_exports: a word of 5 has bits 0 and 2 set and
    // exports "DBMV" and "DBOR".
    for (size_t bit = 0; bit < std::size(batch_exports); ++bit)
        if (company_state().status.batch_export_archives & (1u << bit))
            export_archive(batch_exports[bit]);
}

} // namespace

void free_archive_descs(bool keep_login)
{
    CompanyState& state = company_state();
    // The exports come first, while the descriptors, the status record and the login are still
    // there.
    if (!keep_login)
        run_batch_exports();
    if (!keep_login && archive_open_steps().change_recording)
        archive_open_steps().change_recording(false);
    if (archive_open_steps().close_register)
        archive_open_steps().close_register();
    clear_receipt_queue();
    // The handlers and then the closing hook see the descriptors whole; only afterwards are they
    // cleared, and pointers from get_archive_desc end with them.
    for (ArchiveDesc& desc : state.descs)
        (void)desc.proc(desc, CARD_EV_CLOSE_ARCHIVE, 0, 0);
    if (archive_open_steps().descs_closing)
        archive_open_steps().descs_closing(state.descs);
    state.descs.clear();
    state.archives.clear();
    if (!keep_login) {
        end_administrator_mode();
        (void)VDXLogout();
    }
}

Result unload_archive()
{
    ProgramState& program = program_state();
    if (!program.archive_open)
        return 0;
    // The journal is written out while the archive is still loaded. A failure is reported but does
    // not stop the unloading.
    if (Result dumped = VDXDumpJournal(); failed(dumped))
        report(dumped, Tag("DUJO"));
    set_error_log(nullptr);
    free_archive_descs(false);
    clear_code_lists(); // they hold this company's codes
    (void)VDXServerUnloadCompany(0, 0);
    program.archive_open = false;
    return 0;
}

Result close_archive()
{
    // Asked first: one card that the user keeps open leaves the archive and the login as they are.
    if (windows_refuse_to_close())
        return -1;
    // Unloading it would pull the archive from under the others.
    if (program_state().archive_open && count_other_clients() > 0) {
        (void)ask_user(Tag("PDCL"), Tag("cont"));
        (void)open_connected_clients(clients_opened_by_close);
        return -1;
    }
    return unload_archive();
}

// 0 means that the user is not bound to a company.
int32_t bound_company()
{
    for (const FieldOption& option : company_state().field_options)
        if (option.archive == Tag("AZIE") && option.field == Tag("AZIE") && option.value > 0)
            return option.value;
    return 0;
}

Result select_company(int32_t number)
{
    CompanyState& state = company_state();
    // 0 stands for the current company. It still passes the check of the bound company below,
    // before the test for no change.
    if (number == 0)
        number = state.company_index + 1;
    if (int32_t bound = bound_company(); bound > 0 && number != bound) {
        show_message(msg::company_not_allowed);
        return msg::company_not_allowed;
    }
    if (number - 1 == state.company_index)
        return 0;
    if (windows_refuse_to_close())
        return windows_kept_open;
    // The server goes first: if it refuses, the index still names the company that both sides are
    // using.
    TRY(VDXClientSetCurrentAzienda(number));
    state.company_index = number - 1;
    return reload_company_state(false);
}

Result select_warehouse(std::string_view code)
{
    CompanyState& state = company_state();
    uint16_t reference = warehouse_reference(code);
    // Only the first two characters of a code count, so codes that differ later are the same
    // warehouse here, and no window is closed for them.
    if (reference == state.warehouse_ref)
        return 0;
    if (windows_refuse_to_close())
        return windows_kept_open;
    TRY(VDXClientSetREF(reference));
    state.warehouse_ref = reference;
    return 0;
}

bool archive_per_company(Tag tag)
{
    return is_archive_per_company(tag, company_state().status.per_company_archives.bits()) != 0;
}

Result reload_company_state(bool current_year)
{
    CompanyState& state = company_state();
    std::vector<ArchiveInfo> archives;
    TRY(request_company_archives(archives));
    state.archives = std::move(archives);
    (void)read_first_warehouse();
    for (ArchiveDesc& desc : state.descs) {
        // The descriptors stay in place, so pointers to them remain good, but their cached records
        // belong to the former company and must not be served again.
        desc.sel_count = -1;
        desc.cache_count = 0;
        if (desc.tag != Tag("SYST") && desc.tag != Tag("TBXF"))
            desc.record_count = desc.list_count = record_count(desc.tag);
    }
    TRY(read_by_id(state.company, state.company_index + 1));
    // Must come before ask_fiscal_year, which reads the new company's status flags and year dates.
    TRY(refresh_status_and_codes());
    if (current_year)
        state.previous_year = false;
    else
        ask_fiscal_year();
    connection_state().working_decimals = company_settings().working_amount_decimals();
    return 0;
}

// Null when the archive has no descriptor. The pointer lasts until the descriptors are cleared or
// built again.
ArchiveDesc* get_archive_desc(Tag tag)
{
    for (ArchiveDesc& desc : company_state().descs)
        if (desc.tag == tag)
            return &desc;
    return nullptr;
}

void empty_desc_caches()
{
    for (ArchiveDesc& desc : company_state().descs)
        desc.cache_count = 0;
}

std::string open_archive_label()
{
    return program_state().archive_open ? company_state().archive_name : "NESSUNO";
}

// A euro record that could not be read leaves the legal rate, never another company's.
void load_euro_rate()
{
    db::Found<Currency> currency = find_by_code(Currency::by_code, "EU");
    if (failed(currency.error)) {
        report_read_failure(currency.error, Currency::tag);
        // 19362700 with 4 decimals is 1936.27 lire for one euro.
        program_state().exchange_rate = Decimal<8>(19362700, 4);
    }
    if (currency)
        program_state().exchange_rate = currency->lire_rate;
}

// Takes the digits among the first four characters and skips the rest: "0012" gives 12, "A7" gives
// 7, and a blank code gives 0.
int32_t get_tbmf_number()
{
    std::string_view code = program_state().fiscal_meter.code.stored();
    int32_t number = 0;
    for (char c : code.substr(0, 4))
        if (c >= '0' && c <= '9')
            number = number * 10 + (c - '0');
    return number;
}

bool is_sister_company_name(std::string_view archive_name)
{
    // Only the first five letters count, in either case; a shorter name does not match.
    return archive_name.size() >= 5 && same_ignoring_case(archive_name.substr(0, 5), "Orvik");
}

// Packs the first two characters, the first in the high byte, with blanks for missing ones: "01"
// gives 0x3031, "A" gives 0x4120 and an empty code 0x2020.
uint16_t warehouse_reference(std::string_view code)
{
    auto byte = [&](size_t i) {
        return static_cast<uint16_t>(i < code.size() ? static_cast<unsigned char>(code[i]) : ' ');
    };
    return static_cast<uint16_t>(byte(0) << 8 | byte(1));
}

// Reverses the byte order of the numbers in place, so a second call restores the header. It must
// have at least 116 bytes, as the last word starts at 114. Bytes 26 to 89 are left alone. Working
// on bytes also copes with the long word at 22, which is not aligned to four.
void flip_backup_header(unsigned char* header)
{
    static constexpr size_t long_words[] = {0, 4, 8, 12, 16, 22, 90, 94, 98, 102, 106, 110};
    static constexpr size_t short_words[] = {20, 114};
    for (size_t at : long_words)
        std::reverse(header + at, header + at + 4);
    for (size_t at : short_words)
        std::reverse(header + at, header + at + 2);
}

} // namespace velto
