#pragma once
// A record's rows past what its rows page holds. They are kept aside, counted
// in the figures and saved after the page's rows, but never shown; a stored
// record that has them is only consulted, so that no save can lose them.

#include "app/shell/archive_desc.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velto {

template <class Row>
struct RowsBeyondPage
{
    std::vector<Row> rows;
    bool stored = false; // the stored record has them, not a copy of it

    // The page's rows made from the first of the record's; the rest move out of
    // `all` into the kept ones. A copy loses every link to the journal.
    template <class Page, class ToPage>
    Page page_of(std::vector<Row>& all, bool copy, ToPage to_page)
    {
        if (copy)
            for (Row& row : all)
                row.journal_entry_number = 0;
        Page page{};
        size_t shown = std::min(all.size(), page.size());
        rows.assign(all.begin() + static_cast<std::ptrdiff_t>(shown), all.end());
        stored = !copy && !rows.empty();
        all.resize(shown);
        for (size_t i = 0; i < shown; ++i)
            page[i] = to_page(all[i]);
        return page;
    }

    // The page's rows, then the kept ones, numbered in order under their master.
    std::vector<Row> after(std::vector<Row> page_rows, int32_t master) const
    {
        page_rows.insert(page_rows.end(), rows.begin(), rows.end());
        for (size_t i = 0; i < page_rows.size(); ++i) {
            page_rows[i].master_id = master;
            page_rows[i].row_number = static_cast<int16_t>(i + 1);
        }
        return page_rows;
    }

    // A stored record with rows beyond the page opens only for consulting, saying why.
    void lock(ArchiveDesc& desc, int32_t read_only_message) const
    {
        if (stored)
            desc.lock_code = read_only_message;
    }
};

} // namespace velto
