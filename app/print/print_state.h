#pragma once
// The one print of the program: who holds the busy state, where the running
// print goes, its progress and whether the user stopped it. Every report goes
// through these calls, usually by way of a PrintRun (print_run.h).

#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "platform/files/file_spec.h"
#include "platform/shell/window_table.h"

#include <cstdint>
#include <string>

namespace velto {

struct FormRecord;

// Where a print goes; exactly one is chosen.
enum class PrintDestination : int32_t
{
    none = 0, // the user stopped before printing
    printer = 1,
    screen = 2,
    disk = 4,
};

enum class DiskKind : uint8_t
{
    spool = 1, // pages recorded for the preview to open again
    text = 2,
    data = 3, // tab-separated lines of the exported sections
    pdf = 4,
};

enum class PrintRunState : int32_t
{
    waiting = 0, // for the start button, or suspended
    running = 1,
    stopped = 2,
};

inline constexpr int32_t first_print_slot = 1;
inline constexpr int32_t last_print_slot = 4;

// What init_print_job clears.
struct PrintJobState
{
    WindowId dialog = no_window;
    FormRecord* dialog_form = nullptr;
    FormRecord* preview_form = nullptr;
    int32_t total = 1;
    int32_t scale = 1;
    FileSpec output_file{};
    PrintDestination destination = PrintDestination::none;
    DiskKind disk_kind = DiskKind::spool;
    uint8_t slot = first_print_slot;
    PrintRunState run = PrintRunState::waiting;
    int32_t steps = 0;
    Result output_error = 0; // the device's first failure, which stopped the print
    bool no_currency_choice = false;
    bool euro = false;
    std::string title; // the report command's text, at most 64 bytes
};

struct PrintEngineState
{
    Tag pending_close;   // a report window asked to close while its print ran
    bool forced = false; // Ctrl and Shift held as the print started
    PrintJobState job;
    Tag busy; // the running print, empty when idle
};

PrintEngineState& print_engine();

// 0 and the tag is the running print; -1 while another (or the same) runs: a
// beep and the message that a print is already running.
int32_t enter_busy_state(Tag tag);
void leave_busy_state();
// -1 and the print stops when `tag` is the running print and its dialog is up, else 0.
int32_t request_print_stop(Tag tag);
bool is_print_stopped();
// A report window asked to close while its own print runs: true when it must
// stay (the print stops, and the window closes once its loop has ended).
bool defer_close_while_printing(Tag report);
// After the print loop: true once, when the window was asked to close meanwhile.
bool take_pending_close(Tag report);

void init_print_job(int32_t count, Tag report);
// Reports whose amounts are never offered in another currency.
bool has_no_currency_choice(Tag report);
void set_print_total(int32_t total);
void step_print_progress(int32_t position);
void finish_print_progress(int32_t position);
// 0 to go on, -1 to stop. An output error of the device stops the print too,
// and is logged and shown to the user.
int32_t check_print_stop();
// Dispatches events until the user starts or stops the print.
void wait_print_start();
enum GaugeMessage : int32_t
{
    gauge_preset = 44,    // the range
    gauge_set_value = 66, // the position
};
// A message to the gauge of the dialog and of the preview showing the print.
void set_print_gauge(GaugeMessage message, Param p1, Param p2);
void end_preview_progress();
bool print_to(PrintDestination destination);

} // namespace velto
