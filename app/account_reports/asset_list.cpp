/*
 * Prints fixed assets as a list with totals or as labels. AssetListPrint::assets works in two
 * passes: it scans the assets in the chosen order and keeps the ids of those selected, then has
 * each_asset_card read each card with its rows and calls line or label. Lines feed the running
 * totals, and in category order a change of category closes the one before it. The window code
 * only turns controls into AssetListOptions, and print_asset_list opens the run and picks the
 * layout.
 */
#include "app/account_reports/asset_list.h"

#include "app/account_reports/asset_register.h"
#include "app/account_reports/print_options.h"
#include "app/account_reports/report_texts.h"
#include "app/print/extra_selections.h"
#include "app/print/print_run.h"
#include "app/shell/company_settings.h"
#include "app/shell/counters.h"
#include "app/shell/form_controls.h"
#include "app/shell/lookups.h"
#include "database/cards.h"
#include "database/db.h"
#include "records/asset_category.h"
#include "records/fixed_asset.h"
#include "records/fixed_asset_row.h"
#include "resources/account_reports/asset_list.h"
#include "resources/account_reports/asset_register.h"

#include <algorithm>
#include <optional>

namespace velto {

namespace {

constexpr Tag list_tag("LICE");
using Order = AssetListOrder;

// Gives each state its own bit, counting states from 1: state 1 gives 1, state 3 gives 4.
// options_.states is a mask of these bits, so several states can be asked for at once.
uint32_t state_bit(FixedAsset::State state)
{
    return 1u << (static_cast<int>(state) - 1);
}

// A category that did not read stays in `reads`, and its line is not printed.
std::string category_name(std::string_view code, Reads& reads)
{
    std::optional<AssetCategory> category = reads.named(AssetCategory::by_code, code);
    return category ? category->description.str() : std::string();
}

// "Totale categoria 01 Impianti"
std::string category_label(const std::string& code, Reads& reads)
{
    return report_text(text::asset_list_category_total, code + " " + category_name(code, reads));
}

struct Totals
{
    Amount cost, residual;
    void add(const Amount& c, const Amount& r)
    {
        cost += c;
        residual += r;
    }
};

// Holds the run and the options by reference, so both must outlive it. It serves one print: the
// totals are never reset as a whole, and a second call of assets() would add to them.
class AssetListPrint
{
public:
    AssetListPrint(PrintRun& run, const AssetListOptions& options)
        : run_(run), options_(options), settings_(company_settings())
    {}

    Result assets()
    {
        // The key must go with the order, since past_range and the category breaks in line() rely
        // on the cards coming sorted that way.
        int32_t key = options_.order == Order::description ? 2 : options_.order == Order::category ? 3 : 1;
        std::vector<int32_t> ids;
        auto scan = db::scan<FixedAsset>(key);
        for (const FixedAsset& asset : scan.records()) {
            if (run_.stop_asked())
                return print_stopped;
            // Tested before selected(), as it ends the scan where selected() only passes over a
            // card. The scan has no starting point, so assets below the range are read and left
            // out by selected().
            if (past_range(asset))
                break;
            if (selected(asset))
                ids.push_back(asset.header.id);
        }
        TRY(scan.error());
        // Reading full cards only for the ids kept avoids fetching the rows of assets that are not
        // printed. The ids keep the order of the scan.
        TRY(each_asset_card(
            run_, ids, [&](const auto& card) { return options_.labels ? label(card.master) : line(card); }));
        // An empty result prints its own section and no zero total; this holds for labels too.
        if (ids.empty())
            return print(AssetList::sections::none);
        if (options_.labels)
            return 0;
        // The last category has no later card to close it, so it is closed here, before the grand
        // total.
        TRY(close_category());
        return total(AssetList::sections::total, report_text(text::asset_list_total), all_);
    }

private:
    // In the order of the range's own key, a card past its end ends the scan.
    bool past_range(const FixedAsset& asset) const
    {
        // A limit of 0 means no end. In description order neither numbers nor categories are
        // sorted, so the scan runs to its end and the range is left to selected().
        if (options_.order == Order::number)
            return options_.to_asset && asset.header.id > options_.to_asset;
        if (options_.order == Order::category)
            return !options_.to_category.empty() && asset.category_code.str() > options_.to_category;
        return false;
    }

    bool selected(const FixedAsset& asset) const
    {
        int32_t number = asset.header.id;
        std::string category = asset.category_code.str();
        // Both ends are inclusive, and an empty or zero limit is open. Number and category limits
        // both apply whatever the order, so assets 10 to 20 can be narrowed further to one
        // category.
        return (!options_.from_asset || number >= options_.from_asset) &&
               (!options_.to_asset || number <= options_.to_asset) &&
               (options_.states & state_bit(asset.state)) != 0 &&
               (options_.from_category.empty() || category >= options_.from_category) &&
               (options_.to_category.empty() || category <= options_.to_category) &&
               business::passes_selections(asset, options_.extra);
    }

    // What is left to depreciate: the value as the movements leave it, less the
    // fund and the part never depreciated, with what the fund has given back.
    AmountPair residual(const db::CardOf<FixedAsset, FixedAssetRow>& card) const
    {
        const FixedAsset& asset = card.master;
        // With an updated value of 1000, 400 depreciated, 100 not depreciable and one fund use of
        // 50, the residual is 1000 - 400 - 100 + 50 = 550. Rows of other kinds are ignored. Both
        // currencies are worked out, and worked() picks one.
        AmountPair left{
            asset.updated_value.lire - asset.depreciated_value.lire - asset.non_depreciable_value.lire,
            asset.updated_value.euro - asset.depreciated_value.euro - asset.non_depreciable_value.euro};
        for (const FixedAssetRow& row : card.rows)
            if (row.kind == FixedAssetRow::Kind::fund_use) {
                left.lire += row.amount.lire;
                left.euro += row.amount.euro;
            }
        return left;
    }

