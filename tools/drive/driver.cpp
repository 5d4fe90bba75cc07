#include "tools/drive/driver.h"

#include "platform/core/report.h"
#include "platform/core/text.h"
#include "platform/host/printer.h"
#include "platform/host/qt/qt_desktop.h"
#include "tools/drive/front.h"
#include "tools/drive/words.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace velto::drive {
namespace {

// Ticks with nothing to do between two steps, so that what a step set going
// (activations, paints, windows going away) is handled before the next looks.
constexpr int settle_ticks = 3;
// How long the program may take to end when asked, in ticks.
constexpr int ending_limit = 400;
// How long a step waits for a print under way before the scenario fails.
constexpr std::chrono::seconds print_limit{120};

// The off-screen desktop has no window manager to give the frame back its
// activation when a dialog over it closes; a person's desktop does.
// True when it had to: the activation arrives with the next events.
bool activate_frame_after_dialogs()
{
    host::QtDesktop* desktop = host::qt_desktop();
    if (!desktop || !desktop->frame() || QApplication::activeWindow() || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget())
        return false;
    desktop->frame()->activateWindow();
    return true;
}

bool frame_up()
{
    host::QtDesktop* desktop = host::qt_desktop();
    return desktop && desktop->frame() && desktop->frame()->isVisible();
}

// Steps that look at a message box or answer it; any other finds one unexpected.
bool deals_with_messages(const std::string& verb)
{
    return verb == "expect-message" || verb == "answer" || verb == "key" || verb == "dump" || verb == "shot";
}

// A scenario chooses where its prints go (print-to), and the printer's and PDF's own dialogs that a display
// would show next take that choice as it stands, as they do off screen: none of them waits for a person.
class PrintersAsChosen : public host::PrinterDialogs
{
public:
    host::PrinterAnswer print_dialog(host::PrinterSettings&, host::PrintRange&, std::string_view) override
    {
        return host::PrinterAnswer::ok;
    }
    host::PrinterAnswer page_setup(host::PrinterSettings&) override { return host::PrinterAnswer::ok; }
};

Driver* running_driver = nullptr;

void on_program_exit(int code)
{
    if (running_driver)
        running_driver->program_exits(code);
}

} // namespace

Driver::Driver(Script script, const Program& program, std::function<void()> on_fail)
    : script_(std::move(script)), program_(program), on_fail_(std::move(on_fail))
{
    set_message_reader(program_.message);
    if (!script_.steps.empty()) {
        std::string file = script_.steps.front().where;
        // Absolute, since the program may work in another folder than the driver was started in.
        folder_ = std::filesystem::absolute(std::filesystem::path(file.substr(0, file.rfind(':'))))
                      .parent_path()
                      .string();
    }
    trace_ = std::getenv("VELTO_DRIVE_TRACE") != nullptr;
}

void Driver::run()
{
    running_driver = this;
    static PrintersAsChosen printers_as_chosen;
    host::set_printer_dialogs(&printers_as_chosen);
    set_fatal_exit(on_program_exit);
    running_ = true;
    schedule();
    do {
        again_ = false;
        ending_ticks_ = -1;
        if (program_.print_into)
            program_.print_into(print_file());
        (void)SHRunProgram(program_.hook, {});
        if (program_.stopped)
            program_.stopped();
        if (!finished_ && !again_ && next_ < script_.steps.size())
            fail(script_.steps[next_].where, "the program ended before the scenario did");
    } while (again_);
    running_ = false;
    host::set_printer_dialogs(nullptr);
    set_fatal_exit(nullptr);
    running_driver = nullptr;
}

void Driver::program_exits(int code)
{
    if (finished_)
        return;
    std::string where = next_ < script_.steps.size() ? script_.steps[next_].where : "end";
    fail(where, "the program ended the process itself, code " + std::to_string(code));
}

void Driver::fail(const std::string& where, const std::string& why)
{
    running_ = false;
    std::fprintf(stderr, "%s: %s\n", where.c_str(), why.c_str());
    if (frame_up())
        std::fprintf(stderr, "%s", describe_front(figures(), front_lines()).c_str());
    std::fflush(stderr);
    std::fflush(stdout);
    if (on_fail_)
        on_fail_();
    // A dialog's or a modal window's loop may be running: nothing below it is left to unwind.
    std::_Exit(1);
}

std::vector<Figure> Driver::figures() const
{
    return program_.figures ? program_.figures() : std::vector<Figure>{};
}

std::vector<std::string> Driver::front_lines() const
{
    std::vector<std::string> lines =
        program_.lines ? program_.lines(front_window()) : std::vector<std::string>{};
    std::vector<std::string> texts = front_static_texts();
    lines.insert(lines.end(), texts.begin(), texts.end());
    return lines;
}

bool Driver::next_is(const char* verb) const
{
    // While a step runs, next_ is still its own index.
    return next_ + 1 < script_.steps.size() && script_.steps[next_ + 1].verb == verb;
}

