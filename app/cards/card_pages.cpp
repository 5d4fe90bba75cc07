/*
 * Keeps a paged card's detail rows in the descriptor and copies one page of them at a time into
 * the image of card page 2; it also stores and applies card templates. desc.page counts from 0 and
 * selects the rows for copies in both directions, so it has to match what page 2 shows when rows
 * are taken back. Capacity grows before page_count does, which keeps the counted pages inside the
 * buffers. Template parts follow the order of pages 1 and 2.
 */
#include "app/cards/card_pages.h"

#include "app/cards/card_flows.h"
#include "app/cards/card_state.h"
#include "app/cards/card_template_file.h"
#include "app/cards/card_titles.h"
#include "app/cards/card_view.h"
#include "app/shell/dictionary.h"
#include "app/shell/settings.h"
#include "platform/core/report.h"
#include "resources/shell/texts.h"
#include "storage/layout/record.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace velto {

namespace {

size_t paged_bytes(const ArchiveDesc& desc, int32_t rows)
{
    return static_cast<size_t>(rows) * static_cast<size_t>(std::max(desc.paged_row_stride, 0));
}

// Each row of the page shown: where it is kept among the paged rows, and where the rows page shows it.
template <class Copy>
void for_shown_rows(const ArchiveDesc& desc, const RecordImage& rows, Copy copy)
{
    if (!rows.data || desc.paged_row_len <= 0)
        return;
    auto length = static_cast<size_t>(desc.paged_row_len);
    for (int32_t row = 0; row < rows_per_page; ++row) {
        // The store spaces rows by paged_row_stride, the page image by paged_row_len: with
        // desc.page 2 and 100 rows a page, row 5 is kept at 205 strides and shown at 5 lengths.
        size_t kept = paged_bytes(desc, desc.page * rows_per_page + row);
        size_t shown = static_cast<size_t>(row) * length;
        if (kept + length > desc.paged_rows.size() || shown + length > rows.length)
            break;
        copy(kept, shown, length);
    }
}

// A card's rows travel in one request, whose lengths are 32-bit.
constexpr size_t max_card_bytes = INT32_MAX;

// False, with the failure reported under `context`, when memory ran out.
bool grow_paged_rows(ArchiveDesc& desc, int32_t rows, Tag context)
{
    size_t row_bytes = static_cast<size_t>(rows) * static_cast<size_t>(std::max(desc.max_row_len, 0));
    // Tested before resizing, so neither buffer passes the limit. The capacity is raised at the
    // end, so an allocation that fails between the two resizes leaves the old row limit in force.
    if (paged_bytes(desc, rows) > max_card_bytes || row_bytes > max_card_bytes) {
        (void)report_error(GEN_ERR_NO_MEMORY, context, "", 0);
        return false;
    }
    try {
        desc.paged_rows.resize(paged_bytes(desc, rows), 0);
        if (desc.rows_capacity < rows) {
            desc.rows_buf.resize(static_cast<size_t>(rows) * static_cast<size_t>(desc.max_row_len), 0);
            desc.rows_capacity = rows;
        }
    } catch (const std::bad_alloc&) {
        (void)report_error(GEN_ERR_NO_MEMORY, context, "", 0);
        return false;
    }
    desc.paged_capacity = rows;
    return true;
}

void append_detail_page(ArchiveDesc& desc)
{
    int32_t needed = (desc.page_count + 1) * rows_per_page;
    int32_t old_capacity = desc.paged_capacity;
    if (desc.paged_capacity < needed) {
        // Without room the page count stays, so no row lands beyond the buffers.
        if (!grow_paged_rows(desc, needed, Tag("SHSI")))
            return;
        (void)send_card_event(desc, CARD_EV_ROWS_GROWN, old_capacity, desc.paged_capacity);
    }
    ++desc.page_count;
    // Rows within an earlier, larger capacity may still hold old contents, so they are emptied
    // even when nothing grew.
    init_paged_rows(desc, (desc.page_count - 1) * rows_per_page, rows_per_page);
    desc.page = desc.page_count - 1;
}

void after_page_change(ArchiveDesc& desc, CardView& view)
{
    show_page_label(desc, view);
    (void)send_card_event(desc, CARD_EV_PAGE_CHANGED, desc.page, desc.page_count);
}

// Page 1 and 2 of the card, as their template parts come.
bool page_in_template(const ArchiveDesc& desc, int page)
{
    return page <= 2 && desc.has(adf_page_flag(page));
}

} // namespace

