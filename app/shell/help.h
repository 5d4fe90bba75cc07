#pragma once
// The help commands, and the guards of the commands that need the archive to
// themselves.

#include "platform/core/error.h"
#include "platform/core/tag.h"

#include <string>
#include <string_view>

namespace velto {

enum class HelpCommand : int32_t
{
    how_to = 0,  // "Come"
    what_is = 1, // "Che Cosa": the page of the window in front
    web_page = 2,
    support_mail = 3,
};

inline constexpr std::string_view product_web_address = "https://www.velto.it/";
inline constexpr std::string_view support_mail_address = "assistenza@velto.it";

// The window in front names its help page; 0 when it has none.
void set_help_context(Tag tag);
Tag help_context();

// The address a help command opens: a file:/// page, the web page or a mail
// link; empty when the page is missing.
std::string help_address(HelpCommand kind);
// Opens it; a failure (a missing page is -1) beeps and says what could not be opened.
Result show_help(HelpCommand kind);

// The database clients besides this program.
int32_t count_other_clients();
// 0 when this program runs the server and no one else is connected; else msg::other_clients_connected, shown.
[[nodiscard]] Result require_sole_client();
// 0 when at most one client is connected; else msg::single_client_only, shown.
[[nodiscard]] Result require_single_client();

} // namespace velto
