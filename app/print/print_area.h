#pragma once
// What the printing services give the shell when the program starts; the
// program registers it with its other areas.

#include "platform/core/error.h"

namespace velto {

void register_print_area();

// For code handed the protocol as one callback: 1 asks the destination (a the
// count, b the report tag), 2 closes the dialog, 3 steps the progress to a,
// 4 asks whether to stop; 0 for anything else.
int32_t print_progress_adapter(int32_t operation, Param a, Param b);

} // namespace velto
