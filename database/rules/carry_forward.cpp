// The end of the accounts' carry-forward. It folds rows into the starting lines
// and removes their entries without posting, but folds neither the rows that
// feed the parties' VAT totals nor the opening nets: those are made whole here
// from the entries that remain.
#include "database/rules/carry_forward.h"

#include "business/party_vat.h"
#include "database/rules/journal_entries.h"
#include "database/rules/rule_records.h"
#include "records/customer_supplier.h"
#include "records/ledger_account.h"
#include "records/vat_code.h"

#include <map>
#include <string>

namespace velto::db {

namespace {

// What the remaining entries give each party and account.
struct Remaining
{
    // Keyed by party code; a party without counted rows has no entry, which settle_parties reads
    // as zero totals.
    std::map<std::string, business::PartyVatBlocks> vat;
    // Keyed by the account or party code a row names, with one net for each of the two years.
    std::map<std::string, std::array<Amount, 2>> opening_nets;
    // Spares a second look-up of a VAT code that many rows share.
    std::map<std::string, int> list_kinds;
};

[[nodiscard]] Result all_ids(RuleStore& store, Tag tag, std::vector<int32_t>& ids)
{
    return store.list(tag, 1, {}, ids);
}

[[nodiscard]] Result list_kind(RuleStore& store, Remaining& remaining, const FixedText<4>& code, int& kind)
{
    auto known = remaining.list_kinds.find(code.str());
    if (known != remaining.list_kinds.end()) {
        kind = known->second;
        return 0;
    }
    VatCode vat{};
    Result found = find_by_code(store, code, vat);
    // An unknown VAT code is no failure: its kind is that of an empty VatCode, and it is
    // remembered like the others. Other failures return before anything is remembered.
    if (failed(found) && found != no_record)
        return found;
    kind = static_cast<int>(vat.vat_list_kind);
    remaining.list_kinds.emplace(code.str(), kind);
    return 0;
}

void add_opening_net(Remaining& remaining, const JournalRow& row)
{
    // Selector 1 goes to the second year and any other value to the first. Debits add and credits
    // subtract, so 100 in debit and 30 in credit leave a net of 70.
    int year = row.year_selector == 1 ? 1 : 0;
    if (!names_no_account(row.debit_account))
        remaining.opening_nets[row.debit_account.str()][size_t(year)] += row.debit_amount;
    if (!names_no_account(row.credit_account))
        remaining.opening_nets[row.credit_account.str()][size_t(year)] -= row.credit_amount;
}

[[nodiscard]] Result gather(RuleStore& store, const CompanyBasis& basis, Remaining& remaining)
{
    std::vector<int32_t> ids;
    TRY(all_ids(store, JournalEntry::tag, ids));
    const FixedText<4>& opening = basis.fixed.opening_causal_code;
    for (int32_t id : ids) {
        JournalEntry entry{};
        std::vector<int32_t> rows;
        TRY(read_record(store, id, entry));
        auto key = key_bytes(id);
        TRY(store.list(JournalRow::tag, 1, key, rows));
        for (int32_t row_id : rows) {
            JournalRow row{};
            int kind = 0;
            TRY(read_record(store, row_id, row));
            // Without the empty test, a company that has set no opening causal would have its
            // entries without a causal counted as openings. A row may count here and in the VAT
            // below, as neither test excludes the other.
            if (!opening.empty() && entry.causal_code == opening)
                add_opening_net(remaining, row);
            if (!business::counts_in_party_vat(row))
                continue;
            TRY(list_kind(store, remaining, row.vat_code, kind));
            business::post_party_vat_row(basis.settings, remaining.vat[row.party_code.str()], row,
                                         entry.document_date, kind, basis.status.vat_year, 1);
        }
    }
    return 0;
}

void take_opening_nets(const Remaining& remaining, const std::string& code,
                       std::array<YearBalances, 2>& years)
{
    auto nets = remaining.opening_nets.find(code);
    // The balance is replaced, not added to, so a code without remaining opening rows goes to zero
    // instead of keeping its old figure.
    for (size_t year = 0; year < years.size(); ++year)
        years[year].opening_balance = nets == remaining.opening_nets.end() ? Amount{} : nets->second[year];
}

[[nodiscard]] Result settle_parties(RuleStore& store, const Remaining& remaining)
{
    std::vector<int32_t> ids;
    TRY(all_ids(store, CustomerSupplier::tag, ids));
    for (int32_t id : ids) {
        CustomerSupplier party{};
        TRY(read_record(store, id, party));
        auto counted = remaining.vat.find(party.code.str());
        business::PartyVatBlocks rows{};
        if (counted != remaining.vat.end())
            rows = counted->second;
        // Blocks 0 and 2 hold running totals, and the block after each holds its starting ones.
        // With 500 running and 120 in the remaining rows, the starting total becomes 380. The
        // running blocks are only read, so settling again from the same entries gives the same
        // result.
        for (size_t running : {size_t{0}, size_t{2}})
            party.vat_totals[running + 1] =
                business::vat_totals_less(party.vat_totals[running], rows[running]);
        // Party codes can stand in a row's debit and credit accounts, so parties take their
        // opening nets from the same map as the sub-accounts.
        take_opening_nets(remaining, party.code.str(), party.year_balances);
        TRY(write_record(store, id, party));
    }
    return 0;
}

[[nodiscard]] Result settle_accounts(RuleStore& store, const Remaining& remaining)
{
    std::vector<int32_t> ids;
    TRY(all_ids(store, LedgerAccount::tag, ids));
    for (int32_t id : ids) {
        LedgerAccount account{};
        TRY(read_record(store, id, account));
        // Only sub-accounts get an opening net; masters and accounts are left as they are stored.
        if (account.level != LedgerAccount::Level::sub_account)
            continue;
        take_opening_nets(remaining, account.code.str(), account.year_balances);
        TRY(write_record(store, id, account));
    }
    return 0;
}

} // namespace

// All entries are gathered before the first record is written, because both settling steps need
// complete sums. The basis comes first, as gather takes the opening causal, the settings and the
// VAT year from it. The first failure ends the work and is returned.
Result settle_after_carry_forward(RuleStore& store)
{
    CompanyBasis basis;
    Remaining remaining;
    TRY(load_company_basis(store, basis));
    TRY(gather(store, basis, remaining));
    TRY(settle_parties(store, remaining));
    return settle_accounts(store, remaining);
}

} // namespace velto::db
