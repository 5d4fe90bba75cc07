#pragma once
// The balances that journal rows move: the four lines of each sub-account and
// party, the parties' summary accounts, the opening nets and the parties' VAT
// totals. A posting gathers its changes by account and writes each one once,
// by difference: the journal is never added up again.

#include "database/rules/journal_entries.h"
#include "database/rules/typed_store.h"
#include "records/customer_supplier.h"
#include "records/ledger_account.h"
#include "records/vat_code.h"

#include <array>
#include <map>
#include <string>

namespace velto::db {

class LedgerPosting
{
public:
    LedgerPosting(RuleStore& store, const CompanyBasis& basis) : store_(store), basis_(basis) {}
    // Adds the entry's rows (sign 1) or takes them off (-1).
    [[nodiscard]] Result post(const StoredEntry& entry, int sign);
    // Writes every account moved, with its balances and last dates as the rows now stand.
    [[nodiscard]] Result finish();

private:
    struct Account
    {
        int32_t id = 0;
        bool party = false;
        bool summary = false;
        // One of the two is read over, the other stays unused.
        LedgerAccount ledger = zeroed_record<LedgerAccount>();
        CustomerSupplier customer = zeroed_record<CustomerSupplier>();
        std::array<bool, 2> years_moved{}; // by fiscal year: whether rows moved it

        BalanceLine* lines() { return party ? customer.balances.data() : ledger.balances.data(); }
        YearBalances* years() { return party ? customer.year_balances.data() : ledger.year_balances.data(); }
        std::string code() const { return party ? customer.code.str() : ledger.code.str(); }
    };

    [[nodiscard]] Result account(const FixedText<10>& code, Account*& found);
    [[nodiscard]] Result summary_of(const CustomerSupplier& party, Account*& found);
    [[nodiscard]] Result post_side(const JournalRow& row, bool debit, bool opening, int sign);
    [[nodiscard]] Result post_party_vat(const JournalRow& row, DayNumber document_date, int sign);
    [[nodiscard]] Result list_kind(const FixedText<4>& code, int& kind);
    [[nodiscard]] Result settle_last_date(Account& account, int year);
    [[nodiscard]] Result write(Account& account);

    RuleStore& store_;
    const CompanyBasis& basis_;
    std::map<std::string, Account> accounts_;
};

using BalanceLines = std::array<BalanceLine, 4>;
// Adds (sign 1) or takes off (-1) a party's lines to the summary account of its position.
[[nodiscard]] Result add_to_summary(RuleStore& store, const FixedCodes& fixed, int position,
                                    const BalanceLines& lines, int sign);
// The summary account of a position: customers 1 to 5, suppliers 6 to 10; blank for none.
FixedText<10> summary_account_code(const FixedCodes& fixed, int position);

} // namespace velto::db
