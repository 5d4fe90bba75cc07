#include "app/tables/table_card.h"

#include "app/cards/card_state.h"
#include "ui/grid/grid_item.h"

namespace velto {

namespace {

// Both skip options: the caret passes the field by.
constexpr uint32_t field_locked = 3;

} // namespace

void lock_table_field(ArchiveDesc& desc, Tag field, bool locked)
{
    CardView* view = card_view_of(desc);
    if (view && field != Tag())
        view->set_field_option(1, field, locked ? field_locked | field_opt_set : field_locked);
}

void redisplay_table_page(ArchiveDesc& desc)
{
    if (CardView* view = card_view_of(desc))
        view->redisplay_page(1);
}

} // namespace velto
