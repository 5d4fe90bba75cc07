#include "app/journal/journal_window.h"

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

void show_control(const ArchiveDesc& desc, Tag control, bool on)
{
    if (Member* member = card_window_member(desc))
        (void)FMSendItemMessage(member->window, member->form, control, on ? WShow : WHide, 0, 0);
}

} // namespace velto::journal
