#include "ui/items/control_items.h"

#include "ui/forms/form_resources.h"
#include "ui/forms/item_dispatch.h"
#include "ui/items/control_item_detail.h"

#include <optional>
#include <span>

namespace velto {

namespace control_items {

void apply_stored_control_list(WindowId window, FormRecord* form, int32_t offset, int32_t group)
{
    if (offset < 0 || static_cast<size_t>(offset) >= form->type_data.size())
        return;
    auto body = std::span<const uint8_t>(form->type_data).subspan(static_cast<size_t>(offset));
    if (std::optional<ControlList> list = parse_control_list(body))
        apply_control_list(window, form, *list, group);
}

} // namespace control_items

void register_control_items()
{
    (void)FMRegisterItemType(FMListItemHandler, item_list);
    (void)FMRegisterItemType(FMClickAreaHandler, item_click_areas);
    (void)FMRegisterItemType(FMScrollBarHandler, item_scroll_bar);
    (void)FMRegisterItemType(FMProgressItemHandler, item_gauge);
    (void)FMRegisterItemType(FMScrollPaneHandler, item_scroll_pane);
    (void)FMRegisterItemType(FMViewItemHandler, item_view);
}

} // namespace velto
