#pragma once
// Delivering item messages: to one item (by number or tag) or walked through
// every item of a form, with the rules all items share applied before the
// handler of the item's kind is called. See form.h for adding a kind.

#include "platform/graphics/geometry.h"
#include "platform/host/draw.h"
#include "ui/forms/form.h"
#include "ui/forms/item_messages.h"

#include <cstdint>

namespace velto {

// The window may be no_window (the form's own); item 0 walks the whole form.
int32_t FMSendItemMessage(WindowId window, FormRecord* form, ItemRef item, int32_t message, Param p1,
                          Param p2);
int32_t FMWalkItems(WindowId window, FormRecord* form, int32_t first, int32_t parent, int32_t message,
                    Param p1, Param p2);
int32_t FMCallItemHandler(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1,
                          Param p2);
// The message walked through an item's children as through a group's: what a
// scroll-pane kind, whose handler hears the message first, does for them.
int32_t FMWalkChildren(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1,
                       Param p2);

// The kinds' table: one handler per item type.
bool FMRegisterItemTypes();
// A negative type takes the first empty entry; answers the type.
int32_t FMRegisterItemType(ItemHandler handler, int32_t type);
void FMDisposeItemTypes();
ItemHandler FMSetDefaultItemHandler(ItemHandler handler);
ItemHandler default_item_handler();
ItemHandler FMSetFormItemHandler(FormRecord* form, ItemHandler handler);

// Draws an item's decoration (frames, labels, pictures); the static items' kind installs it.
using DecorationProc = void (*)(WindowId window, FormRecord* form, FormItem* item);
DecorationProc set_decoration_proc(DecorationProc proc);

// ---- Focus -----------------------------------------------------------------------
int32_t FMNextItemInOrder(const FormRecord* form, int32_t item);
int32_t FMNextFocusItem(FormRecord* form, int32_t item);
Result FMMoveFocus(WindowId window, FormRecord* form, ItemRef item, Param p1);
void FMSetFocusMark(WindowId window, FormRecord* form, ItemRef item, Param p2);

// ---- Rectangles, hits and drawing ----------------------------------------------------
void FMHideItemRect(FormRecord* form, FormItem* item);
void FMShowItemRect(FormRecord* form, FormItem* item);
int32_t FMItemAtPoint(FormRecord* form, int32_t first, int32_t x, int32_t y, Rect* rect);

enum MouseTrack : int32_t
{
    track_same = 1,
    track_changed = 0x10,
    track_entered = 3,
    track_moved_between = 7,
    track_nothing = 8,
    track_left = 12,
};
int32_t FMTrackMouseItem(FormRecord* form, int32_t x, int32_t y, int32_t* item, Rect* rect);
void FMRedrawForm(WindowId window, FormRecord* form, bool redraw_items);
// The item's rectangle (0: the window's client area) less what its shown children cover.
void FMFormBackgroundRegion(FormRecord* form, int32_t item, DrawObject region);

// Tells the form procedure of a form event (no item).
int32_t FMCallFormProc(WindowId window, FormRecord* form, int32_t event, Param p1, Param p2);
// Tells the form procedure of an event of one item.
int32_t call_form_proc_for_item(WindowId window, FormRecord* form, FormItem* item, int32_t event, Param p1,
                                Param p2);

} // namespace velto