Result prepare_paged_rows(ArchiveDesc& desc)
{
    if (!desc.has(ADF_PAGED))
        return 0;
    desc.paged_rows.assign(paged_bytes(desc, rows_per_page), 0);
    desc.paged_capacity = rows_per_page;
    desc.page_count = 1;
    desc.page = 0;
    return 0;
}

void free_paged_rows(ArchiveDesc& desc)
{
    desc.paged_rows.clear();
    desc.paged_rows.shrink_to_fit();
    desc.paged_capacity = 0;
}

void init_paged_rows(ArchiveDesc& desc, int32_t first, int32_t count)
{
    for (int32_t row = first; row < first + count && row < desc.paged_capacity; ++row) {
        size_t at = paged_bytes(desc, row);
        // With a stride of 0 the store is empty and at is 0, so this stops before a pointer to no
        // row reaches the handler.
        if (at >= desc.paged_rows.size())
            return;
        (void)send_card_event(desc, CARD_EV_INIT_ROW, 0, param_of(desc.paged_rows.data() + at));
    }
}

void size_paged_rows(ArchiveDesc& desc)
{
    if (!desc.has(ADF_PAGED))
        return;
    // A record without rows still gets one page: with 100 rows a page, 0 and 100 rows give 1 page
    // and 101 rows give 2.
    int32_t pages = (std::max(desc.row_count, 1) - 1) / rows_per_page + 1;
    int32_t needed = pages * rows_per_page;
    if (desc.paged_capacity < needed) {
        if (!grow_paged_rows(desc, needed, Tag("MLFI")))
            return;
        // Growth wipes the rows kept so far, so a record's rows belong here only after this call.
        // Without growth the old contents stay.
        std::fill(desc.paged_rows.begin(), desc.paged_rows.end(), 0);
        init_paged_rows(desc, 0, desc.paged_capacity);
    }
    desc.page_count = pages;
}

int32_t page_buttons(const ArchiveDesc& desc)
{
    int32_t mask = page_bar::appp_bit;
    if (desc.page >= 1)
        mask |= page_bar::prep_bit;
    if (desc.page + 1 < desc.page_count)
        mask |= page_bar::nexp_bit;
    return mask;
}

void show_page_label(ArchiveDesc& desc, CardView& view)
{
    // desc.page counts from 0 and the label from 1; a card without pages reads 1/1.
    view.show_page_label("Pagina " + std::to_string(desc.page + 1) + "/" +
                             std::to_string(std::max(desc.page_count, 1)),
                         page_buttons(desc));
}

void put_detail_page(const ArchiveDesc& desc, const RecordImage& rows)
{
    for_shown_rows(desc, rows, [&](size_t kept, size_t shown, size_t length) {
        std::memcpy(rows.data + shown, desc.paged_rows.data() + kept, length);
    });
}

void show_detail_page(ArchiveDesc& desc, CardView& view, bool goto_top)
{
    if (!view.has_page(2) || desc.paged_row_len <= 0)
        return;
    put_detail_page(desc, view.page_image(2));
    view.redisplay_page(2);
    if (goto_top)
        view.goto_top(2);
}

void keep_detail_page(ArchiveDesc& desc, const RecordImage& rows)
{
    for_shown_rows(desc, rows, [&](size_t kept, size_t shown, size_t length) {
        std::memcpy(desc.paged_rows.data() + kept, rows.data + shown, length);
    });
}

