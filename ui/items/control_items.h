#pragma once
// The item kinds that wrap a control of their own: lists, click areas,
// scroll bars and gauges. Each runs its action by the rule buttons share:
// a control list kept in the form's type data, the form procedure's event,
// or a function the application gives through a setter below (the template
// has no room for a pointer).

#include "platform/files/buffer.h"
#include "ui/controls/list.h"
#include "ui/forms/form.h"

#include <cstdint>
#include <optional>
#include <type_traits>

namespace velto {

int32_t FMListItemHandler(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1,
                          Param p2);
int32_t FMClickAreaHandler(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1,
                           Param p2);
int32_t FMScrollBarHandler(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1,
                           Param p2);
int32_t FMProgressItemHandler(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1,
                              Param p2);
// The children of a scroll pane are laid out in its content and reached through it.
int32_t FMScrollPaneHandler(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1,
                            Param p2);
struct ScrollPane;
// The pane of an open scroll-pane item, null for any other item.
ScrollPane* FMGetItemScrollPane(FormRecord* form, ItemRef item);
// A view: a scroll pane over content that the form procedure draws and
// answers clicks on, told by the events below. WSetScrollArea sets the
// content's rectangle, WSetVScrollSteps and WSetHScrollSteps its steps.
// Where a point of a view item's content stands in its window; none while it is scrolled out of sight.
std::optional<Point> FMViewContentToWindow(FormItem& item, Point content);
int32_t FMViewItemHandler(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1,
                          Param p2);
enum ViewEvent : int32_t
{
    view_event_draw = 1100,  // p2: const Rect* of the content to draw, drawn in content coordinates
    view_event_click = 1101, // p1: the modifier keys, p2: const Point* in content coordinates
    view_event_hover = 1102, // p2: const Point* in content coordinates; answers the cursor slot
};
// Registers the six kinds in the forms engine's table.
void register_control_items();

// The stored action words every kind shares.
inline constexpr int32_t action_close_form = 1;
inline constexpr int32_t action_tell_form_proc = -16;

// ---- Lists ---------------------------------------------------------------------
enum ListItemMessage : int32_t
{
    list_item_row_at = 1024,        // p2: const Point*; answers the row there, 0 outside the item
    list_item_control = 1025,       // p2: ListHandle*
    list_item_row_data = 1026,      // p1: Result*, p2: const ListItemRows*
    list_item_content_width = 1027, // p1: int32_t* (the old width), p2: the width
    list_item_track_mouse = 1028,   // p2: const Point*
    list_item_reveal_row = 1029,    // p2: the row
    list_item_selected_row = 1030,  // p2: int32_t*
    list_item_forget = 200,         // the list goes on living without the item
};

struct ListItemRows
{
    const DDSBuffer* buffer = nullptr;
    int32_t row_size = 0;
    ListBufferDrawProc draw = nullptr;
    uint32_t flags = 0;
};

using ListItemAction = void (*)(FormRecord* form, FormItem* item, bool double_click);
// Before the list opens: its row procedure and the value handed to it.
bool set_list_item_rows(FormRecord* form, ItemRef item, ListRowProc proc, Param user);
// The same with the value typed: `Rows` takes the object it was given, as a `T*`.
template <auto Rows, class T>
requires std::is_invocable_r_v<int32_t, decltype(Rows), T*, int32_t, Param, const Rect*, ListHandle>
bool set_list_item_rows(FormRecord* form, ItemRef item, T* user)
{
    ListRowProc proc = [](Param value, int32_t message, Param argument, const Rect* rect, ListHandle list) {
        return Rows(reinterpret_cast<T*>(value), message, argument, rect, list);
    };
    return set_list_item_rows(form, item, proc, param_of(user));
}
bool set_list_item_action(FormRecord* form, ItemRef item, ListItemAction action);

// ---- Click areas -----------------------------------------------------------------
// The area's record in the type data and its number from 1.
using ClickAreaAction = void (*)(FormRecord* form, FormItem* item, const uint8_t* area, int32_t number);
bool set_click_area_action(FormRecord* form, ItemRef item, ClickAreaAction action);
void FMRunAreaAction(WindowId window, FormRecord* form, FormItem* item, int32_t number);

// ---- Scroll bars -------------------------------------------------------------------
// The changed position (message 60), or the start (71) and end (72) of a drag.
using ScrollBarAction = void (*)(FormRecord* form, FormItem* item, int32_t message, int32_t value);
bool set_scroll_bar_action(FormRecord* form, ItemRef item, ScrollBarAction action);
void FMScrollBarNotify(WindowId window, FormRecord* form, FormItem* item, int32_t message, int32_t value);
void FMScrollBarStore(WindowId window, FormRecord* form, FormItem* item);
// The bar's position, range and page (what its owner has in sight); none for an item that is no
// scroll bar.
struct ScrollBarValues
{
    int32_t position = 0, minimum = 0, maximum = 0, page = 0;
};
std::optional<ScrollBarValues> scroll_bar_values(FormRecord* form, ItemRef item);
// Puts the bar at `position` over `minimum`..`maximum` (with that page, unless 0) and keeps that as its
// value, telling nobody: for a bar that follows what it scrolls when that moved by other means.
void keep_scroll_bar_at(FormRecord* form, ItemRef item, const ScrollBarValues& values);

} // namespace velto
