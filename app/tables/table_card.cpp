#include "app/tables/table_card.h"

#include "app/cards/card_state.h"
#include "app/shell/company.h"
#include "platform/core/report.h"
#include "records/company.h"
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

void refresh_selector_lists()
{
    (void)build_code_lists();
}

void refresh_company_record()
{
    CompanyState& state = company_state();
    if (db::Found<Company> stored = db::find_by_id<Company>(state.company_index + 1))
        state.company = *stored;
    else if (stored.error != 0)
        (void)report_error(stored.error, Tag("UPDL"), "", 0);
    refresh_selector_lists();
}

void redisplay_table_page(ArchiveDesc& desc)
{
    if (CardView* view = card_view_of(desc))
        view->redisplay_page(1);
}

} // namespace velto