// The program asked to end (its frame closed as a person closes it); the ticks count until it has.
void Driver::end_program(bool again)
{
    again_ = again;
    ending_ticks_ = 0;
    if (host::QtDesktop* desktop = host::qt_desktop(); desktop && desktop->frame())
        desktop->frame()->close();
}

void Driver::finish()
{
    std::string last = script_.steps.empty() ? "end" : script_.steps.back().where;
    if (std::optional<OpenMessage> message = open_message())
        fail(last, "a message is still open: \"" + utf8(message->text) + "\"");
    if (!pending_file_.empty())
        fail(last, "no file dialog opened for the file " + utf8(pending_file_));
    finished_ = true;
    end_program(false);
}

// A message box or file dialog open before a step that does not expect one fails it.
bool Driver::guard_dialogs(const Step& step)
{
    if (qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        if (pending_file_.empty())
            fail(step.where, "a file dialog opened that no \"file\" step expected");
        offer_file();
        return true;
    }
    if (std::optional<OpenMessage> message = open_message(); message && !deals_with_messages(step.verb))
        fail(step.where, "unexpected message: \"" + utf8(message->text) + "\"");
    return false;
}

bool Driver::print_running(const Step& step)
{
    if (!program_.printing || !program_.printing()) {
        print_wait_.reset();
        return false;
    }
    auto now = std::chrono::steady_clock::now();
    if (!print_wait_)
        print_wait_ = now;
    else if (now - *print_wait_ > print_limit)
        fail(step.where,
             "a print is still under way after " + std::to_string(print_limit.count()) + " seconds");
    return true;
}

// The questions of a first open, answered as most scenarios would, so that
// only a scenario about them need spell them out: one whose coming step
// expects or answers a message sees them.
bool Driver::answer_first_open()
{
    if (!answering_first_open_)
        return false;
    size_t coming = std::max(next_, first_open_after_);
    if (coming < script_.steps.size() &&
        (script_.steps[coming].verb == "expect-message" || script_.steps[coming].verb == "answer"))
        return false;
    std::optional<OpenMessage> message = open_message();
    if (!message)
        return false;
    for (const FirstOpenAnswer& answer : program_.first_open_answers) {
        if (message->text.find(answer.text) == std::string::npos)
            continue;
        for (QAbstractButton* button : message->buttons)
            if (host::from_qt(menu_text(button->text())) == answer.button) {
                input_.click(button, button->rect().center());
                return true;
            }
    }
    return false;
}

// As a person types the name into the dialog and presses Return, having let
// go of the keys held to open it.
void Driver::offer_file()
{
    std::string path = std::move(pending_file_);
    pending_file_.clear();
    input_.release();
    input_.type(path);
    (void)input_.key("Return");
}

// A timer of its own for every tick: Qt fires no timer again while its last
// firing is still running, and a step may be waiting inside a dialog's loop.
void Driver::schedule()
{
    if (running_)
        QTimer::singleShot(tick_milliseconds, &anchor_, [this] { tick(); });
}

// While the program is asked to end, nothing may stop it.
void Driver::watch_ending()
{
    std::string where = next_ ? script_.steps[next_ - 1].where : "end";
    if (std::optional<OpenMessage> message = open_message())
        fail(where, "unexpected message as the program ends: \"" + utf8(message->text) + "\"");
    if (++ending_ticks_ > ending_limit)
        fail(where, "the program did not end when its frame was closed");
}

void Driver::tick()
{
    schedule();
    if (ending_ticks_ >= 0)
        return watch_ending();
    if (!frame_up() || ++quiet_ticks_ < settle_ticks)
        return;
    quiet_ticks_ = 0;
    if (next_ >= script_.steps.size()) {
        if (!finished_)
            finish();
        return;
    }
    if (activate_frame_after_dialogs() || answer_first_open())
        return;
    // The window in front has its idle pass before each step, as between a person's actions, however
    // busy the machine is: its buttons and counts are up to date, a search typed into a list is made.
    if (host::QtDesktop* desktop = host::qt_desktop(); desktop && desktop->sink())
        desktop->sink()->on_idle_timer();
    take_step();
}

void Driver::take_step()
{
    size_t mine = next_;
    const Step& step = script_.steps[mine];
    int phase = phase_;
    if (phase == 0 && guard_dialogs(step))
        return;
    // A step waits for a print under way, so that it neither starts another nor acts on what the print
    // has yet to show; only the print's own questions are answered meanwhile.
    if (phase == 0 && step.verb != "expect-print" && !open_message() && print_running(step))
        return;
    // Taken as unfinished before the step runs: a step that waits in a dialog's
    // or a menu's loop lets its next phase, or the next step, run inside it.
    phase_ = phase + 1;
    if (trace_)
        std::fprintf(stderr, "%s: %s (%d)\n", step.where.c_str(), step.verb.c_str(), phase);
    Outcome outcome = run_step(step, phase);
    if (outcome == Outcome::done && next_ == mine && phase_ == phase + 1) {
        next_ = mine + 1;
        phase_ = 0;
    }
}

} // namespace velto::drive
