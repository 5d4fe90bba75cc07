#pragma once
// Unattended work. Every 30 seconds a check looks at the clock and the
// configured times and sets one pending job; the idle tick runs it, posts the
// cash receipts queued by the register, carries out a deferred card opening,
// watches the connected clients and gives the server its idle pass.

#include "app/shell/receipt_posting.h"
#include "platform/core/error.h"
#include "platform/dates/day_number.h"
#include "platform/shell/timeout.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace velto {

enum PendingJob : int32_t
{
    job_none = 0,
    job_upload = 1,
    job_download = 2,
    job_import = 4,
    job_exchange_all = 8,
    job_partner_files = 16,
    job_scheduled_export = 32,
};

// When a check last looked.
struct LastCheck
{
    DayNumber day{};
    uint32_t time = 0; // milliseconds of the day
};

enum class ScheduledCheck : size_t
{
    upload,
    download,
    import,
    partner_files,
    scheduled_export,
};

// The jobs the idle tick runs, by name; an empty slot runs nothing. A job that
// fails reports its own failure and answers negative.
struct IdleJobs
{
    std::function<Result()> upload;
    std::function<Result()> download;
    std::function<Result()> import_folder;
    std::function<Result()> partner_files;
    std::function<Result()> scheduled_export;
    std::function<Result(int32_t receipt)> post_receipt = post_queued_receipt;
    std::function<void()> open_deferred_card;
    // The server's idle pass, in which it makes the automatic backup.
    std::function<void()> server_idle;
    std::function<void()> remove_all_clients;
    std::function<int32_t()> connected_clients;
    std::function<void()> refresh_clients_window;
    std::function<void()> quit;
};

struct IdleState
{
    int32_t pending = job_none;
    std::array<LastCheck, 5> checks{};
    uint32_t interval_last_run = 0;
    std::vector<int32_t> receipts; // queued by the register, at most 32
    bool deferred_card = false;
    bool shutdown_armed = false;
    TickTimeout shutdown{};        // set by the connected-clients window
    int32_t no_clients_action = 0; // 2 close the archive, 3 quit
    int32_t busy = 0;              // non-zero while the server's idle pass runs
};

inline constexpr size_t receipt_queue_size = 32;

IdleState& idle_state();
IdleJobs& idle_jobs();

// Every check starts from now: a time passed while the program was closed is not caught up.
void reset_scheduled_checks();

// 1 when `first` or `second` ("HHMM", or 0) has come since the last check;
// with either 0, once on each new day. The last check becomes now.
int32_t time_window_passed(uint32_t first, uint32_t second, LastCheck& last);
int32_t check_time_window(std::string_view first, std::string_view second, LastCheck& last);
// 1 when the interval ("HHMM") has passed since the last run.
int32_t interval_passed(std::string_view interval, uint32_t& last_run, LastCheck& last);
// "HHMM" as milliseconds of the day; 0 when it is not four digits.
uint32_t hhmm_milliseconds(std::string_view text);

// The 30-second check and the idle tick.
void check_scheduled_jobs();
void run_idle_jobs();

// The register's receipts, queued for the idle tick; false when the queue is full.
bool queue_receipt(int32_t receipt);
void clear_receipt_queue();

// Waits `ticks` sixtieths of a second, letting windows repaint meanwhile when
// the wait is longer than one tick.
void wait_ticks(int32_t ticks);

} // namespace velto
