#pragma once
// Fixed assets and the relevant VAT operations reported to the tax agency.

namespace velto {

void register_assets_area();
void register_asset_card();
void register_relevant_operation_card();

} // namespace velto
