#pragma once
// Open items: what an accounting causal may do to them.

#include "platform/core/error.h"

#include <cstdint>
#include <string_view>

namespace velto {

// Where a causal stands on an open item: in its header it must open one, in a
// movement row it must add to or take from one. A row's sign goes to `sign`:
// +1 adds, -1 subtracts; it is 0 whenever the causal exists.
[[nodiscard]] Result check_pa_causal(std::string_view causal_code, bool header, int* sign = nullptr);

} // namespace velto
