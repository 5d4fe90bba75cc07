#pragma once
// The program entry, the application record and the rules of the main loop.
// The application registers one event hook, which the shell calls with the
// numbered hook events; the desktop (host/desktop.h) supplies the windows.

#include "platform/core/error.h"
#include "platform/files/file_info.h"
#include "platform/files/file_spec.h"
#include "platform/host/events.h"
#include "platform/host/geometry.h"
#include "platform/host/menu_view.h"
#include "platform/host/window.h"
#include "platform/shell/queue.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velto {

struct MenuBar;

enum AppEvent : int32_t
{
    APP_EV_INIT = 1,
    APP_EV_QUIT = 2,
    APP_EV_PREINIT = 3,
    APP_EV_MENU_SETUP = 4,
    APP_EV_COMMAND = 5,
    APP_EV_IDLE = 6,
    APP_EV_STARTED = 9,
    APP_EV_OPEN_DOCUMENTS = 10,
};

enum ShellFlags : uint32_t
{
    shell_painting = 1,
    shell_inactive = 2,
};

// What the shell passes with mouse-down and idle window events.
struct EventRecord
{
    uint32_t time = 0; // milliseconds
    host::Point position;
    uint16_t modifiers = 0; // host::Modifiers
    host::Point position_copy;
};

// What SHCheckDocuments found for a document.
enum DocumentKind : uint32_t
{
    document_file = 1,
    document_folder = 2,
    document_special = 4, // the file information carries flag 4
    document_failed = 0x80000000,
};
inline constexpr uint16_t file_info_special = 4;

// A document named on the command line.
struct DocumentEntry
{
    uint32_t kind_flags = 0; // DocumentKind
    Result error = 0;
    FileInfo info;
    FileSpec spec;
};
using DocumentList = std::vector<DocumentEntry>;
inline constexpr size_t max_documents = 64;

using ShellCallback = void (*)();
using AcceleratorTable = std::vector<host::Shortcut>;

struct AppRecord
{
    std::vector<std::string> command_line; // the arguments after the program's name
    bool frame_ready = false;
    std::string application_name; // the hook names the application at APP_EV_PREINIT
    MenuBar* menu_bar = nullptr;
    AcceleratorTable base_accelerators;
    AcceleratorTable accelerators; // in use: the base table and the menus' shortcuts
    int32_t quit_code = 0;
    int32_t exit_code = 0;
    Param last_command = 0;
    EventRecord event;
    uint32_t last_key_data = 0;
    FileSpec program_file;
    FileSpec alternate_folder; // where the application looks next for its data dictionary
    FileSpec program_folder;   // where its settings and data files are found
    QueueHeader periodic_tasks;
    host::Rect paint_rect;
    uint32_t shell_flags = 0;
    ShellCallback message_callback = nullptr;
    ShellCallback message_callback2 = nullptr; // kept, never called by the loop
    ShellCallback menu_idle_callback = nullptr;
    ShellCallback dialog_idle_callback = nullptr;
    bool mouse_down = false;
    Result tick_pump = 0;
    DocumentList documents;
};

using AppEventHook = int32_t (*)(int32_t event, AppRecord& app);

AppRecord& app_record();

// The shell's small key store lives in the storage layer, above the shell: the
// application hands over how to open and close it before the program starts.
// An open that fails stops the start.
struct ShellStoreHooks
{
    Result (*open)() = nullptr;
    void (*close)() = nullptr;
};
void set_shell_store_hooks(ShellStoreHooks hooks);

// The program: returns the loop's quit code, 0 when the frame could not be
// made, -1 when the application refused to start.
int SHRunProgram(AppEventHook hook, std::vector<std::string> arguments);

void SHRequestQuit(int32_t code);
[[noreturn]] void SHExitProcess(int32_t code);
[[noreturn]] void SHAbortProgram();
void SHShowFrameWindow();
Result SHRebuildAccelerators();

// SHProcessEvents: with this flag neither the per-message callback nor the idle step runs.
inline constexpr int32_t process_without_idle = 0x4000000;
int32_t SHProcessEvents(int32_t flags);
// For loops that wait for a result (a modal window's answer): handles events,
// first waiting for the next one, at most 16 ms, so that no wait spins.
int32_t wait_for_events();

ShellCallback SHSetMessageCallback(ShellCallback callback);
ShellCallback SHSetMessageCallback2(ShellCallback callback);
ShellCallback SHSetMenuIdleCallback(ShellCallback callback);
ShellCallback SHSetDialogIdleCallback(ShellCallback callback);
// The hook run on every event the thread takes, dialogs included (the tick pump's).
void set_message_hook(ShellCallback hook);

void SHDisposeWindowLater(WindowId window, Param value1, Param value2);

int32_t SHTakeDocumentList(DocumentList* list);
[[nodiscard]] Result SHResetDocumentList(int32_t room);
[[nodiscard]] Result SHAddDocument(const DocumentEntry& entry);
int32_t SHDocumentCount(const DocumentList& list);
const DocumentEntry* SHDocumentAt(const DocumentList& list, int32_t n);
[[nodiscard]] Result SHGetDocument(const DocumentList* list, int32_t n, DocumentEntry* out);
// Fills each entry's file information and kind; the first failure's code, or 0.
[[nodiscard]] Result SHCheckDocuments(DocumentList* list);
// The documents of a command line: the last 64 arguments.
DocumentList collect_documents(const std::vector<std::string>& arguments);

Result SHReserveMemory();
void SHReleaseReserve();
void SHRestoreReserve();

// A key press as windows receive it: the character and the modifier word.
struct KeyChar
{
    uint8_t character = 0;
    uint16_t modifiers = 0;
};
// False when the press gives windows no key event.
bool translate_key(const host::KeyPress& key, KeyChar* out);
// Home, End and Delete type no character: without Ctrl they go to the edit
// control of the window as the virtual key, Shift in bit 16.
bool edit_window_key(const host::KeyPress& key, Param* word);

} // namespace velto
