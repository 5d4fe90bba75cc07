#pragma once
// The allocation of a journal row's account to cost centres: a list of
// rows with a share and a value each, built from a rule and kept in step
// with the row's amount. The journal window owns the lists.

#include "business/company_settings.h"
#include "platform/dates/dates.h"
#include "platform/numbers/decimal_value.h"
#include "platform/text/fixed_text.h"

#include <cstdint>
#include <span>
#include <vector>

namespace velto {

// A flag of an allocation row: 1 is no.
inline constexpr int16_t allocation_flag_no = 1;

struct AllocationRow
{
    FixedText<16> cost_centre_code; // blank: an empty row
    FixedText<30> cost_centre_description;
    FixedText<10> account_code;
    Percent share{};
    Amount value{};
    DayNumber valid_from{};
    DayNumber valid_to{};
    int16_t out_of_budget = allocation_flag_no;
    int16_t repeatable = allocation_flag_no;
    DayNumber kept_from{};
    DayNumber kept_to{};
    DayNumber edited_from{};
    DayNumber edited_to{};
    int16_t kept_flag_1 = allocation_flag_no;
    int16_t kept_flag_2 = allocation_flag_no;
    int16_t edited_out_of_budget = allocation_flag_no;
    int16_t edited_repeatable = allocation_flag_no;
    FixedText<8> asset_code;
};

using Allocation = std::vector<AllocationRow>;

// A row of a rule: the centre and its share.
struct RuleShare
{
    std::string_view cost_centre_code;
    std::string_view cost_centre_description;
    Percent share;
};

AllocationRow cleared_allocation_row();

// Appends a row per share, valued over `amount`; the largest first row takes
// what rounding left over. `account` blank leaves the rows without one.
void expand_allocation_rule(const business::CompanySettings& company, Allocation& allocation,
                            std::span<const RuleShare> shares, const Amount& amount, std::string_view account,
                            DayNumber date);

// Every row valued again over a new amount; the rounding left over goes to
// the largest first row only when the shares total exactly 100.
void reallocate_amount(const business::CompanySettings& company, Allocation& allocation,
                       const Amount& amount);

// The sign of (the rows' values - amount); 0 for an empty allocation.
int allocation_differs(const Amount& amount, const Allocation& allocation);

} // namespace velto
