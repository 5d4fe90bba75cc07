#pragma once
// The page of the two periodic settlement windows, from the journal and from
// the progressives: they propose the same last settlement and credit still to
// offset, and check the end date and the credit used alike.

#include "app/shell/company.h"
#include "app/shell/grid_fields.h"
#include "app/shell/lookups.h"
#include "app/shell/messages.h"
#include "app/vat/settlement.h"
#include "resources/vat/settlement.h"
#include "ui/grid/grid.h"

#include <optional>

namespace velto {

// What the status holds now, shown again on an open page after a run.
template <class Page>
void propose_settlement_status(Page& page)
{
    refresh_local_status();
    page.last_settlement = company_state().status.last_vat_settlement_date;
    page.residual_credit = residual_offset_credit();
}

// `fresh` fills what the window's own page proposes. The end must come after
// the last settlement when `end_after_last`.
template <class Page, class Fresh>
Result check_settlement_page(const RecordImage& image, int32_t operation, bool end_after_last, Fresh fresh)
{
    if (operation == cell_record_changed)
        return edit_page<Page>(image, [&](Page& page) {
            propose_settlement_status(page);
            fresh(page);
        });
    if (operation != cell_leaving && operation != cell_final_check)
        return 0;
    std::optional<Page> page = read_page<Page>(image);
    if (!page)
        return short_page_refused;
    if (page->to_date.is_null() || (end_after_last && page->to_date <= page->last_settlement))
        return msg::date_range_invalid;
    return page->credit_used > page->residual_credit ? msg::credit_used_above_residual : Result{0};
}

} // namespace velto
