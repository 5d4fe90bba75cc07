#pragma once
// What every window that prints what its fields hold does alike: Esc and the
// cancel button close it, the print button prints once the fields accept their
// values, and a close asked for while its print runs waits for the print to end.
//
//     constexpr PrintWindow headers{.report = Tag("INTE"), .member = register_headers_member,
//                                   .buttons = ritem::buts, .cancel_button = ritem::annu_button,
//                                   .print_button = ritem::stam_button, .opened = load, .print = print};
//     return print_window_event(headers, window, form, control, event, value);

#include "platform/core/tag.h"
#include "ui/forms/form.h"

#include <cstdint>

namespace velto {

struct PrintWindow
{
    Tag report;         // its print, whose busy state a close waits for
    int32_t member = 0; // the member whose window it is
    Tag buttons;        // the bar, whose presses are its buttons' positions
    uint32_t cancel_button = 0, print_button = 0;
    void (*opened)(WindowId, FormRecord*) = nullptr;
    void (*print)(WindowId, FormRecord*) = nullptr; // what the form holds, its fields accepted
    // "Altre Opzioni" (otbt) opens the report's extra selection, which lives
    // as long as the window; ACTI shows while it holds conditions.
    bool extra = false;
};

// The window procedure's answer to the event.
int32_t print_window_event(const PrintWindow& kind, WindowId window, FormRecord* form, Tag control,
                           int32_t event, Param value);

} // namespace velto
