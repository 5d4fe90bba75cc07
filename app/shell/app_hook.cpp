/*
 * Runs the program from the host's events. handle_app_event initialises it, opens the desk once
 * the database connection has been started, passes on documents, menu commands and idle time, and
 * lets quit_program decide whether it may end. initialise_program builds windows, menus, form
 * kinds and the member tree in an order where later steps rely on earlier ones. The functions for
 * the company archive keep the menu state in step with the opening and closing of archives.
 */
#include "app/shell/app_hook.h"

#include "app/shell/clients_window.h"
#include "app/shell/common_pool.h"
#include "app/shell/company.h"
#include "app/shell/config_form.h"
#include "app/shell/connection.h"
#include "app/shell/desk.h"
#include "app/shell/dictionary.h"
#include "app/shell/export_log.h"
#include "app/shell/idle.h"
#include "app/shell/input_hooks.h"
#include "app/shell/login_box.h"
#include "app/shell/member_procs.h"
#include "app/shell/menus.h"
#include "app/shell/message_boxes.h"
#include "app/shell/messages.h"
#include "app/shell/new_archive_box.h"
#include "app/shell/settings.h"
#include "app/shell/shell_commands.h"
#include "app/shell/version_box.h"
#include "app/shell/window_members.h"
#include "app/shell/window_openers.h"
#include "app/shell/xopl_window.h"
#include "platform/core/memory.h"
#include "platform/core/report.h"
#include "platform/graphics/setup.h"
#include "platform/host/desktop.h"
#include "platform/host/system.h"
#include "platform/host/text_draw.h"
#include "platform/shell/queue.h"
#include "platform/shell/tick_tasks.h"
#include "platform/shell/window_table.h"
#include "resources/program_resources.h"
#include "resources/shell/messages.h"
#include "ui/forms/item_dispatch.h"
#include "ui/grid/grid_item.h"
#include "ui/items/items.h"

