#pragma once
// One window procedure serves the windows of the accounting procedures. Each
// window is added on its own: what it opens with, what its options change,
// how its grid checks its fields, and what "Accetta" runs.
//
//     add_procedure_window({.tag = Tag("VERS"), .member = 108, .window = window::balance_verification,
//                           .has_kind = true, .run = run_verification});

#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "platform/shell/window_table.h"
#include "ui/forms/form.h"
#include "ui/grid/grid.h"

namespace velto {

inline constexpr Tag procedure_grid("FM01"), procedure_kind("TIEL");

struct ProcedureWindow
{
    Tag tag; // the command, which is the form's tag
    int32_t member = 0;
    int32_t window = 0;
    bool has_kind = false;            // "Provvisoria" (the default) or "Definitiva"
    bool closes_after_run = false;    // whatever the run answered: it has told its outcome itself
    bool grid_shows_only = false;     // the grid tells what the run will do and takes no input
    bool grid_for_both_kinds = false; // a provisional run reads the grid too
    bool extra_selection = false;     // "Altre Opzioni" (otbt) and its notice (ACTI)
    // The tag the selection is kept under, the window's own when none: a window
    // that sets it up itself for what the user chose (an archive) names it here.
    Tag selection;
    // What the grid's checks cannot see until "Accetta": a refusal runs nothing
    // and keeps the window, its message shown and the caret in the grid.
    Result (*refusal)(FormRecord* form) = nullptr;
    Result (*run)(WindowId window, FormRecord* form) = nullptr;
    // The bar's third button, after "Annulla" and "Accetta", run with the form collected.
    Result (*third_button)(WindowId window, FormRecord* form) = nullptr;
    // Before the window opens: what its items need first, such as a list's rows.
    void (*laid_out)(FormRecord* form) = nullptr;
    void (*opened)(WindowId window, FormRecord* form) = nullptr;
    void (*option_changed)(WindowId window, FormRecord* form, Tag control) = nullptr;
    // In its place, for a window that needs the control's value: a button's number, a list's row.
    void (*control_used)(WindowId window, FormRecord* form, Tag control, Param value) = nullptr;
    void (*activated)(WindowId window, FormRecord* form, bool active) = nullptr;
    CellCallback check = nullptr; // the grid's cell callback
};

// Registers the window's command too.
void add_procedure_window(const ProcedureWindow& window);
// The window's kind of run is "Definitiva".
bool is_definitive(FormRecord* form);

} // namespace velto
