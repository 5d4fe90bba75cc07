#include "database/rules/accounting.h"

#include "database/rules/account_rules.h"
#include "database/rules/journal_entry_rule.h"
#include "records/customer_supplier.h"
#include "records/journal_entry.h"
#include "records/ledger_account.h"

namespace velto::db {

void add_accounting_rules(RuleTable& rules)
{
    std::vector<std::unique_ptr<EntryEffect>> entry_effects; // open items and deferred VAT join here
    rules.add(JournalEntry::tag, std::make_unique<JournalEntryRule>(std::move(entry_effects)));
    rules.add(LedgerAccount::tag, ledger_account_rule());
    rules.add(CustomerSupplier::tag, party_rule());
}

} // namespace velto::db
