#include "database/rules/accounting.h"

#include "database/rules/open_items.h"
#include "records/bill.h"
#include "records/fee_or_payment.h"

namespace velto::db {

void add_accounting_rules(RuleTable& rules)
{
    // The journal entry rule runs make_item_effects() after its own rows.
    rules.add(OpenItem::tag, make_open_item_rule());
    rules.add(DeferredVat::tag, make_deferred_vat_rule());
    rules.add(Bill::tag, make_bill_rule());
    rules.add(FeeOrPayment::tag, make_fee_payment_rule());
    watch_exposure(rules);
}

} // namespace velto::db