    Result line(const db::CardOf<FixedAsset, FixedAssetRow>& card)
    {
        const FixedAsset& asset = card.master;
        std::string category = asset.category_code.str();
        // category_ changes only after closing, because the total's label is built from the old
        // code. On the first card nothing has been counted yet, so close_category prints nothing.
        if (options_.order == Order::category && category != category_) {
            TRY(close_category());
            category_ = category;
        }
        AssetListLine out{};
        out.number = asset.header.id;
        out.description = asset.description;
        out.category.assign_cut(category);
        out.purchase_date = asset.purchase_date;
        out.state.assign_cut(asset_state_name(asset.state));
        out.location.assign_cut(asset.location.view());
        out.cost = worked(asset.depreciable_value);
        out.residual = worked(residual(card));
        out.description_2 = asset.description_2;
        // The totals add up the very amounts shown on the line, already in the working currency,
        // so they agree with the column above.
        in_category_.add(out.cost, out.residual);
        all_.add(out.cost, out.residual);
        ++in_category_count_;
        run_.put(AssetList::sections::asset, out);
        TRY(print(AssetList::sections::asset));
        if (asset.description_2.empty())
            return 0;
        run_.put(AssetList::sections::second_line, out);
        return print(AssetList::sections::second_line);
    }

    Result close_category()
    {
        // The count, not the amount, tells whether a category had lines, so one whose values add
        // up to zero still gets its total.
        if (options_.order != Order::category || in_category_count_ == 0)
            return 0;
        // Takes the totals and clears them in one step, so the next category starts from zero.
        Totals totals = std::exchange(in_category_, {});
        in_category_count_ = 0;
        Reads reads;
        std::string label = category_label(category_, reads);
        TRY(reads.error());
        return total(AssetList::sections::category_total, label, totals);
    }

    Result total(Tag section, const std::string& label, const Totals& totals)
    {
        AssetListTotal out{};
        out.label.assign_cut(label);
        out.cost = totals.cost;
        out.residual = totals.residual;
        run_.put(section, out);
        return print(section);
    }

    Result label(const FixedAsset& asset)
    {
        AssetLabel out{};
        out.number = asset.header.id;
        out.description = asset.description;
        out.description_2 = asset.description_2;
        out.location.assign_cut(asset.location.view());
        out.serial_number.assign_cut(asset.serial_number.view());
        Reads reads;
        out.category.assign_cut(asset.category_code.str() + " " +
                                category_name(asset.category_code.view(), reads));
        TRY(reads.error());
        run_.put(AssetLabels::sections::label, out);
        return print(AssetLabels::sections::label);
    }

    Result print(Tag section) { return run_.print(section) ? Result{0} : print_stopped; }

    // Returns a reference into the pair. When the pair is a temporary, as with residual() in
    // line(), the amount must be copied within the same expression.
    const Amount& worked(const AmountPair& pair) const
    {
        return settings_.get_working_currency() == business::Currency::lire ? pair.lire : pair.euro;
    }

    PrintRun& run_;
    const AssetListOptions& options_;
    business::CompanySettings settings_;
    std::string category_;
    Totals in_category_, all_;
    int32_t in_category_count_ = 0;
};

// ---- The window

namespace litem = item::asset_list;

void list_shown(WindowId window, FormRecord* form)
{
    set_control_value(window, form, litem::tist, 1);
    set_control_value(window, form, litem::sort, 1);
    set_control_value(window, form, litem::stat, litem::stat_all);
}

void print_list_from_window(FormRecord* form, const business::SelectionFilter* extra)
{
    AssetListPageBuffer page{};
    (void)read_grid(form, litem::fm01, page);
    // Keeps the cast within the three orders: 0 becomes 1 and 7 becomes 3.
    uint32_t order = std::clamp<uint32_t>(control_value(form, litem::sort), 1, 3);
    (void)print_asset_list({.labels = control_value(form, litem::tist) == 2,
                            .order = static_cast<Order>(order),
                            .states = control_value(form, litem::stat),
                            .from_asset = page.from_asset,
                            .to_asset = page.to_asset,
                            .from_category = page.from_category.str(),
                            .to_category = page.to_category.str(),
                            .extra = extra});
}

} // namespace

Result print_asset_list(const AssetListOptions& options)
{
    PrintRun run({.busy = list_tag,
                  .report = list_tag,
                  .layout = options.labels ? AssetLabels::id : AssetList::id,
                  .count = get_record_count(FixedAsset::tag)});
    if (!run)
        return run.result();
    // Labels run in three columns and take no heading; the list takes the heading and no columns.
    if (options.labels)
        RPSetPageColumns(run.job(), 3, 0);
    else
        (void)run.heading(-2);
    Result printed = AssetListPrint(run, options).assets();
    return run.finish_telling(printed);
}

void register_asset_list_window()
{
    register_accounting_print_window({.tag = list_tag,
                                      .member = 69,
                                      .window = window::asset_list,
                                      .extra = true,
                                      .shown = list_shown,
                                      .run = print_list_from_window});
}

} // namespace velto
