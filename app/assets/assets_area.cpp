#include "app/assets/assets_area.h"

#include "app/assets/asset_card.h"

namespace velto {

void register_assets_area()
{
    register_asset_card();
    register_relevant_operation_card();
}

} // namespace velto
