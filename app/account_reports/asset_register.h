#pragma once
// The register of depreciable assets ("Registro dei Beni Ammortizzabili"):
// for each asset its purchase and every movement, each depreciation in its
// normal, anticipated and accelerated shares, with the value, the fund, the
// part that can never be depreciated and the residual each line leaves.

#include "app/print/print_run.h"
#include "database/cards.h"
#include "platform/core/error.h"
#include "records/fixed_asset.h"
#include "records/fixed_asset_row.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velto {

struct AssetRegisterOptions
{
    int32_t from_asset = 0, to_asset = 0; // 0: open
    std::string from_category, to_category;
    bool same_page = false;   // the next asset follows on the page, not on a new one
    bool every_asset = false; // sold and eliminated ones too, without movements in the year
};

// "Attivo", "Venduto"...: as the register and the list of the assets name it.
std::string asset_state_name(FixedAsset::State state);

// The cards of `ids` read whole in turn, the print's progress stepping: `visit(card)` answers for
// each, and a card that cannot be read ends them.
template <class Visit>
Result each_asset_card(PrintRun& run, const std::vector<int32_t>& ids, Visit&& visit)
{
    int32_t position = 0;
    for (int32_t id : ids) {
        run.step(++position);
        auto card = db::read_card<FixedAsset, FixedAssetRow>(id);
        if (!card)
            return card.error ? card.error : db::no_record;
        TRY(visit(*card.card));
    }
    return 0;
}

// 0, print_stopped, or why nothing was printed.
Result print_asset_register(const AssetRegisterOptions& options);

void register_asset_register_window();

} // namespace velto
