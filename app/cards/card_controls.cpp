/*
 * Acts on the window of an open card by two routes. Fields on the pages go through the card's
 * view, found from the descriptor, while the controls beside the pages go through the form member
 * whose number the descriptor holds. Both are looked up afresh on each call and nothing is kept
 * between calls, so without a window a command does nothing and a question answers 0, null or
 * nullopt.
 */
#include "app/cards/card_controls.h"

#include "app/cards/card_state.h"
#include "app/cards/card_view.h"
#include "app/cards/page_images.h"
#include "app/shell/company.h"
#include "app/shell/form_controls.h"
#include "platform/core/report.h"
#include "platform/graphics/cursors.h"
#include "platform/host/desktop.h"
#include "platform/shell/key_characters.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"
#include "ui/forms/members.h"
#include "ui/grid/grid.h"
#include "ui/grid/grid_item.h"
#include "ui/grid/layout.h"

#include <string>

namespace velto {

namespace {

Member* card_window_member(const ArchiveDesc& desc)
{
    // A number of 0 or less stands for no member. A member counts only when it has both a form and
    // a window, so callers use either without testing it again.
    Member* member = desc.card_member > 0 ? FMGetMember(desc.card_member) : nullptr;
    return member && member->form && member->window != no_window ? member : nullptr;
}

} // namespace

void repaint_card_page(CardView& view, int page)
{
    if (view.window_form())
        (void)FMSendItemMessage(view.window_id(), view.window_form(), card_page_tag(page), WRedraw, 0, 0);
}

bool is_unlock_key(int32_t modifiers, int32_t character)
{
    return character == char_up && (modifiers & (modifier_alt | modifier_right_alt)) != 0;
}

void lock_card_field(ArchiveDesc& desc, Tag field, bool locked, int page)
{
    CardView* view = card_view_of(desc);
    // Locked, the caret passes the field by, greyed.
    uint32_t disabled = cell_disabled;
    // The word names the option and field_opt_set puts it on; the same word without that bit takes
    // it off. An empty tag is passed over.
    if (view && field != Tag())
        view->set_field_option(page, field, locked ? disabled | field_opt_set : disabled);
}

void hide_card_field(ArchiveDesc& desc, int page, Tag field, bool hidden)
{
    CardView* view = card_view_of(desc);
    uint32_t option = cell_hidden_value;
    if (view && field != Tag())
        view->set_field_option(page, field, hidden ? option | field_opt_set : option);
}

void apply_rights_to_fields(ArchiveDesc& desc, std::span<const RightOnField> fields)
{
    CardView* view = card_view_of(desc);
    if (!view)
        return;
    // The search does not stop at a first match: one restriction may be shown by several fields,
    // and one field may gather several options. Options are only put on here, not taken off.
    for (const FieldOption& option : company_state().field_options)
        for (const RightOnField& field : fields)
            if (option.archive == desc.tag && option.field == field.restricted)
                view->set_field_option(1, field.shown, static_cast<uint32_t>(option.value) | field_opt_set);
}

void activate_card_window(const ArchiveDesc* card)
{
    Member* member = card && card->card_member > 0 ? FMGetMember(card->card_member) : nullptr;
    if (member && member->window != no_window && host::desktop())
        host::desktop()->activate_window(member->window);
}

void redisplay_card_page(ArchiveDesc& desc)
{
    if (CardView* view = card_view_of(desc))
        view->redisplay_page(1);
}

void send_card_control(const ArchiveDesc& desc, Tag control, int32_t message, Param p1, Param p2)
{
    // The item is looked for first, so a control this form does not have is sent nothing.
    if (Member* member = card_window_member(desc); member && FMFindItem(member->form, control) > 0)
        (void)FMSendItemMessage(member->window, member->form, control, message, p1, p2);
}

uint32_t card_control_value(const ArchiveDesc& desc, Tag control)
{
    Member* member = card_window_member(desc);
    return member ? control_value(member->form, control) : 0;
}

std::optional<uint32_t> card_popup_choice(const ArchiveDesc& desc, Tag popup)
{
    Member* member = card_window_member(desc);
    return member ? std::optional<uint32_t>(control_value(member->form, popup)) : std::nullopt;
}

void set_card_control_value(const ArchiveDesc& desc, Tag control, uint32_t value)
{
    if (Member* member = card_window_member(desc))
        set_control_value(member->window, member->form, control, value);
}

FieldGrid* card_page_grid(const ArchiveDesc& desc)
{
    Member* member = card_window_member(desc);
    return member ? FMGetItemGrid(member->form, card_page_tag(1)) : nullptr;
}

void set_card_field_syntax(const ArchiveDesc& desc, Tag field, uint8_t syntax_kind)
{
    FieldGrid* grid = card_page_grid(desc);
    int32_t number = grid ? GRFindFieldByTag(grid, field) : 0;
    if (number <= 0)
        return;
    // The old kinds come back from the first call; the character kind stays.
    Result old = GRSetFieldCheck(grid, static_cast<uint32_t>(number), 0, -1);
    if (failed(old))
        return;
    constexpr uint16_t char_kind_bits = 0x00FF;
    // The low byte stays and the high byte is replaced: old kinds 0x0203 with syntax kind 5 give
    // 0x0503, and with 0 give 0x0003.
    auto kinds = static_cast<uint16_t>((static_cast<uint16_t>(old) & char_kind_bits) | (syntax_kind << 8));
    (void)GRSetFieldCheck(grid, static_cast<uint32_t>(number), kinds, -1);
}

} // namespace velto
