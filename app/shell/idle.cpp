/*
 * Decides by the clock which unattended job is due, and runs it later from the idle tick.
 * check_scheduled_jobs compares the configured times with the last checks and leaves one code in
 * the shared idle state; run_idle_jobs acts on that code through the job slots, then sees to
 * clients, receipts, a deferred card and the server. reset_scheduled_checks has to come before the
 * first check: blank last checks count as an earlier day's, so times already gone by today would
 * fire at once.
 */
#include "app/shell/idle.h"

#include "app/shell/company.h"
#include "app/shell/connection.h"
#include "app/shell/settings.h"
#include "platform/dates/dates.h"
#include "platform/host/desktop.h"
#include "platform/shell/app.h"
#include "platform/shell/tick_tasks.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace velto {

namespace {

constexpr uint32_t day_milliseconds = 24u * 3600u * 1000u;

LastCheck now()
{
    return {DTGetToday(), DTGetTimeOfDay()};
}

// The enumerator is the index into the array of checks, so a new ScheduledCheck needs the array
// made longer too.
LastCheck& check(ScheduledCheck which)
{
    return idle_state().checks[static_cast<size_t>(which)];
}

// A time between the last check and now; a check of an earlier day counts from midnight.
bool time_has_come(uint32_t time, const LastCheck& last, const LastCheck& current)
{
    uint32_t since = last.day == current.day ? last.time : 0;
    // The start is left out and the end included, so successive checks hit a time once: with
    // checks at 13:59:50, 14:00:20 and 14:00:50, 14:00 hits only at the second.
    return since < time && time <= current.time;
}

int32_t window(int first_line, int second_line, ScheduledCheck which)
{
    const XoplConfig& config = xopl_config();
    return check_time_window(xopl_line(config, first_line), xopl_line(config, second_line), check(which));
}

// Codes replace one another rather than add up, so the last hit of a pass wins. The caller works
// out `hit` beforehand, so a check moves its last time on even when its job is replaced.
void set_if(int32_t& code, bool hit, int32_t job)
{
    if (hit)
        code = job;
}

// The distributor link's schedule: line 30 says which runs, the lines after it when.
void check_distributor_link(int32_t& code)
{
    std::string mode = xopl_line(xopl_config(), 30);
    // An empty line counts as '1', which runs nothing. '@' runs all three jobs by interval, '2'
    // uploads, '4' downloads and '8' does both at their own times; the import is checked for any
    // mode but '1' and '@'.
    char kind = mode.empty() ? '1' : mode[0];
    if (kind == '1')
        return;
    if (kind == '@') {
        set_if(code,
               interval_passed(xopl_line(xopl_config(), 31), idle_state().interval_last_run,
                               check(ScheduledCheck::upload)) != 0,
               job_exchange_all);
        return;
    }
    if (kind == '2' || kind == '8')
        set_if(code, window(31, 34, ScheduledCheck::upload) != 0, job_upload);
    if (kind == '4' || kind == '8')
        set_if(code, window(32, 35, ScheduledCheck::download) != 0, job_download);
    set_if(code, window(33, 36, ScheduledCheck::import) != 0, job_import);
}

void run(const std::function<Result()>& job)
{
    if (job)
        (void)job();
}

// A failed download is tried once more after 60 ticks, and the second result is dropped.
void run_download()
{
    IdleJobs& jobs = idle_jobs();
    if (!jobs.download || succeeded(jobs.download()))
        return;
    (void)OSDelayTicks(60);
    (void)jobs.download();
}

void run_pending_job()
{
    IdleState& state = idle_state();
    IdleJobs& jobs = idle_jobs();
    int32_t code = state.pending;
    // job_exchange_all passes through all three branches, so it uploads, then downloads, then
    // imports.
    if (code == job_upload || code == job_exchange_all)
        run(jobs.upload);
    if (code == job_download || code == job_exchange_all)
        run_download();
    if (code == job_import || code == job_exchange_all)
        run(jobs.import_folder);
    if (code <= job_exchange_all)
        state.pending = job_none;
    if (code == job_partner_files) {
        run(jobs.partner_files);
        state.pending = job_none;
    } else if (code == job_scheduled_export) {
        // Cleared before the export runs, so an idle pass entered meanwhile does not start it
        // again and a job set meanwhile is kept.
        state.pending = job_none;
        run(jobs.scheduled_export);
    }
}

void watch_clients()
{
    IdleState& state = idle_state();
    IdleJobs& jobs = idle_jobs();
    if (state.shutdown_armed && TMIsTimeoutExpired(&state.shutdown)) {
        if (jobs.remove_all_clients)
            jobs.remove_all_clients();
        state.shutdown_armed = false;
        if (jobs.refresh_clients_window)
            jobs.refresh_clients_window();
    }
    // The action waits until the count of clients is zero, and without a connected_clients slot it
    // never runs.
    if (state.no_clients_action == 0 || !jobs.connected_clients || jobs.connected_clients() != 0)
        return;
    int32_t action = state.no_clients_action;
    // Both requests are cleared before the archive is closed or the program quits, so a pass
    // entered from there finds nothing left to do.
    state.shutdown_armed = false;
    state.no_clients_action = 0;
    if (action == 2)
        (void)close_archive();
    else if (action == 3 && jobs.quit)
        jobs.quit();
}

void post_queued_receipts()
{
    IdleState& state = idle_state();
    bool real_time =
        program_config().receipt_movement_mode.has(ProgramConfig::ReceiptMovementMode::real_time);
    if (!real_time || state.receipts.empty() || !program_state().archive_open)
        return;
    // The queue is emptied into a local list first, so a receipt queued during the posting goes
    // into the next round and does not disturb this loop.
    std::vector<int32_t> receipts;
    receipts.swap(state.receipts);
    // One that fails ends the round: a later one posted would carry the last
    // posted number past it, and posting again from there would skip it.
    for (int32_t receipt : receipts)
        if (!idle_jobs().post_receipt || failed(idle_jobs().post_receipt(receipt)))
            break;
}

void give_server_idle_pass()
{
    IdleState& state = idle_state();
    if (!connection_state().server_running || !idle_jobs().server_idle)
        return;
    // A counter rather than a flag, so that if passes nest it stays above zero until the outermost
    // one returns.
    ++state.busy;
    idle_jobs().server_idle();
    --state.busy;
}

} // namespace

