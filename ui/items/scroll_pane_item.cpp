// Scroll-pane items: a pane over the item's rectangle whose children are laid
// out in its content and drawn, clicked and driven through it.
#include "platform/host/draw.h"
#include "platform/shell/app.h"
#include "platform/shell/controls.h"
#include "ui/controls/scroll_pane.h"
#include "ui/forms/item_dispatch.h"
#include "ui/items/control_item_detail.h"
#include "ui/items/control_items.h"

#include <algorithm>
#include <vector>

namespace velto {

using namespace control_items;

namespace {

// Byte offsets into the type data. The content rectangle is four 32-bit numbers in the order left,
// top, right, bottom, so it covers bytes 18 to 33.
enum PaneItemOffset : size_t
{
    at_flags = 0,
    at_control_offset = 8,
    at_content = 18,
};

// While entered, the form draws through the pane: what the entry replaced comes back on leaving.
struct Entered
{
    WindowId drawing_window = no_window;
    Point drawing_origin;
    // The pane that was current before, so one pane can be entered inside another and hand back to
    // it.
    ItemState* pane = nullptr;
    DrawState draw;
};

int32_t draw_children(ScrollPane* pane, int32_t message, const Rect* rect, Param user);

Rect rect_of(WindowId control)
{
    host::Rect r;
    (void)OSGetChildRectInParent(control, &r);
    return {r.left, r.top, r.right, r.bottom};
}

// The item's side of a pane. It is handed to the pane as the user value of its draw callback, so
// it must stay at its address while the pane is open. The form and item number let that callback
// find the item again.
struct PaneItem final : PaneItemState
{
    ScrollPane pane;
    bool open = false;
    FormRecord* form = nullptr;
    int16_t number = 0;
    std::vector<Entered> entries;
    // Taken at the outermost entry only, so everything made during nested entries still counts as
    // new when the last one leaves.
    std::vector<WindowId> controls_before;

    // The pane's scroll bars are children of the same window, but must not be taken for content
    // and scrolled along with it.
    bool own_bar(WindowId control) const
    {
        return control == pane.vertical.control || control == pane.horizontal.control;
    }
    // What the children made or moved while the pane was entered they placed in content coordinates.
    void adopt_controls()
    {
        SPPlaceControls(&pane);
        for (WindowId control : controls_of(pane.window)) {
            bool known =
                std::find(controls_before.begin(), controls_before.end(), control) != controls_before.end();
            // With A and a bar present at entry and A, the bar and B afterwards, only B is
            // adopted, and its present rectangle is taken as its place in the content.
            if (!known && !own_bar(control) && !SPHoldsControl(&pane, control))
                SPAdoptControl(&pane, control, rect_of(control));
        }
    }

    ~PaneItem() override
    {
        if (open)
            SPDispose(&pane);
    }

    // Each call needs its leave, in reverse order. What the form held is pushed before it is
    // overwritten, and the draw state in that same entry is then filled by SPBeginDraw.
    void enter(FormRecord* f, FormItem* item) override
    {
        if (entries.empty())
            controls_before = controls_of(pane.window);
        entries.push_back({f->drawing_window, f->drawing_origin, f->current_pane, {}});
        f->drawing_origin = pane.position;
        f->current_pane = this;
        item->flags |= item_pane_entered;
        SPBeginDraw(&pane, &entries.back().draw, region_none, nullptr, false);
    }

    // Without a matching entry this does nothing. Inner leaves only restore the form's fields; the
    // last one also clears the entered flag and adopts new controls, after drawing through the
    // pane has ended.
    void leave(FormRecord* f, FormItem* item) override
    {
        if (entries.empty())
            return;
        // Copied, because the pop destroys the entry whose draw state is still needed.
        Entered was = entries.back();
        entries.pop_back();
        SPEndDraw(&pane, &was.draw);
        f->drawing_window = was.drawing_window;
        f->drawing_origin = was.drawing_origin;
        f->current_pane = was.pane;
        if (entries.empty()) {
            item->flags &= ~item_pane_entered;
            adopt_controls();
        }
    }

