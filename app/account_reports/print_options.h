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
#include <span>
#include <string>
#include <vector>

namespace velto {

// An entry of a print window's list: what it stands for, and its line.
struct PrintListEntry
{
    int32_t key = 0;
    std::string text;
};

struct PrintListEntries
{
    std::vector<PrintListEntry> entries;
    int first_row = 0; // chosen as the window opens, from 1; 0 none
};

// A list above the grid to choose what the report prints, such as a stored settlement.
struct PrintWindowList
{
    Tag item;                             // the form's list item; none, no list
    PrintListEntries (*load)() = nullptr; // as the window opens
    // A row was chosen: the window shows what its entry holds in the grid.
    void (*chosen)(WindowId window, FormRecord* form, const PrintListEntry& entry) = nullptr;
};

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
    // The grid of ranges on show, for a window that has one for each of its choices; else FM01.
    Tag (*grid)(FormRecord* form) = nullptr;
    // The grid field the caret goes to when the window shows, or the next one the user may fill.
    int32_t caret_field = 1;
    // Defaults and what is available, when the window shows.
    void (*shown)(WindowId window, FormRecord* form) = nullptr;
    // A control of the window changed.
    void (*changed)(WindowId window, FormRecord* form, Tag control) = nullptr;
    // The window came to the front (true) or left it.
    void (*activated)(WindowId window, FormRecord* form, bool active) = nullptr;
    PrintWindowList list;
    // The report, with the window's extra selection when it holds conditions.
    void (*run)(FormRecord* form, const business::SelectionFilter* extra) = nullptr;
};

void register_accounting_print_window(const AccountingPrintWindow& window);
// The windows registered so far.
std::span<const AccountingPrintWindow> accounting_print_windows();

// Toggled by right Alt and '*' in the trial balance's window: the balances
// then leave out the rows that carry the special mark.
bool& bilv_special_switch();

// The entry chosen in the list of the window with that form; none when nothing is chosen.
std::optional<PrintListEntry> chosen_list_entry(const FormRecord* form);

// A field of the window's grid on show that the user may or may not fill.
void set_grid_field_available(WindowId window, FormRecord* form, int32_t field, bool available);

} // namespace velto
