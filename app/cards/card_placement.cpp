#include "app/cards/card_placement.h"

#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"
#include "ui/forms/members.h"
#include "ui/grid/layout.h"

#include <algorithm>
#include <memory>

namespace velto {

namespace {

inline constexpr int32_t line_height = 18;

} // namespace

int32_t grid_fields_height(int32_t grid_id)
{
    std::unique_ptr<GridLayout> layout = GRLoadLayout(grid_id);
    int32_t bottom = 0;
    if (layout)
        for (const GridCell& cell : layout->cells)
            bottom = std::max<int32_t>(bottom, cell.field_y + line_height);
    GRFreeLayout(layout, false);
    return bottom;
}

int32_t grid_list_height(int32_t grid_id)
{
    std::unique_ptr<GridLayout> layout = GRLoadLayout(grid_id);
    int32_t height = layout ? layout->outer_rect.bottom : 0;
    GRFreeLayout(layout, false);
    return height;
}

void place_card_item(const ArchiveDesc& desc, Tag item, Rect at)
{
    Member* member = desc.card_member > 0 ? FMGetMember(desc.card_member) : nullptr;
    if (!member || !member->form || member->window == no_window)
        return;
    (void)FMSetItemRects(member->form, item, nullptr, &at);
    (void)FMSendItemMessage(member->window, member->form, item, WResize, 0, 0);
}

} // namespace velto
