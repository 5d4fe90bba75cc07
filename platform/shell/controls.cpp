/*
 * Makes native controls through the host desktop and remembers in `parents` which window each one
 * lies in. That map decides what counts as a control: desktop_for answers null for an id that is
 * not in it, so setters then do nothing and getters give a default. An entry is added once the
 * desktop has made the control, and goes with dispose_control or, for a whole window,
 * forget_controls_of.
 */
#include "platform/shell/controls.h"

#include "platform/host/desktop.h"
#include "platform/shell/window_table.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

namespace velto {
namespace {

using host::ControlKind;

// Each control and the window it lies in.
std::map<WindowId, WindowId> parents;

constexpr auto flash_time = std::chrono::milliseconds(100);

WindowId make_control(WindowId parent, const host::ControlSpec& spec)
{
    host::Desktop* desktop = host::desktop();
    // A flags value of -1 means the parent is not a window to build on, so nothing is created.
    if (!desktop || SHGetWindowFlags(parent) == -1)
        return no_window;
    WindowId control = new_window_id();
    if (!desktop->create_control(parent, control, spec))
        return no_window;
    // Entered last, so a control the desktop failed to make leaves no entry behind; its id is
    // simply used up.
    parents[control] = parent;
    return control;
}

// Callers must test the result: it is null for an id that was disposed of or forgotten, as well as
// when there is no desktop.
host::Desktop* desktop_for(WindowId control)
{
    return parents.contains(control) ? host::desktop() : nullptr;
}

} // namespace

WindowId create_button(WindowId parent, ControlKind kind, const host::Rect& rect, std::string_view text,
                       int32_t id, bool visible)
{
    // The last two values are enabled and vertical: a button starts enabled.
    return make_control(parent, {kind, rect, std::string(text), id, visible, true, false});
}

WindowId OSNewScrollBar(WindowId parent, uint32_t flags, const host::Rect& rect, bool visible, bool enabled,
                        int32_t position, int32_t minimum, int32_t maximum, int32_t id)
{
    if (!(flags & scroll_bar_wanted))
        return no_window;
    return OSCreateScrollBar(parent, flags, rect, visible, enabled, position, minimum, maximum, id);
}

WindowId OSCreateScrollBar(WindowId parent, uint32_t flags, const host::Rect& rect, bool visible,
                           bool enabled, int32_t position, int32_t minimum, int32_t maximum, int32_t id)
{
    bool vertical = flags & scroll_bar_vertical;
    // Made hidden whatever `visible` says, and shown after its values are set, so it does not
    // appear first with a range that is not its own.
    WindowId bar = make_control(parent, {ControlKind::scroll_bar, rect, {}, id, false, enabled, vertical});
    if (bar == no_window)
        return bar;
    set_scroll_bar_values(bar, position, minimum, maximum);
    show_control(bar, visible);
    return bar;
}

// An id that is no control yields the values of a default ScrollValues, and the answer is still 0,
// so the caller cannot tell the two cases apart.
int32_t OSGetScrollBarValues(WindowId bar, int32_t* position, int32_t* minimum, int32_t* maximum)
{
    host::Desktop* desktop = desktop_for(bar);
    host::ScrollValues values = desktop ? desktop->scroll_values(bar) : host::ScrollValues{};
    if (position)
        *position = values.position;
    if (minimum)
        *minimum = values.minimum;
    if (maximum)
        *maximum = values.maximum;
    return 0;
}

void set_scroll_bar_values(WindowId bar, int32_t position, int32_t minimum, int32_t maximum)
{
    if (host::Desktop* desktop = desktop_for(bar)) {
        // std::clamp needs its lower bound not to exceed the upper one, so a reversed range
        // shrinks to its minimum: with minimum 10, maximum 5 and position 7, top is 10 and the
        // position becomes 10.
        int32_t top = std::max(minimum, maximum);
        desktop->set_scroll_values(bar, {std::clamp(position, minimum, top), minimum, top});
    }
}

void set_scroll_bar_page(WindowId bar, int32_t page)
{
    if (host::Desktop* desktop = desktop_for(bar)) {
        // The current values are read first, so that changing the page keeps the position and the
        // range. A page is at least 1, so a page step always has some length.
        host::ScrollValues values = desktop->scroll_values(bar);
        values.page = std::max(page, 1);
        desktop->set_scroll_values(bar, values);
    }
}

int32_t scroll_bar_page(WindowId bar)
{
    host::Desktop* desktop = desktop_for(bar);
    return desktop ? desktop->scroll_values(bar).page : 0;
}

// Works out the wanted position without regard to the range and leaves the limits to
// set_scroll_bar_values. At position 95 in a range of 0 to 100, a line down of 10 asks for 105,
// and the bar is set to 100.
int32_t OSStepScrollBar(WindowId bar, int32_t code, int32_t thumb, int32_t line)
{
    int32_t position = 0, minimum = 0, maximum = 0;
    (void)OSGetScrollBarValues(bar, &position, &minimum, &maximum);
    int32_t page = scroll_bar_page(bar);
    switch (code) {
    case host::scroll_line_up:
        position -= line;
        break;
    case host::scroll_line_down:
        position += line;
        break;
    case host::scroll_page_up:
        position -= page;
        break;
    case host::scroll_page_down:
        position += page;
        break;
    case host::scroll_thumb_released:
        // The thumb gives a position in itself, not a distance, so it replaces the old one.
        position = thumb;
        break;
    default:
        // Other codes leave the bar untouched and answer where it stands.
        return position;
    }
    // The set may have limited the position, so it is read back from the bar for the answer.
    set_scroll_bar_values(bar, position, minimum, maximum);
    (void)OSGetScrollBarValues(bar, &position, nullptr, nullptr);
    return position;
}

void dispose_control(WindowId control)
{
    // The desktop's control goes first: desktop_for needs the entry that is erased below.
    if (host::Desktop* desktop = desktop_for(control))
        desktop->destroy_control(control);
    parents.erase(control);
}

void set_control_text(WindowId control, std::string_view text)
{
    if (host::Desktop* desktop = desktop_for(control))
        desktop->set_control_text(control, text);
}

std::string control_text(WindowId control)
{
    host::Desktop* desktop = desktop_for(control);
    return desktop ? desktop->control_text(control) : std::string();
}

void set_control_font(WindowId control, const FontSpec& font)
{
    if (host::Desktop* desktop = desktop_for(control))
        desktop->set_control_font(control, font);
}

void enable_control(WindowId control, bool enabled)
{
    if (host::Desktop* desktop = desktop_for(control))
        desktop->enable_control(control, enabled);
}

void show_control(WindowId control, bool shown)
{
    if (host::Desktop* desktop = desktop_for(control))
        desktop->show_control(control, shown);
}

void move_control(WindowId control, const host::Rect& rect)
{
    if (host::Desktop* desktop = desktop_for(control))
        desktop->move_control(control, rect);
}

void clip_control(WindowId control, const host::Rect* clip)
{
    if (host::Desktop* desktop = desktop_for(control))
        desktop->clip_control(control, clip);
}

void set_button_check(WindowId button, int32_t checked)
{
    // Any nonzero value is stored as 1.
    if (host::Desktop* desktop = desktop_for(button))
        desktop->set_button_state(button, checked ? 1 : 0);
}

int32_t button_check(WindowId button)
{
    host::Desktop* desktop = desktop_for(button);
    return desktop ? desktop->button_state(button) : 0;
}

// Blocks the calling thread for the whole flash. No events are handled by it meanwhile, so each
// state is drawn by an explicit redraw. The button ends at state 0, whatever it was before.
void OSFlashButton(WindowId button)
{
    host::Desktop* desktop = desktop_for(button);
    if (!desktop)
        return;
    desktop->set_button_state(button, 1);
    desktop->redraw_control(button);
    std::this_thread::sleep_for(flash_time);
    desktop->set_button_state(button, 0);
    desktop->redraw_control(button);
}

// `out` must not be null, and is left unwritten when the child is no known control.
WindowId OSGetChildRectInParent(WindowId child, host::Rect* out)
{
    host::Desktop* desktop = desktop_for(child);
    if (!desktop)
        return no_window;
    *out = desktop->control_rect(child);
    // desktop_for has found the entry, so the index cannot insert a new one.
    return parents[child];
}

WindowId control_parent(WindowId control)
{
    // Looked up with find, because indexing would add an entry for an unknown id and make it pass
    // as a control.
    auto found = parents.find(control);
    return found == parents.end() ? no_window : found->second;
}

// The map is walked by rising id, so the order of making holds as long as new_window_id gives out
// rising ids. The result is a separate list, so the caller may dispose of the controls while going
// through it.
std::vector<WindowId> controls_of(WindowId parent)
{
    std::vector<WindowId> found;
    for (const auto& [control, owner] : parents)
        if (owner == parent)
            found.push_back(control);
    return found;
}

// Drops just the entries and does not ask the desktop to destroy anything. Later calls with these
// ids find no control and do nothing.
void forget_controls_of(WindowId parent)
{
    std::erase_if(parents, [parent](const auto& pair) { return pair.second == parent; });
}

} // namespace velto
