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
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::db {

// The accounts an entry's checks found, kept for the rest of the request: its
// posting reads them by id instead of looking their codes up again. A record
// keeps its id while it lives, and nothing removes an account meanwhile.
struct FoundAccounts
{
    struct Found
    {
        FixedText<10> code;
        int32_t id = 0;
        bool party = false;
    };
    std::vector<Found> accounts;

    // The party of the code as the checks found it, or null.
    const Found* party(std::string_view code) const
    {
        for (const Found& each : accounts)
            if (each.party && each.code.view() == code)
                return &each;
        return nullptr;
    }
};

// The date of the latest journal row of each account and fiscal year, as the
// rows' key lists them, kept from one entry to the next: asking the key costs
// a walk to its cold end for every account an entry posts. It lasts while the
// rows change only by entries that a posting saw added.
class LatestRowDates
{
public:
    struct Key
    {
        FixedText<10> code; // as the rows' key is searched
        int16_t year = 0;
        bool operator==(const Key&) const = default;
    };
    // The kept date, or no pointer when none is kept. A null date says the key
    // lists no row: it moves no last date, as a row without one would not.
    DayNumber* find(const Key& key);
    void keep(const Key& key, DayNumber date);

private:
    // Open slots, a key found from its hash on: an entry's look-ups touch a line
    // of memory each, where a map's bucket and node were two cold reads.
    struct Slot
    {
        Key key;
        DayNumber date;
        bool used = false;
    };
    size_t first_slot(const Key& key) const;
    void grow();

    std::vector<Slot> slots_;
    size_t used_ = 0;
};
// Before the request writes any journal row: the dates kept since the last
// entry, or none once any row changed otherwise.
void take_latest_row_dates(RuleStore& store);

class LedgerPosting
{
public:
    LedgerPosting(RuleStore& store, const CompanyBasis& basis);
    ~LedgerPosting();
    LedgerPosting(const LedgerPosting&) = delete;
    LedgerPosting& operator=(const LedgerPosting&) = delete;
    // Adds the entry's rows (sign 1) or takes them off (-1).
    [[nodiscard]] Result post(const StoredEntry& entry, int sign);
    // Writes every account moved, with its balances and last dates as the rows now stand.
    [[nodiscard]] Result finish();

private:
    struct Account
    {
        FixedText<10> looked_up;    // the code the rows give
        std::string_view name;      // of looked_up, without its padding
        FixedText<10> journal_code; // its own code, as the rows' key is searched
        int32_t id = 0;
        bool party = false;
        bool summary = false;
        // The one read over; a party's record is large, and most accounts are none.
        std::optional<LedgerAccount> ledger;
        std::optional<CustomerSupplier> customer;
        std::array<bool, 2> years_moved{}; // by fiscal year: whether rows moved it

        BalanceLine* lines() { return party ? customer->balances.data() : ledger->balances.data(); }
        BalanceLine& year_totals(int year)
        {
            return party ? customer->year_totals(year) : ledger->year_totals(year);
        }
        BalanceLine& year_start(int year)
        {
            return party ? customer->year_start(year) : ledger->year_start(year);
        }
        YearBalances* years()
        {
            return party ? customer->year_balances.data() : ledger->year_balances.data();
        }
        std::string_view code() const { return party ? customer->code.view() : ledger->code.view(); }
    };

    [[nodiscard]] Result account(const FixedText<10>& code, Account*& found);
    // An account is large, and every entry takes a few: the room of those done with is taken again.
    static std::vector<std::unique_ptr<Account>>& spare_accounts();
    static std::unique_ptr<Account> new_account();
    void give_back_accounts();
    const FoundAccounts::Found* found_by_checks(const FixedText<10>& code, bool may_be_party);
    [[nodiscard]] Result read_account(const FixedText<10>& code, Account& taken);
    [[nodiscard]] Result summary_of(const CustomerSupplier& party, Account*& found);
    [[nodiscard]] Result post_side(const JournalRow& row, bool debit, bool opening, int sign);
    void note_row(const Account& account, const FixedText<10>& named, const JournalRow& row, int sign);
    [[nodiscard]] Result post_party_vat(const JournalRow& row, DayNumber document_date, int sign);
    [[nodiscard]] Result list_kind(const FixedText<4>& code, int& kind);
    [[nodiscard]] Result settle_last_date(Account& account, int year);
    [[nodiscard]] Result latest_row_date(const LatestRowDates::Key& key, DayNumber& latest);
    [[nodiscard]] Result write(Account& account);
    void keep_latest_row_dates();

    RuleStore& store_;
    const CompanyBasis& basis_;
    // Taken as the request began; null once a row changed that this posting cannot account for.
    std::shared_ptr<LatestRowDates> row_dates_;
    // An entry moves a few accounts, kept in the order of their codes, which is the order they are written
    // in.
    std::vector<std::unique_ptr<Account>> accounts_;
};

using BalanceLines = std::array<BalanceLine, 4>;
// Adds (sign 1) or takes off (-1) a party's lines to the summary account of its position.
[[nodiscard]] Result add_to_summary(RuleStore& store, const FixedCodes& fixed, int position,
                                    const BalanceLines& lines, int sign);
// The summary account of a position: customers 1 to 5, suppliers 6 to 10; blank for none.
FixedText<10> summary_account_code(const FixedCodes& fixed, int position);

} // namespace velto::db
