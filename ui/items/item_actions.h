#pragma once
// What the kinds with an action share: a control list kept in the form's
// type data, applied for one group.

#include "ui/forms/form.h"

#include <cstdint>

namespace velto {

void apply_control_list_body(WindowId window, FormRecord* form, int32_t offset, int32_t group);

} // namespace velto
