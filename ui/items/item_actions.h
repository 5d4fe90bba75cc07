#pragma once
// What the kinds with an action share: a control list kept in the form's
// type data, applied for one group.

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

void apply_control_list_body(WindowId window, FormRecord* form, int32_t offset, int32_t group);

} // namespace velto
