#include "app/cards/cards_area.h"

#include "app/cards/card_dialogs.h"
#include "app/cards/card_window.h"
#include "app/shell/member_procs.h"

namespace velto {

void register_cards_area()
{
    set_form_proc(card_window_slot, card_window_proc);
    set_member_proc(card_member_slot, card_member_proc);
    register_card_dialogs();
}

} // namespace velto
