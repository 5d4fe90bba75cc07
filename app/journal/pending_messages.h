#pragma once
// Messages the entry rules of the server bring with them; until they arrive
// the window names their codes here.

#include "platform/core/error.h"

namespace velto::msg {

inline constexpr Result causal_unfit = -2038;
inline constexpr Result item_handling_changed = -2039;
inline constexpr Result account_not_postable = -2043;
inline constexpr Result summary_account_posted = -2044;
inline constexpr Result party_missing = -2060;
inline constexpr Result party_wrong_side = -2067;
inline constexpr Result register_printed = -2066;
inline constexpr Result entry_in_printed_journal = -2083;
inline constexpr Result vat_period_settled = -2084;
inline constexpr Result previous_year_closed = -2085;
inline constexpr Result entry_generated = -2157;
inline constexpr Result vat_code_missing = -2194;
inline constexpr Result deferred_vat_changed = -2381;

} // namespace velto::msg
