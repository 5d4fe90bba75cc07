#pragma once
// Allocation rules as the company keeps them, turned into allocation rows.

#include "app/costs/allocations.h"
#include "database/db.h"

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
// rule does not exist, and the failed read in `error`.
db::Found<std::vector<StoredShare>> read_rule_shares(std::string_view rule_code);

// The rule's rows appended for `amount`: 1, or 0 when the rule does not exist, or the failed read.
[[nodiscard]] Result expand_stored_rule(Allocation& allocation, std::string_view rule_code,
                                        const Amount& amount, std::string_view account, DayNumber date);

enum class AccountNature
{
    costs = 1,
    revenues = 2,
};

// A centre given with a journal row, with the value it takes.
struct PresetShare
{
    std::string_view cost_centre_code;
    Amount value;
};

// The rule of an account: the one given, else the one its card names, else
// the account's own code (a rule with an account's code is that account's);
// or the failed read of the account.
[[nodiscard]] Result allocation_rule_of(std::string_view given, std::string_view account, std::string& rule);

// An empty allocation built for an account: from the presets when the first
// names a centre, else from its rule, else from the company's default rule
// for the nature; it stays empty when neither rule exists. A read that fails
// is the answer, and the allocation is not to be used.
[[nodiscard]] Result build_allocation(Allocation& allocation, std::string_view rule_code,
                                      std::string_view account, AccountNature nature,
                                      std::span<const PresetShare> presets, const Amount& amount,
                                      DayNumber date);

} // namespace velto
