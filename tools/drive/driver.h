#pragma once
// Runs a scenario against the program: the steps are taken one at a time by
// a timer of whichever event loop is running, so that a step can act on a
// dialog or a dropped menu that another step opened and is still waiting in.

#include "tools/drive/input.h"
#include "tools/drive/program.h"
#include "tools/drive/script.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::drive {

// The steps' timer.
inline constexpr int tick_milliseconds = 5;

class Driver
{
public:
    // `on_fail` runs before the driver ends the process with 1.
    Driver(Script script, const Program& program, std::function<void()> on_fail);
    // Runs the program through the scenario; a step that fails ends the process with 1.
    void run();

    enum class Outcome
    {
        done,
        more, // call the step again with the next phase
    };
    using Handler = Outcome (Driver::*)(const Step& step, int phase);
    struct StepKind
    {
        std::string_view verb;
        size_t least = 0, most = 0; // words
        Handler run = nullptr;
        bool phased = false; // runs in phases; the others act once
    };
    static const StepKind* kind_of(std::string_view verb);
    // The program ended the process itself, as on a fatal error.
    void program_exits(int code);

private:
    void schedule();
    void tick();
    void watch_ending();
    void take_step();
    bool guard_dialogs(const Step& step);
    // True while a print is under way; one that outlasts the limit fails the step.
    bool print_running(const Step& step);
    bool answer_first_open();
    void finish();
    void end_program(bool again);
    Outcome run_step(const Step& step, int phase);
    [[noreturn]] void fail(const std::string& where, const std::string& why);
    void offer_file();
    bool next_is(const char* verb) const;
    std::vector<Figure> figures() const;
    std::vector<std::string> front_lines() const;
    // Where the program's prints go, in its home folder.
    static std::string print_file();
    std::string scenario_path(const std::string& word) const;

    // The steps, one for each verb (steps.cpp).
    Outcome today(const Step& step, int phase);
    Outcome archive(const Step& step, int phase);
    Outcome expect_text(const Step& step, int phase);
    Outcome plain_write(const Step& step, int phase);
    Outcome program_flags(const Step& step, int phase);
    Outcome card_write(const Step& step, int phase);
    Outcome expect_stored(const Step& step, int phase);
    Outcome expect_gone(const Step& step, int phase);
    Outcome wait_stored(const Step& step, int phase);
    Outcome cash_register(const Step& step, int phase);
    Outcome expect_print(const Step& step, int phase);
    Outcome print_to(const Step& step, int phase);
    Outcome menu(const Step& step, int phase);
    Outcome press(const Step& step, int phase);
    Outcome fill(const Step& step, int phase);
    Outcome click(const Step& step, int phase);
    Outcome click_printed(const Step& step, int phase);
    Outcome expect_printed(const Step& step, int phase);
    Outcome choose(const Step& step, int phase);
    Outcome key(const Step& step, int phase);
    Outcome type(const Step& step, int phase);
    Outcome hold(const Step& step, int phase);
    Outcome release(const Step& step, int phase);
    struct StepRow;
    StepRow step_row(const Step& step);
    Outcome row(const Step& step, int phase);
    Outcome double_row(const Step& step, int phase);
    Outcome scroll(const Step& step, int phase);
    Outcome file(const Step& step, int phase);
    Outcome copy(const Step& step, int phase);
    Outcome expect_file(const Step& step, int phase);
    Outcome expect_no_file(const Step& step, int phase);
    Outcome answer(const Step& step, int phase);
    Outcome close_front(const Step& step, int phase);
    Outcome bring_to_front(const Step& step, int phase);
    Outcome restart(const Step& step, int phase);
    Outcome dump(const Step& step, int phase);
    Outcome shot(const Step& step, int phase);
    Outcome expect(const Step& step, int phase);
    Outcome expect_caret(const Step& step, int phase);
    Outcome expect_hidden(const Step& step, int phase);
    Outcome expect_title(const Step& step, int phase);
    Outcome expect_enabled(const Step& step, int phase);
    Outcome expect_windows(const Step& step, int phase);
    Outcome expect_figure(const Step& step, int phase);
    Outcome expect_message(const Step& step, int phase);
    Outcome expect_row(const Step& step, int phase);
    Outcome expect_rows(const Step& step, int phase);
    Outcome wait_rows(const Step& step, int phase);

    Script script_;
    const Program& program_;
    std::function<void()> on_fail_;
    Input input_;
    QObject anchor_; // the ticks' timers go with it
    bool running_ = false;
    size_t next_ = 0;
    int phase_ = 0;
    int quiet_ticks_ = 0;
    int ending_ticks_ = -1; // counting while the program is asked to end
    bool again_ = false;    // start the program again once it has ended
    bool finished_ = false;
    bool trace_ = false;                // each step on the error output as it runs
    bool answering_first_open_ = false; // while an archive the driver made opens
    size_t first_open_after_ = 0;       // the step after that archive's
    std::string pending_file_;
    std::optional<std::chrono::steady_clock::time_point> print_wait_; // since a step waits for a print
    std::string folder_; // of the scenario, for the files it names
};

} // namespace velto::drive
