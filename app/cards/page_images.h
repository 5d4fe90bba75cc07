#pragma once
// A card's pages as the typed buffers their grids edit: copied out of the
// page, changed, and copied back, so that no pointer is kept into a grid.
// `read_page`, `write_page` and `edit_page` take the page as a grid's
// callback hands it (page_image.h, checked there), as a view shows it, or
// (archive_card.h) as the card's window shows it.

#include "app/cards/card_view.h"
#include "app/shell/page_image.h"

#include <optional>

namespace velto {

// The page painted again whole, as after a change from another page's check.
void repaint_card_page(CardView& view, int page);

// ---- Over a view of the card's window

template <class Page>
std::optional<Page> read_page(CardView& view, int page)
{
    return view.has_page(page) ? read_page<Page>(view.page_image(page)) : std::nullopt;
}

// The page shows `value` at once, painted again whole: it may be written from another page's check.
template <class Page>
void write_page(CardView& view, int page, const Page& value)
{
    if (!view.has_page(page) || !write_page(view.page_image(page), value))
        return;
    view.redisplay_page(page);
    repaint_card_page(view, page);
}

} // namespace velto
