// "Cespiti": a fixed asset with its depreciation rates and its movements,
// whose values the card works out from the rows.
#include "app/assets/asset_card.h"

#include "app/cards/archive_card.h"
#include "app/cards/card_locks.h"
#include "app/cards/card_registry.h"
#include "app/cards/rows_beyond_page.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "business/asset_values.h"
#include "business/charges.h"
#include "database/vdx.h"
#include "records/asset_category.h"
#include "records/fixed_asset.h"
#include "records/fixed_asset_row.h"
#include "resources/assets/assets.h"
#include "resources/shell/messages.h"

#include <algorithm>
#include <string>
#include <vector>

namespace velto {

namespace {

using Header = AssetPageBuffer;
using Movements = AssetMovementRows::Buffer;
using tags = AssetPage::tags;
using HeaderEdit = PageEdit<Header>;

constexpr int header_page = 1, rows_page = 2;

// What the card keeps of the asset it shows.
struct AssetCardState
{
    int32_t journal_entry = 0;            // the registration that made the asset, 0 typed by hand
    Percent deductible;                   // of the asset's category, 0 none
    RowsBeyondPage<FixedAssetRow> beyond; // of the movements page
};

// ---- Rows between the record and the page

AssetMovement movement_of(const FixedAssetRow& row)
{
    return {.date = row.date,
            .document_number = row.document_number,
            .kind = static_cast<AssetMovement::Kind>(row.kind),
            .normal_rate = row.normal_rate,
            .anticipated_rate = row.anticipated_rate,
            .accelerated_rate = row.accelerated_rate,
            .amount = row.amount,
            .description = row.description,
            .journal_entry_number = row.journal_entry_number};
}

FixedAssetRow row_of(const AssetMovement& movement)
{
    FixedAssetRow row{};
    row.date = movement.date;
    row.document_number = movement.document_number;
    row.kind = static_cast<FixedAssetRow::Kind>(movement.kind);
    row.normal_rate = movement.normal_rate;
    row.anticipated_rate = movement.anticipated_rate;
    row.accelerated_rate = movement.accelerated_rate;
    row.amount = movement.amount;
    row.description = movement.description;
    row.journal_entry_number = movement.journal_entry_number;
    return row;
}

// The dated rows of the page, each with its own link, then those beyond it.
std::vector<FixedAssetRow> collected_rows(const AssetCardState& state, int32_t asset,
                                          const Movements& movements)
{
    std::vector<FixedAssetRow> rows;
    for (const AssetMovement& movement : movements)
        if (!movement.date.is_null())
            rows.push_back(row_of(movement));
    return state.beyond.after(std::move(rows), asset);
}

// A movement a save would drop with something typed in it.
bool holds_data_without_date(const AssetMovement& movement)
{
    bool typed = !movement.document_number.empty() || !movement.description.empty() ||
                 !movement.amount.euro.is_zero() || !movement.amount.lire.is_zero() ||
                 !movement.normal_rate.is_zero() || !movement.anticipated_rate.is_zero() ||
                 !movement.accelerated_rate.is_zero();
    return movement.date.is_null() && typed;
}

business::AssetMovementFigures figures_of(const FixedAssetRow& row)
{
    return {static_cast<int>(row.kind), row.normal_rate, row.anticipated_rate, row.accelerated_rate,
            row.amount};
}

// ---- Values

Movements movements_of(CardView& view)
{
    return read_page<Movements>(view, rows_page).value_or(Movements{});
}

void total_rate(Header& header)
{
    header.total_rate =
        business::sum_of_rates(header.normal_rate, header.anticipated_rate, header.accelerated_rate);
}

// The figures of every movement, those beyond the page too.
void update_values(const AssetCardState& state, Header& header, const Movements& movements)
{
    std::vector<business::AssetMovementFigures> figures;
    for (const FixedAssetRow& row : collected_rows(state, 0, movements))
        figures.push_back(figures_of(row));
    Percent minimum =
        business::scale_percentage(company_state().fixed.minimum_depreciation_percent, header.fiscal_rate);
    business::AssetValues values =
        business::compute_asset_values(company_settings(), header.depreciable_value, minimum, figures);
    header.updated_value = values.updated;
    header.depreciated_value = values.depreciated;
    header.used_value = values.used;
    header.non_depreciable_value = values.non_depreciable;
    header.residual_value = values.residual;
}

void show_values(const AssetCardState& state, CardView& view, const Movements& movements)
{
    if (std::optional<Header> header = read_page<Header>(view, header_page)) {
        total_rate(*header);
        update_values(state, *header, movements);
        write_page(view, header_page, *header);
    }
}

// ---- Header checks

// A category gives the asset its rates; one that names nothing changes none, one that cannot be
// read refuses the field.
Result category_typed(AssetCardState& state, const HeaderEdit& edit)
{
    Header& header = edit.page;
    AssetCategory category{};
    Result found = read_asset_category(header.category_code.view(), category);
    TRY(found);
    state.deductible = found > 0 ? category.deductible_percentage : Percent{};
    if (found == 0)
        return 0;
    header.fiscal_rate = header.normal_rate = category.normal_rate;
    header.anticipated_rate = category.anticipated_rate;
    header.accelerated_rate = category.accelerated_rate;
    total_rate(header);
    return 0;
}

void recompute(const AssetCardState& state, const HeaderEdit& edit)
{
    if (CardView* view = card_view_of(edit.desc))
        update_values(state, edit.page, movements_of(*view));
}

// The share of the total value the category lets depreciate.
Result total_value_changed(const AssetCardState& state, const HeaderEdit& edit)
{
    if (state.deductible.is_zero())
        return 0;
    edit.page.depreciable_value =
        business::percent_of_pair(company_settings(), state.deductible, edit.page.total_value);
    recompute(state, edit);
    return 0;
}

// A new asset takes its number from the year it was bought in.
Result purchase_date_changed(const HeaderEdit& edit)
{
    if (edit.is_new())
        edit.page.number = get_next_asset_number(edit.page.purchase_date);
    return 0;
}

constexpr PageCheck<Header> header_checks[] = {
    {tags::normal_rate, accepting<total_rate>},
    {tags::anticipated_rate, accepting<total_rate>},
    {tags::accelerated_rate, accepting<total_rate>},
    {tags::purchase_date, purchase_date_changed},
};

// ---- Row checks

// A depreciation's rates give its amount, on the asset's updated value.
void depreciate_row(CardView& view, AssetMovement& movement)
{
    std::optional<Header> header = read_page<Header>(view, header_page);
    if (!header)
        return;
    Percent rates =
        business::sum_of_rates(movement.normal_rate, movement.anticipated_rate, movement.accelerated_rate);
    movement.amount = business::percent_of_pair(company_settings(), rates, header->updated_value);
}

bool is_rate(Tag field)
{
    using row_tags = AssetMovementRows::tags;
    return field == row_tags::normal_rate || field == row_tags::anticipated_rate ||
           field == row_tags::accelerated_rate;
}

Result check_movement(const AssetCardState& state, CardView& view, const RecordImage& record, Tag field,
                      int32_t cell)
{
    Result result = edit_page<Movements>(record, [&](Movements& movements) {
        auto row = static_cast<size_t>((cell - 1) / AssetMovementRows::fields_per_row);
        if (is_rate(field) && cell > 0 && row < movements.size())
            depreciate_row(view, movements[row]);
        show_values(state, view, movements);
        return Result{0};
    });
    view.redisplay_page(rows_page);
    return result;
}

// ---- Loading

void load_pages(AssetCardState& state, ArchiveDesc& desc, bool copy)
{
    FixedAsset asset = card_master<FixedAsset>(desc);
    std::vector<FixedAssetRow> rows = card_rows<FixedAssetRow>(desc);
    if (copy) {
        asset.journal_entry_number = 0;
        set_card_master(desc, asset);
    }
    state.journal_entry = asset.journal_entry_number;
    AssetCategory category{};
    Result category_read = read_asset_category(asset.category_code.view(), category);
    state.deductible = category_read > 0 ? category.deductible_percentage : Percent{};
    CardView* view = card_view_of(desc);
    if (!view)
        return;
    Movements movements = state.beyond.page_of<Movements>(rows, copy, movement_of);
    write_page(*view, rows_page, movements);
    show_values(state, *view, movements);
    // Without its category the share that depreciates is unknown: the asset is only shown.
    if (failed(category_read)) {
        report_read_failure(category_read, AssetCategory::tag);
        set_card_lock_message(desc, *view, msg::card_part_not_read);
    }
}

// 0 when the company cannot be read, which is told: the year is then the user's to type.
int16_t year_of_fiscal_year_end()
{
    YearDates year;
    if (Result read = get_year_dates(company_state().previous_year, year); failed(read)) {
        report_read_failure(read, Company::tag);
        return 0;
    }
    return year.end.is_null() ? int16_t{0} : static_cast<int16_t>(year.end.date().year);
}

// ---- The handler

class AssetCardHandler : public ArchiveCard<FixedAsset, FixedAsset, FixedAssetRow>
{
public:
    CardDescription description() const override { return card_of_archive(FixedAsset::tag); }
    void created(ArchiveDesc&, Param) override { refresh_local_fixed_codes(); }
    void new_record(ArchiveDesc&, Param) override { state_ = {}; }
    void cleared(ArchiveDesc&) override { state_ = {}; }
    void record_shown(ArchiveDesc& desc) override { load_pages(state_, desc, false); }
    void duplicated(ArchiveDesc& desc) override { load_pages(state_, desc, true); }
    // An asset with more rows than its page is only consulted, so that no save can lose them.
    void locked(ArchiveDesc& desc) override { state_.beyond.lock(desc, msg::too_many_asset_rows); }
    void form_collected(ArchiveDesc& desc) override
    {
        FixedAsset asset = master(desc);
        asset.journal_entry_number = state_.journal_entry;
        set_master(desc, asset);
        if (CardView* view = card_view_of(desc))
            (void)set_rows(desc, collected_rows(state_, asset.header.id, movements_of(*view)));
    }
    // An asset's number is its year's own, not a counter the archive keeps: found by it all the same.
    int32_t find_by_key(ArchiveDesc&, const uint8_t* image) override
    {
        return stored_by(FixedAsset::by_id, image);
    }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        FixedAsset asset = master(desc);
        set_notes_title(title, std::to_string(asset.header.id), asset.description.view());
    }

