#pragma once
// The option windows of the accounting prints. They share one form
// procedure: each window shows its report's choices above a grid of ranges,
// checks the grid, and on "Accetta" hands what the user chose to its report.
// A report joins by registering its window:
//
//     register_accounting_print_window({.tag = Tag("PART"), .member = 66, .window = window::ledgers,
//                                       .extra = true, .run = print_ledgers_from_window});

#include "business/record_filter.h"
#include "platform/core/tag.h"
#include "ui/forms/form.h"
#include "ui/grid/grid.h"

#include <optional>

namespace velto {

struct AccountingPrintWindow
{
    Tag tag;            // the menu command, and the tag of the window's form
    int32_t member = 0; // the window's member number
    int32_t window = 0; // its window description
    bool extra = false; // offers "Altre Opzioni"
    bool close_after_print = false;
    // Right Alt and '*' toggle it, and the window's SPEC text shows it is on.
    bool* special_switch = nullptr;
    CellCallback grid_check = nullptr;
    // The grid field the caret goes to when the window shows, or the next one the user may fill.
    int32_t caret_field = 1;
    // Defaults and what is available, when the window shows.
    void (*shown)(WindowId window, FormRecord* form) = nullptr;
    // A control of the window changed.
    void (*changed)(WindowId window, FormRecord* form, Tag control) = nullptr;
    // The window came to the front (true) or left it.
    void (*activated)(WindowId window, FormRecord* form, bool active) = nullptr;
    // The report, with the window's extra selection when it holds conditions.
    void (*run)(FormRecord* form, const business::SelectionFilter* extra) = nullptr;
};

void register_accounting_print_window(const AccountingPrintWindow& window);

// Toggled by right Alt and '*' in the trial balance's window: the balances
// then leave out the rows that carry the special mark.
bool& bilv_special_switch();

// A field of a window's grid that the user may or may not fill.
void set_grid_field_available(WindowId window, FormRecord* form, int32_t field, bool available);

} // namespace velto
