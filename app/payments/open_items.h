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

// The sign a movement row's causal gives the item: +1 adds, -1 subtracts, 0 for a causal that does
// neither or names nothing. A causal that could not be read leaves its failure in `error`, which a
// print or a write refuses on rather than take the row as adding.
struct ItemRowSign
{
    int sign = 0;
    Result error = 0;
};
ItemRowSign item_row_sign(std::string_view causal_code);

} // namespace velto
