/*
 * Reloads the open company's stored record into the shared company state, and rebuilds the
 * selector lists.
 */
#include "app/tables/table_card.h"

#include "app/cards/card_state.h"
#include "app/shell/company.h"
#include "platform/core/report.h"
#include "records/company.h"
#include "ui/grid/grid_item.h"

namespace velto {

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
    // Runs even when the read failed or found nothing; the kept record is then unchanged.
    refresh_selector_lists();
}

} // namespace velto
