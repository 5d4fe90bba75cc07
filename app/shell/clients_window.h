#pragma once
// "Postazioni Collegate": the clients connected to the database server, a
// request to close sent to one or all of them, and a timed shutdown after
// which the idle job removes the clients left and closes the archive or quits.

#include "database/clients.h"
#include "ui/controls/list.h"
#include "ui/forms/form.h"

#include <string>

namespace velto {

inline constexpr int32_t connected_clients_member = 194;

// How the window was opened: by its command, or by an archive close that
// found other clients still connected (which proposes to quit).
inline constexpr int32_t clients_opened_by_command = 1;
inline constexpr int32_t clients_opened_by_close = 3;

int32_t connected_clients_proc(WindowId window, FormRecord* form, FormItem* item, Tag control, int32_t event,
                               Param flag, Param value);

// One row of the list, its columns under the heads of `client_list_heads`.
std::string client_row_text(const db::ClientData& client);
std::string client_list_heads();
// The list's row procedure: row n from 1 of the clients counted at the last refresh.
int32_t client_row_text(Param list, int32_t row, Param out, const Rect* rect, ListHandle handle);

// The time left of a running countdown as "hh:mm:ss".
std::string countdown_text(int32_t tenths_left);

[[nodiscard]] Result open_connected_clients(int32_t mode);
void register_clients_window();

} // namespace velto
