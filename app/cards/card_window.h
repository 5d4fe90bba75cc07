#pragma once
// The card window of every archive: one form procedure for all of them, the
// class procedure of card members that takes the record messages, and the
// cell callback the generic card gives each grid page.
//
// Its form has the pages FM01..FM04 and the controls buts (Save, Cancel,
// Previous, Next, Edit, List, New), TMPL, NOTE, SCBT, TIPO, VALU, PAGS and
// HELP; any it lacks are left alone.

#include "platform/core/error.h"
#include "ui/forms/form.h"
#include "ui/grid/grid.h"

namespace velto {

int32_t card_window_proc(WindowId window, FormRecord* form, FormItem* item, Tag tag, int32_t event, Param p1,
                         Param p2);
// Record messages (1024 to 1027, p2 the descriptor or 0); any other goes to the member's class.
int32_t card_member_proc(int32_t member, int32_t message, Param p1, Param p2);
Result card_page_callback(FieldGrid* grid, uint8_t* record, Tag field, int32_t operation, Param data,
                          int32_t length);

// The archive whose card is the active window (0 none), and whether it shows the second currency.
Tag active_card_tag();
// A list window that comes to the front makes its archive the active one too.
void set_active_card_tag(Tag tag);
bool active_card_second_currency();

} // namespace velto
