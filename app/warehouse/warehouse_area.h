#pragma once
// The warehouse's windows beside its cards, registered with the shell before a company opens.

namespace velto {

void register_warehouse_area();

} // namespace velto
