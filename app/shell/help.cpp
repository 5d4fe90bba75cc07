#include "app/shell/help.h"

#include "app/shell/company.h"
#include "app/shell/connection.h"
#include "app/shell/prompts.h"
#include "database/clients.h"
#include "database/vdx.h"
#include "platform/files/file_spec.h"
#include "platform/files/folders.h"
#include "platform/graphics/dialogs.h"
#include "platform/host/desktop.h"
#include "platform/host/dialogs.h"
#include "platform/host/file.h"
#include "resources/shell/messages.h"

namespace velto {

namespace {

constexpr std::string_view page_extension = ".html";

Tag& context()
{
    static Tag tag;
    return tag;
}

std::string program_folder()
{
    FileSpec program;
    if (failed(FAGetProgramFileSpec(&program)))
        return {};
    return file_spec_path(program, spec_drive_folder);
}

// The folder, made when missing; the program's folder when it cannot be made.
std::string help_folder(const std::string& folder)
{
    if (host::file_exists(folder) || succeeded(host::make_folders(folder)))
        return folder + "/";
    return program_folder();
}

std::string page_path(HelpCommand kind)
{
    std::string help = help_folder(program_folder() + "Help");
    if (kind == HelpCommand::how_to)
        return help + "Come" + std::string(page_extension);
    if (!context())
        return help + "CheCosa" + std::string(page_extension);
    std::string name = context().text();
    return help_folder(help + name) + name + std::string(page_extension);
}

} // namespace

void set_help_context(Tag tag)
{
    context() = tag;
}

Tag help_context()
{
    return context();
}

std::string help_address(HelpCommand kind)
{
    if (kind == HelpCommand::web_page)
        return std::string(product_web_address);
    if (kind == HelpCommand::support_mail)
        return "mailto:" + std::string(support_mail_address);
    std::string path = page_path(kind);
    return host::file_exists(path) ? "file://" + path : std::string();
}

Result show_help(HelpCommand kind)
{
    std::string address = help_address(kind);
    Result opened = address.empty()   ? Result{-1}
                    : host::desktop() ? host::desktop()->launch_file(address)
                                      : Result{GEN_ERR_NOT_FOUND};
    if (succeeded(opened))
        return 0;
    if (host::desktop())
        host::desktop()->beep();
    std::string shown = address.empty() ? page_path(kind) : address;
    (void)OSAlert(alert_stop, "Impossibile accedere a: <%s> errore: %d", shown, opened);
    return opened;
}

int32_t count_other_clients()
{
    Result count = VDXClientNum();
    if (count != 1)
        return count < 0 ? Result{0} : count;
    db::ClientData data;
    if (failed(VDXClientDataFromNum(&data, 1, 0)))
        return 1;
    return data.id == program_state().client_data_id ? 0 : 1;
}

Result require_sole_client()
{
    if (get_server_mode() != 0 && count_other_clients() == 0)
        return 0;
    show_message(msg::other_clients_connected);
    return msg::other_clients_connected;
}

Result require_single_client()
{
    if (VDXClientNum() < 2)
        return 0;
    show_message(msg::single_client_only);
    return msg::single_client_only;
}

} // namespace velto
