#include "app/shell/box_window.h"

#include "app/shell/desk.h"
#include "app/shell/version_box.h"
#include "app/shell/window_routines.h"
#include "platform/core/memory.h"
#include "platform/host/bitmaps.h"
#include "platform/host/desktop.h"
#include "platform/host/draw.h"
#include "platform/host/text_draw.h"
#include "platform/shell/app.h"
#include "platform/shell/resources.h"
#include "platform/shell/window_table.h"
#include "ui/forms/form_resources.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"

#include <cstring>
#include <utility>

namespace velto {

namespace {

constexpr Tag picture_type("pict");

// What a box keeps for one of its items: a text, or a picture.
struct BoxItemState : ItemState
{
    std::string text;
    OwnedHandle picture;
};

// The boxes up now; the desk steps aside while there is one.
int32_t& boxes_up()
{
    static int32_t count = 0;
    return count;
}

BoxItemState* box_state(FormRecord* form, Tag tag, bool make)
{
    FormItem* item = form_alive(form) ? FMGetItemRecord(form, tag) : nullptr;
    if (!item)
        return nullptr;
    if (auto* state = dynamic_cast<BoxItemState*>(item->state.get()))
        return state;
    if (!make || item->state)
        return nullptr;
    auto state = std::make_shared<BoxItemState>();
    item->state = state;
    return state.get();
}

void redraw_item(WindowId window, FormRecord* form, Tag tag)
{
    if (FormItem* item = FMGetItemRecord(form, tag))
        (void)OSInvalidateRect(window, &item->rect, invalidate | invalidate_erase);
}

MemHandle load_picture(int32_t id)
{
    const ProgramResource* found = OSLoadResource(picture_type, id, nullptr);
    if (!found || found->bytes.empty())
        return null_handle;
    MemHandle handle = MHAllocHandle(found->bytes.size());
    if (is_null(handle))
        return null_handle;
    HandleLock lock(handle);
    std::memcpy(lock.get<char>(), found->bytes.data(), found->bytes.size());
    return handle;
}

void draw_box_item(FormItem* item, BoxItemState& state)
{
    if (!is_null(state.picture.get()))
        (void)OSDrawPicture(state.picture.get(), item->rect, nullptr, 0);
    else if (!state.text.empty())
        OSDrawTextBox(state.text, item->rect, box_keep_background);
}

void draw_box_items(WindowId window)
{
    FormRecord* form = FMWindowForm(window);
    if (!form)
        return;
    for (FormItem& item : form->items)
        if (auto* state = dynamic_cast<BoxItemState*>(item.state.get()); state && !item.has(item_hidden))
            draw_box_item(&item, *state);
}

// The form draws itself, then the box draws what it keeps over its items.
int32_t box_window_handler(WindowId window, const WindowInfo& info, int32_t event, Param p1, Param p2)
{
    int32_t answer = FMFormWindowHandler(window, info, event, p1, p2);
    if (event == window_event_paint)
        draw_box_items(window);
    return answer;
}

host::Rect described_rect(const WindowDesc& desc, const BoxSpec& spec)
{
    if (spec.rect.width() > 0 && spec.rect.height() > 0)
        return spec.rect;
    host::Rect rect{0, 0, desc.rect.width(), desc.rect.height()};
    place_window_rect(rect, spec.top, 0);
    return rect;
}

} // namespace

bool BoxWindow::open(const BoxSpec& spec)
{
    close();
    WindowDesc desc;
    if (FMLoadWindowDesc(spec.window_id, &desc) < 0 || !host::desktop())
        return false;
    int64_t background = std_color(desc.background < 0 ? 10 : desc.background);
    // The version box floats above every document window: left up, it would hide the box and its buttons.
    close_version_box();
    // Read before the box exists: a box made visible is at once the active window.
    WindowId previous = OSGetActiveWindow();
    window_ = OSCreateWindowWithBackColor(described_rect(desc, spec), desc.title, desc.attributes, desc.tag,
                                          nullptr, 0, 0, no_window, &background);
    if (window_ == no_window)
        return false;
    form_ = FMCreateForm(FMLoadFormTemplate(desc.template_id), window_, nullptr, 0, nullptr, spec.proc,
                         spec.user_value);
    if (!form_) {
        OSDisposeWindow(std::exchange(window_, no_window));
        return false;
    }
    (void)SHSetWindowSlot(window_, slot_handler, param_of(&box_window_handler));
    (void)FMSetFormResult(form_, -1);
    previous_ = previous;
    if (boxes_up()++ == 0)
        (void)hide_desk_window(nullptr);
    menus_locked_ = spec.modal;
    if (menus_locked_)
        lock_menus_except_comp(menus_);
    (void)SHShowWindow(window_, true);
    SHSelectWindow(window_);
    return true;
}

int32_t BoxWindow::answer() const
{
    return form_alive(form_) ? FMGetFormResult(form_) : -1;
}

int32_t BoxWindow::wait(int32_t gone)
{
    while (form_alive(form_) && FMGetFormResult(form_) < 0) {
        // A box closed over this one may leave no window in front: the one waiting takes it back.
        if (OSGetActiveWindow() == no_window)
            SHSelectWindow(window_);
        (void)wait_for_events();
    }
    return form_alive(form_) ? FMGetFormResult(form_) : gone;
}

host::Rect BoxWindow::place() const
{
    return window_ != no_window ? host::desktop()->window_rect(window_) : host::Rect{};
}

void BoxWindow::close()
{
    if (window_ == no_window)
        return;
    WindowId window = std::exchange(window_, no_window);
    FormRecord* form = std::exchange(form_, nullptr);
    if (form_alive(form))
        FMDisposeForm(window, form);
    else
        OSDisposeWindow(window);
    if (std::exchange(menus_locked_, false))
        unlock_menus(menus_);
    // The front goes back to the window on top: the one the box was opened over, or one that
    // opened while it was up, as the preview of a print does. Read before the desk comes back,
    // as the last box brings it back in front.
    WindowId opened_over = std::exchange(previous_, no_window);
    WindowId back = opened_over;
    if (WindowId top = host::desktop()->top_window(); top != no_window)
        back = top;
    if (--boxes_up() == 0)
        (void)show_desk_window(nullptr);
    WindowInfo info;
    // The desk came back in front: the window the box opened over goes before the one opened
    // meanwhile, so that it, not the desk, is in front again when that one closes.
    if (back != opened_over && opened_over != desk_window() && opened_over != no_window &&
        SHGetWindowInfo(opened_over, &info))
        SHSelectWindow(opened_over);
    if (back != no_window && SHGetWindowInfo(back, &info))
        SHSelectWindow(back);
    process_paint_and_activation();
}

void set_box_text(WindowId window, FormRecord* form, Tag item, std::string_view text)
{
    BoxItemState* state = box_state(form, item, true);
    if (!state || state->text == text)
        return;
    state->text = text;
    redraw_item(window, form, item);
}

std::string box_text(FormRecord* form, Tag item)
{
    BoxItemState* state = box_state(form, item, false);
    return state ? state->text : std::string();
}

void set_box_picture(WindowId window, FormRecord* form, Tag item, int32_t picture_id)
{
    if (BoxItemState* state = box_state(form, item, true)) {
        state->picture = OwnedHandle(load_picture(picture_id));
        redraw_item(window, form, item);
    }
}

int32_t boxes_open()
{
    return boxes_up();
}

void process_paint_and_activation()
{
    (void)SHProcessEvents(host::events_paint | host::events_activation);
}

} // namespace velto
