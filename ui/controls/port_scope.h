#pragma once
// Makes a control's window the port for one scope, whatever port was current.

#include "platform/host/draw.h"

namespace velto {

class PortScope
{
public:
    explicit PortScope(WindowId window) { OSSetWindowPort(window, &port_); }
    ~PortScope() { OSReleaseWindowPort(&port_); }
    PortScope(const PortScope&) = delete;
    PortScope& operator=(const PortScope&) = delete;

private:
    PortRecord port_;
};

} // namespace velto
