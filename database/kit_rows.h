#pragma once
// A kit typed on a row becomes the rows of its components: each component's
// quantity in one kit times the kits sold or moved. The kit itself keeps no
// stock, so only its components are posted. Movements, documents and orders
// explode kits here and differ only in the rows they make of the parts.

#include "business/company_settings.h"
#include "records/article.h"
#include "records/kit_component.h"
#include "records/stock_movement_row.h"

#include <optional>
#include <vector>

namespace velto::db {

struct KitPart
{
    KitComponent component;
    std::optional<Article> article; // none when the code names no article any more
    Quantity quantity;              // for all the kits
};

struct ExplodedKit
{
    Article kit;
    std::vector<KitPart> parts; // in the kit's order
};

// The parts of `kits` kits. no_record when the code names no kit.
[[nodiscard]] Result explode_kit(const business::CompanySettings& company, const FixedText<16>& kit_code,
                                 const Quantity& kits, ExplodedKit& exploded);

// The kit's own price of a part, or the article's sale price where the kit gives none.
AmountPair kit_part_price(const business::CompanySettings& company, const KitPart& part);
// The kit row gives no price of its own ("-1").
bool kit_part_has_price(const business::CompanySettings& company, const KitComponent& component);

// The movement rows of the parts, a part no longer an article left out.
[[nodiscard]] Result kit_movement_rows(const business::CompanySettings& company,
                                       const FixedText<16>& kit_code, const Quantity& kits,
                                       std::vector<StockMovementRow>& rows);

} // namespace velto::db
