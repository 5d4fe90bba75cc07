#include "app/shell/connection.h"

#include "app/shell/company.h"
#include "app/shell/idle.h"
#include "app/shell/placements.h"
#include "app/shell/settings.h"
#include "platform/core/report.h"

#include <cstring>

namespace velto {

namespace {

// A run of bytes of the configuration copied into a block.
struct Copy
{
    uint16_t to;
    uint16_t from;
    uint16_t width;
};

constexpr Copy client_copies[] = {
    {0, 0, 4},    {4, 84, 2},   {6, 112, 2},  {8, 120, 2},  {10, 122, 2}, {12, 124, 2}, {14, 130, 4},
    {18, 134, 4}, {22, 138, 2}, {24, 152, 2}, {26, 154, 2}, {28, 184, 4}, {32, 196, 4},
};

constexpr Copy server_copies[] = {
    {0, 0, 4},       {4, 58, 2},       {6, 60, 2},       {8, 84, 2},      {10, 88, 24},    {34, 112, 2},
    {36, 114, 4},    {40, 118, 2},     {42, 120, 2},     {44, 122, 2},    {46, 124, 2},    {48, 126, 2},
    {50, 128, 2},    {52, 130, 4},     {56, 134, 4},     {60, 138, 2},    {62, 140, 4},    {66, 144, 4},
    {70, 148, 4},    {74, 152, 2},     {76, 154, 2},     {78, 156, 4},    {82, 160, 2},    {84, 162, 2},
    {86, 178, 2},    {88, 180, 4},     {92, 184, 4},     {96, 188, 2},    {98, 196, 4},    {102, 328, 512},
    {614, 840, 512}, {1126, 1352, 40}, {1166, 1392, 16}, {1182, 1408, 2}, {1184, 1410, 4}, {1188, 1414, 4},
    {1200, 1426, 2},
};

template <size_t N, size_t M>
void copy_runs(const ProgramConfig& config, std::array<unsigned char, N>& block, const Copy (&copies)[M])
{
    block.fill(0);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&config);
    for (const Copy& copy : copies)
        std::memcpy(block.data() + copy.to, bytes + copy.from, copy.width);
}

void install_tasks(ConnectionState& state)
{
    (void)TMInstallTickTask(&state.status_poll, 2, 0, 0, 0, 0, poll_company_status, 0);
    (void)TMStartTimeout(&state.status_refresh, program_config().status_refresh_seconds * 10);
    reset_scheduled_checks();
    (void)TMInstallTickTask(&state.job_check, 2, 300, 0, 0, 0, check_scheduled_jobs_task, 0);
}

void save_profile_at_end()
{
    RFFile profile;
    if (failed(open_profile(profile, {})))
        return;
    (void)write_column_settings(profile, column_settings());
    (void)write_window_placements(profile);
    (void)RFClosePrefsFile(profile);
}

} // namespace

ConnectionState& connection_state()
{
    static ConnectionState state;
    return state;
}

int32_t get_server_mode()
{
    return connection_state().server_mode;
}

Result build_client_config(const ProgramConfig* config, ClientConfigBlock* block)
{
    if (!config || !block)
        return -1;
    copy_runs(*config, *block, client_copies);
    return 0;
}

Result build_server_config(const ProgramConfig* config, ServerConfigBlock* block)
{
    if (!config || !block)
        return -1;
    copy_runs(*config, *block, server_copies);
    return 0;
}

void check_library_versions(uint32_t client, uint32_t server)
{
    if ((client & ~0xFFu) != library_version)
        (void)report_error(client_version_differs, Tag("CLIV"), "", 0);
    if ((server & ~0xFFu) != library_version)
        (void)report_error(server_version_differs, Tag("SRVV"), "", 0);
}

void start_database_connection()
{
    ConnectionState& state = connection_state();
    const ProgramConfig& config = program_config();
    state.server_mode = server_mode_in_process;
    // Client and server are one library here, of one version.
    check_library_versions(library_version, library_version);
    state.database_port = static_cast<uint16_t>(config.database_port);
    state.working_decimals = 2;
    program_state().exchange_rate = Decimal<8>(19362700, 4);
    install_tasks(state);
    if (Result built = build_server_config(&config, &state.server_config); failed(built))
        (void)report_error(built, Tag("SVLN"), "", 0);
    // The server lives in this process: there is no service to start.
    state.server_running = true;
    state.started = true;
}

Result end_database_connection(bool forced)
{
    ConnectionState& state = connection_state();
    if (state.ending)
        return 0;
    state.ending = true;
    if (state.started && !forced && program_state().archive_open && failed(close_archive())) {
        state.ending = false;
        return -1;
    }
    if (state.started) {
        (void)unload_archive();
        (void)TMRemoveTickTask(&state.status_poll);
        (void)TMRemoveTickTask(&state.job_check);
        state.server_running = false;
        save_profile_at_end();
        state.started = false;
    }
    state.ending = false;
    return 0;
}

void poll_company_status(TickTask*, Param, int32_t flags)
{
    // A pass that asks the tasks to keep still.
    constexpr int32_t quiet_pass = 0x4;
    ConnectionState& state = connection_state();
    if (idle_state().busy != 0 || !program_state().archive_open || (flags & quiet_pass))
        return;
    if (!TMIsTimeoutExpired(&state.status_refresh))
        return;
    std::vector<ArchiveInfo> archives;
    if (Result asked = request_company_archives(archives); failed(asked))
        (void)report_error(asked, Tag("UPDS"), "", 0);
    else
        company_state().archives = std::move(archives);
    (void)TMStartTimeout(&state.status_refresh, program_config().status_refresh_seconds * 10);
}

void check_scheduled_jobs_task(TickTask*, Param, int32_t)
{
    check_scheduled_jobs();
}

} // namespace velto
