/*
 * Sends boxes and file dialogs to the installed source, else the screen's, else an unattended one
 * that answers at once. ModalScope looks the hooks up at both its ends, so change them only while
 * no scope is open.
 */
#include "platform/host/dialogs.h"

#include "platform/core/text.h"

#include <cstdio>
#include <filesystem>

namespace velto::host {

namespace {

int32_t default_answer(const AlertRequest& request)
{
    using enum AlertButtons;
    // Rows follow the order of AlertButtons; a box with fewer than three buttons repeats its last
    // answer, so yes_no with default 3 gives alert_no.
    static constexpr int32_t answers[][3] = {
        {alert_ok, alert_ok, alert_ok},
        {alert_ok, alert_cancel, alert_cancel},
        {alert_retry, alert_cancel, alert_cancel},
        {alert_yes, alert_no, alert_no},
        {alert_yes, alert_no, alert_cancel},
    };
    // 0 and anything else outside 1 to 3 means the first button, which keeps the column within 0
    // to 2.
    int32_t button = request.default_button >= 1 && request.default_button <= 3 ? request.default_button : 1;
    return answers[static_cast<int>(request.buttons)][button - 1];
}

// With no one to ask, boxes are written to standard error and take their default.
class UnattendedSource final : public AnswerSource
{
public:
    int32_t alert(const AlertRequest& request) override
    {
        std::fprintf(stderr, "%s\n", cp1252_to_utf8(request.text).c_str());
        return default_answer(request);
    }
    FileDialogAnswer ask_file(const FileDialogRequest&) override { return {}; }
};

UnattendedSource unattended;
AnswerSource* installed = nullptr;
AnswerSource* on_screen = nullptr;
ModalHooks modal_hooks;

} // namespace

void set_answer_source(AnswerSource* source)
{
    installed = source;
}

void set_screen_answer_source(AnswerSource* source)
{
    on_screen = source;
}

AnswerSource& answer_source()
{
    return installed ? *installed : on_screen ? *on_screen : unattended;
}

void set_modal_hooks(ModalHooks hooks)
{
    modal_hooks = std::move(hooks);
}

ModalScope::ModalScope()
{
    if (modal_hooks.enter)
        modal_hooks.enter();
}

ModalScope::~ModalScope()
{
    if (modal_hooks.leave)
        modal_hooks.leave();
}

bool file_exists(const std::string& path)
{
    // Taking the error code keeps exists from throwing; a path that cannot be examined counts as
    // absent.
    std::error_code error;
    return std::filesystem::exists(path, error);
}

} // namespace velto::host
