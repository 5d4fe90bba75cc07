#pragma once
// The single-record windows of the fixed codes and the system status; the
// tables' cards register themselves with the other declared cards.

namespace velto {

void register_tables_area();

} // namespace velto
