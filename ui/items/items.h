#pragma once
// The item kinds of the forms engine: registered once at start, after the
// engine's own table exists (FMRegisterItemTypes).

namespace velto {

void register_item_kinds();

} // namespace velto
