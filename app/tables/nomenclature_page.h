#pragma once
// The combined nomenclature's code is four parts of two characters, as many
// as the record's level: the page types them apart, shows the descriptions
// of the levels above, and composes the stored code from them.

#include "app/tables/table_card.h"
#include "records/combined_nomenclature.h"
#include "resources/tables/goods_tables.h"

namespace velto {

TableRules<CombinedNomenclature, CombinedNomenclaturePageBuffer> nomenclature_rules();

} // namespace velto
