#pragma once
// "Partite Aperte": the card of an open item, with its due dates and the
// payments and charges on its document.

namespace velto {

void register_open_item_card();

} // namespace velto
