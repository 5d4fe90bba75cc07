#pragma once
// A grid's page as the typed buffer it edits, copied out and back so that no
// pointer is kept into the grid. Every copy is checked: an image without data
// is no page, and one shorter than its type is a fault of the layouts,
// reported and refused.

#include "platform/core/error.h"
#include "storage/layout/field_desc.h"

#include <cstring>
#include <optional>
#include <span>
#include <type_traits>

namespace velto {

// What a page's edit answers over an image too short for it: it refuses.
inline constexpr Result short_page_refused = GEN_ERR_BUFFER_TOO_SMALL;

// Reports a page image or a paged row of `length` bytes taken for a type of `wanted`, and answers
// the failure.
Result short_page_image(size_t length, size_t wanted);

template <class Page>
bool holds_page(const RecordImage& image)
{
    if (!image.data)
        return false;
    if (image.length >= sizeof(Page))
        return true;
    (void)short_page_image(image.length, sizeof(Page));
    return false;
}

template <class Page>
std::optional<Page> read_page(const RecordImage& image)
{
    static_assert(std::is_trivially_copyable_v<Page>);
    if (!holds_page<Page>(image))
        return std::nullopt;
    Page page;
    std::memcpy(static_cast<void*>(&page), image.data, sizeof page);
    return page;
}

// The same over bytes of a grid's record, such as one of its rows: none where they end too soon.
template <class Page>
std::optional<Page> read_page(std::span<const uint8_t> bytes)
{
    static_assert(std::is_trivially_copyable_v<Page>);
    if (bytes.size() < sizeof(Page)) {
        (void)short_page_image(bytes.size(), sizeof(Page));
        return std::nullopt;
    }
    Page page;
    std::memcpy(static_cast<void*>(&page), bytes.data(), sizeof page);
    return page;
}

// False, and nothing written, when the image cannot hold the page.
template <class Page>
bool write_page(const RecordImage& image, const Page& page)
{
    static_assert(std::is_trivially_copyable_v<Page>);
    if (!holds_page<Page>(image))
        return false;
    std::memcpy(image.data, &page, sizeof page);
    return true;
}

// The page changed by `edit`, whose answer (if it gives one) is returned; no page is left alone.
template <class Page, class Edit>
Result edit_page(const RecordImage& image, Edit&& edit)
{
    std::optional<Page> page = read_page<Page>(image);
    if (!page)
        return image.data ? short_page_refused : Result{0};
    Result result = 0;
    if constexpr (std::is_void_v<std::invoke_result_t<Edit&, Page&>>)
        edit(*page);
    else
        result = edit(*page);
    (void)write_page(image, *page);
    return result;
}

} // namespace velto
