#pragma once
// The cost centres of the journal entry's rows: for every row of the rows
// page, the allocation of its debit and credit side (a general entry) or of
// the row (the other kinds), and the marks the row shows: "-" no centres,
// "*" allocated in full, "." not yet. Each state stays with its page row; the
// rows left blank are skipped only when the entry's movement is written.

#include "app/costs/allocations.h"
#include "app/costs/entry_movements.h"
#include "records/journal_entry_forms.h"
#include "resources/journal/journal.h"

#include <array>
#include <string>
#include <vector>

namespace velto::journal {

enum class CostKind
{
    none,
    costs,
    revenues,
    flagged, // an account marked for cost centres, where centres follow that mark
};

struct SideCosts
{
    CostKind kind = CostKind::none;
    Allocation allocation;
    std::string account; // the account the allocation was made for
};

// Side 0 is the debit side, or the row of the kinds with one account; side 1 the credit side.
struct RowCosts
{
    std::array<SideCosts, 2> sides;
};

// One side of a page row as the cost centres see it.
struct SideFigures
{
    std::string_view account;
    Amount amount;
};

struct CostStates
{
    std::vector<RowCosts> rows; // by page row, across all pages
    bool edited_by_hand = false;
    bool asked = false;        // a change of account was asked about once in this entry
    int32_t movement = 0;      // the stored entry's movement, to delete with it
    DayNumber date;            // the registration date the states were made for
    DayNumber allocation_date; // the date their rows take: the document's, else the registration's
    size_t dialog_row = 0;
    int dialog_side = 0;

    RowCosts& row(size_t slot)
    {
        if (slot >= rows.size())
            rows.resize(slot + 1);
        return rows[slot];
    }
};

// Where centres follow the accounts' own mark.
inline bool flag_mode()
{
    return cost_centres_by_mark();
}
// How the account takes cost centres; a read that failed is in `error`, the kind then none.
struct CostKindFound
{
    CostKind kind = CostKind::none;
    Result error = 0;
};
CostKindFound cost_kind_of(std::string_view account);

// Allocates one side for its account: by the account's rule when it takes
// centres, nothing when not. -1 when the user kept the allocation the side had
// for another account.
Result allocate_side(CostStates& states, size_t slot, int side, const SideFigures& figures, DayNumber date);
// The side's allocation valued again for a new amount.
void reallocate_side(CostStates& states, size_t slot, int side, const Amount& amount);
void drop_side(CostStates& states, size_t slot, int side);

// Allocation rows dated as the document was follow its new date.
void follow_document_date(CostStates& states, DayNumber before, DayNumber after);

// Where centres follow the accounts' own mark: every marked side of the general rows takes the
// centres of what it is posted against, and the rows show their marks again.
// A read that fails stops the proposal, and is the answer.
[[nodiscard]] Result propose_cost_centres(CostStates& states, std::span<GeneralPageRow> rows, DayNumber date);

// The marks of a row: two sides for a general entry, one for the others.
std::string cost_marks(const RowCosts& row, std::span<const SideFigures> sides);

// A side with an account not allocated in full stops the save; allocations the
// user never looked at are a warning, when the company asks for it.
Result check_cost_marks(std::span<const std::string> marks, bool edited_by_hand);

} // namespace velto::journal
