// Scroll panes: drawing through the pane, rulers and clicks.
#include "platform/graphics/cursors.h"
#include "platform/host/draw.h"
#include "platform/host/text_draw.h"
#include "ui/controls/port_scope.h"
#include "ui/controls/scroll_pane.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace velto {
namespace {

// Draws a pane through its callback and turns mouse moves and clicks into guide lines and click
// answers. Positions live in two spaces, window coordinates for the view, rulers and corners and
// content coordinates for scrolling and guides, and a pushed origin carries drawing from one to
// the other. SPDraw erases and draws the content first, then lays the guides over it, then does
// the rulers and corners. SPClick and SPClickTimeout share the waiting flag and last_click, and
// both measure against the limit below, so a click counts as the second of a pair or as a single
// one, not both.
constexpr uint64_t double_click_milliseconds = 500;

// Added to a window point it gives the content point there: with position.y 100 and view.top 20
// the origin is 80, so window y 20 is content y 100.
Point content_origin(const ScrollPane* pane)
{
    return {pane->position.x - pane->view.left, pane->position.y - pane->view.top};
}

Rect shown_content(const ScrollPane* pane)
{
    return {pane->position.x, pane->position.y, pane->position.x + pane->view.width(),
            pane->position.y + pane->view.height()};
}

// Right and bottom edges are exclusive, so rectangles that only touch do not meet. A null `b`
// stands for everything, but an empty `a` still fails.
bool meets(const Rect& a, const Rect* b)
{
    return !a.empty() &&
           (!b || (a.left < b->right && b->left < a.right && a.top < b->bottom && b->top < a.bottom));
}

int32_t tell(ScrollPane* pane, int32_t message, const Rect& rect)
{
    return pane->callback ? pane->callback(pane, message, &rect, pane->user) : 0;
}

// Indexed by PaneGuide, as are the messages below and the current and pending arrays; all four
// must keep the same order.
constexpr uint32_t guide_flags[4] = {pane_top_ruler_guide, pane_left_ruler_guide, pane_vertical_view_guide,
                                     pane_horizontal_view_guide};
constexpr int32_t guide_messages[4] = {pane_top_guide_moved, pane_left_guide_moved,
                                       pane_view_vertical_guide_moved, pane_view_horizontal_guide_moved};

bool guide_is_x(int32_t guide)
{
    return guide == guide_top_ruler || guide == guide_view_vertical;
}

const Rect& guide_area(const ScrollPane* pane, int32_t guide)
{
    if (guide == guide_top_ruler)
        return pane->top_ruler;
    return guide == guide_left_ruler ? pane->left_ruler : pane->view;
}

// A dotted line inverted across its area: drawn twice it is gone.
void invert_guide(const ScrollPane* pane, int32_t guide, int32_t at)
{
    if (at == guide_none)
        return;
    const Rect& area = guide_area(pane, guide);
    // Only one coordinate of the result is used, so `at` can stand for both. The line is in window
    // coordinates, which is why callers set a zero origin first.
    Point view = SPContentToView(pane, {at, at});
    Rect line = guide_is_x(guide) ? Rect{view.x, area.top, view.x + 1, area.bottom}
                                  : Rect{area.left, view.y, area.right, view.y + 1};
    // Without this clip, a guide whose position has scrolled out of its area would mark what lies
    // beside it.
    DrawStateScope clipped(origin_current, region_none, &area, within_current_clip | rect_less_current);
    int32_t was = OSSetPenMode(pen_mode_of_raster_op(RasterOp::exclude));
    OSFillRectPattern(line, pattern_bits(pattern_grey));
    (void)OSSetPenMode(was);
}

// After an area was drawn again, its guides show once more.
void show_guides(const ScrollPane* pane, std::initializer_list<int32_t> which)
{
    for (int32_t guide : which)
        invert_guide(pane, guide, pane->guides.current[guide]);
}

// A ruler scrolls with the content along its own axis only.
void draw_ruler_strip(ScrollPane* pane, DrawObject region, const Rect& strip, bool top)
{
    // With position.x 200 and view.left 40 the top ruler's origin is 160, so a strip starting at
    // window x 40 is drawn as starting at 200. The other axis stays in window coordinates.
    Point origin =
        top ? Point{pane->position.x - pane->view.left, 0} : Point{0, pane->position.y - pane->view.top};
    DrawStateScope clipped(&origin, region, &strip, within_current_clip);
    Rect in_ruler = strip.offset(origin.x, origin.y);
    (void)tell(pane, top ? pane_draw_top_ruler : pane_draw_left_ruler, in_ruler);
    {
        // invert_guide works in window coordinates, so the ruler's scrolled origin is set aside
        // here; it applies again for the message that follows.
        DrawStateScope window_coordinates(origin_zero, region_none, nullptr, within_current_clip);
        show_guides(pane, {top ? guide_top_ruler : guide_left_ruler});
    }
    (void)tell(pane, top ? pane_top_ruler_drawn : pane_left_ruler_drawn, in_ruler);
}

void draw_corner(ScrollPane* pane, DrawObject region, const Rect& corner, int32_t message)
{
    DrawStateScope clipped(origin_zero, region, &corner, within_current_clip);
    (void)tell(pane, message, corner);
}

void draw_tick(bool horizontal, const Rect& rect, int32_t at, int32_t length)
{
    Color ink = black;
    // Ticks grow from the edge opposite the labels: up from the bottom of a horizontal ruler,
    // leftwards from the right of a vertical one.
    Rect line = horizontal ? Rect{at, rect.bottom - length, at + 1, rect.bottom}
                           : Rect{rect.right - length, at, rect.right, at + 1};
    OSFillRectColor(line, &ink);
}

void label_tick(bool horizontal, const Rect& rect, int32_t at, int32_t n)
{
    FontMetrics m;
    OSGetFontMetrics(&m);
    Point pen;
    OSGetPen(&pen);
    // The target is the text's baseline, hence the ascent. OSMovePen takes a distance, so the
    // present pen position is subtracted.
    Point to = horizontal ? Point{at + 2, rect.top + m.ascent} : Point{rect.left + 1, at + m.ascent + 1};
    OSMovePen(to.x - pen.x, to.y - pen.y);
    (void)OSDrawString(std::to_string(n), 0);
}

} // namespace

