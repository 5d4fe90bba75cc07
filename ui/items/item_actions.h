#pragma once
// Looking up the run-time state of one kind's item.

#include "ui/forms/form.h"

#include <cstdint>

namespace velto {

// The run-time state of an item of one kind, null when the item is of another or not open.
template <typename State>
State* kind_state(FormRecord* form, ItemRef item)
{
    FormItem* found = FMGetItemRecord(form, item);
    return found ? dynamic_cast<State*>(found->state.get()) : nullptr;
}

} // namespace velto