IdleState& idle_state()
{
    static IdleState state;
    return state;
}

IdleJobs& idle_jobs()
{
    static IdleJobs jobs;
    return jobs;
}

void reset_scheduled_checks()
{
    LastCheck start = now();
    idle_state().checks.fill(start);
    idle_state().interval_last_run = start.time;
}

// Reads the first four characters and does not check their range: "1430" is 870 minutes, or
// 52,200,000. "0000" gives 0, which the callers take as no time set.
uint32_t hhmm_milliseconds(std::string_view text)
{
    if (text.size() < 4 ||
        !std::all_of(text.begin(), text.begin() + 4, [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    uint32_t hours = uint32_t(text[0] - '0') * 10 + uint32_t(text[1] - '0');
    uint32_t minutes = uint32_t(text[2] - '0') * 10 + uint32_t(text[3] - '0');
    return (hours * 60 + minutes) * 60 * 1000;
}

int32_t time_window_passed(uint32_t first, uint32_t second, LastCheck& last)
{
    LastCheck current = now();
    bool passed = first != 0 && second != 0
                      ? time_has_come(first, last, current) || time_has_come(second, last, current)
                      : current.day != last.day;
    // Moved on whether or not a time has come, and only after the comparison, which needs the old
    // value.
    last = current;
    return passed ? 1 : 0;
}

int32_t check_time_window(std::string_view first, std::string_view second, LastCheck& last)
{
    return time_window_passed(hhmm_milliseconds(first), hhmm_milliseconds(second), last);
}

int32_t interval_passed(std::string_view interval, uint32_t& last_run, LastCheck& last)
{
    uint32_t length = hhmm_milliseconds(interval);
    // With no interval the last check is blanked, so once one is set, a due time already behind
    // counts as passed.
    if (length == 0) {
        last = {};
        return 0;
    }
    // A due time past midnight becomes the interval counted from midnight: a run at 23:00 with
    // "0200" would be due at 25:00, so it is due at 02:00. A run at 10:00 with "0030" is simply
    // due at 10:30.
    uint32_t due = last_run + length;
    if (due > day_milliseconds)
        due = length;
    LastCheck current = now();
    bool passed = last.time < due && current.time >= due;
    last = current;
    if (passed)
        last_run = current.time;
    return passed ? 1 : 0;
}

void check_scheduled_jobs()
{
    IdleState& state = idle_state();
    const ProgramConfig& config = program_config();
    bool archive_open = program_state().archive_open;
    // Starts from the code still waiting, so a job not yet run is kept unless a check hits now.
    int32_t code = state.pending;
    if (config.extra_flags.has(ProgramConfig::ExtraFlags::export_log) && backup_prefs()) {
        const std::string& time = backup_prefs()->export_time;
        // The one time is passed twice because an empty second time would turn this into the
        // once-a-day check.
        set_if(code, check_time_window(time, time, check(ScheduledCheck::scheduled_export)) != 0,
               job_scheduled_export);
    }
    // While the archive is closed these checks are skipped and their last times stand still, so a
    // time that came meanwhile, on the same day, hits at the first check after it is opened.
    if (config.available_modules.has(ProgramConfig::AvailableModules::distributor_link) && archive_open)
        check_distributor_link(code);
    if (config.extra_flags.has(ProgramConfig::ExtraFlags::scheduled_partner_files) && archive_open)
        set_if(code, check_time_window("1400", "2100", check(ScheduledCheck::partner_files)) != 0,
               job_partner_files);
    state.pending = code;
}

// The pending job goes before watch_clients, which may close the archive, and the receipts come
// after it because they look at whether the archive is still open.
void run_idle_jobs()
{
    run_pending_job();
    watch_clients();
    post_queued_receipts();
    if (idle_state().deferred_card) {
        // Cleared before the call, so a pass entered while the card opens does not open it twice.
        idle_state().deferred_card = false;
        if (idle_jobs().open_deferred_card)
            idle_jobs().open_deferred_card();
    }
    give_server_idle_pass();
}

bool queue_receipt(int32_t receipt)
{
    if (idle_state().receipts.size() >= receipt_queue_size)
        return false;
    idle_state().receipts.push_back(receipt);
    return true;
}

void clear_receipt_queue()
{
    idle_state().receipts.clear();
}

void wait_ticks(int32_t ticks)
{
    using namespace std::chrono;
    // 60 ticks make 1000 milliseconds and one tick 16, the fraction being cut off; widening to 64
    // bits first keeps a long wait from overflowing.
    auto end = steady_clock::now() + milliseconds(int64_t{ticks} * 100 / 6);
    for (auto now = steady_clock::now(); now < end; now = steady_clock::now()) {
        if (ticks > 1 && host::desktop())
            (void)SHProcessEvents(host::events_paint | host::events_activation);
        // Sleeps in slices of at most 16 milliseconds, so windows are served between them, and the
        // last slice is cut to what remains.
        std::this_thread::sleep_for(std::min<steady_clock::duration>(end - now, milliseconds(16)));
    }
}

} // namespace velto
