// View items: a scroll pane over content of the form's own, such as a printed
// page. The pane keeps the bars and the position; the form procedure draws
// what shows and answers the clicks and the pointer over it.
#include "platform/graphics/cursors.h"
#include "platform/shell/app.h"
#include "platform/shell/controls.h"
#include "ui/controls/scroll_pane.h"
#include "ui/forms/item_dispatch.h"
#include "ui/items/control_item_detail.h"
#include "ui/items/control_items.h"

namespace velto {

using namespace control_items;

namespace {

enum ViewItemOffset : size_t
{
    at_flags = 0,
    at_control_offset = 8,
};

struct ViewItem final : ItemState
{
    ScrollPane pane;
    // True from SPCreate until close disposes the pane; it guards against disposing twice and
    // against using a pane that was never created.
    bool open = false;
    // Form and number are kept in place of an item pointer, so tell_form looks the item up afresh
    // on each call.
    FormRecord* form = nullptr;
    int16_t number = 0;
    int32_t cursor = cursor_arrow;

    // Covers state destroyed while the pane is still open; after close the flag is false and
    // nothing is left to do.
    ~ViewItem() override
    {
        if (open)
            SPDispose(&pane);
    }
};

ViewItem* view_of(FormItem& item)
{
    return state_of<ViewItem>(item);
}

// Checks that the form is still alive before touching it, then finds the item by number. Answers 0
// when either is gone, otherwise whatever the form procedure answers.
int32_t tell_form(ViewItem& view, int32_t event, Param p1, Param p2)
{
    if (!form_alive(view.form))
        return 0;
    FormItem* item = view.form->item(view.number);
    return item ? call_form_proc_for_item(view.form->window, view.form, item, event, p1, p2) : 0;
}

// The pane's drawing callback. The user value is the ViewItem's own address, handed over in open,
// so the state must not move while the pane is open.
int32_t draw_content(ScrollPane*, int32_t message, const Rect* rect, Param user)
{
    if (message == pane_draw_content && rect)
        (void)tell_form(*reinterpret_cast<ViewItem*>(user), view_event_draw, 0, param_of(rect));
    return 0;
}

void open(WindowId window, FormRecord* form, FormItem* item)
{
    TypeData data(*form, *item);
    ViewItem* view = view_of(*item);
    if (view->open)
        SPDispose(&view->pane);
    view->form = form;
    view->number = item->number;
    // The content rectangle starts out empty. The control id is the form's base plus the stored
    // offset: base 100 and offset 3 give 103.
    SPCreate(&view->pane, window, static_cast<uint32_t>(data.i32(at_flags)), item->rect, Rect{}, nullptr,
             nullptr, draw_content, param_of(view), form->base_control_id + data.i16(at_control_offset));
    view->open = true;
}

void close(FormItem* item)
{
    ViewItem* view = view_of(*item);
    if (view->open)
        SPDispose(&view->pane);
    view->open = false;
}

// A click outside the pane, or a message without an event, answers 0 and so stays unconsumed. One
// on a bar is consumed without telling the form.
int32_t click(ViewItem& view, Param p1, Param p2)
{
    const auto* event = pointer_of<const EventRecord>(p2);
    if (!event)
        return 0;
    Point at{event->position.x, event->position.y};
    if (SPClick(&view.pane, at.x, at.y, static_cast<int32_t>(p1)) == pane_click_outside)
        return 0;
    if (!view.pane.view.contains(at))
        return static_cast<int32_t>(answer_consumed); // on a bar
    // The form gets the point in content coordinates, through a pointer to a local that holds only
    // during the call. Its answer is ignored.
    Point inside = SPViewToContent(&view.pane, at);
    (void)tell_form(view, view_event_click, p1, param_of(&inside));
    return static_cast<int32_t>(answer_consumed);
}

// The form chooses the pointer while it is over the view; it is given back on leaving.
void hover(WindowId window, ViewItem& view)
{
    Point mouse = mouse_in(window);
    // Outside the view this stays the arrow, so the first idle message after leaving restores it.
    int32_t wanted = cursor_arrow;
    if (view.pane.view.contains(mouse)) {
        Point inside = SPViewToContent(&view.pane, mouse);
        wanted = tell_form(view, view_event_hover, 0, param_of(&inside));
    }
    if (wanted != view.cursor) {
        view.cursor = wanted;
        (void)OSSetCursor(wanted);
    }
}

int32_t wheel(WindowId window, ViewItem& view, Param p2)
{
    if (!view.pane.view.contains(mouse_in(window)))
        return 0;
    (void)SPScrollBy(&view.pane, 0, static_cast<int32_t>(p2) * pane_wheel_step, pane_y_relative);
    return static_cast<int32_t>(answer_consumed);
}

int32_t view_message(WindowId window, FormItem* item, ViewItem& view, int32_t message, Param p1, Param p2)
{
    ScrollPane* pane = &view.pane;
    // Settings are tried first; a message that pane_setting takes never reaches the switch.
    if (pane_setting(*pane, message, p1, p2))
        return 0;
    switch (message) {
    case WUpdate:
    case WRedraw:
        SPDraw(pane, region_none);
        return 0;
    case WClick:
        return click(view, p1, p2);
    case WWheel:
        return wheel(window, view, p2);
    case WIdle:
        hover(window, view);
        return 0;
    case WResize:
        SPSetArea(pane, &item->rect, nullptr);
        return 0;
    case WWinCommand:
        if (auto* notice = pointer_of<ControlNotification>(p2))
            SPBarCommand(pane, notice);
        return 0;
    case WHide:
        SPHideBars(pane);
        return 0;
    case WShow:
        SPShowBars(pane);
        SPDraw(pane, region_none);
        return 0;
    default:
        return 0;
    }
}

} // namespace

// The reverse of the mapping used for clicks; answers nothing when the pane is closed or the point
// is scrolled out of view.
std::optional<Point> FMViewContentToWindow(FormItem& item, Point content)
{
    ViewItem* view = view_of(item);
    if (!view || !view->open)
        return std::nullopt;
    Point at = SPContentToView(&view->pane, content);
    return view->pane.view.contains(at) ? std::optional(at) : std::nullopt;
}

int32_t FMViewItemHandler(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1,
                          Param p2)
{
    int32_t number = message_number(message);
    if (number == WOpen) {
        open(window, form, item);
        return 0;
    }
    // Both messages may arrive for one item; the second finds the pane already closed and does
    // nothing.
    if (number == WClose || number == WDispose) {
        close(item);
        return 0;
    }
    ViewItem* view = view_of(*item);
    return view->open ? view_message(window, item, *view, number, p1, p2) : 0;
}

} // namespace velto
