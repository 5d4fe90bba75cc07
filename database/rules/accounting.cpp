#include "database/rules/accounting.h"

namespace velto::db {

void add_accounting_rules(RuleTable& /*rules*/)
{
    // Each archive's rule is added here as it is written.
}

} // namespace velto::db
