/*
 * Applies stored control lists, finds the pointer in a window, turns pane messages into scroll
 * pane calls and enters the item handlers in the forms engine's table. The helpers keep no state
 * of their own and work on the form, window or pane they are handed. An item's handler calls them
 * while it answers a message.
 */
#include "ui/items/control_items.h"

#include "platform/host/draw.h"
#include "ui/controls/scroll_pane.h"
#include "ui/forms/form_resources.h"
#include "ui/forms/item_dispatch.h"
#include "ui/items/control_item_detail.h"

#include <optional>
#include <span>

namespace velto {

namespace control_items {

// The offset counts from the start of the form's type data, not the item's. The list is parsed
// from there with all remaining bytes in reach; if parsing fails, nothing is applied.
void apply_stored_control_list(WindowId window, FormRecord* form, int32_t offset, int32_t group)
{
    if (offset < 0 || static_cast<size_t>(offset) >= form->type_data.size())
        return;
    auto body = std::span<const uint8_t>(form->type_data).subspan(static_cast<size_t>(offset));
    if (std::optional<ControlList> list = parse_control_list(body))
        apply_control_list(window, form, *list, group);
}

Point mouse_in(WindowId window)
{
    // OSGetMouse takes no window, so the port and the zero origin must be in place before it is
    // called.
    PortRecord port;
    OSSetWindowPort(window, &port);
    DrawStateScope window_coordinates(origin_zero, region_unclipped, nullptr, 0);
    Point mouse;
    OSGetMouse(&mouse);
    OSReleaseWindowPort(&port);
    return mouse;
}

bool pane_setting(ScrollPane& pane, int32_t message, Param p1, Param p2)
{
    switch (message) {
    case WSetScrollArea:
        // A null rectangle changes nothing, yet the message still counts as handled.
        if (p2)
            SPSetArea(&pane, nullptr, pointer_of<const Rect>(p2));
        return true;
    case WSetVScrollSteps:
    case WSetHScrollSteps:
        SPSetSteps(&pane, message == WSetVScrollSteps ? 1 : 2, static_cast<int32_t>(p1),
                   static_cast<int32_t>(p2));
        return true;
    case WScrollTo: {
        // x in the high and y in the low 16 bits, each signed.
        auto word = static_cast<uint32_t>(p2);
        // For example, 0x000AFFF6 gives x = 10 and y = -10.
        auto x = static_cast<int16_t>(word >> 16);
        auto y = static_cast<int16_t>(word & 0xFFFF);
        (void)SPScrollBy(&pane, x, y, static_cast<int32_t>(p1) & (pane_x_relative | pane_y_relative));
        return true;
    }
    default:
        return false;
    }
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
