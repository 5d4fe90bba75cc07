/*
 * Turns a help command into an address and hands it to the desktop to open, and guards commands
 * that need few or no other database clients. A page is looked for first in the Help folder by the
 * program, then among the pages installed with it, while the web and mail addresses are fixed. The
 * page of the window in front depends on one shared tag, which must be set before the address is
 * asked for. The guards show their own message when they refuse, so a caller need only pass the
 * code on.
 */
#include "app/shell/help.h"

#include "app/shell/company.h"
#include "app/shell/connection.h"
#include "app/shell/prompts.h"
#include "database/clients.h"
#include "database/vdx.h"
#include "platform/core/text.h"
#include "platform/files/file_spec.h"
#include "platform/files/folders.h"
#include "platform/graphics/dialogs.h"
#include "platform/host/desktop.h"
#include "platform/host/dialogs.h"
#include "platform/host/file.h"
#include "resources/shell/messages.h"

namespace velto {

using namespace literals;

namespace {

constexpr std::string_view page_extension = ".html";

// Holds the one tag that set_help_context writes and page_path reads; until it is set it is empty,
// which selects the general page.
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

// For the tag ABCD the page is Help/ABCD/ABCD.html, and with no tag it is Help/CheCosa.html.
// Working out the path also makes the missing folders, so merely asking for an address can write
// to the disk.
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

// The page the program ships for a page of the help folder that holds none: the same name under
// share/velto/Help beside the program's folder, empty when it ships none either.
std::string shipped_page(const std::string& page)
{
    std::string help = program_folder() + "Help/";
    std::string program = host::program_path();
    size_t bin = program.find_last_of('/');
    // A page outside the Help folder, as when help_folder fell back to the program's folder, has
    // no shipped counterpart.
    if (page.compare(0, help.size(), help) != 0 || bin == std::string::npos)
        return {};
    // Two cuts take off the program's name and then its folder: /opt/x/bin/prog becomes
    // /opt/x/bin, then /opt/x/, and the page is sought under /opt/x/share/velto/Help/.
    std::string installed = program.substr(0, bin);
    installed = installed.substr(0, installed.find_last_of('/') + 1) + "share/velto/Help/";
    std::string shipped = installed + page.substr(help.size());
    return host::file_exists(shipped) ? shipped : std::string();
}

// What the user is told when the machine has nothing that opens the address.
std::string_view nothing_opens(HelpCommand kind)
{
    switch (kind) {
    case HelpCommand::support_mail:
        return "Su questo computer nessun programma di posta è pronto a scrivere a %s: scrivere "
               "all'indirizzo "
               "dal proprio programma di posta."_w;
    case HelpCommand::web_page:
        return "Su questo computer nessun browser è pronto ad aprire %s: aprire l'indirizzo dal proprio browser."_w;
    default:
        return "Su questo computer nessun browser è pronto ad aprire la guida (%s): installarne uno, o "
               "aprire "
               "la pagina dal proprio browser."_w;
    }
}

std::string address_shown(HelpCommand kind, const std::string& address)
{
    constexpr std::string_view mail_prefix = "mailto:", file_prefix = "file://";
    // The prefix is cut unchecked because help_address puts it before every support mail address.
    if (kind == HelpCommand::support_mail)
        return address.substr(mail_prefix.size());
    if (address.starts_with(file_prefix))
        return address.substr(file_prefix.size());
    return address;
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
    if (!host::file_exists(path))
        path = shipped_page(path);
    return path.empty() ? std::string() : "file://" + path;
}

Result show_help(HelpCommand kind)
{
    std::string address = help_address(kind);
    // A missing page gives -1 without asking the desktop, and a program running without a desktop
    // gives GEN_ERR_NOT_FOUND.
    Result opened = address.empty()   ? Result{-1}
                    : host::desktop() ? host::desktop()->launch_file(address)
                                      : Result{GEN_ERR_NOT_FOUND};
    if (succeeded(opened))
        return 0;
    if (host::desktop())
        host::desktop()->beep();
    // An empty address means that no page was found, so the path is worked out again to name it;
    // otherwise the address exists and only something to open it is lacking.
    if (address.empty())
        (void)OSAlert(alert_stop, "Impossibile accedere a: <%s> errore: %d", page_path(kind), opened);
    else
        (void)OSAlert(alert_stop, nothing_opens(kind), address_shown(kind, address));
    return opened;
}

int32_t count_other_clients()
{
    Result count = VDXClientNum();
    if (count != 1)
        return count < 0 ? Result{0} : count;
    // A single client may be this program itself, so its id is compared with the program's own. A
    // client whose data cannot be read counts as another one.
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
    // The count includes this program when it is connected, and unlike require_sole_client this
    // guard does not ask whether the program runs the server.
    if (VDXClientNum() < 2)
        return 0;
    show_message(msg::single_client_only);
    return msg::single_client_only;
}

} // namespace velto
