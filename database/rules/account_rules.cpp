// Accounts and parties: the codes they may have, and the summary accounts that
// follow each party's lines.
#include "database/rules/account_rules.h"

#include "business/codes.h"
#include "database/rules/journal_entries.h"
#include "database/rules/ledger.h"
#include "database/rules/rule_records.h"
#include "platform/dates/dates.h"
#include "resources/shell/accounting_messages.h"

namespace velto::db {

namespace {

using Level = LedgerAccount::Level;

// Whether any journal row names the account.
[[nodiscard]] Result has_rows(RuleStore& store, std::string_view code, bool& any)
{
    // The index key holds ten characters, so a longer code is cut and searched by its first ten.
    FixedText<10> account;
    account.assign_cut(code);
    return any_with_code(store, JournalRow::by_account, account, any);
}

// The level decides the shape a code must have, and check compares this with the shape the code
// really has. A level that is neither master nor account is held to three levels.
business::AccountKind code_kind_of(Level level)
{
    using business::AccountKind;
    return level == Level::master    ? AccountKind::digits
           : level == Level::account ? AccountKind::two_level
                                     : AccountKind::three_level;
}

// The code up to its n-th "." (only "." cuts): its master account, or its account.
std::string parent_code(std::string_view code, int n)
{
    // With "12.03.0007", n = 1 stops at the first dot and gives "12"; n = 2 searches on from the
    // character after that dot and gives "12.03". Without the + 1 the same dot would be found
    // again. A code with fewer than n dots leaves npos here and comes back whole.
    size_t at = 0;
    for (int i = 0; i < n && at != std::string_view::npos; ++i)
        at = code.find('.', i == 0 ? 0 : at + 1);
    return std::string(code.substr(0, at));
}

[[nodiscard]] Result parent_exists(RuleStore& store, const std::string& code)
{
    // The record read is dropped, as only its existence counts. A missing parent gets its own
    // message, while other failures reach the caller unchanged.
    LedgerAccount parent{};
    FixedText<10> parent_code;
    parent_code.assign_cut(code);
    Result found = find_by_code(store, parent_code, parent);
    return found == no_record ? msg::upper_level_missing : found;
}

class LedgerAccountRule final : public Rule
{
public:
    Result check(RuleStore& store, const Card& card, const Card* stored, Checks) override
    {
        auto account = record_of<LedgerAccount>(card.master);
        if (stored)
            TRY(check_level_kept(store, record_of<LedgerAccount>(stored->master), account));
        std::string_view code = account.code.view();
        // The shape is tested before the parents, so parent_code is only given codes that fit
        // their level.
        if (business::classify_account_code(code) != code_kind_of(account.level))
            return msg::account_code_unfit;
        // A sub-account needs both levels above it: "12.03.0007" asks for "12.03" here and for
        // "12" in the step below.
        if (account.level == Level::sub_account)
            TRY(parent_exists(store, parent_code(code, 2)));
        if (account.level != Level::master)
            return parent_exists(store, parent_code(code, 1));
        return 0;
    }

    // Rows posted to it keep it a sub-account.
    static Result check_level_kept(RuleStore& store, const LedgerAccount& stored,
                                   const LedgerAccount& account)
    {
        bool posted = false;
        if (stored.level == account.level)
            return 0;
        // Rows are searched under the stored code, since the new card may bring another one. An
        // unchanged level has returned before this, without reading the journal.
        TRY(has_rows(store, stored.code.view(), posted));
        return posted ? msg::fixed_while_in_use : Result{0};
    }

    bool in_use(RuleStore& store, const Card& card) override
    {
        bool posted = false;
        return succeeded(has_rows(store, record_of<LedgerAccount>(card.master).code.view(), posted)) &&
               posted;
    }
};

BalanceLines lines_of(const CustomerSupplier& party)
{
    BalanceLines lines;
    // Copies only as many lines as BalanceLines holds, from the start, so the party must have at
    // least that many.
    std::copy_n(party.balances.begin(), lines.size(), lines.begin());
    return lines;
}

bool is_customer(const CustomerSupplier& party)
{
    return party.code.view().starts_with('C');
}

// The party's lines go with it from one summary account to another.
[[nodiscard]] Result follow_summary(RuleStore& store, const CustomerSupplier* before,
                                    const CustomerSupplier* after)
{
    FixedCodes fixed{};
    if (Result read = read_record(store, store.company(), fixed); failed(read))
        return read == no_record ? Result{0} : read; // a company without fixed codes has no summary accounts
    // The old lines leave their account before the new ones enter theirs. A party with 100 that
    // moves from position 2 to 3 takes 100 off 2 and puts 100 on 3. If its position stays and its
    // lines go from 100 to 130, the account gains the difference of 30.
    if (before)
        TRY(add_to_summary(store, fixed, before->summary_account_position, lines_of(*before), -1));
    if (!after)
        return 0;
    return add_to_summary(store, fixed, after->summary_account_position, lines_of(*after), 1);
}

// Keeps a party's card and its side's summary account in step. to_stored corrects the card, check
// tests the code, and the three methods after a write pass the card before, the card after or both
// to follow_summary, where a null side means the party did not exist then or no longer does.
class PartyRule final : public Rule
{
public:
    // A position outside the party's side takes the side's first; the server dates the card.
    Result to_stored(RuleStore& store, Card& card) override
    {
        auto party = record_of<CustomerSupplier>(card.master);
        int16_t& position = party.summary_account_position;
        bool customer = is_customer(party);
        // Customers have positions 1 to 5 and other parties 6 to 10. A customer sent with 7 gets
        // 1, a supplier sent with 3 gets 6, and a position within its range is kept.
        if (customer ? position < 1 || position > 5 : position < 6 || position > 10)
            position = customer ? 1 : 6;
        CustomerSupplier stored{};
        // The creation date sent with the card is not used: a stored party keeps the one it has,
        // and a new party, or one that cannot be read, gets today's.
        bool known = card.id > 0 && succeeded(read_record(store, card.id, stored));
        party.created_date = known ? stored.created_date : DTGetToday();
        party.modified_date = DTGetToday();
        Bytes bytes = bytes_of_record(party);
        // As many bytes are put in as are taken out, so the master keeps its length: bytes past
        // the end of the record stay, and a shorter master takes only what fits.
        card.master.replace(0, std::min(card.master.size(), bytes.size()), bytes, 0,
                            std::min(card.master.size(), bytes.size()));
        return 0;
    }

    Result check(RuleStore&, const Card& card, const Card*, Checks) override
    {
        auto kind = business::classify_account_code(record_of<CustomerSupplier>(card.master).code.view());
        return business::is_party_account(kind) ? Result{0} : msg::party_code_unfit;
    }

    Result added(RuleStore& store, const Card& card) override
    {
        auto party = record_of<CustomerSupplier>(card.master);
        return follow_summary(store, nullptr, &party);
    }

    Result updated(RuleStore& store, const Card& before, const Card& after) override
    {
        auto was = record_of<CustomerSupplier>(before.master),
             now = record_of<CustomerSupplier>(after.master);
        return follow_summary(store, &was, &now);
    }

    Result deleted(RuleStore& store, const Card& before) override
    {
        auto party = record_of<CustomerSupplier>(before.master);
        return follow_summary(store, &party, nullptr);
    }
};

} // namespace

std::unique_ptr<Rule> ledger_account_rule()
{
    return std::make_unique<LedgerAccountRule>();
}

std::unique_ptr<Rule> party_rule()
{
    return std::make_unique<PartyRule>();
}

} // namespace velto::db
