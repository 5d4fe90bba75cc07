#pragma once
// What the framework asks the user through boxes and file dialogs, and who
// answers. The program's answer source shows real dialogs; a test installs
// one that answers from a script, so nothing here needs a display.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velto::host {

enum class AlertButtons : uint8_t
{
    ok,
    ok_cancel,
    retry_cancel,
    yes_no,
    yes_no_cancel,
};

enum class AlertIcon : uint8_t
{
    none,
    exclamation,
    information,
    question,
    stop,
};

// The framework's answer codes.
enum AlertAnswer : int32_t
{
    alert_ok = 1,
    alert_no = 2,
    alert_retry = 4,
    alert_cancel = 8,
    alert_yes = 257,
};

struct AlertRequest
{
    std::string text;    // Windows-1252
    std::string caption; // Windows-1252; empty for none
    AlertButtons buttons = AlertButtons::ok;
    AlertIcon icon = AlertIcon::none;
    int32_t default_button = 0; // 1 to 3; 0 leaves the choice to the box
    bool beep = false;
};

enum class FileDialogKind : uint8_t
{
    open,
    save,
    folder,
};

struct FileDialogFilter
{
    std::string description; // Windows-1252
    std::string extension;   // without the dot; empty for every file
};

struct FileDialogRequest
{
    FileDialogKind kind = FileDialogKind::open;
    std::string title;  // Windows-1252
    std::string folder; // where to start; empty for the current folder
    std::string name;   // proposed, or typed before a refusal; as the file system spells it
    std::vector<FileDialogFilter> filters;
    int32_t filter = 0; // the one selected, from 0
};

struct FileDialogAnswer
{
    bool chosen = false;
    std::string path;   // as the file system spells it
    int32_t filter = 0; // the one selected, from 0
};

class AnswerSource
{
public:
    virtual ~AnswerSource() = default;
    virtual int32_t alert(const AlertRequest& request) = 0;
    virtual FileDialogAnswer ask_file(const FileDialogRequest& request) = 0;
};

// Installs the source. With none, the host's own dialogs answer when there is a
// screen, else each box takes its default and each dialog is cancelled.
void set_answer_source(AnswerSource* source);
// The host's own dialogs, registered by the Qt host when its application starts.
void set_screen_answer_source(AnswerSource* source);
AnswerSource& answer_source();

// Run around every modal wait: the shell suspends its idle step there while
// tick tasks go on. Either may be empty.
struct ModalHooks
{
    std::function<void()> enter;
    std::function<void()> leave;
};
void set_modal_hooks(ModalHooks hooks);

// Brackets one modal wait with the hooks.
class ModalScope
{
public:
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

[[nodiscard]] bool file_exists(const std::string& path);

} // namespace velto::host
