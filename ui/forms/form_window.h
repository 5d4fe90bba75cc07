#pragma once
// The form window: the window handler that turns a form window's events into
// item messages and form procedure events, the close protocol, collecting a
// form's values, and the modal result word.

#include "platform/shell/window_table.h"
#include "ui/forms/form.h"

namespace velto {

int32_t FMFormWindowHandler(WindowId window, const WindowInfo& info, int32_t event, Param p1, Param p2);

// The live form a form window shows; none for another window or a form being torn down.
FormRecord* FMWindowForm(WindowId window);

// Asks for a window's preferred placement (event 13); p2 points to one of these.
inline constexpr int32_t window_event_preferred_rect = 13;

// What an item that refuses its value reports.
struct FormDataResult
{
    int32_t error = 0;
    Tag item;
    int32_t field = 0;
};
Result FMGetFormData(WindowId window, FormRecord* form, FormDataResult* result);

int32_t FMSetFormResult(FormRecord* form, int32_t value);
int32_t FMGetFormResult(const FormRecord* form);
FormMessageHook FMSetFormMessageHook(FormRecord* form, FormMessageHook hook);

// The command id of the popup field whose menu opened last: a menu command
// without a control reaches that field.
void set_popup_command_id(int32_t id);
int32_t FMGetPopupCommandId();

} // namespace velto