void SPMoveGuides(ScrollPane* pane, Point mouse)
{
    bool any = false;
    for (int32_t g = 0; g < 4; ++g)
        any = any || (pane->flags & guide_flags[g]);
    if (!any)
        return;
    Point at = SPViewToContent(pane, mouse);
    bool in_view = pane->view.contains(mouse);
    // Pending positions are complete before the callback is told of the move, so its changes to
    // them are what the loop below compares and draws.
    for (int32_t g = 0; g < 4; ++g) {
        // A guide shows while the mouse is over the view or over the guide's own area, so a ruler
        // guide also follows the mouse along its ruler.
        bool shown = (pane->flags & guide_flags[g]) && (in_view || guide_area(pane, g).contains(mouse));
        pane->guides.pending[g] = !shown ? guide_none : guide_is_x(g) ? at.x : at.y;
    }
    (void)tell(pane, pane_mouse_moved, pane->view);
    PortScope port(pane->window);
    DrawStateScope window_coordinates(origin_zero, region_unclipped, nullptr, 0);
    for (int32_t g = 0; g < 4; ++g) {
        int32_t& now = pane->guides.current[g];
        int32_t next = pane->guides.pending[g];
        if (next == now)
            continue;
        // The old line must be inverted away before `now` changes, since its position is the only
        // record of where it was drawn. With guide_none either call does nothing.
        invert_guide(pane, g, now);
        now = next;
        invert_guide(pane, g, now);
        (void)tell(pane, guide_messages[g], guide_area(pane, g));
    }
}

void SPBeginDraw(ScrollPane* pane, DrawState* state, DrawObject region, const Rect* rect, bool erase)
{
    // Like the view it replaces, `rect` is in window coordinates.
    const Rect& clip = rect ? *rect : pane->view;
    Point origin = content_origin(pane);
    OSPushDrawState(state, &origin, region, &clip, within_current_clip);
    // The new origin is already in force, so the erase takes content coordinates.
    if (erase)
        OSEraseRect(shown_content(pane));
}

// Takes the same state SPBeginDraw filled, which must live until then; nested states end in
// reverse order.
void SPEndDraw(ScrollPane*, DrawState* state)
{
    OSPopDrawState(state);
}

void SPEnterOrigin(ScrollPane* pane)
{
    DrawState replaced;
    Point origin = content_origin(pane);
    OSPushDrawState(&replaced, &origin, region_none, &pane->view, within_current_clip);
    // Dropping the saved state instead of popping it leaves the pane's origin and clip in force
    // after the return.
    OSDiscardDrawState(&replaced);
}