    // The margin of 5 pixels is the grids' own, kept on every side the rectangle lies beyond.
    bool bring_into_view(FormRecord* f, const Rect& rect, Point* moved) override
    {
        constexpr int32_t margin = 5;
        Rect seen{pane.position.x, pane.position.y, pane.position.x + pane.view.width(),
                  pane.position.y + pane.view.height()};
        // Gives the scroll needed along one axis. For a view of 100 to 300, a span of 80 to 90
        // gives 80 - 100 - 5 = -25, and one of 310 to 330 gives 330 - 300 + 5 = 35. The low side
        // is tested first, so a span larger than the view on both sides shows its start.
        auto change = [](int32_t low, int32_t high, int32_t seen_low, int32_t seen_high) {
            if (low < seen_low)
                return low - seen_low - margin;
            return high > seen_high ? high - seen_high + margin : 0;
        };
        int32_t dy = change(rect.top, rect.bottom, seen.top, seen.bottom);
        int32_t dx = change(rect.left, rect.right, seen.left, seen.right);
        if (dx == 0 && dy == 0)
            return false;
        Point before = pane.position;
        (void)SPScrollBy(&pane, dx, dy, pane_x_relative | pane_y_relative);
        // The distance is measured rather than assumed, since the pane may not move by all that
        // was asked, or at all.
        Point made{pane.position.x - before.x, pane.position.y - before.y};
        if (made == Point{})
            return false;
        // Drawing is already under way with the old origin, so the window's origin and the form's
        // must both follow the scroll for later drawing to land in the right place.
        OSOffsetWindowOrigin(made.x, made.y);
        f->drawing_origin = pane.position;
        if (moved)
            *moved = made;
        return true;
    }
};

PaneItem* pane_of(FormItem& item)
{
    return state_of<PaneItem>(item);
}

// Walks a message through the children with the pane entered.
int32_t walk_inside(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1, Param p2)
{
    PaneItem* state = pane_of(*item);
    // A pane already entered, by an outer walk or by its own paint, is not entered again; whoever
    // entered it also leaves it.
    bool entering = state && state->open && !item->has(item_pane_entered);
    if (entering)
        state->enter(form, item);
    int32_t answer = FMWalkChildren(window, form, item, message, p1, p2);
    // A child may have closed the form during the walk. The item is looked up again by number, and
    // leaving is skipped if either is gone.
    if (entering && form_alive(form) && form->item(state->number))
        state->leave(form, form->item(state->number));
    return answer;
}

// The pane's paint asks the children to draw what shows.
int32_t draw_children(ScrollPane*, int32_t message, const Rect*, Param user)
{
    auto* state = reinterpret_cast<PaneItem*>(user);
    // The pane sends other messages through the same callback; only the request to draw content
    // concerns the children.
    if (message != pane_draw_content || !form_alive(state->form))
        return 0;
    FormRecord* form = state->form;
    FormItem* item = form->item(state->number);
    if (!item)
        return 0;
    ItemState* was = form->current_pane;
    Point origin = form->drawing_origin;
    // Sets the form's fields by hand instead of calling enter: the pane is already painting, so no
    // second drawing is begun and no controls are adopted. The flag keeps walks below from
    // entering the pane.
    form->current_pane = state;
    form->drawing_origin = state->pane.position;
    item->flags |= item_pane_entered;
    (void)FMWalkChildren(form->window, form, item, WUpdate, 0, 0);
    if (form_alive(form)) {
        form->current_pane = was;
        form->drawing_origin = origin;
        // A paint can come while the pane is entered, and then the flag belongs to that entry and
        // must outlast the paint.
        if (state->entries.empty())
            item->flags &= ~item_pane_entered;
    }
    return 0;
}

void open(WindowId window, FormRecord* form, FormItem* item)
{
    TypeData data(*form, *item);
    PaneItem* state = pane_of(*item);
    if (state->open)
        SPDispose(&state->pane);
    state->form = form;
    state->number = item->number;
    Rect content{data.i32(at_content), data.i32(at_content + 4), data.i32(at_content + 8),
                 data.i32(at_content + 12)};
    // Only the size of the stored rectangle counts: 10, 20, 210, 420 becomes 0, 0, 200, 400.
    content = content.offset(-content.left, -content.top);
    SPCreate(&state->pane, window, static_cast<uint32_t>(data.i32(at_flags)), item->rect, content, nullptr,
             nullptr, draw_children, param_of(state), form->base_control_id + data.i16(at_control_offset));
    state->open = true;
}

// Clearing the open mark keeps the destructor from disposing of the pane a second time and sends
// later messages past it to the children.
void close(FormItem* item)
{
    PaneItem* state = pane_of(*item);
    if (state->open)
        SPDispose(&state->pane);
    state->open = false;
}

// The pane hears the click first; the children only over its view, in content coordinates.
int32_t click(WindowId window, FormRecord* form, FormItem* item, Param p1, Param p2)
{
    PaneItem* state = pane_of(*item);
    auto* event = pointer_of<EventRecord>(p2);
    if (!event)
        return 0;
    host::Point at = event->position;
    if (SPClick(&state->pane, at.x, at.y, static_cast<int32_t>(p1)) == pane_click_outside)
        return 0;
    Point inside = SPViewToContent(&state->pane, {at.x, at.y});
    // The children read the position from the caller's own event record, so it is changed for the
    // walk only and put back before returning.
    event->position = {inside.x, inside.y};
    int32_t answer = walk_inside(window, form, item, WClick, p1, p2);
    event->position = at;
    return answer;
}

// Over the view the pane scrolls vertically and consumes the turn, even if it is already at its
// end; elsewhere the children are asked.
int32_t wheel(WindowId window, FormRecord* form, FormItem* item, Param p1, Param p2)
{
    PaneItem* state = pane_of(*item);
    Point mouse = mouse_in(window);
    if (!state->pane.view.contains(mouse))
        return walk_inside(window, form, item, WWheel, p1, p2);
    (void)SPScrollBy(&state->pane, 0, static_cast<int32_t>(p2) * pane_wheel_step, pane_y_relative);
    return static_cast<int32_t>(answer_consumed);
}

int32_t idle(WindowId window, FormRecord* form, FormItem* item, Param p2)
{
    PaneItem* state = pane_of(*item);
    Point mouse = mouse_in(window);
    (void)SPClickTimeout(&state->pane, mouse);
    // The children get p1 as 1 while the mouse is over the view and 0 otherwise, in place of
    // whatever the caller passed.
    return walk_inside(window, form, item, WIdle, state->pane.view.contains(mouse) ? 1 : 0, p2);
}

int32_t pane_message(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1, Param p2)
{
    PaneItem* state = pane_of(*item);
    ScrollPane* pane = &state->pane;
    // Messages that set the pane itself stop here and are not walked through the children.
    if (pane_setting(*pane, message, p1, p2))
        return 0;
    switch (message) {
    case WUpdate:
        // The children are not walked here, since the pane calls draw_children for its content
        // while it paints.
        SPDraw(pane, region_none);
        return 0;
    case WClick:
        return click(window, form, item, p1, p2);
    case WWheel:
        return wheel(window, form, item, p1, p2);
    case WIdle:
        return idle(window, form, item, p2);
    case WResize:
        // The pane takes its new area first, so the children are resized inside the new one.
        SPSetArea(pane, &item->rect, nullptr);
        return walk_inside(window, form, item, message, p1, p2);
    case WFirstKindMessage:
        if (p2)
            SPShowRect(pane, *pointer_of<const Rect>(p2));
        return 0;
    case WWinCommand:
        if (auto* notice = pointer_of<ControlNotification>(p2)) {
            // The pane's own bars get the first look at a notice; one they leave unhandled may
            // come from a child's control.
            SPBarCommand(pane, notice);
            if (notice->handled)
                return 0;
        }
        return walk_inside(window, form, item, message, p1, p2);
    case WHide:
        SPHideBars(pane);
        return walk_inside(window, form, item, message, p1, p2);
    case WShow:
        SPShowBars(pane);
        return walk_inside(window, form, item, message, p1, p2);
    default:
        return walk_inside(window, form, item, message, p1, p2);
    }
}

} // namespace

ScrollPane* FMGetItemScrollPane(FormRecord* form, ItemRef item)
{
    // The cast gives null both for no pane and for a pane of another kind, so callers see a pane
    // only from an open item of this kind.
    auto* state = dynamic_cast<PaneItem*>(FMGetItemPane(form, item));
    return state && state->open ? &state->pane : nullptr;
}

int32_t FMScrollPaneHandler(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1,
                            Param p2)
{
    int32_t number = message_number(message);
    if (number == WOpen) {
        // The pane must exist before the children open, so that the controls they create are
        // adopted on leaving.
        open(window, form, item);
        return walk_inside(window, form, item, message, p1, p2);
    }
    if (number == WClose || number == WDispose) {
        // The reverse of opening: the children close while the pane still stands. If one of them
        // closed the form, the item must not be touched any more.
        int32_t answer = walk_inside(window, form, item, message, p1, p2);
        if (form_alive(form))
            close(item);
        return answer;
    }
    PaneItem* state = pane_of(*item);
    if (!state->open)
        return FMWalkChildren(window, form, item, message, p1, p2);
    return pane_message(window, form, item, number, p1, p2);
}

} // namespace velto
