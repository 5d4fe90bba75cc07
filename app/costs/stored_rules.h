#pragma once
// Allocation rules as the company keeps them, turned into allocation rows.

#include "app/costs/allocations.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

struct StoredShare
{
    std::string cost_centre_code;
    std::string cost_centre_description;
    Percent share;
};

// The rule's centres in row order, with their descriptions; none when the
// rule does not exist.
std::optional<std::vector<StoredShare>> read_rule_shares(std::string_view rule_code);

// The rule's rows appended for `amount`; false when the rule does not exist.
bool expand_stored_rule(Allocation& allocation, std::string_view rule_code, const Amount& amount,
                        std::string_view account, DayNumber date);

} // namespace velto
