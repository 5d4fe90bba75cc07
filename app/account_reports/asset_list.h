#pragma once
// The list of the fixed assets ("Stampa dei Cespiti"): each asset with its
// cost and the residual still to depreciate, by number, description or
// category, a category's assets closed by their subtotal; or their labels.

#include "business/record_filter.h"
#include "platform/core/error.h"

#include <cstdint>
#include <string>

namespace velto {

enum class AssetListOrder : uint8_t
{
    number = 1,
    description = 2,
    category = 3,
};

struct AssetListOptions
{
    bool labels = false;
    AssetListOrder order = AssetListOrder::number;
    uint32_t states = 0xF;                // 1 active, 2 inactive, 4 sold, 8 eliminated
    int32_t from_asset = 0, to_asset = 0; // 0: open
    std::string from_category, to_category;
    const business::SelectionFilter* extra = nullptr;
};

// 0, print_stopped, or why nothing or not all was printed.
Result print_asset_list(const AssetListOptions& options);

void register_asset_list_window();

} // namespace velto
