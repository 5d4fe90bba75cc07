/*
 * Runs the control list that starts at a byte offset of the form's type data, doing nothing when
 * the offset lies outside or parsing fails.
 */
#include "ui/items/item_actions.h"

#include "ui/forms/form_resources.h"

#include <optional>
#include <span>

namespace velto {

void apply_control_list_body(WindowId window, FormRecord* form, int32_t offset, int32_t group)
{
    if (offset < 0 || static_cast<size_t>(offset) >= form->type_data.size())
        return;
    auto body = std::span<const uint8_t>(form->type_data).subspan(static_cast<size_t>(offset));
    if (std::optional<ControlList> list = parse_control_list(body))
        apply_control_list(window, form, *list, group);
}

} // namespace velto
