#pragma once
// A card's pages as the typed buffers their grids edit: copied out of the
// page, changed, and copied back, so that no pointer is kept into a grid.

#include "app/cards/card_state.h"
#include "app/cards/card_view.h"
#include "platform/core/error.h"
#include "storage/layout/field_desc.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"

#include <cstring>
#include <optional>
#include <type_traits>

namespace velto {

template <class Page>
std::optional<Page> read_image(const RecordImage& image)
{
    static_assert(std::is_trivially_copyable_v<Page>);
    if (!image.data || image.length < sizeof(Page))
        return std::nullopt;
    Page page;
    std::memcpy(static_cast<void*>(&page), image.data, sizeof page);
    return page;
}

// The page changed by `edit`, whose answer is returned; a page too short for it is left alone.
template <class Page, class Edit>
Result edit_image(const RecordImage& image, Edit&& edit)
{
    std::optional<Page> page = read_image<Page>(image);
    if (!page)
        return 0;
    Result result = edit(*page);
    std::memcpy(image.data, &*page, sizeof(Page));
    return result;
}

template <class Page>
std::optional<Page> read_page(CardView& view, int page)
{
    return view.has_page(page) ? read_image<Page>(view.page_image(page)) : std::nullopt;
}

// The page shows `value` at once.
template <class Page>
void write_page(CardView& view, int page, const Page& value)
{
    if (!view.has_page(page))
        return;
    (void)edit_image<Page>(view.page_image(page), [&](Page& shown) {
        shown = value;
        return Result{0};
    });
    view.redisplay_page(page);
    // A page written from another page's check is painted again whole.
    if (view.window_form())
        (void)FMSendItemMessage(view.window_id(), view.window_form(), card_page_tag(page), WRedraw, 0, 0);
}

} // namespace velto
