/*
 * Keeps the program's single print state and the calls that a report's loop makes on it. A request
 * to stop and a device failure both end as job.run == stopped, which check_print_stop() answers
 * with -1. Progress steps dispatch events now and then, which lets the windows respond while rows
 * are printed. init_print_job() comes before the progress calls, since they divide by the scale it
 * sets.
 */
#include "app/print/print_state.h"

#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/dictionary.h"
#include "app/shell/messages.h"
#include "database/vdx.h"
#include "platform/core/report.h"
#include "platform/host/desktop.h"
#include "platform/shell/app.h"
#include "platform/shell/tick_tasks.h"
#include "resources/print/print.h"
#include "ui/report/job.h"

#include <algorithm>
#include <array>

namespace velto {

namespace {

constexpr Tag output_error_context("PERR");
constexpr int32_t dispatch_every = 16;
constexpr int32_t most_gauge_steps = 32000;
constexpr int32_t paint_and_activation = 12;
constexpr size_t longest_title = 64;

// Registers, journals and the other prints that always show the amounts as they are kept.
constexpr std::array<Tag, 17> without_currency_choice{
    Tag("ALLE"), Tag("BCSK"), Tag("BILV"), Tag("CALP"), Tag("GIOR"), Tag("JOUR"),
    Tag("LIAN"), Tag("LIBJ"), Tag("LIDI"), Tag("LILG"), Tag("LIPE"), Tag("LIPN"),
    Tag("PACR"), Tag("PART"), Tag("REGV"), Tag("RICC"), Tag("STLP"),
};

// No gauge has more steps than most_gauge_steps: positions are divided by this.
int32_t gauge_scale(int32_t total)
{
    // The added 1 keeps the divisor above zero: 31999 rows give 1, 100000 give 4 and so 25000
    // gauge steps.
    return total / most_gauge_steps + 1;
}

bool application_inactive()
{
    return (app_record().shell_flags & shell_inactive) != 0;
}

// A print run without a display (a test, a batch) has no events to dispatch.
void dispatch_events(int32_t flags = 0)
{
    if (host::desktop())
        (void)SHProcessEvents(flags);
}

bool working_in_euro()
{
    // Without an open archive there are no company settings to ask, and euro is taken.
    if (!program_state().archive_open)
        return true;
    return company_settings(company_state(), program_state()).get_working_currency() ==
           business::Currency::euro;
}

std::string report_title(Tag report)
{
    if (!report)
        return {};
    std::string title = dictionary_text({text::commands, report.value}).value_or("");
    // The smaller size is taken because resizing a short title to 64 would pad it with null
    // characters.
    title.resize(std::min(title.size(), longest_title));
    return title;
}

int32_t gauge_position(int32_t position)
{
    return position / print_engine().job.scale;
}

// The reporter logs what it tells while an archive is open: one line for the failure.
void stop_for_output_error(Result error)
{
    (void)report_error(error, output_error_context, "", 0);
    // The error is kept beside the stop, so that PrintRun::stop() can tell a device failure from
    // the user's stop.
    print_engine().job.run = PrintRunState::stopped;
    print_engine().job.output_error = error;
}

} // namespace

PrintEngineState& print_engine()
{
    static PrintEngineState state;
    return state;
}

bool print_to(PrintDestination destination)
{
    return print_engine().job.destination == destination;
}

int32_t enter_busy_state(Tag tag)
{
    PrintEngineState& engine = print_engine();
    if (engine.busy) {
        (void)show_numbered_message(msg::print_running);
        return -1;
    }
    engine.busy = tag;
    (void)VDXDeclareClientState(tag);
    return 0;
}

void leave_busy_state()
{
    // Releases without checking who holds the state, so only a caller whose enter_busy_state()
    // answered 0 may call it.
    print_engine().busy = Tag();
    (void)VDXDeclareClientState(Tag());
}

int32_t request_print_stop(Tag tag)
{
    PrintEngineState& engine = print_engine();
    // The empty tag is refused first, since it would equal the empty busy tag of an idle engine.
    if (!tag || engine.busy != tag || engine.job.dialog == no_window)
        return 0;
    engine.job.run = PrintRunState::stopped;
    return -1;
}

bool defer_close_while_printing(Tag report)
{
    // Only the report whose own print was just told to stop is remembered; other windows may close
    // at once.
    if (request_print_stop(report) == 0)
        return false;
    print_engine().pending_close = report;
    return true;
}

bool take_pending_close(Tag report)
{
    PrintEngineState& engine = print_engine();
    // A match clears the request, so a second call answers false; another report's request stays
    // untouched.
    if (!report || engine.pending_close != report)
        return false;
    engine.pending_close = Tag();
    return true;
}

bool is_print_stopped()
{
    return print_engine().job.run == PrintRunState::stopped;
}

bool has_no_currency_choice(Tag report)
{
    return !report || std::ranges::find(without_currency_choice, report) != without_currency_choice.end();
}

void init_print_job(int32_t count, Tag report)
{
    PrintJobState& job = print_engine().job;
    // Everything from the previous print goes, its dialog, output file and error included, so
    // later choices must follow this call.
    job = PrintJobState{};
    // At least 1, so an empty report still has a gauge with an end to reach.
    job.total = std::max(count, 1);
    job.scale = gauge_scale(job.total);
    job.euro = working_in_euro();
    job.no_currency_choice = has_no_currency_choice(report);
    job.title = report_title(report);
}

void set_print_total(int32_t total)
{
    PrintJobState& job = print_engine().job;
    job.total = std::max(total, 1);
    job.scale = gauge_scale(job.total);
    // The range is sent in scaled steps, the same unit that gauge_position() gives.
    set_print_gauge(gauge_preset, 0, job.total / job.scale);
}

void step_print_progress(int32_t position)
{
    PrintJobState& job = print_engine().job;
    set_print_gauge(gauge_set_value, 0, gauge_position(position));
    // Events are dispatched at every 16th step, but at each step while the application is
    // inactive.
    if (++job.steps % dispatch_every == 0 || application_inactive())
        dispatch_events();
    TMYieldToTickTasks();
}

void finish_print_progress(int32_t position)
{
    PrintJobState& job = print_engine().job;
    int32_t end = job.total / job.scale;
    // Each move covers a quarter of what is left, and at least 1 so that the loop ends: from 60 to
    // 100 it shows 60, 70, 77, 82 and so on.
    for (int32_t at = gauge_position(position); at < end; at += std::max((end - at) / 4, 1)) {
        set_print_gauge(gauge_set_value, 0, at);
        dispatch_events();
    }
    set_print_gauge(gauge_set_value, 0, end);
}

// Without a desktop or a dialog there is no waiting, and a print still waiting is stopped.
void wait_print_start()
{
    PrintJobState& job = print_engine().job;
    // Waiting for the person sleeps between events, rather than spinning.
    while (job.run == PrintRunState::waiting && job.dialog != no_window && host::desktop())
        (void)wait_for_events();
    // Nobody is left to press start: the dialog went away under the print.
    if (job.run == PrintRunState::waiting)
        job.run = PrintRunState::stopped;
    dispatch_events(paint_and_activation);
}

int32_t check_print_stop()
{
    // A device cancels when its window was closed under the print: a stop, not a fault.
    if (Result error = RPGetFirstError(true); error == GEN_ERR_CANCELLED)
        print_engine().job.run = PrintRunState::stopped;
    else if (failed(error))
        stop_for_output_error(error);
    // The state is read after the device's error is handled, so a waiting print whose device
    // failed stops instead of waiting for start.
    PrintJobState& job = print_engine().job;
    if (job.run == PrintRunState::waiting) {
        wait_print_start();
        // Events dispatched during the wait may have changed the state, so it is tested afresh.
        return job.run == PrintRunState::stopped ? -1 : 0;
    }
    return job.run == PrintRunState::stopped ? -1 : 0;
}

} // namespace velto
