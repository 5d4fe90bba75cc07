#pragma once
// What the starter records must be to stand together: one record where the
// archive keeps one, codes that differ, and codes that name records that exist.

#include "database/starter/starter_data.h"

namespace velto::db::starter {

// Adds a problem for each record that breaks a rule, at its file and line.
void check(Data& data, const std::vector<KnownCode>& known);

} // namespace velto::db::starter
