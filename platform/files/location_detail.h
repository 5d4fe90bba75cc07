#pragma once
// Shared by the location sources.

#include "platform/files/location.h"

namespace velto {

// The registered container operations, or null.
const ContainerOps* container_ops();

} // namespace velto
