#pragma once
// Menu commands reach the program as their four-character tags. Each area
// registers the commands it builds; a command that no area has registered is
// "not available". Commands open to every user run at once; the others first
// check the user's right for their tag.

#include "platform/core/error.h"
#include "platform/core/tag.h"

#include <functional>
#include <string_view>

namespace velto {

enum class CommandGate
{
    // Open, quit, editing, help, page setup, and the archive and table
    // openers, which check the user's right for their archive themselves.
    everyone,
    // Everything else, maintenance, restore, dumps, journals, exports and
    // exchanges included: the user's right word for the tag must allow it.
    needs_right,
};

using CommandAction = std::function<Result()>;

// Adds or replaces the action of a command.
void register_command(Tag tag, CommandGate gate, CommandAction action);
void unregister_command(Tag tag);
bool is_command_registered(Tag tag);
// Whether running the command tests the user's right for its tag: every
// command but those open to everyone, the ones not built yet included.
bool command_needs_right(Tag tag);

// What the dispatcher asks of the rest of the shell: by default the current
// user's rights and the numbered-message box; tests put their own.
struct CommandServices
{
    // Whether the current user's right word for the tag, under the mask, allows it.
    std::function<bool(Tag tag, int32_t mask)> user_right;
    // Shows a numbered message and answers the user's choice.
    std::function<Result(Result message)> show_message;
};
void set_command_services(CommandServices services);

// The handler of every menu of the bar; only the command tag counts. Always 0.
void dispatch_menu_command(Tag tag, Tag command, uint16_t high, uint16_t low);
// Runs a command by its tag through both gates, answering its result.
Result run_command(Tag command);
// A command that needs a right: msg::right_missing's answer without one.
Result dispatch_right_command(Tag command);
// "Funzione non disponibile in questa versione." in an information box.
Result command_not_available();

} // namespace velto
