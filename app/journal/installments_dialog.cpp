/*
 * Lets the user spread a document's total over dated instalments, in a form with a header grid and
 * a rows grid. One static state holds the copy worked on: opening puts the card's preset there,
 * dialog_opened shows it, and typed amounts recompute total and imbalance from both grids.
 * Accepting reads the grids back, checks the balance and replaces the copy, which
 * accepted_installments then returns. The copy holds the preset even before acceptance, so it is
 * to be read only after a confirmed close.
 */
#include "app/journal/installments_dialog.h"

#include "app/cards/card_controls.h"
#include "app/cards/card_dialogs.h"
#include "app/cards/card_state.h"
#include "app/cards/page_images.h"
#include "app/shell/company_settings.h"
#include "app/shell/grid_fields.h"
#include "app/shell/member_procs.h"
#include "platform/host/desktop.h"
#include "resources/journal/installments.h"
#include "resources/payments/open_items.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/members.h"
#include "ui/grid/grid.h"
#include "ui/grid/grid_input.h"
#include "ui/grid/grid_item.h"

#include <algorithm>

namespace velto {

namespace {

inline constexpr Tag header_page{"FM01"}, rows_page{"FM02"}, buttons{"buts"};

using Header = PresetInstallmentsPageBuffer;
using Rows = PresetInstallmentRows::Buffer;

struct DialogState : CardGridDialog
{
    PresetInstallments working; // what the dialog hands back
};

// Made at the first call and shared by everything here, callbacks included, so there is one dialog
// at a time: a new opening overwrites what the last one left.
DialogState& dialog()
{
    static DialogState state;
    return state;
}

// The initialiser follows the field order of PresetInstallments, where the table stands between
// total and imbalance; it starts empty and takes as many rows as both arrays can hold.
PresetInstallments shown(const Header& header, const Rows& rows)
{
    PresetInstallments preset{header.taxable, header.vat, header.total, {}, header.imbalance};
    std::copy_n(rows.begin(), std::min(rows.size(), preset.table.size()), preset.table.begin());
    return preset;
}

void show(const PresetInstallments& preset)
{
    Header header{};
    header.taxable = preset.taxable;
    header.vat = preset.vat;
    header.total = preset.total;
    header.imbalance = preset.imbalance;
    Rows rows{};
    std::copy_n(preset.table.begin(), std::min(rows.size(), preset.table.size()), rows.begin());
    dialog().write(header_page, header);
    dialog().write(rows_page, rows);
}

PresetInstallments shown_now()
{
    return shown(dialog().read<Header>(header_page), dialog().read<Rows>(rows_page));
}

// Any amount typed, in the header or an instalment, shows the total and the imbalance again; the
// page's final check refuses instalments that leave part of the total.
Result header_cell(FieldGrid* grid, uint8_t* record, Tag, int32_t operation, Param, int32_t)
{
    RecordImage page = cell_page(grid, record);
    Header header = read_page<Header>(page).value_or(Header{});
    PresetInstallments preset = shown(header, dialog().read<Rows>(rows_page));
    // Recomputed before the operation is looked at, so the final check judges the amounts now on
    // the page and not the imbalance last shown.
    update_preset_totals(company_settings(), preset);
    if (operation == cell_final_check)
        return check_preset_balance(company_settings(), preset);
    if (operation < 1)
        return 0;
    header.total = preset.total;
    header.imbalance = preset.imbalance;
    (void)write_page(page, header);
    GRRefreshFields(grid);
    return 0;
}

Result rows_cell(FieldGrid* grid, uint8_t* record, Tag, int32_t operation, Param, int32_t)
{
    if (operation < 1)
        return 0;
    Rows rows = read_page<Rows>(cell_page(grid, record)).value_or(Rows{});
    PresetInstallments preset = shown(dialog().read<Header>(header_page), rows);
    update_preset_totals(company_settings(), preset);
    // The header is read whole and only its two computed fields are replaced, so the taxable and
    // VAT amounts typed there survive the write.
    Header header = dialog().read<Header>(header_page);
    header.total = preset.total;
    header.imbalance = preset.imbalance;
    dialog().write(header_page, header);
    return 0;
}

void dialog_opened(WindowId window, FormRecord* form)
{
    DialogState& state = dialog();
    FMSetGridCallback(form, header_page, header_cell);
    FMSetGridCallback(form, rows_page, rows_cell);
    // Whatever total and imbalance the card passed in are replaced before the pages are first
    // filled.
    update_preset_totals(company_settings(), state.working);
    show(state.working);
    (void)FMSetFormModified(form, 0);
    (void)FMMoveFocus(window, form, rows_page, 1);
}

// A refused field or an imbalance keeps the dialog open.
void accept(WindowId window, FormRecord* form)
{
    if (FMGetFormData(window, form, nullptr) != 0)
        return;
    // A header in the middle of typing is only accepted above, not checked as a whole.
    FieldGrid* header = FMGetItemGrid(form, header_page);
    if (header && GRFinalCheck(header, nullptr) != 0)
        return;
    PresetInstallments preset = shown_now();
    update_preset_totals(company_settings(), preset);
    drop_undated_amounts(preset);
    // Stored before the dialog ends, so that it is ready for the card on the close. Amounts
    // without a date are gone by then; they never counted in the imbalance.
    dialog().working = preset;
    dialog().end(form, installments_dialog_tag, true);
}

constexpr GridDialogEvents dialog_events{installments_dialog_tag,
                                         buttons,
                                         item::preset_installments::annu_button,
                                         item::preset_installments::acce_button,
                                         dialog_opened,
                                         accept};

} // namespace

// The imbalance starts as the whole total and each dated instalment takes its amount off. With 100
// taxable and 22 VAT, two dated instalments of 61 leave 0; if the second has no date, 61 is left.
void update_preset_totals(const business::CompanySettings& company, PresetInstallments& preset)
{
    preset.total = business::add_amount_pair_to(company, preset.taxable, preset.vat);
    preset.imbalance = preset.total;
    for (const Installment& instalment : preset.table)
        if (!instalment.due_date.is_null())
            preset.imbalance =
                business::subtract_amount_pair_from(company, preset.imbalance, instalment.amount);
}

void drop_undated_amounts(PresetInstallments& preset)
{
    for (Installment& instalment : preset.table)
        if (instalment.due_date.is_null())
            instalment.amount = {};
}

// The other currency's half is converted piece by piece: its rounding is no imbalance.
Result check_preset_balance(const business::CompanySettings& company, const PresetInstallments& preset)
{
    bool euro = company.get_working_currency() == business::Currency::euro;
    // Only an exact zero passes: one cent too little or too much is refused alike.
    const Amount& left = euro ? preset.imbalance.euro : preset.imbalance.lire;
    return left.is_zero() ? Result{0} : msg::installments_unbalanced;
}

void open_installments_dialog(ArchiveDesc& card, const PresetInstallments& preset)
{
    DialogState& state = dialog();
    // The preset goes in after the reset and before the opening, because dialog_opened shows what
    // it finds in working.
    state = {};
    state.working = preset;
    state.open_over(card, window::preset_installments);
}

const PresetInstallments& accepted_installments()
{
    return dialog().working;
}

int32_t installments_dialog_proc(WindowId window, FormRecord* form, FormItem*, Tag tag, int32_t event, Param,
                                 Param p2)
{
    return dialog().answer(dialog_events, window, form, tag, event, p2);
}

} // namespace velto
