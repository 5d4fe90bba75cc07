#pragma once
// The real desktop, on Qt. Returns null, having said why in one line on
// standard error, when there is no screen to show the program on.

#include "platform/host/desktop.h"

#include <memory>

namespace velto::host {

std::unique_ptr<Desktop> make_qt_desktop(int& argc, char** argv);

} // namespace velto::host
