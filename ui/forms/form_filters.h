#pragma once
// Form filters: functions that see every event of every form window first.

#include "platform/core/error.h"
#include "platform/shell/window_table.h"

namespace velto {

// A negative answer ends the chain; the event is handled all the same.
using FormFilter = int32_t (*)(WindowId window, const WindowInfo& info, int32_t event, Param* p1, Param* p2);

Result FMAddFormFilter(FormFilter filter);
Result FMRemoveFormFilter(FormFilter filter);
void run_form_filters(WindowId window, const WindowInfo& info, int32_t event, Param* p1, Param* p2);
void clear_form_filters();

} // namespace velto
