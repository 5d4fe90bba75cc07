#pragma once
// The lists of the cost-centre archives: the allocation rules or the
// aggregations with their rows, and the movements with their rows and totals.

#include "business/record_filter.h"
#include "platform/core/error.h"
#include "platform/dates/day_number.h"

#include <string>

namespace velto {

inline constexpr int32_t allocation_list_member = 237;
inline constexpr int32_t centre_movement_list_member = 243;

struct AllocationListOptions
{
    bool aggregations = false; // else the allocation rules
    bool by_code = false;      // else by internal number
    int32_t from_number = 0, to_number = 0;
    std::string from_code, to_code;
};

struct CentreMovementListOptions
{
    bool by_date = false; // else by number
    int32_t from_number = 0, to_number = 0;
    DayNumber from, to;
    std::string causal; // the causals that begin with it
    const business::SelectionFilter* extra = nullptr;
};

// 0, print_stopped, or why nothing or not all was printed.
Result print_allocation_list(const AllocationListOptions& options);
Result print_centre_movement_list(const CentreMovementListOptions& options);

void register_centre_list_windows();

} // namespace velto