// Rows typed on the page are not taken back here, so keep_detail_page has to run first, or showing
// the new page overwrites them. A button that cannot move, such as previous on the first page,
// still redraws and sends the event.
void change_detail_page(ArchiveDesc& desc, CardView& view, DetailPageButton button)
{
    if (button == detail_page_append)
        append_detail_page(desc);
    else if (button == detail_page_previous && desc.page > 0)
        --desc.page;
    else if (button == detail_page_next && desc.page < desc.page_count - 1)
        ++desc.page;
    show_detail_page(desc, view, true);
    after_page_change(desc, view);
}

void goto_detail_page(ArchiveDesc& desc, CardView& view, int32_t page_number)
{
    // Numbers outside the range go to the nearest page: of 3 pages, 0 shows the first and 9 the
    // third.
    desc.page = std::clamp(page_number, 1, std::max(desc.page_count, 1)) - 1;
    show_detail_page(desc, view, false);
    after_page_change(desc, view);
}

bool add_detail_page_behind(ArchiveDesc& desc, CardView& view)
{
    // append_detail_page moves to the page it adds and returns nothing, so the page shown is put
    // back afterwards and the count tells whether it worked.
    int32_t shown = desc.page, count = desc.page_count;
    append_detail_page(desc);
    desc.page = shown;
    show_detail_page(desc, view, false);
    show_page_label(desc, view);
    return desc.page_count > count;
}

void refresh_card_pages(ArchiveDesc&, CardView& view)
{
    for (int page = 1; page <= card_pages; ++page)
        view.redisplay_page(page);
}

// ---- Templates

void load_card_template(ArchiveDesc& desc)
{
    desc.card_template = read_card_template(desc.tag, desc.kind).value_or(std::vector<unsigned char>{});
}

void apply_card_template(ArchiveDesc& desc, CardView& view)
{
    if (desc.card_template.empty() || !leave_card_record(desc, view, Tag("ULMO")))
        return;
    (void)end_card_editing(desc, view, true);
    std::vector<TemplatePage> pages = parse_card_template(desc.card_template);
    size_t next = 0;
    for (int page = 1; page <= 2; ++page) {
        if (!page_in_template(desc, page) || next >= pages.size())
            continue;
        // Parts are matched by order, not by page number: when page 2 alone is in the template,
        // the first part fills it. next advances even if the view lacks the page, so the following
        // part still meets its own page.
        const TemplatePage& stored = pages[next++];
        if (view.has_page(page))
            fill_page_from_template(view.page_image(page), stored);
    }
    // Values filled in from the template do not count as a change to the card.
    desc.set(ADF_CHANGED, false);
    refresh_card_pages(desc, view);
    set_header_marks(desc, header_marks(desc) & ~(header_has_notes | header_marked_for_deletion));
    start_card_editing(desc, view);
}

void begin_template_editing(ArchiveDesc& desc, CardView& view)
{
    // The title is kept to 256 characters, so a longer one comes back shortened.
    desc.saved_title = view.title().substr(0, 256);
    std::string editing = dictionary_text(text::template_title).value_or("Modello:");
    view.set_title(editing + " " + archive_title(desc.tag));
}

Result end_template_editing(ArchiveDesc& desc, CardView& view, TemplateEnd end)
{
    Result stored = 0;
    if (end == TemplateEnd::store) {
        (void)end_card_editing(desc, view, false);
        std::vector<TemplatePage> pages;
        for (int page = 1; page <= 2; ++page)
            if (page_in_template(desc, page) && view.has_page(page))
                pages.push_back(template_page_of(view.page_image(page)));
        // The template in memory is replaced before the write, so later new cards use it even if
        // storing failed; the failure goes to the caller after the title and mode are restored.
        desc.card_template = build_card_template(pages);
        stored = write_card_template(desc.tag, desc.kind, desc.card_template);
        start_card_editing(desc, view);
    }
    desc.template_mode = 0;
    view.clear_modified();
    view.set_title(desc.saved_title);
    desc.saved_title.clear();
    return stored;
}

} // namespace velto
