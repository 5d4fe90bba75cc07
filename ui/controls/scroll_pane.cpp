// Scroll panes: layout, bars and scrolling.
#include "ui/controls/scroll_pane.h"

#include "platform/host/controls.h"
#include "platform/host/draw.h"
#include "platform/shell/controls.h"
#include "ui/controls/port_scope.h"

#include <algorithm>
#include <vector>

namespace velto {
namespace {

constexpr int32_t bar_size = 16;

// How far each axis can scroll: content 500 wide in a view of 200 gives 300. Content that fits
// gives 0, so the result can serve as the upper end of a clamp.
Point maximum_of(const ScrollPane& p)
{
    return {std::max(0, p.content.width() - p.view.width()),
            std::max(0, p.content.height() - p.view.height())};
}

// The flag that depends on the height decides alone when it is set; pane_vertical_bar counts just
// without it.
bool wants_vertical(const ScrollPane& p, const Rect& view)
{
    if (p.flags & pane_vertical_when_taller)
        return p.content.height() > view.height();
    return p.flags & pane_vertical_bar;
}

bool wants_horizontal(const ScrollPane& p, const Rect& view)
{
    if (p.flags & pane_horizontal_when_wider)
        return p.content.width() > view.width();
    return p.flags & pane_horizontal_bar;
}

// Clearing the ids matters as much as disposing: lay_out makes just the bars it wants, and the
// rest of the code takes any other id for a living control.
void destroy_bars(ScrollPane& p)
{
    for (ScrollBarRecord* bar : {&p.vertical, &p.horizontal}) {
        if (bar->control != no_window)
            dispose_control(bar->control);
        bar->control = no_window;
    }
}

// A bar whose content fits is disabled at 0; else its range reaches the maximum, or the position past it.
void set_range(const ScrollBarRecord& bar, int32_t position, int32_t maximum)
{
    if (bar.control == no_window)
        return;
    if (maximum <= 0) {
        set_scroll_bar_values(bar.control, 0, 0, 0);
        enable_control(bar.control, false);
        return;
    }
    set_scroll_bar_values(bar.control, position, 0, std::max(maximum, position));
    enable_control(bar.control, true);
}

// Must follow each change of position, view or content, as the bars do not look these up
// themselves.
void set_ranges(const ScrollPane& p)
{
    Point maximum = maximum_of(p);
    set_range(p.vertical, p.position.y, maximum.y);
    set_range(p.horizontal, p.position.x, maximum.x);
}

// Takes the rulers' strips off the view before the bars are placed, so the bars begin beside the
// rulers.
void lay_out_rulers(ScrollPane& p, Rect& view)
{
    p.ruler_size = 20;
    bool top = p.flags & pane_top_ruler, left = p.flags & pane_left_ruler;
    p.top_ruler_size = static_cast<int16_t>(top ? p.ruler_size : 0);
    p.left_ruler_size = static_cast<int16_t>(left ? p.ruler_size : 0);
    view.top += p.top_ruler_size;
    view.left += p.left_ruler_size;
    // Sets the corners afresh, dropping those of the last layout; lay_out adds the bottom right
    // one later.
    p.corners = top && left ? pane_corner_top_left : 0;
    // One pixel less than the ruler. With the outer rectangle at 0 and a left ruler, the view
    // starts at 20, the top ruler at 19, and the box ends at 19.
    p.top_left_corner = Rect{p.outer.left, p.outer.top, p.outer.left + 19, p.outer.top + 19};
}

// The rulers run along the final view, meeting the corner box by one pixel.
void place_rulers(ScrollPane& p)
{
    const Rect& v = p.view;
    p.top_ruler = p.top_ruler_size ? Rect{v.left - (p.left_ruler_size ? 1 : 0), p.outer.top, v.right,
                                          p.outer.top + p.top_ruler_size}
                                   : Rect{};
    p.left_ruler = p.left_ruler_size ? Rect{p.outer.left, v.top - (p.top_ruler_size ? 1 : 0),
                                            p.outer.left + p.left_ruler_size, v.bottom}
                                     : Rect{};
}

// The sign picks the end: an inset of 12 moves the start in by 12, one of -12 moves the end back
// by 12. Either way the bar gets shorter and leaves room beside it.
void inset_bar(Rect& bar, int16_t inset, bool vertical)
{
    if (vertical)
        (inset >= 0 ? bar.top : bar.bottom) += inset;
    else
        (inset >= 0 ? bar.left : bar.right) += inset;
}

// Works from the outer rectangle inwards: rulers, bars, and what remains is the view. The bars are
// destroyed and made again each time, so their control ids from before a layout must not be kept.
void lay_out(ScrollPane& p)
{
    Rect view = p.outer;
    lay_out_rulers(p, view);
    bool vertical = wants_vertical(p, view);
    bool horizontal = wants_horizontal(p, view);
    // Each bar stops short of the other by 15 pixels. In a view from 0 to 200 with both bars, the
    // vertical one covers 184 to 200 across and ends at 185 down, and the corner box fills 185 to
    // 200 both ways.
    p.vertical_bar_rect =
        Rect{view.right - bar_size, view.top, view.right, view.bottom - (horizontal ? bar_size - 1 : 0)};
    p.horizontal_bar_rect =
        Rect{view.left, view.bottom - bar_size, view.right - (vertical ? bar_size - 1 : 0), view.bottom};
    inset_bar(p.vertical_bar_rect, p.vertical_steps.inset, true);
    inset_bar(p.horizontal_bar_rect, p.horizontal_steps.inset, false);
    if (vertical && horizontal) {
        p.corners |= pane_corner_bottom_right;
        p.bottom_right_corner = Rect{view.right - 15, view.bottom - 15, view.right, view.bottom};
    }
    // The view shrinks after the bar rectangles are taken, because those are measured from its
    // full edges.
    if (vertical)
        view.right -= bar_size;
    if (horizontal)
        view.bottom -= bar_size;
    p.view = view;
    place_rulers(p);
    destroy_bars(p);
    // Made with an empty range at 0; set_ranges at the end gives the real values, once the
    // position has been checked.
    if (vertical)
        (void)GRInitScrollBar(&p.vertical, p.window, p.vertical_bar_rect, 1, p.vertical_steps.line,
                              p.vertical_steps.page, 0, 0, 0, nullptr, 0, p.control_id);
    // The horizontal bar takes the next id, so a pane uses up control_id and control_id + 1.
    if (horizontal)
        (void)GRInitScrollBar(&p.horizontal, p.window, p.horizontal_bar_rect, 2, p.horizontal_steps.line,
                              p.horizontal_steps.page, 0, 0, 0, nullptr, 0, p.control_id + 1);
    // Needs the final view. The position is pulled back when the content shrank or the view grew,
    // so it stays within the new maximum.
    Point maximum = maximum_of(p);
    p.position = {std::clamp(p.position.x, 0, maximum.x), std::clamp(p.position.y, 0, maximum.y)};
    set_ranges(p);
}

// Changes the value in place and answers 1 when it had to be cut, which SPScrollTo packs into its
// result.
int32_t keep_in(int32_t& value, int32_t maximum)
{
    int32_t kept = std::clamp(value, 0, maximum);
    bool limited = kept != value;
    value = kept;
    return limited ? 1 : 0;
}

// The parts of `old` that `now` does not cover.
std::vector<Rect> uncovered_parts(const Rect& old, const Rect& now)
{
    // Rectangles that do not meet leave the old one whole; the strips below hold just for an
    // overlap.
    if (now.left >= old.right || now.right <= old.left || now.top >= old.bottom || now.bottom <= old.top)
        return {old};
    std::vector<Rect> parts;
    if (now.top > old.top)
        parts.push_back({old.left, old.top, old.right, now.top});
    if (now.bottom < old.bottom)
        parts.push_back({old.left, now.bottom, old.right, old.bottom});
    // The side strips run between the top and bottom ones, so no pixel is listed twice. For an old
    // view of 0, 0, 200, 200 and a new one of 0, 0, 180, 150, the parts are 0, 150, 200, 200 and
    // 180, 0, 200, 150.
    int32_t top = std::max(old.top, now.top), bottom = std::min(old.bottom, now.bottom);
    if (now.left > old.left)
        parts.push_back({old.left, top, now.left, bottom});
    if (now.right < old.right)
        parts.push_back({now.right, top, old.right, bottom});
    return parts;
}

void invalidate_bar(WindowId window, const ScrollBarRecord& bar, const Rect& rect)
{
    if (bar.control != no_window)
        (void)OSInvalidateRect(window, &rect, invalidate | invalidate_erase);
}

} // namespace

// Clears the record without releasing anything it held, so a pane already in use goes through
// SPDispose first. Null steps mean default ones.
void SPCreate(ScrollPane* pane, WindowId window, uint32_t flags, const Rect& outer, const Rect& content,
              const ScrollSteps* vertical_steps, const ScrollSteps* horizontal_steps, PaneCallback callback,
              Param user, int32_t control_id)
{
    *pane = {};
    pane->window = window;
    // pane_click_waiting is masked out, so a new pane does not start with it whatever the caller
    // passes.
    pane->flags = flags & ~uint32_t{pane_click_waiting};
    pane->outer = outer;
    pane->content = content;
    pane->vertical_steps = vertical_steps ? *vertical_steps : ScrollSteps{};
    pane->horizontal_steps = horizontal_steps ? *horizontal_steps : ScrollSteps{};
    pane->callback = callback;
    pane->user = user;
    pane->control_id = control_id;
    lay_out(*pane);
}

// Either rectangle may be null to keep the present one.
void SPSetArea(ScrollPane* pane, const Rect* outer, const Rect* content)
{
    // The old view and bar places are used first, since lay_out overwrites them and destroys the
    // bars.
    Rect old_view = pane->view;
    invalidate_bar(pane->window, pane->vertical, pane->vertical_bar_rect);
    invalidate_bar(pane->window, pane->horizontal, pane->horizontal_bar_rect);
    if (outer)
        pane->outer = *outer;
    if (content)
        pane->content = *content;
    lay_out(*pane);
    PortScope port(pane->window);
    // What the old view covered and the new one does not is erased here, because drawing the
    // pane's new view would not reach it.
    for (const Rect& gone : uncovered_parts(old_view, pane->view)) {
        OSEraseRect(gone);
        (void)OSInvalidateRect(pane->window, &gone, invalidate | invalidate_erase);
    }
    (void)OSInvalidateRect(pane->window, &pane->view, invalidate);
    // The view's corner and the position may both have changed, and the controls are placed from
    // these.
    SPPlaceControls(pane);
}

// Bar 1 is the vertical one, any other the horizontal. Each step goes into the bar's record for
// use now and into the pane's steps, from which the next layout makes the bar again. A step of 0
// or less is left as it was.
void SPSetSteps(ScrollPane* pane, int32_t bar, int32_t line, int32_t page)
{
    ScrollBarRecord& record = bar == 1 ? pane->vertical : pane->horizontal;
    ScrollSteps& steps = bar == 1 ? pane->vertical_steps : pane->horizontal_steps;
    if (line > 0)
        record.line_step = steps.line = static_cast<int16_t>(line);
    if (page > 0) {
        record.page_step = steps.page = static_cast<int16_t>(page);
        set_scroll_bar_page(record.control, page);
    }
}

// The pixels that stay in view move; only what the move uncovered is drawn again.
// The move is done in window coordinates whatever state the caller has set.
int32_t SPScrollTo(ScrollPane* pane, int32_t x, int32_t y)
{
    // pane_keep on an axis stands for its present position.
    Point wanted{x == pane_keep ? pane->position.x : x, y == pane_keep ? pane->position.y : y};
    Point maximum = maximum_of(*pane);
    // Bit 1 tells that x was cut and bit 2 that y was, so 3 means both. They are reported even
    // when the pane then has nowhere to move.
    int32_t limited = keep_in(wanted.x, maximum.x) | keep_in(wanted.y, maximum.y) << 1;
    if (wanted == pane->position)
        return limited;
    // Pixels move against the position: going from 100 to 130 gives -30, to the left.
    int32_t dx = pane->position.x - wanted.x, dy = pane->position.y - wanted.y;
    PortScope port(pane->window);
    DrawStateScope window_coordinates(origin_zero, region_unclipped, nullptr, 0);
    DrawObject uncovered = OSNewRectRgn(nullptr);
    OSScrollRect(pane->view, dx, dy, uncovered);
    // Set after the pixels have moved and before the bars, the controls and the drawing, which
    // take their places from it.
    pane->position = wanted;
    set_ranges(*pane);
    SPPlaceControls(pane);
    SPDraw(pane, uncovered);
    (void)OSInvalidateRgn(pane->window, uncovered, 0);
    OSDeleteObject(uncovered);
    return limited;
}

// An axis without its relative flag is taken as a target: at x 40, a dx of 10 leads to 50 with
// pane_x_relative and to 10 without. On such an axis pane_keep works as in SPScrollTo.
int32_t SPScrollBy(ScrollPane* pane, int32_t dx, int32_t dy, int32_t flags)
{
    int32_t x = flags & pane_x_relative ? pane->position.x + dx : dx;
    int32_t y = flags & pane_y_relative ? pane->position.y + dy : dy;
    return SPScrollTo(pane, x, y);
}

// Lets the pane follow its bars. An axis without a bar stays where it is.
int32_t SPScrollToBars(ScrollPane* pane)
{
    int32_t x = pane_keep, y = pane_keep;
    if (pane->horizontal.control != no_window)
        (void)OSGetScrollBarValues(pane->horizontal.control, &x, nullptr, nullptr);
    if (pane->vertical.control != no_window)
        (void)OSGetScrollBarValues(pane->vertical.control, &y, nullptr, nullptr);
    return SPScrollTo(pane, x, y);
}

// Moves the bars first, each within its own range, and then brings the pane after them. An axis
// without a bar is therefore not scrolled.
int32_t SPScrollBarsBy(ScrollPane* pane, int32_t dx, int32_t dy)
{
    for (auto [bar, delta] : {std::pair{&pane->horizontal, dx}, std::pair{&pane->vertical, dy}}) {
        if (bar->control == no_window || delta == 0)
            continue;
        int32_t position = 0, minimum = 0, maximum = 0;
        (void)OSGetScrollBarValues(bar->control, &position, &minimum, &maximum);
        set_scroll_bar_values(bar->control, std::clamp(position + delta, minimum, maximum), minimum, maximum);
    }
    return SPScrollToBars(pane);
}

namespace {

// Where one axis must go so that [low, high) shows with the margin; the same position when it already does.
int32_t towards(int32_t position, int32_t size, int32_t low, int32_t high)
{
    constexpr int32_t margin = 2;
    // Bringing 150 to 170 into a view of 100 at position 0 gives 170 - 100 + 2 = 72, which leaves
    // 2 pixels after the end. This side is tested first, so something too long that runs past the
    // far edge shows its end.
    if (high > position + size)
        return high - size + margin;
    if (low < position)
        return low - margin;
    return position;
}

} // namespace

// Takes content coordinates. Near the edges the margin may ask for a place outside the range, such
// as -2, which SPScrollTo cuts.
void SPShowRect(ScrollPane* pane, const Rect& rect)
{
    if (rect.empty())
        return;
    Point p = pane->position;
    int32_t x = towards(p.x, pane->view.width(), rect.left, rect.right);
    int32_t y = towards(p.y, pane->view.height(), rect.top, rect.bottom);
    if (x != p.x || y != p.y)
        (void)SPScrollTo(pane, x, y);
}

// The maximum here is the plain difference and goes below 0 when the content is smaller than the
// view: content 100 in a view of 150 gives -50.
void SPGetPosition(const ScrollPane* pane, Point* position, Point* maximum)
{
    if (position)
        *position = pane->position;
    if (maximum)
        *maximum = {pane->content.width() - pane->view.width(), pane->content.height() - pane->view.height()};
}

// Without pane_axis_horizontal the answer is for the vertical axis.
void SPGetAxis(const ScrollPane* pane, int32_t axis, int32_t* position, int32_t* maximum)
{
    Point p, m;
    SPGetPosition(pane, &p, &m);
    bool horizontal = axis & pane_axis_horizontal;
    if (position)
        *position = horizontal ? p.x : p.y;
    if (maximum)
        *maximum = horizontal ? m.x : m.y;
}

// The bar takes the step itself, within its range, and the pane then reads the new place from it.
// The notice counts as handled just when there is a bar.
void SPBarRecordCommand(ScrollPane* pane, ScrollBarRecord* bar, ControlNotification* notice)
{
    if (bar->control == no_window)
        return;
    (void)OSStepScrollBar(bar->control, host::scroll_code_of(notice->wparam),
                          host::scroll_thumb_of(notice->wparam), bar->line_step);
    (void)SPScrollToBars(pane);
    notice->handled = 1;
}

// Finds the bar by the id in lparam. Notices of other kinds or from other controls are left
// unhandled for someone else.
void SPBarCommand(ScrollPane* pane, ControlNotification* notice)
{
    if (notice->message != host::control_vertical_scroll &&
        notice->message != host::control_horizontal_scroll)
        return;
    for (ScrollBarRecord* bar : {&pane->vertical, &pane->horizontal})
        if (bar->control != no_window && static_cast<WindowId>(notice->lparam) == bar->control)
            SPBarRecordCommand(pane, bar, notice);
}

// The bars are controls of the host, which paint themselves: asking for it is enough.
void SPUpdateBars(ScrollPane* pane)
{
    invalidate_bar(pane->window, pane->vertical, pane->vertical_bar_rect);
    invalidate_bar(pane->window, pane->horizontal, pane->horizontal_bar_rect);
}

// Keeps the controls and the pane's position, so SPShowBars can bring them back.
void SPHideBars(ScrollPane* pane)
{
    for (const ScrollBarRecord* bar : {&pane->vertical, &pane->horizontal})
        if (bar->control != no_window) {
            enable_control(bar->control, false);
            show_control(bar->control, false);
        }
}

void SPShowBars(ScrollPane* pane)
{
    // Hiding disabled the bars. This enables again those with something to scroll, and gives them
    // the position the pane may have reached meanwhile.
    set_ranges(*pane);
    for (const ScrollBarRecord* bar : {&pane->vertical, &pane->horizontal})
        if (bar->control != no_window)
            show_control(bar->control, true);
}

// Bars are the pane's own and are disposed of. Adopted controls are just forgotten; no dispose
// call is made for them.
void SPDispose(ScrollPane* pane)
{
    destroy_bars(*pane);
    pane->controls.clear();
}

// Makes the bar again in another place or parent with the same range, steps and owner. The values
// must be read before the control goes; without a control they start at 0.
Result SPRecreateBar(ScrollBarRecord* bar, WindowId parent, const Rect& rect)
{
    int32_t position = 0, minimum = 0, maximum = 0;
    if (bar->control != no_window) {
        (void)OSGetScrollBarValues(bar->control, &position, &minimum, &maximum);
        dispose_control(bar->control);
    }
    // GRInitScrollBar overwrites the record it is given, so what it needs from there is taken from
    // a copy.
    ScrollBarRecord old = *bar;
    return GRInitScrollBar(bar, parent, rect, old.kind, old.line_step, old.page_step, position, minimum,
                           maximum, old.proc, old.owner, old.control_id);
}

namespace {

host::Rect host_rect(const Rect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

Rect rect_now(WindowId control)
{
    host::Rect r;
    (void)OSGetChildRectInParent(control, &r);
    return {r.left, r.top, r.right, r.bottom};
}

// Records where the host really put the control, not where it was asked to, so that
// SPPlaceControls can later tell a move made by others. The clip keeps a partly scrolled control
// from covering the rulers and bars.
void place(const ScrollPane& pane, PaneControl& c)
{
    move_control(c.control, host_rect(SPContentRectToView(&pane, c.content)));
    c.placed = rect_now(c.control); // as the host has it
    host::Rect view = host_rect(pane.view);
    clip_control(c.control, &view);
}

} // namespace

// A control adopted before gets its new rectangle in the entry it has, so each one is listed once.
// The rectangle is in content coordinates.
void SPAdoptControl(ScrollPane* pane, WindowId control, const Rect& content)
{
    auto known = std::find_if(pane->controls.begin(), pane->controls.end(),
                              [control](const PaneControl& c) { return c.control == control; });
    PaneControl& c = known != pane->controls.end() ? *known : pane->controls.emplace_back();
    c.control = control;
    c.content = content;
    place(*pane, c);
}

bool SPHoldsControl(const ScrollPane* pane, WindowId control)
{
    return std::any_of(pane->controls.begin(), pane->controls.end(),
                       [control](const PaneControl& c) { return c.control == control; });
}

void SPPlaceControls(ScrollPane* pane)
{
    // A control that no longer has the pane's window as its parent is dropped before anything asks
    // for its place.
    std::erase_if(pane->controls,
                  [pane](const PaneControl& c) { return control_parent(c.control) != pane->window; });
    for (PaneControl& c : pane->controls) {
        // A place other than the last recorded one means that something else moved the control.
        // Its rectangle, as it stands, becomes the content rectangle, and place shifts it by view
        // and position like the others.
        if (Rect now = rect_now(c.control); now != c.placed)
            c.content = now;
        place(*pane, c);
    }
}

// Tests the view and not the content's size, so a point past the end of short content still
// counts.
bool SPPointInContent(const ScrollPane* pane, int32_t x, int32_t y)
{
    return pane->view.contains({x, y});
}

// With the view's left edge at 20 and the position at 100, x 50 in the window is 130 in the
// content.
Point SPViewToContent(const ScrollPane* pane, Point point)
{
    return {point.x - pane->view.left + pane->position.x, point.y - pane->view.top + pane->position.y};
}

// The exact reverse: 130 in the content comes back as 50. The result may lie outside the view.
Point SPContentToView(const ScrollPane* pane, Point point)
{
    return {point.x + pane->view.left - pane->position.x, point.y + pane->view.top - pane->position.y};
}

Rect SPViewRectToContent(const ScrollPane* pane, const Rect& rect)
{
    return rect.offset(pane->position.x - pane->view.left, pane->position.y - pane->view.top);
}

// Shifts without clipping, so the size stays; place relies on this and clips the control
// separately.
Rect SPContentRectToView(const ScrollPane* pane, const Rect& rect)
{
    return rect.offset(pane->view.left - pane->position.x, pane->view.top - pane->position.y);
}

} // namespace velto
