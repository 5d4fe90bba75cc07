// The cost-centre movement of an entry that code wrote: postings and imports
// allocate each cost or revenue row by its account's rule right after the entry.
#include "app/costs/entry_movements.h"
#include "app/costs/stored_rules.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "business/amounts.h"
#include "records/vat_code.h"
#include "storage/layout/record.h"

#include <array>
#include <deque>

namespace velto {

namespace {

// One posted account of a row, with what the movement needs of it.
struct PostedSide
{
    int16_t row = 0;
    // 0 is the debit account or the row's only account, 1 the credit account;
    // movement_amount_reversed takes the same numbers.
    int side = 0;
    // The texts and presets are views into the entry's rows, so the rows must outlive the list of
    // sides.
    std::string_view account;
    Amount amount;
    std::string_view description;
    std::string_view rule;
    std::span<const PresetCostCentre> presets;
};

// A VAT row's cost: its taxable and the share of its VAT that cannot be deducted. A VAT code
// that cannot be read is the answer: the taxable alone would be a cost too low.
template <class Row>
Result cost_of(const Row& row, Amount& cost)
{
    // Set before the VAT code is read, so a row whose code does not exist, or has no
    // non-deductible share, costs its taxable alone.
    cost = row.taxable;
    db::Found<VatCode> code = find_by_code(VatCode::by_code, row.vat_code.view());
    TRY(code.error);
    if (!code || code->non_deductible_percentage.is_zero())
        return 0;
    // With a taxable of 100.00, VAT of 22.00 and 40 percent not deductible, 8.80 is kept and the
    // cost is 108.80.
    Amount kept =
        business::compute_percent_of_amount(company_settings(), code->non_deductible_percentage, row.vat);
    cost = business::add_amount_2d(row.taxable, kept);
    return 0;
}

// A general row gives two sides under the same row number, told apart by side and sharing the
// row's rule and presets. make_movement later drops those that post to neither costs nor revenues.
Result sides_of(std::span<const GeneralEntryRow> rows, std::vector<PostedSide>& sides)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        const GeneralEntryRow& row = rows[i];
        auto number = static_cast<int16_t>(i + 1);
        sides.push_back({number, 0, row.debit_account.view(), row.debit_amount, row.description.view(),
                         row.allocation_rule_code.view(), row.preset_cost_centres});
        sides.push_back({number, 1, row.credit_account.view(), row.credit_amount, row.description.view(),
                         row.allocation_rule_code.view(), row.preset_cost_centres});
    }
    return 0;
}

// Rows with one posted account. General rows still take the overload above, since a plain function
// wins over a template on an equal match.
template <class Row>
Result sides_of(std::span<const Row> rows, std::vector<PostedSide>& sides)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        Amount amount;
        // Chosen at compile time: the other branch is not instantiated, so a takings row need not
        // have the VAT fields cost_of reads.
        if constexpr (requires { row.takings; })
            amount = row.takings;
        else
            TRY(cost_of(row, amount));
        sides.push_back({static_cast<int16_t>(i + 1), 0, row.counter_account.view(), amount,
                         row.description.view(), row.allocation_rule_code.view(), row.preset_cost_centres});
    }
    return 0;
}

// Blank centres are passed on as they are; allocate_presets skips them, and build_allocation looks
// at the first to decide whether the presets count.
std::vector<PresetShare> presets_of(std::span<const PresetCostCentre> presets)
{
    std::vector<PresetShare> shares;
    for (const PresetCostCentre& preset : presets)
        shares.push_back({preset.cost_centre_code.view(), preset.amount});
    return shares;
}

template <class Header>
CostCentreMovement movement_header(const Header& entry, int kind)
{
    CostCentreMovement header{};
    // Clearing comes first, since it would wipe fields already set; what an entry type lacks stays
    // cleared.
    RLClearRecord(record_image(header));
    header.registration_date = entry.registration_date;
    header.journal_entry_number = entry.header.id;
    header.causal_code.assign_cut(entry.causal_code.view());
    if constexpr (requires { entry.document_date; }) {
        header.document_date = entry.document_date;
        header.document_number = entry.document_number;
    }
    if constexpr (requires { entry.vat_protocol; })
        header.vat_protocol = entry.vat_protocol;
    // A general entry leaves the party code cleared, even where its header has that field.
    if constexpr (requires { entry.party_code; })
        if (kind != 1)
            header.party_code.assign_cut(entry.party_code.view());
    return header;
}

// Gathers the allocations of all cost and revenue sides and writes them in one call at the end, so
// a step that fails before it leaves the stored movement untouched.
template <class Header, class Row>
Result make_movement(const Header& entry, std::span<const Row> rows, bool row_presets, int kind)
{
    if (!cost_centres_apply(entry.registration_date))
        return 0;
    Result causal_kind = get_tbcc_kind(entry.causal_code.view());
    TRY(causal_kind);
    DayNumber date = entry.registration_date;
    // The shares are dated by the document where the entry has a filled document date, takings
    // excepted. An entry registered on 10 March for a document of 28 February is allocated at 28
    // February, though the start date above was checked against 10 March.
    if constexpr (requires { entry.document_date; })
        if (kind != 4 && !entry.document_date.is_null())
            date = entry.document_date;
    std::deque<Allocation> allocations; // the sides point into them: no moves
    std::vector<EntrySideAllocation> sides;
    std::vector<PostedSide> posted_sides;
    TRY(sides_of(rows, posted_sides));
    for (const PostedSide& posted : posted_sides) {
        Result master = get_mastro_type(posted.account);
        TRY(master);
        // 3 is costs and 4 revenues. A row that debits a cost account and credits a bank account
        // therefore gives one allocation, on the debit side.
        if (master != 3 && master != 4)
            continue;
        // Without row_presets both the row's centres and its rule are withheld, so that
        // build_allocation goes by the account.
        std::vector<PresetShare> presets =
            row_presets ? presets_of(posted.presets) : std::vector<PresetShare>{};
        Allocation& allocation = allocations.emplace_back();
        TRY(build_allocation(allocation, row_presets ? posted.rule : std::string_view(), posted.account,
                             master == 3 ? AccountNature::costs : AccountNature::revenues, presets,
                             posted.amount, date));
        sides.push_back({posted.row, posted.side == 0 ? MovementSide::debit : MovementSide::credit,
                         posted.account, posted.description,
                         movement_amount_reversed(kind, posted.side, causal_kind), &allocation});
    }
    // Called even when no side was gathered, as it also removes a movement that no longer has any
    // centre.
    return write_entry_movement(movement_header(entry, kind), sides);
}

} // namespace

// The kind passed by each overload decides the sign of the amounts, the party code and the date of
// the shares, so it must match the entry type.
Result create_mc_from_pn(const GeneralEntryHeader& entry, std::span<const GeneralEntryRow> rows,
                         bool row_presets)
{
    return make_movement(entry, rows, row_presets, 1);
}

Result create_mc_from_pn(const VatEntryHeader& entry, std::span<const VatEntryRow> rows, bool row_presets)
{
    return make_movement(entry, rows, row_presets, 2);
}

Result create_mc_from_pn(const EuEntryHeader& entry, std::span<const EuEntryRow> rows, bool row_presets)
{
    return make_movement(entry, rows, row_presets, 3);
}

Result create_mc_from_pn(const TakingsEntryHeader& entry, std::span<const TakingsEntryRow> rows,
                         bool row_presets)
{
    return make_movement(entry, rows, row_presets, 4);
}

} // namespace velto
