/*
 * Keeps, for each side of an entry's rows, the split of its amount over cost centres together with
 * the account it was made for. An account is first classed by whether and how it takes centres,
 * and only then does its side get an allocation, which later changes of amount or document date
 * adjust in place. All of this lives in the caller's CostStates. At the save the states are no
 * longer consulted: the check reads the marks derived from them, so marks must be rebuilt after a
 * side changes.
 */
#include "app/journal/journal_costs.h"

#include "app/costs/stored_rules.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/dictionary.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "records/ledger_account.h"
#include "records/system_status.h"
#include "resources/costs/allocation_dialog.h"

namespace velto::journal {

namespace {

const SystemStatus& status()
{
    return company_state().status;
}

// Which default rule an allocation falls back on; a flagged account's by its master, whose failed read is
// the answer.
Result nature_of(CostKind kind, std::string_view account, AccountNature& nature)
{
    // Outside flag mode the kind already tells costs from revenues, so the master is read for
    // flagged accounts alone. For those, master 3 gives costs and any other master falls to
    // revenues.
    if (kind != CostKind::flagged) {
        nature = kind == CostKind::costs ? AccountNature::costs : AccountNature::revenues;
        return 0;
    }
    Result master = get_mastro_type(account);
    TRY(master);
    nature = master == 3 ? AccountNature::costs : AccountNature::revenues;
    return 0;
}

// Another account's allocation is replaced only once the user agrees, asked once an entry.
bool replace_allocation(CostStates& states)
{
    if (states.asked)
        return true;
    // Set before the answer is known, so later calls in this entry return true without a box,
    // whatever was answered here.
    states.asked = true;
    std::string question = dictionary_text(text::allocation_replaced).value_or("");
    return run_message_box(question, 1, buttons::no_yes) == 0;
}

char side_mark(const SideCosts& side, const Amount& amount)
{
    // Tested first, so a side that takes no centres shows "-" whatever its amount.
    if (side.kind == CostKind::none)
        return '-';
    // A side with centres and none given is not allocated, whatever the sum says.
    if (side.allocation.empty())
        return amount.is_zero() ? '*' : '.';
    return allocation_differs(amount, side.allocation) == 0 ? '*' : '.';
}

} // namespace

CostKindFound cost_kind_of(std::string_view account)
{
    db::Found<LedgerAccount> found = find_by_code(LedgerAccount::by_code, account);
    if (!found)
        return {CostKind::none, found.error};
    if (found->level != LedgerAccount::Level::sub_account)
        return {};
    // In this mode the account's own mark decides alone, and its master is not read.
    if (flag_mode())
        return {found->uses_cost_centres == YesNo::yes ? CostKind::flagged : CostKind::none};
    Result master = get_mastro_type(account);
    switch (master) {
    case 3:
        return {CostKind::costs};
    case 4:
        return {CostKind::revenues};
    default:
        // A master other than 3 or 4 is a plain "none"; only a failed read is passed on as an
        // error.
        return {CostKind::none, failed(master) ? master : Result{0}};
    }
}

Result allocate_side(CostStates& states, size_t slot, int side, const SideFigures& figures, DayNumber date)
{
    SideCosts& costs = states.row(slot).sides[static_cast<size_t>(side)];
    CostKindFound found = cost_kind_of(figures.account);
    TRY(found.error);
    if (found.kind == CostKind::none) {
        costs = {};
        return 0;
    }
    // The same account keeps its allocation even when the amount differs; a new amount goes
    // through reallocate_side. An empty allocation is built without asking.
    if (!costs.allocation.empty()) {
        if (costs.account == figures.account)
            return 0;
        if (!replace_allocation(states))
            return -1;
    }
    // What cannot be read leaves the side as it was.
    AccountNature nature{};
    TRY(nature_of(found.kind, figures.account, nature));
    Allocation built;
    TRY(build_allocation(built, {}, figures.account, nature, {}, figures.amount, date));
    costs = {found.kind, std::move(built), std::string(figures.account)};
    return 0;
}

void reallocate_side(CostStates& states, size_t slot, int side, const Amount& amount)
{
    SideCosts& costs = states.row(slot).sides[static_cast<size_t>(side)];
    if (costs.kind != CostKind::none && !costs.allocation.empty())
        reallocate_amount(company_settings(), costs.allocation, amount);
}

void drop_side(CostStates& states, size_t slot, int side)
{
    states.row(slot).sides[static_cast<size_t>(side)] = {};
}

void follow_document_date(CostStates& states, DayNumber before, DayNumber after)
{
    if (before.is_null() || before == after)
        return;
    for (RowCosts& row : states.rows)
        for (SideCosts& side : row.sides)
            for (AllocationRow& allocated : side.allocation) {
                // Each end is compared on its own: with the document moved from 10 to 15 March, a
                // row valid from 10 March to 31 December starts on the 15th and still ends on 31
                // December.
                if (allocated.valid_from == before)
                    allocated.valid_from = allocated.kept_from = after;
                if (allocated.valid_to == before)
                    allocated.valid_to = allocated.kept_to = after;
            }
}

std::string cost_marks(const RowCosts& row, std::span<const SideFigures> sides)
{
    // Always two characters: a full debit beside a credit without centres gives "*-", and a row
    // with one side leaves the second blank.
    std::string marks(2, ' ');
    for (size_t side = 0; side < sides.size() && side < marks.size(); ++side)
        marks[side] = side_mark(row.sides[side], sides[side].amount);
    return marks;
}

Result check_cost_marks(std::span<const std::string> marks, bool edited_by_hand)
{
    bool allocated = false;
    // One "." ends the loop at once, so an incomplete side outranks the warning. Rows with only
    // "-" or blanks never lead to the warning.
    for (const std::string& row : marks) {
        if (row.find('.') != std::string::npos)
            return msg::cost_centres_incomplete;
        allocated = allocated || row.find('*') != std::string::npos;
    }
    bool warn = status().warn_cost_centre_allocation != 0;
    return warn && allocated && !edited_by_hand ? msg::cost_centres_missing : Result{0};
}

} // namespace velto::journal
