#pragma once
// The tables' registrations, by the files that hold their rules.

#include "app/tables/table_card.h"

#include <string_view>

namespace velto {

template <class Master, class Page>
void register_table(TableCard<Master, Page>& card)
{
    register_card_handler(Master::tag, card, Master::caption);
}

// Tables whose only rule is a new code not yet in the table.
void register_code_tables();
// Tables whose fields derive, lock or look up others.
void register_rule_tables();
// The company, payment terms, VAT registers, accounting causals, EU balance items.
void register_accounting_tables();
// Product categories, document types, commission categories, the combined nomenclature.
void register_goods_tables();
// The tables the VAT procedures keep.
void register_vat_tables();

} // namespace velto
