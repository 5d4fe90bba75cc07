#pragma once
// Fixed assets and the relevant VAT operations reported to the tax agency.

namespace velto {

void register_assets_area();

} // namespace velto
