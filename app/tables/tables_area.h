#pragma once
// The configuration tables' cards, registered with the card machinery so
// that each table opens from its menu item.

namespace velto {

void register_tables_area();
void register_user_rights_card();

} // namespace velto