void SPDraw(ScrollPane* pane, DrawObject region, const Rect* rect)
{
    PortScope port(pane->window);
    {
        DrawState state;
        // `rect` does not narrow the content, which is limited by the region and view; it only
        // selects rulers and corners below.
        SPBeginDraw(pane, &state, region, nullptr, true);
        Rect shown = shown_content(pane);
        (void)tell(pane, pane_draw_content, shown);
        SPEndDraw(pane, &state);
    }
    {
        DrawState state;
        // The same region as for the content matters: outside it the old guide lines are still on
        // screen, and inverting them again would remove them.
        SPBeginDraw(pane, &state, region, nullptr, false);
        DrawStateScope window_coordinates(origin_zero, region_none, nullptr, within_current_clip);
        show_guides(pane, {guide_view_vertical, guide_view_horizontal});
        SPEndDraw(pane, &state);
    }
    if (pane->top_ruler_size && meets(pane->top_ruler, rect))
        draw_ruler_strip(pane, region, pane->top_ruler, true);
    if (pane->left_ruler_size && meets(pane->left_ruler, rect))
        draw_ruler_strip(pane, region, pane->left_ruler, false);
    if ((pane->corners & pane_corner_top_left) && meets(pane->top_left_corner, rect))
        draw_corner(pane, region, pane->top_left_corner, pane_draw_top_left_corner);
    if ((pane->corners & pane_corner_bottom_right) && meets(pane->bottom_right_corner, rect))
        draw_corner(pane, region, pane->bottom_right_corner, pane_draw_bottom_right_corner);
}

// In the ruler's own coordinates: a tick every 10 pixels from the content's start,
// the tenth ones full length and numbered.
void SPDrawRuler(ScrollPane* pane, int32_t flags, const Rect& rect)
{
    // The values match pane_draw_top_ruler and pane_draw_left_ruler, so a callback can pass on its
    // message as the flags.
    bool horizontal = flags & ruler_horizontal;
    if (!horizontal && !(flags & ruler_vertical))
        return;
    OSEraseRect(rect);
    int32_t size = pane->ruler_size;
    int32_t from = horizontal ? rect.left : rect.top;
    int32_t to = horizontal ? rect.right : rect.bottom;
    // Rounds down to a tick at or before the edge: from 205 it starts at 200, so the visible end
    // of that tick's label is still drawn. Nothing is drawn before 0.
    int32_t first = std::max(0, from / 10 * 10);
    for (int32_t at = first; at < to; at += 10) {
        int32_t n = at / 10 + 1;
        // With size 20, ticks at 0, 100 and 200 (n 1, 11, 21) are 20 long, those at 50 and 150 (n
        // 6, 16) are 10, and the rest 6.
        int32_t length = n % 10 == 1 ? size : n % 5 == 1 ? size / 2 : size / 3;
        draw_tick(horizontal, rect, at, length);
        if (n % 10 == 1)
            label_tick(horizontal, rect, at, n);
    }
    if (flags & (ruler_frame | ruler_frame_too))
        OSFrameRect(rect);
}

int32_t SPClick(ScrollPane* pane, int32_t x, int32_t y, int32_t modifiers)
{
    if (!pane->view.contains({x, y}))
        return pane_click_outside;
    // A grab returns before the click bookkeeping, so a waiting first click is left as it was.
    if ((modifiers & pane_grab_modifier) && (pane->flags & pane_grab_scroll)) {
        (void)OSShowCursorTransient(cursor_grabber);
        return pane_click_in_view | pane_click_grab;
    }
    Ticks now = TMGetTicks();
    int32_t answer = pane_click_in_view;
    // When double clicks are wanted, a first click answers only that it was in the view;
    // SPClickTimeout reports it as single later, if the flags ask for that.
    if (pane->flags & pane_double_clicks) {
        bool waiting = pane->flags & pane_click_waiting;
        if (waiting && pane->last_click != 0 &&
            now - pane->last_click < ticks_from_milliseconds(double_click_milliseconds)) {
            pane->flags &= ~uint32_t{pane_click_waiting};
            pane->last_click = 0; // a third click starts again
            return pane_click_in_view | pane_click_double;
        }
        // A click that comes too late for its pair also lands here and becomes the first of a new
        // one.
        pane->flags |= pane_click_waiting;
    } else if (pane->flags & pane_single_clicks) {
        answer |= pane_click_single;
    }
    pane->last_click = now;
    return answer;
}

int32_t SPClickTimeout(ScrollPane* pane, Point mouse)
{
    SPMoveGuides(pane, mouse);
    bool inside = pane->view.contains(mouse);
    // Without pane_single_clicks the waiting flag stays set, which is harmless because SPClick
    // also checks the time.
    if (!(pane->flags & pane_click_waiting) || !(pane->flags & pane_single_clicks))
        return inside ? 1 : 0;
    if (TMGetTicks() - pane->last_click < ticks_from_milliseconds(double_click_milliseconds))
        return inside ? 1 : 0;
    pane->flags &= ~uint32_t{pane_click_waiting};
    pane->last_click = 0;
    // The wait ends wherever the mouse is, but the single click is reported only if it is still
    // over the view.
    return inside ? pane_click_in_view | pane_click_single : 0;
}

} // namespace velto
