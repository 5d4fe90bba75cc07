#pragma once
// The exchange files: the change file the server writes beside the open
// archive, the pending exports at the archive's close, and the imports of
// the incoming folders at its open and from the scheduler.

namespace velto {

void register_exchange_area();

} // namespace velto
