#pragma once
// The tables' registrations, by the files that hold their rules.

#include "app/tables/table_card.h"

#include <string_view>

namespace velto {

template <class Master>
void register_table(TableCard<Master>& card)
{
    register_card_handler(Master::tag, card, Master::caption);
}

// Tables whose only rule is a new code not yet in the table.
void register_code_tables();
// Tables whose fields derive, lock or look up others.
void register_rule_tables();

} // namespace velto
