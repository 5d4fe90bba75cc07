#pragma once
// "Ricalcolo Euro": the euro halves of the chosen archives' amounts worked out
// again from their lire, for the open company or every one.

#include "platform/core/error.h"
#include "ui/forms/form.h"

namespace velto {

// The archives chosen in the window's two columns, as one mask.
uint32_t chosen_euro_archives(uint32_t first, uint32_t second);

int32_t euro_recalc_proc(WindowId window, FormRecord* form, Tag control, int32_t event, Param value);

void register_euro_recalc();

} // namespace velto
