#pragma once
// The connection to the archive server, which runs inside this process: the
// settings handed to client and server, the start and the end, and the two
// tick tasks that keep it alive: the company status poll, while an archive is
// open, and the check of the scheduled jobs every 30 seconds.

#include "platform/core/error.h"
#include "platform/shell/tick_tasks.h"
#include "records/program_config.h"

#include <array>
#include <cstdint>

namespace velto {

// The settings blocks as the client and the server take them.
using ClientConfigBlock = std::array<unsigned char, 36>;
using ServerConfigBlock = std::array<unsigned char, 1202>;

inline constexpr int32_t server_mode_in_process = 3;
// The libraries' version, less its last eight bits.
inline constexpr uint32_t library_version = 0x17B00;
inline constexpr Result client_version_differs = -7057;
inline constexpr Result server_version_differs = -7058;

struct ConnectionState
{
    int32_t server_mode = 0;
    bool server_running = false;
    uint16_t database_port = 0;
    uint32_t service_options = 0;
    int32_t working_decimals = 2;
    ServerConfigBlock server_config{};
    TickTimeout status_refresh{};
    TickTask status_poll{};
    TickTask job_check{};
    bool started = false;
    bool ending = false;
};

ConnectionState& connection_state();
int32_t get_server_mode();

// 0, or -1 when either pointer is null.
[[nodiscard]] Result build_client_config(const ProgramConfig* config, ClientConfigBlock* block);
[[nodiscard]] Result build_server_config(const ProgramConfig* config, ServerConfigBlock* block);

// Warns (and goes on) when a library is of another version.
void check_library_versions(uint32_t client, uint32_t server);

void start_database_connection();
// 0 when the program may quit, -1 when the open archive refused to close;
// `forced` skips that question. A second call while one runs answers 0.
[[nodiscard]] Result end_database_connection(bool forced);

// The tick tasks.
void poll_company_status(TickTask* task, Param data, int32_t flags);
void check_scheduled_jobs_task(TickTask* task, Param data, int32_t flags);

} // namespace velto
