#pragma once
// The commission list: the commissions of a period agent by agent, a line a
// commission row or a line a document, each agent closed by its totals and
// its average rate. The final run lists every agent and, once the user says
// so, adds their totals to the agents' cards and moves the date of the last
// final list on to the latest document it listed. "$$$$" as the first agent
// lists instead the margin of each commission row, customer by customer.

#include "business/record_filter.h"
#include "platform/core/error.h"
#include "platform/dates/day_number.h"

#include <string>

namespace velto {

struct CommissionListOptions
{
    bool detailed = true; // a line a commission row; else a line a document
    bool final_run = false;
    DayNumber from, to;                     // a null `to` has no end
    std::string from_agent, to_agent;       // blank: no limit; ignored by the final run
    std::string from_category, to_category; // likewise
    const business::SelectionFilter* extra = nullptr;
};

inline constexpr std::string_view margin_list_agent = "$$$$";

Result print_commission_list(const CommissionListOptions& options);

// The window of the list, "Lista Provvigioni".
void register_commission_list_window();

} // namespace velto
