#pragma once
// The item kinds of the forms engine: registered once at start, after the
// engine's own table exists (FMRegisterItemTypes).

namespace velto {

// Every kind of this folder, the control items among them.
void register_item_kinds();

} // namespace velto
