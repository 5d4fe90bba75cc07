#pragma once
// Archives' card declarations: each makes its windows, its members and its
// row of the table that the program's openers read.

#include "emit.h"
#include "model_forms.h"

namespace velto::rc {

// The card window's number; 0 while the card is not built.
int card_window_number(const ArchiveCardSource& card);
// Adds each card's windows to the windows and its members under the root of member table 1.
void expand_archive_cards(Build& build, Diagnostics& diagnostics);
// Gives windows and members that name a procedure its slot.
void resolve_procedure_slots(Forms& forms, Diagnostics& diagnostics);
// resources/archive_windows.h: the openers' table and the named procedures' slots.
OutputFile emit_archive_windows(const Build& build);

} // namespace velto::rc
