#pragma once
// The windows that export an archive to a text file and import one by hand.

namespace velto {

void register_exchange_windows();

} // namespace velto
