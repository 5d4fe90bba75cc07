#pragma once
// Detail rows shown 100 at a time in the rows page while all of them stay in
// the descriptor, and the card templates: per archive and kind, the first two
// pages as a new record starts, kept in the profile.

#include "app/shell/archive_desc.h"
#include "resources/archive_windows.h"

namespace velto {

class CardView;

// The rows page's buttons by the position a press reports; their bits are `page_bar::appp_bit`
// and the others'.
enum DetailPageButton : int32_t
{
    detail_page_append = page_bar::appp_button,
    detail_page_previous = page_bar::prep_button,
    detail_page_next = page_bar::nexp_button,
};

// ---- Paged rows

// A new card window: one page of empty rows.
[[nodiscard]] Result prepare_paged_rows(ArchiveDesc& desc);
void free_paged_rows(ArchiveDesc& desc);
// Each row emptied by the handler (`CARD_EV_INIT_ROW`).
void init_paged_rows(ArchiveDesc& desc, int32_t first, int32_t count);
// After a record was read: pages for its rows, buffers grown to hold them.
void size_paged_rows(ArchiveDesc& desc);
// "Pagina 1/3", and the page buttons to match.
void show_page_label(ArchiveDesc& desc, CardView& view);
int32_t page_buttons(const ArchiveDesc& desc);
void show_detail_page(ArchiveDesc& desc, CardView& view, bool goto_top);
// The rows page takes the rows of the page shown, and gives them back.
void put_detail_page(const ArchiveDesc& desc, const RecordImage& rows);
void keep_detail_page(ArchiveDesc& desc, const RecordImage& rows);
void change_detail_page(ArchiveDesc& desc, CardView& view, DetailPageButton button);
void goto_detail_page(ArchiveDesc& desc, CardView& view, int32_t page_number);
// A page of empty rows after the last, the page shown staying: false when no room was found.
bool add_detail_page_behind(ArchiveDesc& desc, CardView& view);
// Each page shows every field again from its record.
void refresh_card_pages(ArchiveDesc& desc, CardView& view);

// ---- Templates

void load_card_template(ArchiveDesc& desc);
// A new card filled from the template, when the current record may be left.
void apply_card_template(ArchiveDesc& desc, CardView& view);
// The title says that the template is being edited.
void begin_template_editing(ArchiveDesc& desc, CardView& view);
enum class TemplateEnd
{
    store,
    abandon,
};
[[nodiscard]] Result end_template_editing(ArchiveDesc& desc, CardView& view, TemplateEnd end);

} // namespace velto