namespace velto {

namespace {

// The dictionary's copy of a settings block, for a profile that lacks it.
Result dictionary_block(Tag type, int32_t id, void* out, int32_t size)
{
    MemHandle handle = null_handle;
    int32_t length = 0;
    TRY(dictionary_resource(type, Tag(static_cast<uint32_t>(id)), &handle, &length));
    // Ownership is taken at once, so the handle is released on every return below.
    OwnedHandle owned(handle);
    // A shorter resource is refused, since the copy would read past its end; a longer one is cut.
    // For a block of 100 bytes, 80 are refused and 120 give their first 100.
    if (length < size)
        return GEN_ERR_NOT_FOUND;
    HandleLock lock(owned.get());
    std::memcpy(out, lock.get<const char>(), static_cast<size_t>(size));
    return 0;
}

void register_form_kinds()
{
    (void)FMRegisterItemTypes();
    register_item_kinds();
    FMRegisterGridItemType();
}

bool is_archive_document(const DocumentEntry& entry)
{
    // Either sign is enough: the type recorded for the file, or the one its name's extension
    // stands for.
    return entry.info.type == archive_file_type ||
           FAGetExtensionType(entry.spec.name_text()) == archive_file_type;
}

// The database is up: nothing is open yet.
void database_started()
{
    show_version_box(false);
    start_database_connection();
    close_version_box();
    (void)set_menu_state(menu_state_closed);
}

std::function<bool()>& quit_guard()
{
    // A static inside the function is built at its first use, so the guard can be set however
    // early the caller runs.
    static std::function<bool()> guard;
    return guard;
}

int32_t quit_program()
{
    // The guard and the database connection can each refuse, so they are asked before anything is
    // taken down: a 0 from here leaves the windows, menus and data in place. Past these two tests
    // there is no way back. An empty guard refuses nothing.
    if (quit_guard() && quit_guard()())
        return 0;
    if (failed(end_database_connection(false)))
        return 0;
    if (auto& release = archive_open_steps().release_register)
        release();
    (void)TMStopTickPump();
    OSDeleteQueueLock();
    close_desk_window();
    (void)OSDisposeGraphics(graphics_all);
    dispose_menu_bar();
    close_export_log();
    free_common_pool();
    close_data_dictionary();
    return 1;
}

} // namespace

void set_quit_guard(std::function<bool()> keeps_running)
{
    quit_guard() = std::move(keeps_running);
}

Result initialise_program()
{
    // A fatal error ends the program through the shell's own exit path.
    SHNewWindowTable(nullptr);
    OSInitQueueLock();
    register_program_resources();
    (void)OSAddPrivateFonts();
    TRY(build_menu_bar(-1));
    (void)OSInitGraphics(graphics_all);
    register_form_kinds();
    register_config_windows();
    register_clients_window();
    register_xopl_window();
    TMInitTickTasks();
    TRY(TMStartTickPump());
    // The base member opens the dictionary as the tree starts.
    reset_window_members();
    TRY(start_member_tree());
    // Installed before the common pool is loaded, because a failure there goes through
    // report_error.
    install_error_reporter();
    // Without its rules a coded field cannot be shown; that is told when one is.
    if (Result pooled = load_common_pool(); failed(pooled))
        (void)report_error(pooled, Tag("pool"), {}, 0);
    install_message_boxes();
    install_login_boxes();
    install_new_archive_box();
    (void)SHReserveMemory();
    (void)load_startup_settings();
    // This step is optional and may be empty; its counterpart, release_register, is called in
    // quit_program.
    if (auto& start = archive_open_steps().start_register)
        start();
    register_shell_commands();
    // The bar is built again only now, after the settings have been loaded and the shell commands
    // registered.
    return build_menu_bar(0);
}

Result load_startup_settings()
{
    menu_settings().expert = false;
    register_input_hooks();
    (void)OSSetProcessAffinity(1);
    if (app_record().frame_ready && host::desktop())
        SHShowFrameWindow(); // maximized

    // A failed load does not stop the start: the steps below go on with the configuration as it
    // stands, and the failure is returned at the end.
    Result loaded = load_start_settings(dictionary_block);
    if (take_profile_set_aside())
        (void)show_numbered_message(msg::profile_set_aside);
    const ProgramConfig& config = program_config();
    menu_settings().option_word = config.enabled_modules.bits();
    bool export_log = config.extra_flags.has(ProgramConfig::ExtraFlags::export_log);
    // The log is opened before the text files are loaded, and the settings are written to it after
    // them.
    if (export_log)
        (void)open_export_log();
    load_start_text_files();
    if (export_log)
        log_export_settings();
    return loaded;
}

Result open_company_archive(const FileSpec* spec)
{
    (void)set_menu_state(menu_state_loading);
    Result opened = open_archive(false, spec);
    // The menus are rebuilt only for an archive that did open. The state set next follows
    // archive_open and not the result, so the loading state is left after a failure too.
    if (succeeded(opened))
        rebuild_menus();
    (void)set_menu_state(program_state().archive_open ? menu_state_open : menu_state_closed);
    return opened;
}

Result close_company_archive()
{
    Result closed = close_archive();
    // If the closing fails, the menu state stays as it was.
    if (succeeded(closed))
        (void)set_menu_state(menu_state_closed);
    return closed;
}

void open_named_documents(DocumentList& documents)
{
    // The list is emptied before the message is sent, so a call made while the archive is opening
    // does not find the same documents again. Only the first entry is used: of three documents,
    // two are dropped.
    DocumentList taken = std::move(documents);
    documents.clear();
    const DocumentEntry* first = taken.empty() ? nullptr : &taken.front();
    // The base member opens it, as it opens every archive it is sent.
    if (first && first->error == 0 && is_archive_document(*first))
        (void)FMSendMemberMessage(base_member, MEMBER_MSG_OPEN, 0, param_of(&first->spec));
}

// The answer is 0 in two cases only, a failed initialisation and a refused quit; events not listed
// here get 1.
int32_t handle_app_event(int32_t event, AppRecord& app)
{
    switch (event) {
    case APP_EV_PREINIT:
        app.application_name = application_name;
        return 1;
    case APP_EV_INIT:
        return succeeded(initialise_program()) ? 1 : 0;
    case APP_EV_STARTED:
        database_started();
        open_desk_window();
        return 1;
    case APP_EV_OPEN_DOCUMENTS:
        open_named_documents(app.documents);
        return 1;
    case APP_EV_COMMAND:
        (void)OSDispatchMenuCommand(app.menu_bar, app.last_command, 0);
        return 1;
    case APP_EV_IDLE:
        run_idle_jobs();
        return 1;
    case APP_EV_QUIT:
        return quit_program();
    default:
        return 1;
    }
}

} // namespace velto