    Result check_cell(ArchiveDesc& desc, int page, const RecordImage& record, Tag field,
                      int32_t cell) override
    {
        CardView* view = card_view_of(desc);
        if (!view)
            return 0;
        if (page == header_page)
            return edit_page<Header>(desc, record,
                                     [&](const HeaderEdit& edit) { return check_header(edit, field); });
        return page == rows_page ? check_movement(state_, *view, record, field, cell) : Result{Result{0}};
    }
    void put_defaults(ArchiveDesc& desc, int page, const RecordImage& record) override
    {
        if (page != header_page)
            return;
        bool plain_new = get_card_state(desc) == card_state_new;
        (void)edit_page<Header>(desc, record, [&](const HeaderEdit& edit) {
            edit.page.number = get_next_asset_number(edit.page.purchase_date);
            if (plain_new) {
                edit.page.state = Header::State::active;
                edit.page.first_year = year_of_fiscal_year_end();
            }
            total_rate(edit.page);
            return Result{0};
        });
    }
    void page_preset(ArchiveDesc& desc, int page, const RecordImage&) override
    {
        if (page == rows_page)
            if (CardView* view = card_view_of(desc))
                show_values(state_, *view, movements_of(*view));
    }
    Result final_check(ArchiveDesc& desc, int page, const RecordImage& record) override
    {
        return page == rows_page ? CardHandler::final_check(desc, page, record) : Result{Result{0}};
    }
    // A movement that will be dropped is pointed out.
    Result check_before_save(ArchiveDesc& desc) override
    {
        CardView* view = card_view_of(desc);
        if (!view)
            return 0;
        Movements movements = movements_of(*view);
        return std::any_of(movements.begin(), movements.end(), holds_data_without_date)
                   ? msg::movement_without_date
                   : Result{Result{0}};
    }

private:
    // The checks that need what the card keeps; the others are the table's.
    Result check_header(const HeaderEdit& edit, Tag field)
    {
        if (field == tags::category_code)
            return category_typed(state_, edit);
        if (field == tags::total_value)
            return total_value_changed(state_, edit);
        if (field == tags::depreciable_value || field == tags::fiscal_rate) {
            recompute(state_, edit);
            return 0;
        }
        for (const PageCheck<Header>& entry : header_checks)
            if (entry.field == field)
                return entry.check(edit);
        return 0;
    }

    AssetCardState state_;
};

} // namespace

int32_t get_next_asset_number(DayNumber date)
{
    refresh_local_status();
    const SystemStatus& status = company_state().status;
    int year = date.is_null() ? status.vat_year : date.date().year;
    if (year < 1900 || year > 2099)
        return 0;
    int32_t counter = year == status.vat_year ? status.last_asset_number : status.next_year_last_asset_number;
    return (year - 1900) * 10000 + counter + 1;
}

Result read_asset_category(std::string_view code, AssetCategory& copy)
{
    db::Found<AssetCategory> category = find_by_code(AssetCategory::by_code, code);
    if (!category)
        return category.error;
    copy = *category;
    return 1;
}

const CardMaker declared_card::asset_card = made_card<AssetCardHandler>;

} // namespace velto
