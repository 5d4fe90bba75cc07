// Where cost centres follow the accounts' own mark, a general row's marked
// side takes its centres from what it is posted against: a sub-account by its
// rule, a customer or supplier by the account of the document it settles or by
// its own counter account, an empty side by the other rows of the entry.
#include "app/costs/stored_rules.h"
#include "app/journal/journal_costs.h"
#include "app/journal/journal_rows.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "business/amounts.h"
#include "records/customer_supplier.h"
#include "records/journal_row.h"
#include "records/ledger_account.h"
#include "records/open_item.h"

namespace velto::journal {

namespace {

inline constexpr size_t party_width = 6, reference_width = 12;

// 1 for a sub-account, 0 for anything else, or the failed read.
Result is_sub_account(std::string_view account)
{
    db::Found<LedgerAccount> found = find_by_code(LedgerAccount::by_code, account);
    return found ? Result{found->level == LedgerAccount::Level::sub_account ? 1 : 0} : found.error;
}

db::Found<CustomerSupplier> party_of(std::string_view account)
{
    if (!business::is_party_account(business::classify_account_code(account)))
        return {};
    return find_by_code(CustomerSupplier::by_code, account.substr(0, std::min(account.size(), party_width)));
}

// Builds the allocation of an account by its rule, the default one by the nature its master gives.
Result allocate_by_rule(Allocation& allocation, std::string_view rule, std::string_view account,
                        const Amount& amount, DayNumber date)
{
    Result master = get_mastro_type(account);
    TRY(master);
    AccountNature nature = master == 3 ? AccountNature::costs : AccountNature::revenues;
    return build_allocation(allocation, rule, account, nature, {}, amount, date);
}

// The sub-account of the entry that opened the document a party row settles: its first row's,
// else its second's; blank when there is none. A read that fails is the answer.
Result account_of_document(std::string_view party, std::string_view reference, std::string& account)
{
    account.clear();
    if (reference.find_first_not_of(' ') == std::string_view::npos)
        return 0;
    std::string key = key_text(party, party_width) + key_text(reference, reference_width);
    db::Found<OpenItem> item =
        db::find<OpenItem>(OpenItem::by_party_code_document_year_document_number.number, db::key_bytes(key));
    TRY(item.error);
    int32_t entry = item ? int32_t{item->journal_entry_number} : 0;
    if (entry == 0)
        return 0;
    JournalRow::keys::by_master_id_row_number from{};
    from.master_id = entry;
    std::vector<JournalRow> rows;
    Result read = db::each<JournalRow>(JournalRow::by_master_id_row_number.number, from.first(1),
                                       [&](const JournalRow& row) {
                                           if (int32_t{row.master_id} != entry || rows.size() == 2)
                                               return false;
                                           rows.push_back(row);
                                           return true;
                                       });
    TRY(read);
    const std::pair<int, bool> tries[] = {{0, true}, {0, false}, {1, false}, {1, true}}; // row, debit side
    for (auto [index, debit] : tries) {
        if (static_cast<size_t>(index) >= rows.size())
            continue;
        const JournalRow& row = rows[static_cast<size_t>(index)];
        std::string_view side = debit ? row.debit_account.view() : row.credit_account.view();
        Result sub = is_sub_account(side);
        TRY(sub);
        if (sub > 0) {
            account = std::string(side);
            return 0;
        }
    }
    return 0;
}

// The centres an amount takes from the account it is posted against; none when that is neither
// a sub-account nor a customer or supplier. A read that fails is the answer.
Result allocation_from(std::string_view counterpart, std::string_view reference, const Amount& amount,
                       DayNumber date, std::optional<Allocation>& proposed)
{
    proposed.reset();
    Allocation allocation;
    std::string source(counterpart);
    Result sub = is_sub_account(counterpart);
    TRY(sub);
    db::Found<CustomerSupplier> party = sub > 0 ? db::Found<CustomerSupplier>{} : party_of(counterpart);
    TRY(party.error);
    if (sub > 0) {
        TRY(allocate_by_rule(allocation, {}, counterpart, amount, date));
    } else if (party) {
        TRY(account_of_document(party->code.view(), reference, source));
        if (!source.empty()) {
            TRY(allocate_by_rule(allocation, {}, source, amount, date));
        } else {
            source = std::string(party->counter_account_code.view());
            bool supplier = party->code.view().starts_with('F');
            TRY(build_allocation(allocation, party->allocation_rule_code.view(), source,
                                 supplier ? AccountNature::costs : AccountNature::revenues, {}, amount,
                                 date));
        }
    } else {
        return 0;
    }
    for (AllocationRow& row : allocation)
        row.account_code.assign_cut(source);
    proposed = std::move(allocation);
    return 0;
}

struct SideOfRow
{
    std::string_view account;
    std::string_view against;
    Amount amount;
};

SideOfRow side_of(const GeneralPageRow& row, int side)
{
    return side == 0 ? SideOfRow{row.debit_account.view(), row.credit_account.view(), row.debit_amount}
                     : SideOfRow{row.credit_account.view(), row.debit_account.view(), row.credit_amount};
}

// A side posted against nothing takes the centres of the other rows' opposite sides, each for its own amount.
Result allocation_from_other_rows(std::span<const GeneralPageRow> rows, size_t slot, int side, DayNumber date,
                                  Allocation& allocation)
{
    for (size_t other = 0; other < rows.size(); ++other) {
        if (other == slot || row_is_blank(rows[other]))
            continue;
        SideOfRow opposite = side_of(rows[other], 1 - side);
        std::optional<Allocation> part;
        TRY(allocation_from(opposite.account, rows[other].item_reference.view(), opposite.amount, date,
                            part));
        if (part)
            allocation.insert(allocation.end(), part->begin(), part->end());
    }
    return 0;
}

// A full allocation shows each centre's share of what was allocated.
void put_shares(Allocation& allocation, const Amount& amount)
{
    if (allocation.empty() || allocation_differs(amount, allocation) != 0)
        return;
    for (AllocationRow& row : allocation)
        row.share = business::compute_share_percent(amount, row.value);
}

// 1 when the side took a proposal, 0 when it takes none, or the failed read.
Result propose_side(CostStates& states, std::span<const GeneralPageRow> rows, size_t slot, int side,
                    DayNumber date)
{
    SideOfRow figures = side_of(rows[slot], side);
    if (figures.against.find_first_not_of(' ') == std::string_view::npos)
        return 0;
    CostKindFound kind = cost_kind_of(figures.account);
    TRY(kind.error);
    if (kind.kind != CostKind::flagged)
        return 0;
    std::optional<Allocation> allocation;
    TRY(allocation_from(figures.against, rows[slot].item_reference.view(), figures.amount, date, allocation));
    if (!allocation)
        TRY(allocation_from_other_rows(rows, slot, side, date, allocation.emplace()));
    put_shares(*allocation, figures.amount);
    SideCosts& costs = states.row(slot).sides[static_cast<size_t>(side)];
    costs = {CostKind::flagged, std::move(*allocation), std::string(figures.account)};
    return 1;
}

} // namespace

Result propose_cost_centres(CostStates& states, std::span<GeneralPageRow> rows, DayNumber date)
{
    for (size_t slot = 0; slot < rows.size(); ++slot) {
        if (row_is_blank(rows[slot]))
            continue;
        Result debit = propose_side(states, rows, slot, 0, date);
        TRY(debit);
        Result credit = propose_side(states, rows, slot, 1, date);
        TRY(credit);
        if (debit == 0 && credit == 0)
            continue;
        const SideFigures sides[] = {{rows[slot].debit_account.view(), rows[slot].debit_amount},
                                     {rows[slot].credit_account.view(), rows[slot].credit_amount}};
        rows[slot].cost_marks.assign_cut(cost_marks(states.row(slot), sides));
    }
    return 0;
}

} // namespace velto::journal
