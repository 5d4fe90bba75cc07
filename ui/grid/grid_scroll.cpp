/*
 * Scrolls a grid by pixels behind a fixed clip rectangle. The bars hold the wanted position and
 * the grid's scroll point holds the one drawn. Wheel, bar commands, going home and showing a field
 * first set the bars, then call GRScrollToBars, which takes over the difference and moves editor
 * and pixels. Opening an area closes the previous one first, so bars are not left behind.
 */
#include "ui/grid/grid_scroll.h"

#include "platform/host/controls.h"
#include "platform/host/draw.h"
#include "platform/shell/controls.h"
#include "ui/grid/grid_draw.h"
#include "ui/grid/grid_input.h"

#include <algorithm>
#include <utility>

namespace velto {
namespace {

host::Rect host_rect(const Rect& r)
{
    return host::Rect{r.left, r.top, r.right, r.bottom};
}

int32_t bar_position(WindowId bar)
{
    int32_t position = 0;
    (void)OSGetScrollBarValues(bar, &position, nullptr, nullptr);
    return position;
}

void move_bar_to(WindowId bar, int32_t position)
{
    // The range is read back first because setting the bar takes position and limits together.
    int32_t minimum = 0, maximum = 0;
    (void)OSGetScrollBarValues(bar, nullptr, &minimum, &maximum);
    set_scroll_bar_values(bar, position, minimum, maximum);
}

void close_area(FieldGrid* grid)
{
    // Each handle is cleared before its control is disposed, so the grid no longer names a bar
    // that is going away.
    for (WindowId* bar : {&grid->vertical_bar, &grid->horizontal_bar})
        if (*bar != no_window)
            dispose_control(std::exchange(*bar, no_window));
    GRSetClipRect(grid, nullptr);
}

// A bar whose range runs from where the grid stands over the `hidden` pixels its area does not show;
// a page is the `shown` pixels.
WindowId new_bar(FieldGrid* grid, uint32_t direction, const Rect& bar, int32_t offset, int32_t shown,
                 int32_t hidden)
{
    // With nothing hidden the range is a single point and the bar cannot move. At offset 0 with
    // 120 hidden pixels it runs from 0 to 120.
    int32_t maximum = hidden > 0 ? offset + hidden : offset;
    WindowId made = OSNewScrollBar(grid->window, scroll_bar_wanted | direction, host_rect(bar), true, true,
                                   offset, offset, maximum, grid->control_id);
    if (made != no_window)
        set_scroll_bar_page(made, shown);
    return made;
}

// How far a span must move to lie inside the visible one, with a margin.
int32_t change_to_show(int32_t begin, int32_t end, int32_t visible_begin, int32_t visible_end)
{
    // The start is tested first, so a span sticking out at both ends is shown from its start. A
    // cell from 190 to 210 in a view from 0 to 200 gives 210 - 200 + 5 = 15.
    if (begin < visible_begin)
        return begin - visible_begin - show_margin;
    if (end > visible_end)
        return end - visible_end + show_margin;
    return 0;
}

} // namespace

void GRSetClipRect(FieldGrid* grid, const Rect* rect)
{
    grid->clip = rect ? *rect : no_clip;
}

void GRScrollArea(FieldGrid* grid, int32_t mode, const Rect& rect, int32_t bars)
{
    // Any mode but open ends here, with the bars gone and the clip lifted.
    close_area(grid);
    if (mode != scroll_area_open)
        return;
    GRSetClipRect(grid, &rect);
    if (bars & grid_bar_vertical)
        grid->vertical_bar = new_bar(
            grid, scroll_bar_vertical, {rect.right, rect.top, rect.right + scroll_bar_width, rect.bottom + 1},
            grid->scroll.y, rect.height(), grid->origin.height() - rect.height() - 1);
    if (bars & grid_bar_horizontal)
        grid->horizontal_bar =
            new_bar(grid, 0, {rect.left, rect.bottom, rect.right + 1, rect.bottom + scroll_bar_width},
                    grid->scroll.x, rect.width(), grid->origin.width() - rect.width());
}

int32_t GRHasScrollBars(const FieldGrid* grid)
{
    return (grid->vertical_bar != no_window ? 1 : 0) | (grid->horizontal_bar != no_window ? 2 : 0);
}

void GRScrollToBars(FieldGrid* grid)
{
    // An axis without a bar keeps its scroll value.
    Point to = grid->scroll;
    if (grid->vertical_bar != no_window)
        to.y = bar_position(grid->vertical_bar);
    if (grid->horizontal_bar != no_window)
        to.x = bar_position(grid->horizontal_bar);
    if (to.x == grid->scroll.x && to.y == grid->scroll.y)
        return;
    // The picture moves against the bar: going from 0 to 40 gives dy = -40, which shifts the
    // pixels up.
    int32_t dx = grid->scroll.x - to.x, dy = grid->scroll.y - to.y;
    // The new position is stored before the editor is moved and the pixels are shifted, so both
    // work from the same scroll value.
    grid->scroll = to;
    grid_move_editor(grid);
    grid_scroll_pixels(grid, grid->clip, dx, dy, draw_labels | draw_values | draw_skip_editor);
}

int32_t GRScrollHome(FieldGrid* grid)
{
    // The minimum is the scroll position at which the bar was opened, which need not be zero. The
    // answer is old minus new: from 60 to 0 it is 60.
    int32_t before = grid->scroll.y;
    for (WindowId bar : {grid->vertical_bar, grid->horizontal_bar})
        if (bar != no_window) {
            int32_t minimum = 0;
            (void)OSGetScrollBarValues(bar, nullptr, &minimum, nullptr);
            move_bar_to(bar, minimum);
        }
    GRScrollToBars(grid);
    return before - grid->scroll.y;
}

int32_t GRShowField(FieldGrid* grid, int32_t field)
{
    if ((grid->state & grid_auto_show_off) || field < 0 || field >= grid->total_fields())
        return 0;
    // A negative cell index turns into a huge unsigned one and fails the bounds test below.
    auto index = static_cast<size_t>(grid->column_cell(static_cast<int16_t>(field)));
    if (index >= grid->cell_rects.size())
        return 0;
    Rect cell = grid->cell_rects[index].rect;
    // An enclosing pane scrolls first. The clip is in window coordinates, so it has to follow the
    // change reported in `moved`.
    if (grid->make_visible) {
        Point moved;
        Rect in_form = cell.offset(grid->origin.left, grid->origin.top);
        if (grid->make_visible(grid, in_form, &moved))
            grid->clip = grid->clip.offset(moved.x, moved.y);
    }
    if (GRHasScrollBars(grid) == 0)
        return 0;
    // The first field, or the first one that can be entered, scrolls fully home so that whatever
    // stands before it shows too.
    if (field == 0 || field == GRNextEnterable(grid, 0))
        return GRScrollHome(grid);
    // The visible part in the cells' own coordinates: scroll.y 40 and a clip 200 high give 40 to
    // 240.
    Rect seen{grid->scroll.x, grid->scroll.y, grid->scroll.x + grid->clip.width(),
              grid->scroll.y + grid->clip.height()};
    int32_t dy = change_to_show(cell.top, cell.bottom, seen.top, seen.bottom);
    int32_t dx = change_to_show(cell.left, cell.right, seen.left, seen.right);
    if (dx == 0 && dy == 0)
        return 0;
    if (grid->vertical_bar != no_window)
        move_bar_to(grid->vertical_bar, grid->scroll.y + dy);
    if (grid->horizontal_bar != no_window)
        move_bar_to(grid->horizontal_bar, grid->scroll.x + dx);
    GRScrollToBars(grid);
    return dy;
}

bool GRScrollByWheel(FieldGrid* grid, Point mouse, int32_t lines)
{
    // The area is widened by the vertical bar, so the wheel also works over that.
    Rect reach = grid->clip;
    reach.right += scroll_bar_width;
    if (grid->vertical_bar == no_window || lines == 0 || !reach.contains(mouse))
        return false;
    if (grid->pre_scroll)
        grid->pre_scroll(grid);
    int32_t minimum = 0, maximum = 0;
    (void)OSGetScrollBarValues(grid->vertical_bar, nullptr, &minimum, &maximum);
    // The sum may pass either limit and is clamped: 90 plus one notch of 40 becomes 100 when that
    // is the maximum. The notch counts as taken even if the bar already stood at its limit.
    int32_t wanted = bar_position(grid->vertical_bar) + lines * scroll_wheel_step;
    move_bar_to(grid->vertical_bar, std::clamp(wanted, minimum, maximum));
    GRScrollToBars(grid);
    return true;
}

void GRScrollBarCommand(FieldGrid* grid, ControlNotification* notice)
{
    if (notice->message != host::control_vertical_scroll &&
        notice->message != host::control_horizontal_scroll)
        return;
    // Without a bar for this direction the notice stays unhandled.
    WindowId bar =
        notice->message == host::control_vertical_scroll ? grid->vertical_bar : grid->horizontal_bar;
    if (bar == no_window)
        return;
    if (grid->pre_scroll)
        grid->pre_scroll(grid);
    (void)OSStepScrollBar(bar, host::scroll_code_of(notice->wparam), host::scroll_thumb_of(notice->wparam),
                          scroll_line_step);
    GRScrollToBars(grid);
    notice->handled = 1;
}

} // namespace velto
