#include "app/tables/tables_area.h"

#include "app/tables/table_register.h"

namespace velto {

void register_tables_area()
{
    register_code_tables();
    register_rule_tables();
    register_accounting_tables();
    register_goods_tables();
    register_vat_tables();
}

} // namespace velto
