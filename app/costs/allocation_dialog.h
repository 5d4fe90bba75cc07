#pragma once
// The "Inserimento Centri di Costo" dialog: the allocation of one journal
// row's account, edited by hand. It works on a copy of the row's allocation;
// the journal window takes the copy back only when the dialog is accepted.

#include "app/costs/allocations.h"
#include "app/shell/archive_desc.h"
#include "ui/forms/form.h"

#include <string>

namespace velto {

inline constexpr Tag allocation_dialog_tag{"CORI"};

// What the journal window hands the dialog about the row.
struct AllocationSubject
{
    std::string account;
    std::string description;
    int master_type = 0; // of the account's master: 3 costs, 4 revenues
    Amount amount;
    DayNumber date;
};

// Opens the dialog over the journal card on a copy of `allocation`.
void open_allocation_dialog(ArchiveDesc& journal, const AllocationSubject& subject,
                            const Allocation& allocation);
// The allocation as the user accepted it, and what was left to assign.
const Allocation& accepted_allocation();
Amount accepted_value_left();
// Lets go of the dialog's copy.
void free_allocation_dialog();

int32_t allocation_dialog_proc(WindowId window, FormRecord* form, FormItem* item, Tag tag, int32_t event,
                               Param p1, Param p2);

} // namespace velto
