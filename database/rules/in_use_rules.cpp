// Tables whose fields the posted entries depend on: while entries use them,
// those fields cannot change, or the entries would read otherwise than they
// were posted.
#include "database/rules/in_use_rules.h"

#include "database/rules/journal_entries.h"
#include "database/rules/ledger.h"
#include "database/rules/rule_records.h"
#include "records/ledger_account.h"
#include "records/vat_code.h"

#include <functional>

namespace velto::db {

namespace {

// Whether any record of the archive passes the test; a whole pass, for the rare edit of a table.
template <typename R>
[[nodiscard]] Result any_record(RuleStore& store, const std::function<bool(const R&)>& test, bool& any)
{
    std::vector<int32_t> ids;
    any = false;
    TRY(store.list(R::tag, 1, {}, ids));
    for (size_t i = 0; i < ids.size() && !any; ++i) {
        R record{};
        TRY(read_record(store, ids[i], record));
        any = test(record);
    }
    return 0;
}

template <typename R>
Result in_use_if(RuleStore& store, const std::function<bool(const R&)>& test)
{
    bool any = false;
    TRY(any_record(store, test, any));
    return any ? msg::fixed_while_in_use : Result{0};
}

template <typename R, size_t N>
Result in_use_by_key(RuleStore& store, const RecordKey<R>& by, const FixedText<N>& code)
{
    bool any = false;
    TRY(any_with_code(store, by, code, any));
    return any ? msg::fixed_while_in_use : Result{0};
}

// The tests of a stored record's change; a new record has nothing to keep.
template <typename R>
class ChangeRule : public Rule
{
public:
    Result check(RuleStore& store, const Card& card, const Card* stored, Checks) final
    {
        return stored ? changed(store, record_of<R>(card.master), record_of<R>(stored->master)) : Result{0};
    }

protected:
    virtual Result changed(RuleStore& store, const R& now, const R& was) = 0;
};

class CausalRule final : public ChangeRule<AccountingCausal>
{
    // Handling and kind decide how its entries were posted.
    Result changed(RuleStore& store, const AccountingCausal& now, const AccountingCausal& was) override
    {
        if (now.open_item_management == was.open_item_management && now.kind == was.kind)
            return 0;
        return in_use_if<JournalEntry>(store, [&](const JournalEntry& entry) {
            return entry.causal_code == was.code || entry.collection_causal_code == was.code;
        });
    }
};

class VatCodeRule final : public ChangeRule<VatCode>
{
    // The list kind decides which of a party's VAT totals its rows fed.
    Result changed(RuleStore& store, const VatCode& now, const VatCode& was) override
    {
        if (now.vat_list_kind == was.vat_list_kind)
            return 0;
        return in_use_if<JournalRow>(store, [&](const JournalRow& row) { return row.vat_code == was.code; });
    }
};

class VatRegisterRule final : public ChangeRule<VatRegister>
{
    // Its kind decides whether its entries are sales or purchases.
    Result changed(RuleStore& store, const VatRegister& now, const VatRegister& was) override
    {
        if (now.kind == was.kind)
            return 0;
        return in_use_by_key(store, JournalEntry::by_vat_register_code_registration_date_vat_protocol,
                             was.code);
    }
};

bool holds_figures(const LedgerAccount& account)
{
    return std::any_of(account.balances.begin(), account.balances.end(), [](const BalanceLine& line) {
        return !line.debit.is_zero() || !line.credit.is_zero();
    });
}

class FixedCodesRule final : public ChangeRule<FixedCodes>
{
    Result changed(RuleStore& store, const FixedCodes& now, const FixedCodes& was) override
    {
        TRY(check_opening_causal(store, was, now));
        for (int position = 1; position <= 10; ++position)
            TRY(check_summary(store, summary_account_code(was, position),
                              summary_account_code(now, position)));
        return 0;
    }

    // The opening nets were taken by the opening causal.
    static Result check_opening_causal(RuleStore& store, const FixedCodes& was, const FixedCodes& now)
    {
        if (now.opening_causal_code == was.opening_causal_code)
            return 0;
        return in_use_if<JournalEntry>(store, [&](const JournalEntry& entry) {
            return (!was.opening_causal_code.empty() && entry.causal_code == was.opening_causal_code) ||
                   (!now.opening_causal_code.empty() && entry.causal_code == now.opening_causal_code);
        });
    }

    // A summary account holds its parties' lines; another one posted to by itself cannot take them.
    static Result check_summary(RuleStore& store, const FixedText<10>& was, const FixedText<10>& now)
    {
        if (was == now)
            return 0;
        LedgerAccount old_summary{};
        Result found = find_by_code(store, was, old_summary);
        if (failed(found) && found != no_record)
            return found;
        if (succeeded(found) && holds_figures(old_summary))
            return msg::fixed_while_in_use;
        return in_use_by_key(store, JournalRow::by_account, now);
    }
};

} // namespace

void add_in_use_rules(RuleTable& rules)
{
    rules.add(AccountingCausal::tag, std::make_unique<CausalRule>());
    rules.add(VatCode::tag, std::make_unique<VatCodeRule>());
    rules.add(VatRegister::tag, std::make_unique<VatRegisterRule>());
    rules.add(FixedCodes::tag, std::make_unique<FixedCodesRule>());
}

} // namespace velto::db
