#pragma once
// The progress window of long jobs and the status boxes. The progress window
// waits for the user to start the job and lets him stop it: the job steps the
// bar and asks `is_progress_stopped` as it goes. A status box shows a line and
// a bar for what runs without asking (the server's work, a short job); a
// stoppable one is stopped with Esc.

#include "app/shell/box_window.h"
#include "platform/core/error.h"
#include "platform/core/tag.h"

#include <functional>
#include <memory>
#include <string_view>

namespace velto {

// No bar has more steps than this: larger totals are scaled down.
inline constexpr int32_t most_gauge_steps = 32000;
int32_t gauge_scale(int32_t total);

enum class ProgressRun
{
    waiting,
    running,
    stopped,
};

// The one progress window of the program.
void reset_progress_state(int32_t total);
// -1 when the user pressed start, 0 when he stopped (the window is closed then).
int32_t open_progress_window(Tag text, int32_t total);
void wait_progress_start();
ProgressRun progress_run();
// -1 once the user stopped, else 0.
int32_t is_progress_stopped();
void step_progress(int32_t position);
void finish_progress(int32_t position);
void set_progress_total(int32_t total);
int32_t progress_scale();
int32_t progress_gauge_range();
// The dictionary's text of the tag, at most 64 characters, in a line of the window.
void show_progress_message(Tag text);
void show_progress_message2(Tag text);
void show_progress_text(Tag text, Tag item);
// The code line; with n > 0 only its first n characters (at most 31).
void show_progress_code(std::string_view code, int32_t n);
void close_progress_window();
// The window's lines as shown, for whoever checks them.
std::string progress_line(Tag item);

// A job in the progress window: `step` is called for each position from 0
// until it answers false or the user stops. 0 when the job ran to its end,
// GEN_ERR_CANCELLED when the user did not start it or stopped it.
[[nodiscard]] Result run_with_progress(Tag text, int32_t total, const std::function<bool(int32_t)>& step);

enum StatusBoxFlags : int32_t
{
    status_stoppable = 0x1,
    status_input_only = 0x2, // only mouse and keyboard events are let through as it opens
    status_with_lines = 0x4, // two more lines beneath the text: what is read, and its code
};

struct StatusBox
{
    BoxWindow box;
    int32_t scale = 1;
    int32_t flags = 0;
    int32_t stop = 0; // -1 once stopped
};
// The box given, or the default one when null; null when none could be made.
StatusBox* open_status_box(StatusBox* box, std::string_view text, int32_t total, int32_t flags);
StatusBox* show_status_box(std::string_view text, int32_t total);
std::unique_ptr<StatusBox> new_status_box();
void close_status_box(StatusBox* box);
void close_default_status_box();
void step_status_box(int32_t position);
void step_status_box(StatusBox* box, int32_t position);
void set_status_box_total(int32_t total);
void set_status_box_total(StatusBox* box, int32_t total);
void set_status_box_text(std::string_view text);
void set_status_box_text(StatusBox* box, std::string_view text);
// The lines of a box opened with `status_with_lines`.
void set_status_box_line2(StatusBox* box, std::string_view text);
void set_status_box_code(StatusBox* box, std::string_view code);
// -1 once stopped, else 0.
int32_t is_status_box_stopped();
int32_t is_status_box_stopped(const StatusBox* box);
StatusBox* default_status_box();
bool status_box_open(const StatusBox* box);

} // namespace velto
