/*
 * Reaches the controls and grids of the journal card's window and lays out its two pages. The
 * helpers go through one lookup of the window's member and do nothing when the card is not open in
 * a window, so callers need not test for it. Pages are addressed by number, 1 for the header and 2
 * for the rows, and turned into the tag of their form item.
 */
#include "app/journal/journal_window.h"

#include "app/cards/card_placement.h"
#include "app/shell/grid_fields.h"
#include "ui/grid/grid.h"
#include "ui/grid/grid_input.h"
#include "ui/grid/layout.h"

namespace velto::journal {

Member* card_window_member(const ArchiveDesc& desc)
{
    // The pointer is looked up anew at each call and not kept, and is null unless the member has
    // both a form and a window.
    Member* member = desc.card_member > 0 ? FMGetMember(desc.card_member) : nullptr;
    return member && member->form && member->window != no_window ? member : nullptr;
}

void set_control(const ArchiveDesc& desc, Tag control, uint32_t value)
{
    if (Member* member = card_window_member(desc))
        set_control_value(member->window, member->form, control, value);
}

void enable_control(const ArchiveDesc& desc, Tag control, bool on)
{
    if (Member* member = card_window_member(desc))
        enable_item(member->window, member->form, control, on);
}

// Every cell of the page shows its record again, now.
void refresh_page(const ArchiveDesc& desc, int page)
{
    Member* member = card_window_member(desc);
    // The grid's fields are refreshed before the redraw is sent, so that the drawing finds the
    // record's present values.
    if (FieldGrid* grid = member ? FMGetItemGrid(member->form, card_page_tag(page)) : nullptr)
        GRRefreshFields(grid);
    if (member)
        (void)FMSendItemMessage(member->window, member->form, card_page_tag(page), WRedraw, 0, 0);
}

void tab_on_to(const ArchiveDesc& desc, int page, Tag from, Tag to)
{
    Member* member = card_window_member(desc);
    FieldGrid* grid = member ? FMGetItemGrid(member->form, card_page_tag(page)) : nullptr;
    // Shift+Tab still goes back a single field.
    bool backwards = ((uint32_t{GRLastKeyModifiers()} << 16) & key_shift) != 0;
    // The step is the distance between the two fields in the grid: from position 3 to position 7
    // it is 4. A missing grid gives 0, and a target that lies behind gives a negative number; both
    // leave Tab as it was.
    int32_t step = grid ? GRFindFieldByTag(grid, to) - GRFindFieldByTag(grid, from) : 0;
    if (!backwards && step > 0)
        GRSetNextFieldStep(step);
}

void show_control(const ArchiveDesc& desc, Tag control, bool on)
{
    if (Member* member = card_window_member(desc))
        (void)FMSendItemMessage(member->window, member->form, control, on ? WShow : WHide, 0, 0);
}

void set_page_field_option(const ArchiveDesc& desc, int page, Tag field, uint16_t bits, bool set)
{
    Member* member = card_window_member(desc);
    FieldGrid* grid = member ? FMGetItemGrid(member->form, card_page_tag(page)) : nullptr;
    // The call answers the option bits as they were before, or a failure, which must not be read
    // as bits. If bit 4 is to be set and the old value was 6, it was already on and nothing is
    // drawn.
    Result before = grid ? set_grid_field_option(grid, field.value, bits, set) : GEN_ERR_NOT_FOUND;
    // A page is preset whenever it is drawn again: only a change draws it.
    if (succeeded(before) && ((static_cast<uint32_t>(before) & bits) == bits) != set)
        refresh_page(desc, page);
}

} // namespace velto::journal

namespace velto::journal {

namespace {

inline constexpr int32_t margin = 8, scroller_width = 16;

} // namespace

void place_kind_pages(const ArchiveDesc& desc, int32_t rows_grid)
{
    Member* member = card_window_member(desc);
    std::unique_ptr<GridLayout> layout = member ? GRLoadLayout(rows_grid) : nullptr;
    if (!layout)
        return;
    // Counted from the foot of the window, like rows_bottom: a layout 200 high gives a top of
    // -294. The header ends at this same line, so a taller rows page leaves it less room.
    int32_t top = rows_bottom - layout->outer_rect.bottom;
    // A layout of 20 rows with 8 visible leaves 12 to scroll; one that shows all its rows gives 0.
    int32_t hidden_rows = std::max<int32_t>(layout->row_count - layout->visible_rows, 0);
    // The layout's measures have to be read before this point.
    GRFreeLayout(layout, false);
    place_card_item(desc, card_page_tag(1), {margin, header_top, -margin, top});
    // The right edge stays 32 short of the window's, for the 16 of the scroller and a margin of 8
    // on either side of it.
    place_card_item(desc, card_page_tag(2), {margin, top, -(2 * margin + scroller_width), rows_bottom});
    place_card_item(desc, control::vsfm, {-(margin + scroller_width), top, -margin, rows_bottom});
    // Each kind shows its own number of rows: the scroller reaches the last of them all the same.
    (void)FMSendItemMessage(member->window, member->form, control::vsfm, WSetMax, 0, hidden_rows);
}

} // namespace velto::journal
