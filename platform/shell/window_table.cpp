/*
 * Keeps one entry for each live window and routes events through it to the window's handler.
 * Creation asks the host desktop for the window first, then registers the entry, then sends the
 * created event; disposal removes the entry first and destroys the host window after. The shell_
 * functions turn desktop notifications into window events, and all of these go through
 * SHSendWindowEvent, which looks the window up by id and makes it the drawing port during the
 * call. Any handler may create or dispose of windows, so an entry pointer must be looked up again
 * after an event. The single static table also holds the window counts, the id count and the
 * pending close request.
 */
#include "platform/shell/window_table.h"

#include "platform/host/desktop.h"
#include "platform/host/draw.h"
#include "platform/shell/app.h"
#include "platform/shell/controls.h"
#include "platform/text/relative_rect.h"

#include <vector>

namespace velto {
namespace {

// A slot whose window is no_window is free. Removal resets the whole entry, so the next window to
// use the slot inherits nothing.
struct Entry
{
    WindowId window = no_window;
    WindowHandler handler = nullptr;
    SelectProc select = nullptr;
    WindowInfo info;
    bool activated = false;  // had its first paint
    int64_t background = -1; // the window's own colour, -1 for none; it goes with the entry
};

constexpr size_t initial_entries = 64;
constexpr size_t entry_growth = 16;

struct WindowTable
{
    std::vector<Entry> entries = std::vector<Entry>(initial_entries);
    int32_t windows = 0;
    // A subset of windows, kept in step by register_entry and SHRemoveWindowEntry. When the two
    // counts are equal, no document window is left.
    int32_t palettes_and_modals = 0;
    LastWindowCallback last_window = nullptr;
    bool close_after_command = false;
    Param close_value = 0;
    uint32_t next_id = 0;
};

WindowTable table;

Entry* find(WindowId window)
{
    // Free slots hold no_window too, so without this test the search would return an unused entry
    // as if it were a window.
    if (window == no_window)
        return nullptr;
    for (Entry& entry : table.entries)
        if (entry.window == window)
            return &entry;
    return nullptr;
}

// Reuses the first free slot and grows the vector only when all are taken: with 64 in use it
// resizes to 80 and returns entry 64. Growing can move the entries, so earlier Entry pointers and
// references do not survive this call.
Entry& free_entry()
{
    for (Entry& entry : table.entries)
        if (entry.window == no_window)
            return entry;
    size_t used = table.entries.size();
    table.entries.resize(used + entry_growth);
    return table.entries[used];
}

uint16_t entry_flags(uint32_t attributes)
{
    // Palette wins when both attributes are given, as it does in window_spec, so an entry never
    // starts out with both flags. For example, attr_palette with attr_sizable gives 0x100 | 0x80 |
    // 0x02 = 0x182.
    uint16_t flags = attributes & attr_palette ? window_palette : attributes & attr_modal ? window_modal : 0;
    if (attributes & attr_entry_flag)
        flags |= window_attribute_flag;
    if (attributes & attr_sizable)
        flags |= window_size_box | window_sizable_flag;
    return flags;
}

bool counts_as_palette_or_modal(uint16_t flags)
{
    return flags & (window_palette | window_modal);
}

Rect framework_rect(const host::Rect& rect)
{
    return Rect{rect.left, rect.top, rect.right, rect.bottom};
}

// Default extents stay as they are; the other edges count from the desktop's sides.
host::Rect resolved(host::Rect rect, const host::Rect& desk)
{
    Rect out;
    OSResolveRelativeRect(framework_rect(rect), &out, framework_rect(desk));
    host::Rect absolute{out.left, out.top, out.right, out.bottom};
    // The default marker is a request and not a coordinate, so it is put back over whatever the
    // resolving made of it; client_rect still has to recognise it.
    if (rect.right == default_extent)
        absolute.right = default_extent;
    if (rect.bottom == default_extent)
        absolute.bottom = default_extent;
    return absolute;
}

// The client area wanted, relative edges resolved and default extents filled in.
host::Rect client_rect(host::Rect rect, uint32_t attributes)
{
    host::Rect desk = host::desktop()->desktop_rect();
    // Relative edges are resolved first because the default extents below are added to the final
    // left and top.
    if (attributes & attr_relative)
        rect = resolved(rect, desk);
    // Multiplies before dividing to keep precision: on a desktop 1000 wide, a left of 50 gives a
    // right of 50 + 666 = 716.
    if (rect.right == default_extent)
        rect.right = rect.left + desk.width() * 2 / 3;
    if (rect.bottom == default_extent)
        rect.bottom = rect.top + desk.height() * 2 / 3;
    return rect;
}

host::WindowSpec window_spec(const host::Rect& rect, std::string_view title, uint32_t attributes,
                             WindowId after, const int64_t* back_colour)
{
    host::WindowSpec spec;
    spec.client = client_rect(rect, attributes);
    spec.title = title;
    spec.palette = attributes & attr_palette;
    spec.visible = attributes & attr_visible;
    spec.caption = !(attributes & (attr_thin_border | attr_thin_border_too));
    spec.system_menu = attributes & attr_system_menu;
    spec.modal = !spec.palette && (attributes & attr_modal);
    // A modal window keeps only Close and Move of its system menu.
    spec.min_max_boxes = (attributes & attr_min_max) && !spec.modal;
    spec.sizable = attributes & attr_sizable;
    spec.background = back_colour ? *back_colour : -1;
    spec.after = after;
    return spec;
}

// Expects a window that has no entry yet, since it does not look for a duplicate. The reference
// from free_entry is used at once, before anything could grow the table.
void register_entry(WindowId window, WindowHandler handler, Tag tag, Param data, Param context,
                    uint16_t flags, int64_t background)
{
    Entry& entry = free_entry();
    entry = Entry{window, handler, nullptr, WindowInfo{tag, data, context, flags}, false, background};
    ++table.windows;
    if (counts_as_palette_or_modal(flags))
        ++table.palettes_and_modals;
}

} // namespace

// Forgets a window's entry, its colour with it; the last document window going
// away calls the callback. The entry's flags, -1 when there was none.
int32_t SHRemoveWindowEntry(WindowId window)
{
    // A second removal of the same window ends here with -1, so the counts drop once even when
    // both disposal and the desktop's destroyed notification arrive.
    Entry* entry = find(window);
    if (!entry)
        return -1;
    // The flags must be read before the entry is reset, because the counts and the callback test
    // below depend on them.
    uint16_t flags = entry->info.flags;
    *entry = Entry{};
    forget_controls_of(window);
    if (counts_as_palette_or_modal(flags))
        --table.palettes_and_modals;
    --table.windows;
    // Runs after both counts are updated, so the callback already sees the window gone. A
    // palette's removal never triggers it, even when only palettes and modals remain.
    if (table.windows == table.palettes_and_modals && !(flags & window_palette) && table.last_window)
        table.last_window();
    return flags;
}

namespace {

// The window is the current drawing port while its handler runs.
class PortGuard
{
public:
    explicit PortGuard(WindowId window) : desktop_(host::desktop())
    {
        if (desktop_)
            desktop_->enter_window_port(window, &record_);
    }
    ~PortGuard()
    {
        if (desktop_)
            desktop_->leave_window_port(&record_);
    }
    PortGuard(const PortGuard&) = delete;
    PortGuard& operator=(const PortGuard&) = delete;

private:
    // Kept from construction so that leaving goes to the same desktop that was entered, whatever
    // host::desktop() returns by then.
    host::Desktop* desktop_;
    PortRecord record_{};
};

// The default branch serves slot_flags. SHSetWindowSlot checks the range beforehand, so no other
// number gets this far.
Param get_slot(const Entry& entry, int32_t slot)
{
    switch (slot) {
    case slot_window:
        return static_cast<Param>(entry.window);
    case slot_handler:
        return param_of(entry.handler);
    case slot_select:
        return param_of(entry.select);
    case slot_tag:
        return static_cast<Param>(entry.info.tag.value);
    case slot_data:
        return entry.info.data;
    case slot_context:
        return entry.info.context;
    default:
        return entry.info.flags;
    }
}

void set_slot(Entry& entry, int32_t slot, Param value)
{
    switch (slot) {
    case slot_window:
        entry.window = static_cast<WindowId>(value);
        break;
    case slot_handler:
        entry.handler = reinterpret_cast<WindowHandler>(value);
        break;
    case slot_select:
        entry.select = reinterpret_cast<SelectProc>(value);
        break;
    case slot_tag:
        entry.info.tag = Tag(static_cast<uint32_t>(value));
        break;
    case slot_data:
        entry.info.data = value;
        break;
    case slot_context:
        entry.info.context = value;
        break;
    default:
        entry.info.flags = static_cast<uint16_t>(value);
    }
}

} // namespace

// Drops all entries without sending events or destroying host windows. The id count restarts as
// well, so the next id handed out is 1.
void SHNewWindowTable(LastWindowCallback callback)
{
    table = WindowTable{};
    table.last_window = callback;
}

Param SHSetWindowSlot(WindowId window, int32_t slot, Param value)
{
    // This slot belongs to the table and not to a window, so it is handled before the lookup and
    // the window argument is ignored.
    if (slot == slot_last_window_callback) {
        LastWindowCallback previous = table.last_window;
        table.last_window = reinterpret_cast<LastWindowCallback>(value);
        return param_of(previous);
    }
    Entry* entry = find(window);
    // An unknown window or slot gives -1. A slot may itself hold -1, as the select slot does with
    // select_beeps, so the result alone does not prove failure.
    if (!entry || slot < slot_window || slot > slot_flags)
        return -1;
    Param previous = get_slot(*entry, slot);
    set_slot(*entry, slot, value);
    return previous;
}

int32_t SHGetWindowFlags(WindowId window)
{
    Entry* entry = find(window);
    // The flags are 16 bits unsigned, so a real value lies between 0 and 65535 and cannot be
    // confused with -1.
    return entry ? entry->info.flags : -1;
}

int32_t SHGetWindowInfo(WindowId window, WindowInfo* out)
{
    Entry* entry = find(window);
    if (!entry)
        return 0;
    *out = entry->info;
    return 1;
}

// Returns the handler's answer, or 0 when there is no entry or no handler; a caller cannot tell
// these from a handler that answered 0.
int32_t SHSendWindowEvent(WindowId window, int32_t event, Param p1, Param p2)
{
    // no_window stands for the active window here. If none is active either, find fails and the
    // event is dropped.
    if (window == no_window && host::desktop())
        window = host::desktop()->active_window();
    Entry* entry = find(window);
    if (!entry || !entry->handler)
        return 0;
    WindowHandler handler = entry->handler;
    WindowInfo info = entry->info; // the handler may dispose of the window, entry and all
    PortGuard port(window);
    return handler(window, info, event, p1, p2);
}

int32_t SHSendActiveWindowEvent(int32_t event, Param p1, Param p2)
{
    WindowId active = OSGetActiveWindow();
    return active == no_window ? 0 : SHSendWindowEvent(active, event, p1, p2);
}

void SHBroadcastIdle(Param p1, Param p2)
{
    // The ids are collected first because a handler may create or dispose of windows, which could
    // move the vector during the loop. A window disposed of meanwhile is skipped by the lookup,
    // and one created meanwhile gets no idle event in this round.
    std::vector<WindowId> windows;
    for (const Entry& entry : table.entries)
        if (entry.window != no_window)
            windows.push_back(entry.window);
    for (WindowId window : windows)
        (void)SHSendWindowEvent(window, window_event_idle, p1, p2);
}

// Only leaves a request, which shell_control_event carries out once the handler has returned, so
// the window is not closed underneath its own handler.
void SHCloseAfterCommand(Param value)
{
    table.close_after_command = true;
    table.close_value = value;
}

int32_t SHIsModalWindow(WindowId window)
{
    Entry* entry = find(window);
    return entry && (entry->info.flags & window_modal) ? 1 : 0;
}

// Returns the other active window when there is one, and then leaves the activation alone;
// otherwise activates the window and returns no_window.
WindowId SHShowWindow(WindowId window, bool show)
{
    host::Desktop* desktop = host::desktop();
    desktop->show_window(window, show);
    if (!show)
        return no_window;
    WindowId active = desktop->active_window();
    if (active != no_window && active != window)
        return active;
    desktop->activate_window(window);
    return no_window;
}

void SHSelectWindow(WindowId window)
{
    host::Desktop* desktop = host::desktop();
    Entry* entry = find(window);
    // A window without an entry, or a palette without a select procedure, is only raised; the
    // active window is left to the desktop.
    if (!entry || (!entry->select && (entry->info.flags & window_palette)))
        desktop->raise_window(window);
    else if (!entry->select)
        desktop->activate_window(window);
    else if (entry->select == select_beeps)
        desktop->beep();
    else
        entry->select(window, entry->info.tag);
}

WindowId OSCreateWindow(const host::Rect& rect, std::string_view title, uint32_t attributes, Tag tag,
                        WindowHandler handler, Param data, Param context, WindowId after)
{
    return OSCreateWindowWithBackColor(rect, title, attributes, tag, handler, data, context, after, nullptr);
}

WindowId OSCreateWindowWithBackColor(const host::Rect& rect, std::string_view title, uint32_t attributes,
                                     Tag tag, WindowHandler handler, Param data, Param context,
                                     WindowId after, const int64_t* back_colour)
{
    host::Desktop* desktop = host::desktop();
    WindowId window = new_window_id();
    host::WindowSpec spec = window_spec(rect, title, attributes, after, back_colour);
    // Nothing is registered yet, so a failure needs no undoing; the id is simply used up.
    if (!desktop->create_window(window, spec))
        return no_window;
    // The entry must exist before the created event, since events are delivered by lookup.
    register_entry(window, handler, tag, data, context, entry_flags(attributes), spec.background);
    (void)SHSendWindowEvent(window, window_event_created, 0, 0);
    // The handler may have disposed of the window during the created event, so the entry is looked
    // up again before activation is reported.
    if (find(window) && desktop->top_window() == window)
        (void)SHSendWindowEvent(window, window_event_activate, 1, 1);
    return window;
}

// Removing the entry first means that events raised while the host window is being destroyed find
// no handler.
void OSDisposeWindow(WindowId window)
{
    if (window == no_window)
        return;
    (void)SHRemoveWindowEntry(window);
    if (host::Desktop* desktop = host::desktop())
        desktop->destroy_window(window);
}

WindowId OSGetActiveWindow()
{
    return host::desktop() ? host::desktop()->active_window() : no_window;
}

void OSMaximizeWindow(WindowId window)
{
    host::desktop()->maximize_window(window);
}

void OSGetDesktopRect(host::Rect* rect, int32_t /*flags*/)
{
    // The menu bar lies outside the document area here, so there is no height to add.
    *rect = host::desktop()->desktop_rect();
}

int64_t OSSetWindowExtraBackColor(WindowId window, const int64_t* colour)
{
    Entry* entry = find(window);
    if (!entry)
        return -1;
    // The entry's copy is what lets the previous colour be returned. A null colour stores -1,
    // meaning none.
    int64_t previous = entry->background;
    entry->background = colour ? *colour : -1;
    host::desktop()->set_window_background(window, entry->background);
    return previous;
}

// Acts only on palettes and only when map is nonzero. The palette bit becomes the system menu bit
// and the low 16 bits go up by 64, wrapping within 16 bits, unless they are 13. For example,
// 0x80005 becomes 0x20045.
void SHMapAttributes(uint32_t* attributes, int32_t map)
{
    if (!map || !(*attributes & attr_palette))
        return;
    uint32_t kind = *attributes & 0xFFFF;
    *attributes = (*attributes & ~attr_palette & ~0xFFFFu) | attr_system_menu;
    *attributes |= kind == 13 ? kind : (kind + 64) & 0xFFFF;
}

void shell_paint(WindowId window, const host::Rect& area)
{
    Entry* entry = find(window);
    if (!entry)
        return;
    AppRecord& app = app_record();
    app.shell_flags |= shell_painting;
    app.paint_rect = area;
    // Lives on the stack, so the handler may use the pointer it gets only during the event.
    PaintInfo paint{area};
    (void)SHSendWindowEvent(window, window_event_paint, param_of(&paint), 0);
    app.shell_flags &= ~shell_painting;
    // Looked up again because painting may have disposed of the window or moved the table.
    entry = find(window);
    if (entry && !entry->activated) {
        // Set before sending, so a paint that arrives inside the activate handler does not
        // announce the first activation again.
        entry->activated = true;
        (void)SHSendWindowEvent(window, window_event_activate, 1, 1);
    }
}

// True means the handler refused by answering nonzero, and the window stays. A window without a
// handler cannot refuse.
bool shell_close(WindowId window)
{
    Entry* entry = find(window);
    if (entry && entry->handler && SHSendWindowEvent(window, window_event_close, 0, 0) != 0)
        return true;
    OSDisposeWindow(window);
    return false;
}

void shell_activate(WindowId window, bool active)
{
    (void)SHSendWindowEvent(window, window_event_activate, 0, active ? 1 : 0);
}

void shell_resized(WindowId window, int32_t kind, int32_t width, int32_t height)
{
    // Height goes in the upper half and width in the lower, each cut to 16 bits: 640 by 480 packs
    // to 0x01E00280.
    Param packed = static_cast<Param>((static_cast<uint32_t>(height) & 0xFFFF) << 16 |
                                      (static_cast<uint32_t>(width) & 0xFFFF));
    (void)SHSendWindowEvent(window, window_event_size, kind, packed);
}

void shell_destroyed(WindowId window)
{
    (void)SHRemoveWindowEntry(window);
}

Param shell_control_event(WindowId window, Param p1, ControlNotification& note)
{
    // Cleared first so that a request left over from some other event cannot close this window.
    table.close_after_command = false;
    (void)SHSendWindowEvent(window, window_event_control, p1, param_of(&note));
    if (table.close_after_command) {
        // Cleared before closing, because the close event runs handler code that may make requests
        // of its own.
        table.close_after_command = false;
        (void)shell_close(window);
    }
    return note.handled ? note.result : 0;
}

WindowId new_window_id()
{
    return static_cast<WindowId>(++table.next_id);
}

int32_t window_count()
{
    return table.windows;
}

// Counts free slots too. Removal never shrinks the vector, so this falls back to 64 only when the
// table is made anew.
int32_t window_table_capacity()
{
    return static_cast<int32_t>(table.entries.size());
}

} // namespace velto
