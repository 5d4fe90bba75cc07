#pragma once
// The demonstration company's sales and VAT books: the year's sales made
// through its documents (demo_sales.h), then every month up to the last one
// before the demo's day printed in final form on each VAT register, and
// settled in final form, through the program's own procedures, so that its
// registers, progressives and settlements are those a person would have made.

#include "platform/core/error.h"
#include "platform/dates/day_number.h"

#include <string>

namespace velto::demo {

// The archive at `path`, closed, made by make_demo_archive. `dictionary` is
// the program's data dictionary; the prints go into files under `scratch`,
// which the caller removes.
[[nodiscard]] Result settle_demo_vat(const std::string& path, DayNumber until, const std::string& dictionary,
                                     const std::string& scratch);

} // namespace velto::demo
