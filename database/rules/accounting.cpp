/*
 * Enters the accounting rules in the table it is given, under the tag of the record each one
 * governs. Journal entries get a rule built with the item effects, through which an entry also
 * keeps open items and deferred VAT up to date. Besides the rules for single tags it adds the
 * exposure watch, the in-use rules and two hooks: one fills VAT period figures when the status is
 * read, the other settles balances after a carry-forward.
 */
#include "database/rules/accounting.h"

#include "database/rules/account_rules.h"
#include "database/rules/carry_forward.h"
#include "database/rules/cost_centre_movement_rule.h"
#include "database/rules/fee_payment_rule.h"
#include "database/rules/in_use_rules.h"
#include "database/rules/journal_entry_rule.h"
#include "database/rules/open_items.h"
#include "database/rules/vat_period_figures.h"
#include "records/bill.h"
#include "records/cost_centre_movement.h"
#include "records/customer_supplier.h"
#include "records/deferred_vat.h"
#include "records/deferred_vat_row.h"
#include "records/fee_or_payment.h"
#include "records/fixed_codes.h"
#include "records/journal_entry.h"
#include "records/ledger_account.h"
#include "records/open_item.h"
#include "records/vat_register.h"

namespace velto::db {

void add_accounting_rules(RuleTable& rules)
{
    rules.add(JournalEntry::tag, std::make_unique<JournalEntryRule>(make_item_effects()));
    rules.add(LedgerAccount::tag, ledger_account_rule());
    rules.add(CustomerSupplier::tag, party_rule());
    rules.add(OpenItem::tag, make_open_item_rule());
    rules.add(DeferredVat::tag, make_deferred_vat_rule());
    rules.add(Bill::tag, make_bill_rule());
    rules.add(FeeOrPayment::tag, fee_payment_rule());
    rules.add(CostCentreMovement::tag, cost_centre_movement_rule());
    watch_exposure(rules);
    add_in_use_rules(rules);
    rules.on_status_read({{JournalEntry::tag, DeferredVat::tag, DeferredVatRow::tag, VatRegister::tag},
                          fill_vat_period_figures});
    // This is a bit mask, not a position: the settling runs when the bit of value 2 is cleared.
    constexpr uint32_t accounts_carried_forward = 0x2;
    rules.on_flag_cleared(accounts_carried_forward, settle_after_carry_forward);
}

} // namespace velto::db
