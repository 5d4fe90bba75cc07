/*
 * Registers with the shell the function that finds a journal row's open-items party and the
 * procedure that answers the instalments dialog.
 */
#include "app/journal/journal_area.h"

#include "app/cards/card_lookups.h"
#include "app/journal/installments_dialog.h"
#include "app/journal/journal_window.h"
#include "app/shell/member_procs.h"

namespace velto {

void register_journal_area()
{
    set_open_items_party(JournalEntry::tag, journal::open_items_party_of_row);
    set_form_proc(proc_slot::installments_dialog, installments_dialog_proc);
}

} // namespace velto
