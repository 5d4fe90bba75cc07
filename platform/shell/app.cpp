/*
 * Carries the program from start to exit. SHRunProgram resets the shared record and shell state,
 * start_program opens the store, makes the frame and puts the application's hook through its start
 * events, and then the desktop's loop runs until a quit is posted. The ways of quitting meet in
 * `shell.quit_agreed`: once it is set, the hook is not asked again by them. The remaining
 * functions swap callbacks, rebuild shortcuts and hold a block of reserve memory in the same
 * state.
 */
#include "platform/shell/app.h"

#include "platform/core/memory.h"
#include "platform/core/report.h"
#include "platform/files/folders.h"
#include "platform/host/desktop.h"
#include "platform/host/dialogs.h"
#include "platform/shell/menu.h"
#include "platform/shell/shell_events.h"
#include "platform/shell/timer_thread.h"

#include <cstdlib>
#include <deque>

namespace velto {
namespace {

constexpr size_t reserve_size = 50'000;
constexpr int accelerator_limit = 100;

// State of one run: SHRunProgram replaces it whole, so a message hook set before the start is
// lost.
struct ShellState
{
    AppEventHook hook = nullptr;
    // True just while SHRequestQuit waits for the hook's answer; a request made from inside the
    // hook then returns at once.
    bool quit_pending = false;
    bool quit_agreed = false;
    void* reserve = nullptr;
    bool reserve_released = false;
    ShellCallback message_hook = nullptr;
};

AppRecord record;
ShellState shell;
ShellStoreHooks store_hooks;
// Kept outside ShellState, like the store hooks, so the reset at the start leaves both alone.
bool store_open = false;
// One for each alert or file dialog now open: the idle step waits for them.
std::deque<host::ModalDialogScope> open_dialogs;

// Without a hook the answer is 1, which the callers read as consent to start and to quit.
int32_t call_hook(AppEvent event)
{
    return shell.hook ? shell.hook(event, record) : 1;
}

ShellCallback swap(ShellCallback& slot, ShellCallback callback)
{
    ShellCallback previous = slot;
    slot = callback;
    return previous;
}

// The flag goes up before the quit is posted, so a later request finds it and does not post a
// second one.
void agree_quit()
{
    shell.quit_agreed = true;
    host::desktop()->post_quit(0);
}

void find_program_file()
{
    (void)FAGetProgramFileSpec(&record.program_file);
    record.alternate_folder = record.program_file;
    record.program_folder = record.program_file;
}

// A missing open hook counts as success, so a program without a store still starts.
Result open_shell_store()
{
    Result result = store_hooks.open ? store_hooks.open() : Result{0};
    store_open = succeeded(result);
    return result;
}

void close_shell_store()
{
    if (store_open && store_hooks.close)
        store_hooks.close();
    store_open = false;
}

void join_dialogs()
{
    // Dialogs nest, so the end of one drops the newest scope. A deque adds and removes at its end
    // without moving the scopes already there.
    host::set_modal_hooks({[] { open_dialogs.emplace_back(); },
                           [] {
                               if (!open_dialogs.empty())
                                   open_dialogs.pop_back();
                           }});
}

void open_documents()
{
    if (succeeded(SHCollectDocuments(record.command_line)) && !record.documents.empty())
        (void)call_hook(APP_EV_OPEN_DOCUMENTS);
}

// Answers 1 when the loop may run, 0 when the store or the frame failed, -1 when the hook refused
// APP_EV_INIT. APP_EV_PREINIT has to come before create_frame, which takes the application name
// the hook sets there.
int start_program()
{
    find_program_file();
    if (failed(open_shell_store()))
        return 0;
    (void)call_hook(APP_EV_PREINIT);
    host::Desktop* desktop = host::desktop();
    if (!desktop->create_frame(record.application_name))
        return 0;
    record.frame_ready = true;
    if (!call_hook(APP_EV_INIT)) {
        // The hook still gets APP_EV_QUIT after its own refusal; whatever it answers, the -1 keeps
        // the loop from running.
        SHRequestQuit(0);
        return -1;
    }
    desktop->show_frame(false);
    (void)call_hook(APP_EV_STARTED);
    open_documents();
    return 1;
}

} // namespace

AppRecord& app_record()
{
    return record;
}

bool quit_agreed()
{
    return shell.quit_agreed;
}

int32_t call_app_hook(int32_t event)
{
    return call_hook(static_cast<AppEvent>(event));
}

int SHRunProgram(AppEventHook hook, std::vector<std::string> arguments)
{
    record = AppRecord{};
    // A program started again in the same process gives back the reserve of its last run.
    if (shell.reserve)
        MHFreePtr(shell.reserve);
    shell = ShellState{};
    shell.hook = hook;
    record.command_line = std::move(arguments);
    OSInitQueue(&record.periodic_tasks, 0);
    join_dialogs();
    host::Desktop* desktop = host::desktop();
    ShellEvents events;
    // Set before start_program makes the frame, so events that arise during the start already have
    // a receiver.
    desktop->set_event_sink(&events);
    int started = start_program();
    // A quit agreed while the start still ran (a command-line document opening) was posted
    // before there was a loop to end: the loop would never end.
    int result = started != 1 ? started : shell.quit_agreed ? 0 : desktop->run_loop();
    // The frame goes away with the loop; it must not ask the application again.
    shell.quit_agreed = true;
    // `events` is a local object, so the desktop has to let go of it before this function returns.
    desktop->set_event_sink(nullptr);
    stop_timer_thread();
    close_shell_store();
    return result;
}

// The code is stored before the hook is asked, so the hook can read it in the record, and it stays
// there if the hook declines. The loop itself is ended with 0, not with this code.
void SHRequestQuit(int32_t code)
{
    if (shell.quit_pending || shell.quit_agreed)
        return;
    shell.quit_pending = true;
    record.quit_code = code;
    bool agreed = call_hook(APP_EV_QUIT) != 0;
    shell.quit_pending = false;
    if (agreed)
        agree_quit();
}

// The close box and the end of the session ask alike; once agreed, never again.
bool ask_application_to_quit()
{
    if (shell.quit_agreed)
        return true;
    if (call_hook(APP_EV_QUIT) == 0)
        return false;
    agree_quit();
    return true;
}

// The window is already gone, so the hook is told but its answer cannot stop the quit.
void frame_destroyed()
{
    if (shell.quit_agreed)
        return;
    (void)call_hook(APP_EV_QUIT);
    agree_quit();
}

void SHExitProcess(int32_t code)
{
    record.exit_code = code;
    if (!shell.quit_agreed) {
        // Set before the call, so a hook that asks to quit or exit again is not called a second
        // time.
        shell.quit_agreed = true;
        (void)call_hook(APP_EV_QUIT);
    }
    stop_timer_thread();
    exit_after_fatal_error(code);
}

// Leaves at once with 255: the hook is not told and the record's exit code stays as it was.
void SHAbortProgram()
{
    exit_after_fatal_error(255);
}

void SHShowFrameWindow()
{
    host::desktop()->show_frame(true);
}

Result SHRebuildAccelerators()
{
    if (!record.menu_bar)
        return 0;
    // The old table is disposed of while the record still holds it; the new one then takes its
    // place and goes to the desktop.
    OSDisposeAcceleratorTable(record.menu_bar, &record.accelerators);
    record.accelerators =
        OSBuildAcceleratorTable(record.menu_bar, accelerator_limit, &record.base_accelerators);
    host::desktop()->install_shortcuts(record.accelerators);
    return 0;
}

int32_t SHProcessEvents(int32_t flags)
{
    // Lives until process_events has returned. The flag is the shell's own, so it is masked out of
    // what the desktop receives.
    SuppressIdle suppress(flags & process_without_idle);
    return host::desktop()->process_events(flags & ~process_without_idle);
}

int32_t wait_for_events()
{
    return host::desktop()->wait_for_events(16);
}

void set_shell_store_hooks(ShellStoreHooks hooks)
{
    store_hooks = hooks;
}

ShellCallback SHSetMessageCallback(ShellCallback callback)
{
    return swap(record.message_callback, callback);
}
ShellCallback SHSetMessageCallback2(ShellCallback callback)
{
    return swap(record.message_callback2, callback);
}
ShellCallback SHSetMenuIdleCallback(ShellCallback callback)
{
    return swap(record.menu_idle_callback, callback);
}
ShellCallback SHSetDialogIdleCallback(ShellCallback callback)
{
    return swap(record.dialog_idle_callback, callback);
}
void set_message_hook(ShellCallback hook)
{
    shell.message_hook = hook;
}
ShellCallback message_hook()
{
    return shell.message_hook;
}

// Calling it again while the block is held allocates nothing and answers 0.
Result SHReserveMemory()
{
    if (!shell.reserve)
        shell.reserve = MHAllocPtr(reserve_size);
    return shell.reserve ? Result{0} : GEN_ERR_NO_MEMORY;
}

void SHReleaseReserve()
{
    if (!shell.reserve)
        return;
    MHFreePtr(shell.reserve);
    shell.reserve = nullptr;
    shell.reserve_released = true;
}

// Acts only after a release that really freed a block, so a program that never reserved memory
// does not gain a reserve here.
void SHRestoreReserve()
{
    if (!shell.reserve_released)
        return;
    shell.reserve_released = false;
    (void)SHReserveMemory();
}

} // namespace velto
