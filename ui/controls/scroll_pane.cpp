// Scroll panes: layout, bars and scrolling.
#include "ui/controls/scroll_pane.h"

#include "platform/host/controls.h"
#include "platform/host/draw.h"
#include "platform/shell/controls.h"
#include "ui/controls/port_scope.h"

#include <algorithm>

namespace velto {
namespace {

constexpr int32_t bar_size = 16;

Point maximum_of(const ScrollPane& p)
{
    return {std::max(0, p.content.width() - p.view.width()),
            std::max(0, p.content.height() - p.view.height())};
}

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

void destroy_bars(ScrollPane& p)
{
    for (ScrollBarRecord* bar : {&p.vertical, &p.horizontal}) {
        if (bar->control != no_window)
            dispose_control(bar->control);
        bar->control = no_window;
    }
}

void set_range(const ScrollBarRecord& bar, int32_t position, int32_t maximum)
{
    if (bar.control == no_window)
        return;
    set_scroll_bar_values(bar.control, maximum > 0 ? position : 0, 0, std::max(0, maximum));
    enable_control(bar.control, maximum > 0);
}

void set_ranges(const ScrollPane& p)
{
    Point maximum = maximum_of(p);
    set_range(p.vertical, p.position.y, maximum.y);
    set_range(p.horizontal, p.position.x, maximum.x);
}

void lay_out(ScrollPane& p)
{
    Rect view = p.outer;
    bool vertical = wants_vertical(p, view);
    bool horizontal = wants_horizontal(p, view);
    Rect vbar{view.right - bar_size, view.top, view.right, view.bottom - (horizontal ? bar_size - 1 : 0)};
    Rect hbar{view.left, view.bottom - bar_size, view.right - (vertical ? bar_size - 1 : 0), view.bottom};
    (p.vertical_steps.inset >= 0 ? vbar.top : vbar.bottom) += p.vertical_steps.inset;
    (p.horizontal_steps.inset >= 0 ? hbar.left : hbar.right) += p.horizontal_steps.inset;
    if (vertical)
        view.right -= bar_size;
    if (horizontal)
        view.bottom -= bar_size;
    p.view = view;
    destroy_bars(p);
    if (vertical)
        (void)GRInitScrollBar(&p.vertical, p.window, vbar, 1, p.vertical_steps.line, p.vertical_steps.page, 0,
                              0, 0, nullptr, 0, p.control_id);
    if (horizontal)
        (void)GRInitScrollBar(&p.horizontal, p.window, hbar, 2, p.horizontal_steps.line,
                              p.horizontal_steps.page, 0, 0, 0, nullptr, 0, p.control_id + 1);
    Point maximum = maximum_of(p);
    p.position = {std::clamp(p.position.x, 0, maximum.x), std::clamp(p.position.y, 0, maximum.y)};
    set_ranges(p);
}

int32_t keep_in(int32_t& value, int32_t maximum)
{
    int32_t kept = std::clamp(value, 0, maximum);
    bool limited = kept != value;
    value = kept;
    return limited ? 1 : 0;
}

} // namespace

void SPCreate(ScrollPane* pane, WindowId window, uint32_t flags, const Rect& outer, const Rect& content,
              const ScrollSteps* vertical_steps, const ScrollSteps* horizontal_steps, PaneCallback callback,
              Param user, int32_t control_id)
{
    *pane = {};
    pane->window = window;
    pane->flags = flags;
    pane->outer = outer;
    pane->content = content;
    pane->vertical_steps = vertical_steps ? *vertical_steps : ScrollSteps{};
    pane->horizontal_steps = horizontal_steps ? *horizontal_steps : ScrollSteps{};
    pane->callback = callback;
    pane->user = user;
    pane->control_id = control_id;
    lay_out(*pane);
}

void SPSetArea(ScrollPane* pane, const Rect* outer, const Rect* content)
{
    Rect old_view = pane->view;
    if (outer)
        pane->outer = *outer;
    if (content)
        pane->content = *content;
    lay_out(*pane);
    OSInvalidateRect(pane->window, &old_view, invalidate | invalidate_erase);
    OSInvalidateRect(pane->window, &pane->view, invalidate);
}

void SPSetSteps(ScrollPane* pane, int32_t bar, int32_t line, int32_t page)
{
    ScrollBarRecord& record = bar == 1 ? pane->vertical : pane->horizontal;
    ScrollSteps& steps = bar == 1 ? pane->vertical_steps : pane->horizontal_steps;
    if (line > 0)
        record.line_step = steps.line = static_cast<int16_t>(line);
    if (page > 0)
        record.page_step = steps.page = static_cast<int16_t>(page);
}

// The host moves no pixels, so the view is drawn again at its new position.
int32_t SPScrollTo(ScrollPane* pane, int32_t x, int32_t y)
{
    Point wanted{x == pane_keep ? pane->position.x : x, y == pane_keep ? pane->position.y : y};
    Point maximum = maximum_of(*pane);
    int32_t limited = keep_in(wanted.x, maximum.x) | keep_in(wanted.y, maximum.y) << 1;
    if (wanted == pane->position)
        return limited;
    pane->position = wanted;
    set_ranges(*pane);
    SPDraw(pane, region_none);
    return limited;
}

int32_t SPScrollBy(ScrollPane* pane, int32_t dx, int32_t dy, int32_t flags)
{
    int32_t x = flags & pane_x_relative ? pane->position.x + dx : dx;
    int32_t y = flags & pane_y_relative ? pane->position.y + dy : dy;
    return SPScrollTo(pane, x, y);
}

int32_t SPScrollToBars(ScrollPane* pane)
{
    int32_t x = pane_keep, y = pane_keep;
    if (pane->horizontal.control != no_window)
        (void)OSGetScrollBarValues(pane->horizontal.control, &x, nullptr, nullptr);
    if (pane->vertical.control != no_window)
        (void)OSGetScrollBarValues(pane->vertical.control, &y, nullptr, nullptr);
    return SPScrollTo(pane, x, y);
}

namespace {

// Where one axis must go so that [low, high) shows with the margin; the same position when it already does.
int32_t towards(int32_t position, int32_t size, int32_t low, int32_t high)
{
    constexpr int32_t margin = 2;
    if (high > position + size)
        return high - size + margin;
    if (low < position)
        return low - margin;
    return position;
}

} // namespace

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

void SPGetPosition(const ScrollPane* pane, Point* position, Point* maximum)
{
    if (position)
        *position = pane->position;
    if (maximum)
        *maximum = {pane->content.width() - pane->view.width(), pane->content.height() - pane->view.height()};
}

// A content point c shows at view top-left + (c - position).
void SPBeginDraw(ScrollPane* pane, DrawState* state, DrawObject region, const Rect* rect, bool erase)
{
    const Rect& clip = rect ? *rect : pane->view;
    if (erase)
        OSEraseRect(pane->view);
    Point origin{pane->position.x - pane->view.left, pane->position.y - pane->view.top};
    OSPushDrawState(state, &origin, region, &clip, within_current_clip);
}

void SPEndDraw(ScrollPane*, DrawState* state)
{
    OSPopDrawState(state);
}

void SPDraw(ScrollPane* pane, DrawObject region)
{
    PortScope port(pane->window);
    DrawState state;
    SPBeginDraw(pane, &state, region, nullptr, true);
    if (pane->callback) {
        Rect shown{pane->position.x, pane->position.y, pane->position.x + pane->view.width(),
                   pane->position.y + pane->view.height()};
        pane->callback(pane, pane_draw_content, &shown, pane->user);
    }
    SPEndDraw(pane, &state);
}

void SPBarCommand(ScrollPane* pane, ControlNotification* notice)
{
    if (notice->message != host::control_vertical_scroll &&
        notice->message != host::control_horizontal_scroll)
        return;
    for (const ScrollBarRecord* bar : {&pane->vertical, &pane->horizontal}) {
        if (bar->control == no_window || static_cast<WindowId>(notice->lparam) != bar->control)
            continue;
        (void)OSStepScrollBar(bar->control, host::scroll_code_of(notice->wparam),
                              host::scroll_thumb_of(notice->wparam), bar->line_step, bar->page_step);
        (void)SPScrollToBars(pane);
        notice->handled = 1;
    }
}

void SPDispose(ScrollPane* pane)
{
    destroy_bars(*pane);
}

bool SPPointInContent(const ScrollPane* pane, int32_t x, int32_t y)
{
    return pane->view.contains({x, y});
}

} // namespace velto
