#include "app/journal/journal_window.h"

#include "app/cards/card_placement.h"
#include "app/shell/grid_fields.h"
#include "ui/grid/grid.h"
#include "ui/grid/grid_input.h"
#include "ui/grid/layout.h"

namespace velto::journal {

Member* card_window_member(const ArchiveDesc& desc)
{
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
    Result before = grid ? set_grid_field_option(grid, field.value, bits, set) : GEN_ERR_NOT_FOUND;
    // A page is preset whenever it is drawn again: only a change draws it.
    if (succeeded(before) && ((static_cast<uint32_t>(before) & bits) == bits) != set)
        refresh_page(desc, page);
}

} // namespace velto::journal

namespace velto::journal {

namespace {

inline constexpr int32_t rows_grid_height = 204, margin = 8, scroller_width = 16;
inline constexpr int32_t header_top = 58;

} // namespace

void place_rows_under_header(const ArchiveDesc& desc, int32_t header_grid)
{
    int32_t height = grid_fields_height(header_grid);
    if (!card_window_member(desc) || height == 0)
        return;
    // Below the frame of the header's last group, the rows as wide as the window, their pages under them.
    int32_t top = header_top + height + 2 * margin + 4;
    place_card_item(desc, card_page_tag(1), {margin, header_top, -margin, top - 2});
    int32_t rows_bottom = top + rows_grid_height;
    place_card_item(desc, card_page_tag(2), {margin, top, -(2 * margin + scroller_width), rows_bottom});
    place_card_item(desc, Tag("VSFM"), {-(margin + scroller_width), top, -margin, rows_bottom});
    place_card_item(desc, Tag("PAGS"), {margin, rows_bottom + 8, 150, rows_bottom + 28});
    place_card_item(desc, Tag("SCBT"), {160, rows_bottom + 6, 610, rows_bottom + 30});
}

} // namespace velto::journal
