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

bool is_sub_account(std::string_view account)
{
    db::Found<LedgerAccount> found = find_by_code(LedgerAccount::by_code, account);
    return found && found->level == LedgerAccount::Level::sub_account;
}

db::Found<CustomerSupplier> party_of(std::string_view account)
{
    if (!business::is_party_account(business::classify_account_code(account)))
        return {};
    return find_by_code(CustomerSupplier::by_code, account.substr(0, std::min(account.size(), party_width)));
}

AccountNature nature_of(std::string_view account)
{
    return get_mastro_type(account) == 3 ? AccountNature::costs : AccountNature::revenues;
}

// The sub-account of the entry that opened the document a party row settles: its first row's,
// else its second's. A read that fails is shown, and proposes none.
std::string account_of_document(std::string_view party, std::string_view reference)
{
    if (reference.find_first_not_of(' ') == std::string_view::npos)
        return {};
    std::string key = key_text(party, party_width) + key_text(reference, reference_width);
    db::Found<OpenItem> item =
        db::find<OpenItem>(OpenItem::by_party_code_document_year_document_number.number, db::key_bytes(key));
    int32_t entry = item ? int32_t{item->journal_entry_number} : 0;
    if (entry == 0) {
        if (failed(item.error))
            report_read_failure(item.error, OpenItem::tag);
        return {};
    }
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
    if (failed(read)) {
        report_read_failure(read, JournalRow::tag);
        return {};
    }
    const std::pair<int, bool> tries[] = {{0, true}, {0, false}, {1, false}, {1, true}}; // row, debit side
    for (auto [index, debit] : tries) {
        if (static_cast<size_t>(index) >= rows.size())
            continue;
        const JournalRow& row = rows[static_cast<size_t>(index)];
        std::string_view account = debit ? row.debit_account.view() : row.credit_account.view();
        if (is_sub_account(account))
            return std::string(account);
    }
    return {};
}

// The centres an amount takes from the account it is posted against; none when that is neither
// a sub-account nor a customer or supplier.
std::optional<Allocation> allocation_from(std::string_view counterpart, std::string_view reference,
                                          const Amount& amount, DayNumber date)
{
    Allocation allocation;
    std::string source(counterpart);
    if (is_sub_account(counterpart)) {
        build_allocation(allocation, {}, counterpart, nature_of(counterpart), {}, amount, date);
    } else if (db::Found<CustomerSupplier> party = party_of(counterpart)) {
        source = account_of_document(party->code.view(), reference);
        if (!source.empty()) {
            build_allocation(allocation, {}, source, nature_of(source), {}, amount, date);
        } else {
            source = std::string(party->counter_account_code.view());
            bool supplier = party->code.view().starts_with('F');
            build_allocation(allocation, party->allocation_rule_code.view(), source,
                             supplier ? AccountNature::costs : AccountNature::revenues, {}, amount, date);
        }
    } else {
        return std::nullopt;
    }
    for (AllocationRow& row : allocation)
        row.account_code.assign_cut(source);
    return allocation;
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
Allocation allocation_from_other_rows(std::span<const GeneralPageRow> rows, size_t slot, int side,
                                      DayNumber date)
{
    Allocation allocation;
    for (size_t other = 0; other < rows.size(); ++other) {
        if (other == slot || row_is_blank(rows[other]))
            continue;
        SideOfRow opposite = side_of(rows[other], 1 - side);
        std::optional<Allocation> part =
            allocation_from(opposite.account, rows[other].item_reference.view(), opposite.amount, date);
        if (part)
            allocation.insert(allocation.end(), part->begin(), part->end());
    }
    return allocation;
}

// A full allocation shows each centre's share of what was allocated.
void put_shares(Allocation& allocation, const Amount& amount)
{
    if (allocation.empty() || allocation_differs(amount, allocation) != 0)
        return;
    for (AllocationRow& row : allocation)
        row.share = business::compute_share_percent(amount, row.value);
}

bool propose_side(CostStates& states, std::span<const GeneralPageRow> rows, size_t slot, int side,
                  DayNumber date)
{
    SideOfRow figures = side_of(rows[slot], side);
    if (figures.against.find_first_not_of(' ') == std::string_view::npos ||
        cost_kind_of(figures.account) != CostKind::flagged)
        return false;
    std::optional<Allocation> allocation =
        allocation_from(figures.against, rows[slot].item_reference.view(), figures.amount, date);
    if (!allocation)
        allocation = allocation_from_other_rows(rows, slot, side, date);
    put_shares(*allocation, figures.amount);
    SideCosts& costs = states.row(slot).sides[static_cast<size_t>(side)];
    costs = {CostKind::flagged, std::move(*allocation), std::string(figures.account)};
    return true;
}

} // namespace

void propose_cost_centres(CostStates& states, std::span<GeneralPageRow> rows, DayNumber date)
{
    for (size_t slot = 0; slot < rows.size(); ++slot) {
        if (row_is_blank(rows[slot]))
            continue;
        bool debit = propose_side(states, rows, slot, 0, date);
        bool credit = propose_side(states, rows, slot, 1, date);
        if (!debit && !credit)
            continue;
        const SideFigures sides[] = {{rows[slot].debit_account.view(), rows[slot].debit_amount},
                                     {rows[slot].credit_account.view(), rows[slot].credit_amount}};
        rows[slot].cost_marks.assign_cut(cost_marks(states.row(slot), sides));
    }
}

} // namespace velto::journal
