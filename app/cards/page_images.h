#pragma once
// A card's pages as the typed buffers their grids edit: copied out of the
// page, changed, and copied back, so that no pointer is kept into a grid.
// The copy is checked: an image shorter than the type is no page of it.

#include "app/cards/card_view.h"
#include "platform/core/error.h"
#include "storage/layout/field_desc.h"

#include <cstring>
#include <optional>
#include <type_traits>

namespace velto {

// The page painted again whole, as after a change from another page's check.
void repaint_card_page(CardView& view, int page);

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

// False, and nothing written, when the image cannot hold the page.
template <class Page>
bool write_image(const RecordImage& image, const Page& page)
{
    static_assert(std::is_trivially_copyable_v<Page>);
    if (!image.data || image.length < sizeof(Page))
        return false;
    std::memcpy(image.data, &page, sizeof page);
    return true;
}

// The page changed by `edit`, whose answer is returned; a page too short for it is left alone.
template <class Page, class Edit>
Result edit_image(const RecordImage& image, Edit&& edit)
{
    std::optional<Page> page = read_image<Page>(image);
    if (!page)
        return 0;
    Result result = edit(*page);
    (void)write_image(image, *page);
    return result;
}

// True when `edit` changed the page, which then holds the change.
template <class Page, class Edit>
bool image_changed_by(const RecordImage& image, Edit&& edit)
{
    std::optional<Page> before = read_image<Page>(image);
    if (!before)
        return false;
    Page page = *before;
    edit(page);
    if (std::memcmp(&page, &*before, sizeof page) == 0)
        return false;
    return write_image(image, page);
}

template <class Page>
std::optional<Page> read_page(CardView& view, int page)
{
    return view.has_page(page) ? read_image<Page>(view.page_image(page)) : std::nullopt;
}

// The page shows `value` at once, painted again whole: it may be written from another page's check.
template <class Page>
void write_page(CardView& view, int page, const Page& value)
{
    if (!view.has_page(page) || !write_image(view.page_image(page), value))
        return;
    view.redisplay_page(page);
    repaint_card_page(view, page);
}

} // namespace velto
