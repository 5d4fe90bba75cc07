#pragma once
// What the archive server asks of the program while it works: its status and
// message boxes, the dictionary's texts, a pause, the news that it closed the
// company. Codes above 28 do nothing.

#include "platform/core/error.h"

#include <cstdint>

namespace velto {

enum DatabaseCallbackCode : int32_t
{
    db_open_status_box = 0,
    db_step_status_box = 1,
    db_close_status_box = 2,
    db_status_box_total = 3,
    db_status_box_text = 4,
    db_copy_text = 5,
    db_ask = 6,
    db_quit = 8,
    db_open_wait_box = 9,
    db_close_wait_box = 10,
    db_wait_box_answer = 11,
    db_status_box_text_tag = 12,
    db_report_error = 13,
    db_open_busy_box = 14,
    db_step_busy_box = 15,
    db_close_busy_box = 16,
    db_clients_changed = 18,
    db_status_box_stopped = 19,
    db_sleep = 20,
    db_company_closed = 21,
    db_ask_text = 22,
    db_dictionary_path = 24,
    db_program_folder = 28,
};

int32_t database_callback(int32_t code, Param a1, Param a2, Param a3, Param a4);

// Marks the connected-clients window for a refresh of its list; set by that window.
using ClientsRefresh = void (*)();
void set_clients_refresh(ClientsRefresh refresh);

} // namespace velto
