#pragma once
// The rules the tables' field checks share or that need a read of their own.

#include "platform/core/error.h"
#include "platform/dates/day_number.h"
#include "records/company.h"

#include <optional>
#include <string_view>

namespace velto {

// A fiscal year: an end before its start, or a span of more than 23 month changes, is refused.
[[nodiscard]] Result check_period_span(DayNumber start, DayNumber end);
// The open company's record as stored now, for a card's preset: a read that failed is reported
// and gives none, never the copy kept since opening.
std::optional<Company> shown_company_record();
// A causal's proposed account is a sub-account; one that moves on the other side is only a warning.
[[nodiscard]] Result check_proposed_account(std::string_view account, bool debit);
// An EU balance item's code: as many dotted levels as its level, each upper level on file.
[[nodiscard]] Result check_eu_item_code(std::string_view code, int level);

} // namespace velto
