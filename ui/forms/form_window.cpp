/*
 * Turns what happens to a form window into item messages and form procedure calls.
 * FMFormWindowHandler runs the filters, finds the form through the window's data word and hands
 * the event to handle_event, which sends it to the items, the procedure or both. A callback may
 * dispose of the form meanwhile, so form_alive is asked again before the form is read after such a
 * call. Closing works through close_request, which close_asked sets or clears and the handler acts
 * on once the event is done.
 */
#include "ui/forms/form_window.h"

#include "platform/host/desktop.h"
#include "platform/host/draw.h"
#include "ui/forms/form_filters.h"
#include "ui/forms/item_dispatch.h"

#include <utility>

namespace velto {

FormRecord* FMWindowForm(WindowId window)
{
    WindowInfo info;
    if (!SHGetWindowInfo(window, &info))
        return nullptr;
    auto* form = reinterpret_cast<FormRecord*>(info.data);
    return form_alive(form) ? form : nullptr;
}

namespace {

int32_t popup_command_id = 0;

// Only the background is erased: the items paint their own rectangles.
void paint(WindowId window, FormRecord* form, Param p1)
{
    DrawObject background = OSNewRectRgn(nullptr);
    FMFormBackgroundRegion(form, 0, background);
    OSEraseRgn(background);
    OSDeleteObject(background);
    (void)FMSendItemMessage(window, form, 0, WUpdate, p1, 0);
}

// The user's close (p1 0) marks the form; a procedure that answers non-zero keeps the window.
int32_t close_asked(WindowId window, FormRecord* form, Param p1)
{
    // The mark goes on before the procedure is asked, so an answer of 0 leaves it at -1 for
    // FMFormWindowHandler to act on. Without a procedure nobody can refuse, and the mark stays
    // too.
    if (p1 == 0)
        form->close_request = -1;
    if (!form->callback) {
        host::desktop()->beep();
        return 0;
    }
    int32_t answer = form->callback(window, form, nullptr, close_event_tag, form_event_close, 0, 0);
    if (answer != 0 && form_alive(form))
        form->close_request = 0;
    return answer;
}

void preferred_rect(WindowId window, FormRecord* form, Param p2)
{
    auto* placement = pointer_of<host::Rect>(p2);
    host::Rect desk = host::desktop()->desktop_rect();
    // rects[0] starts empty for the procedure to fill in, and rects[1] offers the desktop less 10
    // on each side: 0, 0, 1000, 800 gives 10, 10, 990, 790. An answer left empty keeps the
    // caller's placement.
    Rect rects[2] = {{}, {desk.left + 10, desk.top + 10, desk.right - 10, desk.bottom - 10}};
    (void)FMCallFormProc(window, form, form_event_preferred_rect, 0, param_of(rects));
    if (placement && !rects[0].empty())
        *placement = {rects[0].left, rects[0].top, rects[0].right, rects[0].bottom};
}

int32_t control_item(WindowId window, FormRecord* form, Param p1, ControlNotification* note)
{
    // With a base of 100, id 102 picks map entry 2, and id 99 gives -1 and is dropped. entry.item
    // counts from 0 but form->item from 1, hence the + 1 below.
    int32_t id = note && note->lparam == 0 ? FMGetPopupCommandId() : static_cast<int32_t>(p1 & 0xFFFF);
    int32_t index = id - form->base_control_id;
    if (index < 0 || static_cast<size_t>(index) >= form->control_map.size())
        return 0;
    const ControlMapEntry& entry = form->control_map[static_cast<size_t>(index)];
    FormItem* item = form->item(entry.item + 1);
    if (!item)
        return 0;
    return FMCallItemHandler(window, form, item, WWinCommand, entry.part, param_of(note));
}

int32_t handle_event(WindowId window, FormRecord* form, int32_t event, Param p1, Param p2)
{
    switch (event) {
    case window_event_paint:
        paint(window, form, p1);
        return 0;
    case window_event_mouse_down:
    case window_event_key:
    case 3:
    case window_event_activate:
    case window_event_idle:
    case 12:
    case window_event_wheel:
    case window_event_edit_key:
    case window_event_undo:
    case window_event_cut:
    case window_event_copy:
    case window_event_paste:
    case window_event_clear:
    case window_event_duplicate:
        // The event number is passed on unchanged as the item message, so the two numberings must
        // agree for these cases.
        return FMSendItemMessage(window, form, 0, event, p1, p2);
    case 8:
    case window_event_size:
        return FMSendItemMessage(window, form, 0, WResize, p1, p2);
    case window_event_preferred_rect:
        preferred_rect(window, form, p2);
        return 0;
    case form_event_moved:
        (void)FMCallFormProc(window, form, form_event_moved, p1, p2);
        return form_alive(form) ? FMSendItemMessage(window, form, 0, WMoved, p1, p2) : 0;
    case window_event_close:
        return close_asked(window, form, p1);
    case window_event_control:
        return control_item(window, form, p1, pointer_of<ControlNotification>(p2));
    default:
        if (event == window_event_timer || event >= WFirstKindMessage)
            return FMCallFormProc(window, form, event, p1, p2);
        return 0;
    }
}

} // namespace

int32_t FMFormWindowHandler(WindowId window, const WindowInfo& info, int32_t event, Param p1, Param p2)
{
    run_form_filters(window, info, event, &p1, &p2);
    FormRecord* form = FMWindowForm(window);
    if (!form)
        return 0;
    // Only a close request that appears during this event disposes of the form; one set earlier,
    // or a non-zero info.context, leaves it standing.
    int16_t close_before = form->close_request;
    int32_t answer = handle_event(window, form, event, p1, p2);
    if (event == window_event_close && answer != 0)
        return answer;
    // The event may have disposed of the form itself; then nothing is left to do.
    if (form_alive(form) && close_before == 0 && form->close_request != 0 && info.context == 0)
        FMDisposeForm(window, form);
    return 0;
}

Result FMGetFormData(WindowId window, FormRecord* form, FormDataResult* result)
{
    // Without a result record a refusing grid puts the caret on its field.
    if (result)
        *result = FormDataResult{};
    int32_t error = 0;
    // A negative walk answer skips the procedure, which otherwise gets the same two pointers and
    // can still set the error returned.
    int32_t walked = FMSendItemMessage(window, form, 0, WGet, param_of(&error), param_of(result));
    if (walked >= 0 && form_alive(form))
        (void)FMCallFormProc(window, form, form_event_data_collected, param_of(&error), param_of(result));
    return error;
}

int32_t FMSetFormResult(FormRecord* form, int32_t value)
{
    return std::exchange(form->result, value);
}

int32_t FMGetFormResult(const FormRecord* form)
{
    return form->result;
}

FormMessageHook FMSetFormMessageHook(FormRecord* form, FormMessageHook hook)
{
    return std::exchange(form->message_hook, hook);
}

void set_popup_command_id(int32_t id)
{
    popup_command_id = id;
}

int32_t FMGetPopupCommandId()
{
    return popup_command_id;
}

} // namespace velto
