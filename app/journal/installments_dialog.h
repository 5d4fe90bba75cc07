#pragma once
// The "Scadenze Preimpostate" dialog: a document's instalments, proposed from
// its payment terms and changed by hand. It works on a copy; the card that
// opened it takes the copy back only when the dialog is accepted.

#include "app/shell/archive_desc.h"
#include "business/amounts.h"
#include "business/instalments.h"
#include "ui/forms/form.h"

#include <array>

namespace velto {

inline constexpr Tag installments_dialog_tag{"SCAD"};

struct PresetInstallments
{
    AmountPair taxable, vat, total;
    std::array<Installment, business::max_instalments> table{};
    AmountPair imbalance;
};

// The total is taxable plus VAT; the imbalance what the dated instalments leave of it.
void update_preset_totals(const business::CompanySettings& company, PresetInstallments& preset);
// An instalment without a due date is empty: its amount goes.
void drop_undated_amounts(PresetInstallments& preset);
// msg::installments_unbalanced while the instalments leave part of the total in the working currency.
[[nodiscard]] Result check_preset_balance(const business::CompanySettings& company,
                                          const PresetInstallments& preset);

void open_installments_dialog(ArchiveDesc& card, const PresetInstallments& preset);
const PresetInstallments& accepted_installments();

int32_t installments_dialog_proc(WindowId window, FormRecord* form, FormItem* item, Tag tag, int32_t event,
                                 Param p1, Param p2);

} // namespace velto
