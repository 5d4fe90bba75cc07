#pragma once
// The real program over the desktop, off screen: its own event hook starts
// it, the test's steps play once it has started, and then it quits. The
// framework's alerts and file dialogs are answered by `answers`, the shell's
// own boxes by `boxes`.

#include "../shell/shell_fixture.h"
#include "app/shell/app_hook.h"
#include "app/shell/connection.h"
#include "app/shell/menus.h"
#include "app/shell/messages.h"
#include "box_driver.h"
#include "platform/host/dialogs.h"
#include "platform/host/qt/qt_desktop.h"

#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velto::testing {

// Notes every alert and answers yes or OK; the save dialog gets `save_as`.
class Answers : public host::AnswerSource
{
public:
    int32_t alert(const host::AlertRequest& request) override
    {
        alerts.push_back(request.text);
        return request.buttons == host::AlertButtons::yes_no ? host::alert_yes : host::alert_ok;
    }
    host::FileDialogAnswer ask_file(const host::FileDialogRequest&) override
    {
        return {!save_as.empty(), save_as, 0};
    }
    std::vector<std::string> alerts;
    std::string save_as;
};

inline std::function<void()>& program_steps()
{
    static std::function<void()> steps;
    return steps;
}

// The steps play once the start is over and the program's loop runs: not
// inside a box that the start itself shows, nor in the events the start lets
// through as it opens the archive on the command line.
inline bool start_still_running()
{
    return boxes_open() > 0 || QThread::currentThread()->loopLevel() == 0;
}

inline void play_steps_when_idle()
{
    QTimer::singleShot(start_still_running() ? 20 : 0, [] {
        if (start_still_running())
            return play_steps_when_idle();
        if (program_steps())
            program_steps()();
        SHRequestQuit(0);
    });
}

inline int32_t program_hook(int32_t event, AppRecord& app)
{
    int32_t answer = handle_app_event(event, app);
    if (event == APP_EV_STARTED)
        play_steps_when_idle();
    return answer;
}

class ProgramTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        host::set_answer_source(&answers);
        menu_settings() = MenuSettings{};
        connection_state() = ConnectionState{};
    }
    void TearDown() override
    {
        program_steps() = nullptr;
        host::set_answer_source(nullptr);
        set_numbered_message_box(nullptr);
        ShellTest::TearDown();
    }

    int run(std::vector<std::string> arguments, std::function<void()> steps)
    {
        program_steps() = std::move(steps);
        int argc = 0;
        host::QtDesktop desktop(argc, nullptr);
        boxes = std::make_unique<BoxDriver>();
        int result = SHRunProgram(program_hook, std::move(arguments));
        return result;
    }

    Answers answers;
    std::unique_ptr<BoxDriver> boxes;
};

} // namespace velto::testing
