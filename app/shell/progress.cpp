/*
 * Runs the bars that long jobs show, in two forms that share the gauge scaling and the message
 * helpers. The progress window is a single static state: opening it blocks until the user starts
 * or stops it, after which the job alternates between testing the stop state and stepping the bar,
 * and the window procedure changes that state while events are dispatched. Status boxes hold their
 * own state and never wait for a start. Opening or closing a null status box means the default
 * one, while stepping it or changing its text or total does nothing.
 */
#include "app/shell/progress.h"

#include "app/shell/box_window.h"
#include "app/shell/dictionary.h"
#include "app/shell/keys.h"
#include "platform/host/desktop.h"
#include "platform/shell/app.h"
#include "platform/shell/tick_tasks.h"
#include "platform/shell/window_ops.h"
#include "resources/shell/boxes.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"

#include <algorithm>

namespace velto {

namespace {

constexpr Tag message_line("MESS");
constexpr Tag second_line("MES2");
constexpr Tag code_line("CODE");
constexpr Tag gauge_item("INDI");
constexpr Tag start_stop("butt");
constexpr size_t longest_line = 64;
constexpr int32_t longest_code = 31;
constexpr int32_t dispatch_every = 16;

struct ProgressState
{
    BoxWindow box;
    int32_t total = 1;
    int32_t scale = 1;
    ProgressRun run = ProgressRun::waiting;
    int32_t steps = 0;
};

// Built on first use and kept for the whole run, so a job that opens the window takes it over from
// the one before.
ProgressState& progress()
{
    static ProgressState state;
    return state;
}

// Drops the message when the box is closed, so the gauge and button callers need no check of their
// own.
void send(BoxWindow& box, Tag item, int32_t message, Param p1, Param p2)
{
    if (box.is_open())
        (void)FMSendItemMessage(box.window(), box.form(), item, message, p1, p2);
}

void set_gauge(BoxWindow& box, int32_t value)
{
    send(box, gauge_item, WSetValue, 0, value);
}

void preset_gauge(BoxWindow& box, int32_t range)
{
    send(box, gauge_item, WPreset, 0, range);
}

std::string dictionary_line(Tag text)
{
    // A tag the dictionary lacks shows its own characters instead, so a missing text never leaves
    // the line blank.
    std::string line = dictionary_text({general_texts, text.value}).value_or(text.text());
    line.resize(std::min(line.size(), longest_line));
    return line;
}

int32_t progress_window_proc(WindowId, FormRecord*, FormItem*, Tag tag, int32_t event, Param, Param p2)
{
    ProgressState& state = progress();
    if (event == form_event_close) {
        // Only the state changes here; the job learns of it at its next `is_progress_stopped`, so
        // a step under way is never cut short.
        state.run = ProgressRun::stopped;
        return 1;
    }
    if (event != form_event_action || tag != start_stop)
        return 0;
    if (p2 == item::progress_window::strt_button) {
        send(state.box, start_stop, WEnableParts, 0, item::progress_window::stop_bit);
        state.run = ProgressRun::running;
    } else if (p2 == item::progress_window::stop_button) {
        state.run = ProgressRun::stopped;
    }
    return 0;
}

void dispatch_events()
{
    (void)SHProcessEvents(0);
}

} // namespace

// Whole-number divisor that keeps the bar under `most_gauge_steps`. A total of 31999 gives 1;
// 100000 gives 100000 / 32000 + 1 = 4, so the bar runs to 25000. It is at least 1, so dividing by
// it is always possible.
int32_t gauge_scale(int32_t total)
{
    return std::max(total, 1) / most_gauge_steps + 1;
}

void reset_progress_state(int32_t total)
{
    ProgressState& state = progress();
    state.total = std::max(total, 1);
    state.scale = gauge_scale(state.total);
    state.run = ProgressRun::waiting;
    state.steps = 0;
}

int32_t open_progress_window(Tag text, int32_t total)
{
    ProgressState& state = progress();
    // The old window goes before the state is reset, so nothing its closing does to the state
    // reaches the new run.
    state.box.close();
    reset_progress_state(total);
    BoxSpec spec;
    spec.window_id = window::progress_window;
    spec.top = 70;
    spec.proc = progress_window_proc;
    if (!state.box.open(spec))
        return 0;
    show_progress_message(text);
    send(state.box, start_stop, WEnableParts, 0, item::progress_window::butt_all);
    // The wait below ends at once on any other state, so it has to be `waiting` here whatever
    // happened while the window opened.
    state.run = ProgressRun::waiting;
    wait_progress_start();
    if (state.run != ProgressRun::running) {
        close_progress_window();
        return 0;
    }
    // The bar gets its range only after the start, so a job that is refused never sets it up.
    preset_gauge(state.box, progress_gauge_range());
    return -1;
}

void wait_progress_start()
{
    ProgressState& state = progress();
    while (state.run == ProgressRun::waiting && state.box.is_open())
        (void)wait_for_events();
    // A window that vanished without either button being pressed counts as a stop; otherwise the
    // state would stay at `waiting` and the caller could not tell that the job must not run.
    if (!state.box.is_open() && state.run == ProgressRun::waiting)
        state.run = ProgressRun::stopped;
    process_paint_and_activation();
}

ProgressRun progress_run()
{
    return progress().run;
}

int32_t is_progress_stopped()
{
    return progress().run == ProgressRun::stopped ? -1 : 0;
}

void step_progress(int32_t position)
{
    ProgressState& state = progress();
    set_gauge(state.box, position / state.scale);
    // Events go through on every 16th step, which keeps short steps cheap, and on every step while
    // the program is inactive. A press of the stop button is therefore noticed up to 16 steps
    // late.
    if (++state.steps % dispatch_every == 0 || SHIsAppInactive())
        dispatch_events();
    TMYieldToTickTasks();
}

void finish_progress(int32_t position)
{
    ProgressState& state = progress();
    int32_t from = position / state.scale;
    int32_t to = state.total / state.scale;
    // Sweeps the rest of the bar in about four jumps. From 10 to 100 the jump is 22, so it shows
    // 10, 32, 54, 76, 98 and then 100. The minimum of 1 keeps the loop moving when fewer than four
    // steps are left; with none left, only the final value is set.
    int32_t quarter = std::max((to - from) / 4, 1);
    for (int32_t value = from; value < to; value += quarter) {
        set_gauge(state.box, value);
        dispatch_events();
    }
    set_gauge(state.box, to);
}

// Changes the range in mid-job without touching the run state or the step count. The scale may
// change too, so positions passed afterwards must count against the new total.
void set_progress_total(int32_t total)
{
    ProgressState& state = progress();
    state.total = std::max(total, 1);
    state.scale = gauge_scale(state.total);
    send(state.box, gauge_item, WSetMax, 0, progress_gauge_range());
}

int32_t progress_scale()
{
    return progress().scale;
}

int32_t progress_gauge_range()
{
    return progress().total / progress().scale;
}

void show_progress_message(Tag text)
{
    show_progress_text(text, message_line);
}

void show_progress_message2(Tag text)
{
    show_progress_text(text, second_line);
}

void show_progress_text(Tag text, Tag item)
{
    BoxWindow& box = progress().box;
    if (box.is_open())
        set_box_text(box.window(), box.form(), item, dictionary_line(text));
}

void show_progress_code(std::string_view code, int32_t n)
{
    BoxWindow& box = progress().box;
    if (n > 0)
        code = code.substr(0, static_cast<size_t>(std::min(n, longest_code)));
    if (box.is_open())
        set_box_text(box.window(), box.form(), code_line, code);
}

void close_progress_window()
{
    progress().box.close();
}

std::string progress_line(Tag item)
{
    BoxWindow& box = progress().box;
    // A closed window and an empty line both give an empty string.
    return box.is_open() ? box_text(box.form(), item) : std::string();
}

Result run_with_progress(Tag text, int32_t total, const std::function<bool(int32_t)>& step)
{
    if (open_progress_window(text, total) == 0)
        return GEN_ERR_CANCELLED;
    int32_t position = 0;
    // The stop is tested before each step, and the bar shows the number of steps done: after
    // position 0 it stands at 1. A step that answers false ends the loop without counting, and the
    // job still finishes with 0.
    while (is_progress_stopped() == 0 && position < total && step(position))
        step_progress(++position);
    // Read once, before the final sweep: a stop during the last step cancels the job although all
    // its work is done, while one during the sweep no longer changes the result.
    bool stopped = is_progress_stopped() != 0;
    if (!stopped)
        finish_progress(position);
    close_progress_window();
    return stopped ? GEN_ERR_CANCELLED : Result{0};
}

// ---- Status boxes

namespace {

StatusBox& fallback_box()
{
    static StatusBox box;
    return box;
}

int32_t status_box_proc(WindowId, FormRecord* form, FormItem*, Tag, int32_t event, Param, Param p2)
{
    auto* box = reinterpret_cast<StatusBox*>(form->user_value);
    if (event == form_event_close)
        return 1; // a status box goes when its job says so
    // Esc only sets the flag; the box stays open until its job asks `is_status_box_stopped` and
    // closes it.
    if ((event == form_event_key || event == form_event_auto_key) && box && (box->flags & status_stoppable) &&
        is_close_key(static_cast<uint32_t>(p2)))
        box->stop = -1;
    return 0;
}

} // namespace

StatusBox* default_status_box()
{
    return &fallback_box();
}

std::unique_ptr<StatusBox> new_status_box()
{
    return std::make_unique<StatusBox>();
}

bool status_box_open(const StatusBox* box)
{
    return box && box->box.is_open();
}

StatusBox* open_status_box(StatusBox* box, std::string_view text, int32_t total, int32_t flags)
{
    if (!box)
        box = default_status_box();
    box->box.close();
    BoxSpec spec;
    bool lines = (flags & status_with_lines) != 0;
    spec.window_id = lines ? window::status_box_lines : window::status_box;
    spec.rect = {40, 40, 400, lines ? 148 : 108};
    spec.proc = status_box_proc;
    // The window procedure gets the box back from this raw address, so the object must neither
    // move nor be destroyed while its window is open.
    spec.user_value = param_of(box);
    if (!box->box.open(spec))
        return nullptr;
    (void)SHProcessEvents(flags & status_input_only ? host::events_mouse | host::events_keyboard : 0);
    box->scale = gauge_scale(total);
    box->flags = flags;
    // Clears the stop of an earlier use, so a reused box does not begin as stopped.
    box->stop = 0;
    set_box_text(box->box.window(), box->box.form(), message_line, text);
    preset_gauge(box->box, std::max(total, 1) / box->scale);
    return box;
}

StatusBox* show_status_box(std::string_view text, int32_t total)
{
    return open_status_box(nullptr, text, total, 0);
}

void close_status_box(StatusBox* box)
{
    (box ? box : default_status_box())->box.close();
}

void close_default_status_box()
{
    close_status_box(nullptr);
}

// Lets no events through, unlike `step_progress`; a job that wants Esc noticed has to dispatch
// them itself.
void step_status_box(StatusBox* box, int32_t position)
{
    if (box)
        set_gauge(box->box, position / box->scale);
}

void step_status_box(int32_t position)
{
    step_status_box(default_status_box(), position);
}

void set_status_box_total(int32_t total)
{
    set_status_box_total(default_status_box(), total);
}

void set_status_box_total(StatusBox* box, int32_t total)
{
    if (!box)
        return;
    box->scale = gauge_scale(total);
    send(box->box, gauge_item, WSetMax, 0, std::max(total, 1) / box->scale);
}

void set_status_box_text(std::string_view text)
{
    set_status_box_text(default_status_box(), text);
}

void set_status_box_text(StatusBox* status, std::string_view text)
{
    if (!status)
        return;
    BoxWindow& box = status->box;
    if (box.is_open())
        set_box_text(box.window(), box.form(), message_line, text);
}

namespace {

void set_status_box_item(StatusBox* status, Tag item, std::string_view text)
{
    // The two extra lines belong to the taller window only, so a box opened without
    // `status_with_lines` ignores them.
    if (!status || !(status->flags & status_with_lines))
        return;
    BoxWindow& box = status->box;
    if (box.is_open())
        set_box_text(box.window(), box.form(), item, text);
}

} // namespace

void set_status_box_line2(StatusBox* box, std::string_view text)
{
    set_status_box_item(box, second_line, text);
}

void set_status_box_code(StatusBox* box, std::string_view code)
{
    set_status_box_item(box, code_line, code.substr(0, std::min<size_t>(code.size(), longest_code)));
}

int32_t is_status_box_stopped(const StatusBox* box)
{
    return box ? box->stop : 0;
}

int32_t is_status_box_stopped()
{
    return is_status_box_stopped(default_status_box());
}

} // namespace velto
