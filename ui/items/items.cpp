/*
 * Ties item kinds to their handlers in the forms engine: five kinds are registered here one by
 * one, their results discarded, and the control items and decorations through functions of their
 * own.
 */
#include "ui/items/items.h"

#include "ui/forms/item_dispatch.h"
#include "ui/items/button_group.h"
#include "ui/items/control_items.h"
#include "ui/items/popup.h"
#include "ui/items/static_items.h"
#include "ui/items/text_item.h"

namespace velto {

void register_item_kinds()
{
    (void)FMRegisterItemType(FMStaticItemHandler, item_static);
    (void)FMRegisterItemType(FMStaticTextHandler, item_static_text);
    (void)FMRegisterItemType(FMButtonGroupHandler, item_buttons);
    (void)FMRegisterItemType(FMTextItemHandler, item_text);
    (void)FMRegisterItemType(PopUp, item_popup);
    register_control_items();
    register_decorations();
}

} // namespace velto
