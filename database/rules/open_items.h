#pragma once
// Open items and deferred VAT: what a journal entry derives of them, the rules
// of their own cards, and the parties' exposure that follows every write of
// an open item, a bill or a fiscal document.

#include "database/rules/entry_effect.h"
#include "database/rules/item_rows.h"
#include "records/deferred_vat.h"
#include "records/deferred_vat_row.h"
#include "records/open_item.h"
#include "records/open_item_row.h"
#include "resources/cards/cards.h"
#include "resources/cards/open_items.h"
#include "resources/shell/accounting_messages.h"

#include <memory>

namespace velto::db {

std::unique_ptr<EntryEffect> make_open_item_effect();
std::unique_ptr<EntryEffect> make_deferred_vat_effect();
// Both, in the order the entry rule runs them.
std::vector<std::unique_ptr<EntryEffect>> make_item_effects();

std::unique_ptr<Rule> make_open_item_rule();
std::unique_ptr<Rule> make_deferred_vat_rule();
std::unique_ptr<Rule> make_bill_rule();
void watch_exposure(RuleTable& rules);

// Total less the subtracting rows plus the others, in both currencies.
AmountPair open_item_balance(const OpenItem& item, const std::vector<OpenItemRow>& rows);
// The VAT less what fell due.
AmountPair deferred_vat_balance(const DeferredVat& record, const std::vector<DeferredVatRow>& rows);

// The record and its rows, its residual recomputed.
Result store_open_item(RuleStore& store, OpenItem& item, const std::vector<StoredRow<OpenItemRow>>& now,
                       const std::vector<OpenItemRow>& rows);
// The same for an item read with its rows: what comes out as it was is not written again.
Result restore_open_item(RuleStore& store, const FoundWithRows<OpenItem, OpenItemRow>& found, OpenItem item,
                         const std::vector<OpenItemRow>& rows);
Result store_deferred_vat(RuleStore& store, DeferredVat& record,
                          const std::vector<StoredRow<DeferredVatRow>>& now,
                          const std::vector<DeferredVatRow>& rows);

} // namespace velto::db
