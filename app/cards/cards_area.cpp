#include "app/cards/cards_area.h"

#include "app/cards/card_dialogs.h"
#include "app/cards/card_lookups.h"
#include "app/cards/card_window.h"
#include "app/shell/grid_hook.h"
#include "app/shell/member_procs.h"
#include "app/shell/window_openers.h"
#include "ui/forms/members.h"

namespace velto {

void register_cards_area()
{
    set_form_proc(proc_slot::card_window, card_window_proc);
    set_member_proc(proc_slot::card_member, card_member_proc);
    register_card_dialogs();
    set_grid_key_service(grid_lookup_key);
    // The list and the openers tell an open card what to show through its member.
    archive_window_hooks().tell_card = [](ArchiveDesc& desc, int32_t message, Param value) {
        Member* card = desc.card_member > 0 ? FMGetMember(desc.card_member) : nullptr;
        if (card && card->window != no_window)
            (void)FMSendMemberMessage(desc.card_member, message, value, param_of(&desc));
    };
}

} // namespace velto
