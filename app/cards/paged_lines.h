#pragma once
// A paged card whose work rows are the rows page's lines themselves, as an
// agreement's and a discount class's are: the page shown and the rows kept
// behind it go back and forth whole.

#include "app/cards/archive_card.h"
#include "app/cards/card_pages.h"

#include <optional>
#include <vector>

namespace velto {

// The lines of the page shown, into the work rows from the page's first on.
template <class Work, class Lines>
void keep_lines_as_rows(ArchiveDesc& desc, const Lines& lines)
{
    PagedRows<Work> rows(desc);
    for (size_t n = 0; n < lines.size(); ++n)
        rows.put(first_row_shown(desc) + n, lines[n]);
}

// The rows page as it is shown, into the work rows.
template <class Work, class Lines>
void keep_shown_lines_as_rows(ArchiveDesc& desc, int lines_page)
{
    if (std::optional<Lines> lines = read_page<Lines>(desc, lines_page))
        keep_lines_as_rows<Work>(desc, *lines);
}

// The stored rows as work rows, each made by `to_work`, and the first page of them shown.
template <class Work, class Row, class ToWork>
void show_rows_as_lines(ArchiveDesc& desc, const std::vector<Row>& stored, ToWork to_work)
{
    PagedRows<Work> work(desc);
    for (size_t n = 0; n < stored.size() && n < work.size(); ++n)
        work.put(n, to_work(stored[n]));
    if (CardView* view = card_view_of(desc)) {
        show_detail_page(desc, *view, true);
        show_page_label(desc, *view);
    }
}

} // namespace velto
