#pragma once
// The destination dialog: where a report goes (a printer slot, the screen or a
// disk file of one kind) and in which currency. It stays up while the report
// prints, as its progress, with start, stop and suspend.

#include "app/print/print_state.h"
#include "records/texts.h"

#include <functional>

namespace velto {

// Opens the dialog on slot 1 and waits for start or stop: the destination,
// or none when the user stopped (the dialog is closed then).
PrintDestination ask_print_destination(int32_t count, Tag report);
// The same on slot 1 to 4 (any other number is slot 1).
PrintDestination ask_print_destination_slot(int32_t count, Tag report, int32_t slot);
// The layouts' currency column (index variable E): the euro amount of a pair, or the lire one.
void set_print_currency_column(bool euro);
void close_print_dialog();
// A print's notice (a custom layout refused, say) in a box the user confirms.
void show_print_notice(TextKey text);

// Unattended runs answer in place of the person: the replacement sets the
// engine's destination, kind, slot and output file and answers the destination.
using DestinationAnswer = std::function<PrintDestination(PrintJobState& job)>;
void set_destination_answer(DestinationAnswer answer);
// The usual answer of such a run: every print into `file`, as a direct printer
// would print it (a run that follows a procedure still goes where it goes).
void answer_destination_with_text_file(const FileSpec& file);
// Any destination in place of the person: the screen, or a disk file of a kind.
void answer_destination_with(PrintDestination destination, DiskKind kind, const FileSpec& file);
// And they take the notices in place of the boxes.
using PrintNotice = std::function<void(TextKey text)>;
void set_print_notice(PrintNotice notice);

} // namespace velto
