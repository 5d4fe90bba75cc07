#pragma once
// "Ricostruzione degli indici": the chosen archives' indexes rebuilt, for the
// open company or every one, while no other client is connected.

#include "platform/core/error.h"
#include "ui/forms/form.h"

namespace velto {

inline constexpr int32_t index_rebuild_member = 57;

// The archives chosen in the window's three columns, as one mask.
uint32_t chosen_archives(uint32_t first, uint32_t second, uint32_t third);

void load_index_rebuild(WindowId window, FormRecord* form);
void index_rebuild_action(WindowId window, FormRecord* form, Tag control, Param value);
void index_rebuild_closed();

void register_index_rebuild();

} // namespace velto
