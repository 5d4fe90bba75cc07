#pragma once
// The descriptive rows window over the rows of a card: the rows it opens on
// and the rows its lines become, and text put under a row as descriptive rows.
// Rows of any card that keep a line with a code and a description and a
// stored row with its description and print flags; `RowKind` says how a card
// makes an empty row, marks one in use and makes a row of text.

#include "app/cards/card_dialogs.h"
#include "app/cards/card_notes.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

// The code of a row of text alone: sixteen "#".
inline constexpr std::string_view descriptive_row_code = "################";
inline constexpr uint32_t description_print_bits =
    print_on_order | print_on_delivery_note | print_on_invoice | print_on_price_list;

// The lines up to the first blank one.
inline size_t lines_up_to_first_blank(const DescriptionBlock& lines)
{
    size_t used = 0;
    for (; used < description_lines; ++used) {
        std::string_view line(lines.data() + used * description_width, description_width);
        if (line.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos)
            break;
    }
    return used;
}

// The current row's description into the window, and with `more` the
// descriptive rows that follow it (12 in all); how many were taken.
template <class Work>
size_t take_description_lines(std::span<const Work> rows, size_t current, bool more, DialogValues& values)
{
    values.description = {};
    values.description_flags.fill(description_print_bits);
    size_t taken = 0;
    for (size_t index = current; index < rows.size() && taken < (more ? 12u : 1u); ++index) {
        const Work& row = rows[index];
        if (index > current && !is_descriptive_row(row))
            break;
        std::string_view text = row.stored.description.stored();
        text = text.substr(0, std::min(text.find('\0'), description_width));
        std::copy(text.begin(), text.end(), values.description.begin() + taken * description_width);
        values.description_flags[taken] = row.stored.flags.bits() & description_print_bits;
        ++taken;
    }
    return taken;
}

// The window's lines over the `taken` rows from `current`, more rows made
// below them or the ones left over emptied. When the free rows at the end
// cannot take the lines added, `make_room` may give more rows (a new page);
// without it, or when it cannot, the lines do not fit: false, and nothing changes.
template <class RowKind, class Work>
bool place_description_lines(std::vector<Work>& all, size_t current, size_t taken, const DialogValues& values,
                             const std::function<bool(std::vector<Work>&)>& make_room = {})
{
    size_t used = lines_up_to_first_blank(values.description);
    ptrdiff_t added = static_cast<ptrdiff_t>(used) - static_cast<ptrdiff_t>(taken);
    size_t after = current + taken;
    if (added > 0) {
        size_t free_at_end = 0;
        for (size_t i = all.size(); i > after && !row_has_code(all[i - 1]); --i)
            ++free_at_end;
        if (free_at_end < static_cast<size_t>(added) && (!make_room || !make_room(all)))
            return false;
        all.insert(all.begin() + static_cast<ptrdiff_t>(after), static_cast<size_t>(added), RowKind::blank());
        all.resize(all.size() - static_cast<size_t>(added));
    }
    for (size_t i = 0; i < used && current + i < all.size(); ++i) {
        Work& row = all[current + i];
        if (i >= taken) {
            row = RowKind::blank();
            row.line.article_code.assign_cut(descriptive_row_code);
        } else if (!row_has_code(row))
            row.line.article_code.assign_cut(descriptive_row_code);
        RowKind::mark_in_use(row);
        std::string_view line(values.description.data() + i * description_width, description_width);
        line = line.substr(0, line.find('\0'));
        row.line.description.assign_cut(line);
        row.stored.description.assign_cut(line);
        row.stored.flags.set_bits(values.description_flags[i] & description_print_bits);
    }
    for (size_t i = used; i < taken && current + i < all.size(); ++i)
        all[current + i] = RowKind::blank();
    return true;
}

// The text as descriptive rows under row `at`: into the empty rows that
// follow it, else with the rows below moving down. When the free rows at the
// end are too few, `make_room` may give more rows (a new page). How many rows
// the ones below moved down (0: the text took empty rows); none when the
// text does not fit, and then nothing changes.
template <class RowKind, class Work>
std::optional<size_t> insert_text_rows(std::vector<Work>& all, size_t at, std::span<const std::string> text,
                                       const std::function<bool(std::vector<Work>&)>& make_room = {})
{
    if (text.empty())
        return 0;
    auto free_at_end = [&] {
        size_t free = 0;
        for (size_t i = all.size(); i > at + 1 && !row_has_code(all[i - 1]); --i)
            ++free;
        return free;
    };
    bool in_place = at + text.size() < all.size() &&
                    std::none_of(all.begin() + static_cast<ptrdiff_t>(at + 1),
                                 all.begin() + static_cast<ptrdiff_t>(at + 1 + text.size()),
                                 [](const Work& row) { return row_has_code(row); });
    if (!in_place && free_at_end() < text.size() &&
        (!make_room || !make_room(all) || free_at_end() < text.size()))
        return std::nullopt;
    std::vector<Work> made;
    for (const std::string& line : text)
        made.push_back(RowKind::text_row(line));
    if (in_place) {
        std::copy(made.begin(), made.end(), all.begin() + static_cast<ptrdiff_t>(at + 1));
        return 0;
    }
    all.insert(all.begin() + static_cast<ptrdiff_t>(at + 1), made.begin(), made.end());
    all.resize(all.size() - made.size());
    return made.size();
}

} // namespace velto
