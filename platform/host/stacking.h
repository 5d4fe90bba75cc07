#pragma once
// Where a window stands among the others, beyond bringing it to the front.

#include "platform/host/window.h"

namespace velto::host {

// The window stays behind every other one, whatever brings it forward: the desk under the documents.
void keep_behind(WindowId window);

} // namespace velto::host
