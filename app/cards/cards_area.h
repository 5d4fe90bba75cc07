#pragma once
// The card machinery's part of the program: the card window's procedure and
// the card dialogs' in the program's procedure table.

namespace velto {

void register_cards_area();

} // namespace velto
