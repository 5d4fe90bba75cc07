#include "app/print/print_window.h"

#include "app/print/extra_selections.h"
#include "app/print/print_state.h"
#include "app/shell/window_members.h"
#include "platform/shell/key_characters.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"

namespace velto {

namespace {

constexpr Tag extra_button("otbt"), extra_mark("ACTI");

void close_window(const PrintWindow& kind)
{
    (void)close_wcda_window(kind.member);
}

void print_from_window(const PrintWindow& kind, WindowId window, FormRecord* form)
{
    FormDataResult checked;
    if (failed(FMGetFormData(window, form, &checked)))
        return;
    kind.print(window, form);
    if (take_pending_close(kind.report))
        close_window(kind);
}

} // namespace

int32_t print_window_event(const PrintWindow& kind, WindowId window, FormRecord* form, Tag control,
                           int32_t event, Param value)
{
    switch (event) {
    case form_event_key:
        if (value != char_escape)
            return 0;
        close_window(kind);
        return 1;
    case form_event_close:
        return defer_close_while_printing(kind.report) ? 1 : 0;
    case form_event_layout:
        if (kind.extra)
            (void)add_extra_selection(kind.report);
        return 0;
    case form_event_opened:
        kind.opened(window, form);
        return 0;
    case form_event_idle:
        if (kind.extra)
            (void)FMSendItemMessage(window, form, extra_mark,
                                    has_extra_conditions(kind.report) ? WShow : WHide, 0, 0);
        return 0;
    case form_event_closed:
        if (kind.extra)
            (void)drop_extra_selection(kind.report);
        return 0;
    case form_event_action:
        if (control == extra_button && kind.extra)
            (void)open_extra_selection(kind.report);
        else if (control == kind.buttons && value == kind.print_button)
            print_from_window(kind, window, form);
        else if (control == kind.buttons && value == kind.cancel_button)
            close_window(kind);
        return 0;
    default:
        return 0;
    }
}

} // namespace velto
