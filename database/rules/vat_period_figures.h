#pragma once
// The status record's VAT figures of the open period, worked out when it is read.

#include "database/rules/rule.h"

namespace velto::db {

[[nodiscard]] Result fill_vat_period_figures(RuleStore& store, Bytes& status);

} // namespace velto::db
