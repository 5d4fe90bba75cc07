/*
 * Keeps the shell's commands in a map from tag to gate and action, and runs them when the menus
 * call. A command open to everyone runs directly; the rest go through the user's right first. The
 * right and the message box can be replaced through the services, and an empty service falls back
 * to the shell's own.
 */
#include "app/shell/commands.h"

#include "app/shell/messages.h"
#include "app/shell/users.h"
#include "platform/core/text.h"
#include "platform/graphics/dialogs.h"
#include "resources/shell/messages.h"

#include <map>

namespace velto {

namespace {

struct Command
{
    CommandGate gate;
    CommandAction action;
};

struct Registry
{
    std::map<uint32_t, Command> commands;
    CommandServices services;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

// The pointer leads into the map: registering other tags leaves it valid, but unregistering this
// one ends it.
const Command* find(Tag tag)
{
    auto it = registry().commands.find(tag.value);
    return it == registry().commands.end() ? nullptr : &it->second;
}

Result show_message(Result message)
{
    const CommandServices& services = registry().services;
    if (services.show_message)
        return services.show_message(message);
    (void)show_numbered_message(message);
    // The default box's own answer is dropped and the message number returned, so the caller still
    // sees why the command did not run.
    return message;
}

bool user_may(Tag command, int32_t mask)
{
    const CommandServices& services = registry().services;
    return services.user_right ? services.user_right(command, mask) : get_user_right(command, mask) != 0;
}

constexpr int32_t right_to_run = 1;

} // namespace

void register_command(Tag tag, CommandGate gate, CommandAction action)
{
    registry().commands[tag.value] = Command{gate, std::move(action)};
}

void unregister_command(Tag tag)
{
    registry().commands.erase(tag.value);
}

bool is_command_registered(Tag tag)
{
    return find(tag) != nullptr;
}

bool command_needs_right(Tag tag)
{
    const Command* found = find(tag);
    // An unregistered tag counts as needing a right, the same path `run_command` takes for it.
    return !found || found->gate == CommandGate::needs_right;
}

void set_command_services(CommandServices services)
{
    registry().services = std::move(services);
}

Result command_not_available()
{
    return OSAlert(alert_information, "Funzione non disponibile in questa versione.");
}

Result dispatch_right_command(Tag command)
{
    // The right comes before the look-up, so a user without it gets the missing-right message even
    // for a command nobody has registered.
    if (!user_may(command, right_to_run))
        return show_message(msg::right_missing);
    const Command* found = find(command);
    return found && found->action ? found->action() : command_not_available();
}

Result run_command(Tag command)
{
    const Command* found = find(command);
    if (found && found->gate == CommandGate::everyone)
        return found->action ? found->action() : Result{0};
    return dispatch_right_command(command);
}

void dispatch_menu_command(Tag, Tag command, uint16_t, uint16_t)
{
    (void)run_command(command);
}

} // namespace velto
