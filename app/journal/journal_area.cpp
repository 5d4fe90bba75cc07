#include "app/journal/journal_area.h"

#include "app/journal/installments_dialog.h"
#include "app/journal/journal_card.h"
#include "app/shell/member_procs.h"

namespace velto {

void register_journal_area()
{
    register_journal_card();
    set_form_proc(proc_slot::installments_dialog, installments_dialog_proc);
}

} // namespace velto
