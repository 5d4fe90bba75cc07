/*
 * Works out a year's depreciation for the fixed assets, prints it and, in a definitive run,
 * records it. The three stages share one vector of AssetDepreciation: AssetFigures fills it from
 * the cards, DepreciationPrint totals it, and the recording writes its figures to the cards and
 * the journal. The vector must keep equal categories next to each other, because both the print
 * and the posting take a change of category as the end of one. Recording comes last, after a print
 * that succeeded. Amounts are carried in lire and euro side by side, while comparisons use the
 * working currency alone.
 */
#include "app/procedures/depreciation.h"

#include "app/print/print_run.h"
#include "app/procedures/posting.h"
#include "app/procedures/procedure_support.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "business/amounts.h"
#include "business/asset_values.h"
#include "business/charges.h"
#include "database/db.h"
#include "platform/dates/dates.h"
#include "records/accounting_causal.h"
#include "records/asset_category.h"
#include "records/company.h"
#include "records/fixed_asset.h"
#include "records/fixed_asset_row.h"
#include "records/fixed_codes.h"
#include "records/ledger_account.h"
#include "resources/procedures/depreciation.h"

#include <algorithm>
#include <map>
#include <optional>

namespace velto {

namespace {

constexpr Tag depreciation_tag("GEAM");
constexpr int32_t journal_start = 0x10000000, journal_end = 0x20000000;
// The four flags are separate bits and can be joined: a definitive run that posts entries starts
// with 0x10000000 + 0x8000000 + 0x4000000 = 0x1C000000.
constexpr int32_t journal_definitive = 0x8000000, journal_entries = 0x4000000;
using Sections = Depreciation::sections;
using AssetCard = db::CardOf<FixedAsset, FixedAssetRow>;

// Each currency is added on its own and nothing is converted here, so a pair's two amounts keep
// their own roundings.
AmountPair plus(const AmountPair& a, const AmountPair& b)
{
    return {a.lire + b.lire, a.euro + b.euro};
}

AmountPair minus(const AmountPair& a, const AmountPair& b)
{
    return {a.lire - b.lire, a.euro - b.euro};
}

// Money is compared in the year's working currency.
const Amount& worked(const business::CompanySettings& settings, const AmountPair& pair)
{
    return settings.get_working_currency() == business::Currency::lire ? pair.lire : pair.euro;
}

// Each amount is worked out from its own currency's value, not converted from the other's result.
AmountPair percent_of(const business::CompanySettings& settings, const Percent& rate, const AmountPair& value)
{
    return {business::compute_percent_lire(settings, rate, value.lire),
            business::compute_percent_euro(settings, rate, value.euro)};
}

// The year is the one in which the accounting year begins: one that starts on 1 July 2001 gives
// 2001, also for its months in 2002.
int working_year()
{
    const Company& company = company_state().company;
    return (company_state().previous_year ? company.previous_year_start : company.current_year_start)
        .date()
        .year;
}

db::Found<AssetCategory> category_of(std::string_view code)
{
    return find_by_code(AssetCategory::by_code, code);
}

// The description of the rows a definitive run writes: it marks the year done.
std::string year_description(int year)
{
    return "Anno " + std::to_string(year);
}

// The row's kind and its exact text, such as "Anno 2001", are the only mark of a year done. Were
// the wording changed, rows already written would no longer match and their assets could be
// depreciated again.
bool depreciated_in(const AssetCard& card, int year)
{
    std::string done = year_description(year);
    return std::ranges::any_of(card.rows, [&](const FixedAssetRow& row) {
        return row.kind == FixedAssetRow::Kind::depreciation && row.description.view() == done;
    });
}

// ---- The figures

class AssetFigures
{
public:
    // The year and the settings are taken once, so one object serves every asset of a run on the
    // same terms.
    AssetFigures() : settings_(company_settings()), fixed_(company_state().fixed), year_(working_year()) {}

    // Nothing when the asset is not depreciated this year.
    std::optional<AssetDepreciation> of(const AssetCard& card)
    {
        const FixedAsset& asset = card.master;
        // A first year of zero means none was set, and the purchase year stands in for it.
        int first_year = asset.first_year ? asset.first_year : asset.purchase_date.date().year;
        if (asset.state != FixedAsset::State::active || first_year > year_)
            return std::nullopt;
        // A second definitive run in the year would depreciate the asset twice.
        if (depreciated_in(card, year_))
            return std::nullopt;
        AssetDepreciation out{card.master.header.id, asset.description.str(), asset.category_code.str(),
                              asset.group_code.str()};
        // The rates come before the values because this call also sets asset_rate_, which the
        // computation of the values reads.
        rates(asset, first_year == year_, out);
        // The values as the movements leave them, as the asset's card shows them.
        std::vector<business::AssetMovementFigures> movements;
        // Every row of the card goes in, whatever its kind, since the residual depends on all the
        // movements so far.
        for (const FixedAssetRow& row : card.rows)
            movements.push_back({static_cast<int>(row.kind), row.normal_rate, row.anticipated_rate,
                                 row.accelerated_rate, row.amount});
        business::AssetValues values =
            business::compute_asset_values(settings_, asset.depreciable_value, asset_rate_, movements);
        out.cost = values.updated;
        out.to_depreciate = values.residual;
        // An asset with nothing left to depreciate is dropped here, even if it is still active.
        if (worked(settings_, out.to_depreciate).sign() <= 0)
            return std::nullopt;
        // The shares need the cost and the residual set just above.
        shares(out);
        return out;
    }

private:
    // An asset's first year may depreciate at a share of its rates.
    void rates(const FixedAsset& asset, bool first_year, AssetDepreciation& out)
    {
        // The asset's own rate starts from its fiscal rate and the company's minimum percentage.
        // It is the threshold that shares() measures the applied rates against.
        asset_rate_ = business::scale_percentage(fixed_.minimum_depreciation_percent, asset.fiscal_rate);
        out.normal_rate = asset.normal_rate;
        out.anticipated_rate = asset.anticipated_rate;
        out.accelerated_rate = asset.accelerated_rate;
        // Rates taken whole for a category that did not read would depreciate too much: the run stops.
        db::Found<AssetCategory> category = category_of(asset.category_code.view());
        // The first failure is kept while the remaining assets are still worked out; the caller
        // reads it through error() once the loop is over.
        if (failed(category.error) && succeeded(error_))
            error_ = category.error;
        // A zero percentage means that the category sets no reduction, not that nothing is
        // depreciated. Otherwise all four rates are scaled alike: at 50, a rate of 20 becomes 10.
        if (first_year && category && !category->first_year_percentage.is_zero())
            for (Percent* rate :
                 {&asset_rate_, &out.normal_rate, &out.anticipated_rate, &out.accelerated_rate})
                *rate = business::scale_percentage(*rate, category->first_year_percentage);
        // The sum is taken after the reduction, so that it agrees with the three rates stored
        // beside it.
        out.total_rate = business::sum_of_rates(out.normal_rate, out.anticipated_rate, out.accelerated_rate);
    }

    // The last share takes what is left; a rate below the asset's own leaves an excess.
    void shares(AssetDepreciation& out)
    {
        // With a cost of 1000 and a total rate of 20 the share is 200. If only 150 is left, the
        // share becomes 150 and the asset is completed. If 230 is left and the asset's own rate is
        // 25, the missing 5 gives an excess of 50, cut to the 30 that remains after the share.
        out.depreciation = percent_of(settings_, out.total_rate, out.cost);
        // Equality completes the asset too: a share that uses up the residual exactly leaves
        // nothing for another year.
        if (worked(settings_, out.to_depreciate) <= worked(settings_, out.depreciation)) {
            // Both currencies take their residual whole, so no rounding remainder is left in the
            // one that was not compared.
            out.depreciation = out.to_depreciate;
            out.completed = true;
        } else if (out.total_rate < asset_rate_) {
            Percent excess_rate = asset_rate_;
            excess_rate -= out.total_rate;
            out.excess = percent_of(settings_, excess_rate, out.cost);
            AmountPair left = minus(out.to_depreciate, out.depreciation);
            if (worked(settings_, left) < worked(settings_, out.excess))
                out.excess = left;
        }
        // The split comes after the limit above, so that it divides the amount really taken and
        // not the one the rates alone would give.
        business::DepreciationSplit split = business::split_depreciation_amount(
            settings_, {out.normal_rate, out.anticipated_rate, out.accelerated_rate, out.depreciation});
        out.normal = split.normal;
        out.anticipated = split.anticipated;
        out.accelerated = split.accelerated;
    }

    business::CompanySettings settings_;
    const FixedCodes& fixed_;
    int year_;
    Percent asset_rate_;
    Result error_ = 0;

public:
    Result error() const { return error_; }
};

// ---- The print

struct Totals
{
    AmountPair cost, depreciation, normal, anticipated, accelerated, excess;

    // The residual is not summed, as no printed line shows it.
    void add(const AssetDepreciation& asset)
    {
        cost = plus(cost, asset.cost);
        depreciation = plus(depreciation, asset.depreciation);
        normal = plus(normal, asset.normal);
        anticipated = plus(anticipated, asset.anticipated);
        accelerated = plus(accelerated, asset.accelerated);
        excess = plus(excess, asset.excess);
    }
};

// Serves the asset, category, group and final lines alike. The rate is left at its initial value,
// and asset_line alone fills it in.
DepreciationLine line_of(std::string_view code, std::string_view description, const Totals& totals)
{
    business::CompanySettings settings = company_settings();
    // At the company's decimals, so that a total of nothing prints as 0,00.
    auto shown = [&](const AmountPair& pair) {
        return worked(settings, pair).with_scale(settings.working_amount_decimals(), Rounding::half_up);
    };
    DepreciationLine line{};
    line.code.assign_cut(code);
    line.description.assign_cut(description);
    line.cost = shown(totals.cost);
    line.depreciation = shown(totals.depreciation);
    line.normal = shown(totals.normal);
    line.anticipated = shown(totals.anticipated);
    line.accelerated = shown(totals.accelerated);
    line.excess = shown(totals.excess);
    return line;
}

class DepreciationPrint
{
public:
    DepreciationPrint(PrintRun& run, const DepreciationOptions& options) : run_(run), options_(options) {}

    // The category totals close when the next asset belongs to another category, or at the last
    // asset. The assets must therefore come sorted by category: A, B, A would print A twice with
    // partial totals. An empty list prints just the final total.
    Result assets(const std::vector<AssetDepreciation>& assets)
    {
        for (size_t i = 0; i < assets.size(); ++i) {
            const AssetDepreciation& asset = assets[i];
            run_.step(int32_t(i) + 1);
            // Leaving out the asset rows changes the print only; the totals below still take in
            // every asset.
            if (!options_.totals_only)
                TRY(print(Sections::asset, asset_line(asset)));
            category_.add(asset);
            total_.add(asset);
            // Groups may be scattered among the categories, so they are gathered in a map and
            // printed at the end in order of code.
            groups_[asset.group].add(asset);
            if (i + 1 == assets.size() || assets[i + 1].category != asset.category)
                TRY(close_category(asset.category));
        }
        return print(Sections::total, line_of("", procedure_text(text::depreciation_total), total_));
    }

    // Has figures only after assets() has run, since that call fills the groups and the final
    // total printed here again.
    Result groups()
    {
        TRY(run_.new_page());
        for (const auto& [code, totals] : groups_)
            TRY(print(Sections::group, line_of(code, "", totals)));
        return print(Sections::total, line_of("", procedure_text(text::depreciation_total), total_));
    }

private:
    static DepreciationLine asset_line(const AssetDepreciation& asset)
    {
        Totals one;
        one.add(asset);
        DepreciationLine line = line_of(std::to_string(asset.asset), asset.description, one);
        line.rate = asset.total_rate;
        return line;
    }

    Result close_category(const std::string& code)
    {
        // A category that is not found prints with an empty description, while a read that failed
        // stops the print.
        db::Found<AssetCategory> category = category_of(code);
        TRY(category.error);
        // Taking the totals out also clears them, ready for the first asset of the next category.
        Totals closed = std::exchange(category_, {});
        return print(Sections::category, line_of(code, category ? category->description.view() : "", closed));
    }

    Result print(Tag section, const DepreciationLine& line)
    {
        // A refused print becomes print_stopped, which the run's end tells apart from a real
        // failure and does not report as an error.
        return run_.print(section, line) ? Result{0} : print_stopped;
    }

    PrintRun& run_;
    const DepreciationOptions& options_;
    Totals category_, total_;
    std::map<std::string, Totals> groups_;
};

// ---- The recording

Result write_asset(const DepreciationOptions& options, const AssetDepreciation& figures)
{
    // The card is read again here, as the figures carry only the asset's id and not its rows.
    auto found = db::read_card<FixedAsset, FixedAssetRow>(figures.asset);
    if (!found)
        return found.error ? found.error : db::no_record;
    AssetCard card = std::move(*found.card);
    FixedAsset& asset = card.master;
    // The share and the excess are added to what earlier years left; they do not replace it.
    asset.depreciated_value = plus(asset.depreciated_value, figures.depreciation);
    asset.non_depreciable_value = plus(asset.non_depreciable_value, figures.excess);
    // An inactive asset is passed over by later runs, which take active ones only.
    if (figures.completed)
        asset.state = FixedAsset::State::inactive;
    FixedAssetRow row{};
    row.master_id = figures.asset;
    // Rows are numbered from 1 without gaps in mind: a card with three rows gets number 4.
    row.row_number = int16_t(card.rows.size() + 1);
    row.date = options.date;
    row.kind = FixedAssetRow::Kind::depreciation;
    row.normal_rate = figures.normal_rate;
    row.anticipated_rate = figures.anticipated_rate;
    row.accelerated_rate = figures.accelerated_rate;
    row.amount = figures.depreciation;
    // This text is what depreciated_in looks for, so it must come from the same function.
    row.description.assign_cut(year_description(working_year()));
    card.rows.push_back(row);
    return db::update_card(card, figures.asset);
}

struct CategoryEntry
{
    AmountPair AssetDepreciation::*part;
    FixedText<4> FixedCodes::*causal;
    FixedText<10> AssetCategory::*debit;
    FixedText<10> AssetCategory::*credit;
};

// Each line ties one share of the depreciation to its causal and its pair of accounts, so that
// post_category can treat the three kinds in one loop. A member paired with another kind's
// accounts would still compile.
constexpr std::array<CategoryEntry, 3> category_entries{{
    {&AssetDepreciation::normal, &FixedCodes::normal_depreciation_causal_code,
     &AssetCategory::normal_debit_account, &AssetCategory::normal_credit_account},
    {&AssetDepreciation::anticipated, &FixedCodes::anticipated_depreciation_causal_code,
     &AssetCategory::anticipated_debit_account, &AssetCategory::anticipated_credit_account},
    {&AssetDepreciation::accelerated, &FixedCodes::accelerated_depreciation_causal_code,
     &AssetCategory::accelerated_debit_account, &AssetCategory::accelerated_credit_account},
}};

// Each kind of depreciation of the category that is not zero, in one entry of its own.
Result post_category(const DepreciationOptions& options, const std::string& code,
                     const std::vector<AssetDepreciation>& assets)
{
    db::Found<AssetCategory> category = category_of(code);
    if (!category)
        return failed(category.error) ? category.error : db::no_record;
    business::CompanySettings settings = company_settings();
    const FixedCodes& fixed = company_state().fixed;
    for (const CategoryEntry& kind : category_entries) {
        AmountPair total;
        // The whole list is searched for the category, so the caller must ask for each category
        // once or its entry would be posted twice.
        for (const AssetDepreciation& asset : assets)
            if (asset.category == code)
                total = plus(total, asset.*kind.part);
        // A kind with no amount is skipped, so its accounts may stay empty in the category.
        if (worked(settings, total).sign() == 0)
            continue;
        JournalEntry entry = generated_entry((fixed.*kind.causal).view(), options.date);
        JournalRow row = generated_row((*category.*kind.debit).view(), (*category.*kind.credit).view(),
                                       worked(settings, total), year_description(working_year()));
        Result posted = post_registration_quietly(entry, std::span(&row, 1));
        // A result that is not a failure is turned into a plain 0, and the loop goes on to the
        // next kind.
        TRY(failed(posted) ? posted : Result{0});
    }
    return 0;
}

// ---- The run

// Every account a category names is in the chart; posting its entries needs
// at least the normal depreciation's two.
Result refused_definitive(bool posting)
{
    // The causals tested at the end come from the fixed codes, which are refreshed before they are
    // read.
    refresh_local_fixed_codes();
    auto categories = db::scan<AssetCategory>(1);
    for (const AssetCategory& category : categories.records()) {
        if (posting && (category.normal_debit_account.empty() || category.normal_credit_account.empty()))
            return msg::depreciation_accounts_missing;
        for (const FixedText<10>* code :
             {&category.normal_debit_account, &category.normal_credit_account,
              &category.anticipated_debit_account, &category.anticipated_credit_account,
              &category.accelerated_debit_account, &category.accelerated_credit_account}) {
            // An empty account is allowed here, the normal pair having been tested above when
            // entries are to be posted; a code that is present must exist in the chart.
            if (code->empty())
                continue;
            db::Found<LedgerAccount> account = find_by_code(LedgerAccount::by_code, code->view());
            TRY(account.error);
            if (!account)
                return msg::depreciation_accounts_missing;
        }
    }
    // Tested after the loop: a scan cut short would otherwise pass with some categories not looked
    // at.
    TRY(categories.error());
    const FixedCodes& fixed = company_state().fixed;
    for (const FixedText<4>* causal :
         {&fixed.normal_depreciation_causal_code, &fixed.anticipated_depreciation_causal_code,
          &fixed.accelerated_depreciation_causal_code})
        if (causal->empty() || !find_by_code(AccountingCausal::by_code, causal->view()))
            return msg::depreciation_causals_missing;
    return 0;
}

Result print_depreciation(const DepreciationOptions& options, const std::vector<AssetDepreciation>& assets)
{
    PrintRun run({.busy = depreciation_tag,
                  .report = depreciation_tag,
                  .layout = Depreciation::id,
                  .count = int32_t(assets.size())});
    if (!run)
        return run.result();
    (void)run.heading(Sections::heading);
    run.edit<DepreciationHeading>(Sections::heading, [&](DepreciationHeading& heading) {
        heading.date = options.date;
        heading.kind.assign_cut(procedure_text(options.definitive ? text::depreciation_definitive
                                                                  : text::depreciation_provisional));
    });
    DepreciationPrint print(run, options);
    Result printed = print.assets(assets);
    // The summary by group follows only a complete list of assets; its totals would be partial
    // after a stopped one.
    if (succeeded(printed))
        printed = print.groups();
    return run.finish_telling(printed);
}

} // namespace

Result work_out_depreciation(const DepreciationOptions&, std::vector<AssetDepreciation>& out)
{
    refresh_local_fixed_codes();
    out.clear();
    std::vector<int32_t> ids;
    // The ids are gathered in this scan's order and the cards read afterwards in the same order,
    // which is the order the print and the posting rely on.
    auto assets = db::scan<FixedAsset>(3);
    for (const FixedAsset& asset : assets.records())
        ids.push_back(asset.header.id);
    TRY(assets.error());
    AssetFigures figures;
    for (int32_t id : ids) {
        auto card = db::read_card<FixedAsset, FixedAssetRow>(id);
        if (!card)
            return card.error ? card.error : db::no_record;
        // Assets that are not depreciated this year return nothing and do not appear in the list.
        if (std::optional<AssetDepreciation> asset = figures.of(*card.card))
            out.push_back(std::move(*asset));
    }
    // A category that could not be read surfaces here, with the list already filled: the caller
    // must test the result before using it.
    return figures.error();
}

Result record_depreciation(const DepreciationOptions& options, const std::vector<AssetDepreciation>& assets)
{
    // An early return leaves before the commit, so cards already updated are not kept when a later
    // card or entry fails.
    db::Transaction transaction;
    TRY(transaction.status());
    for (const AssetDepreciation& asset : assets)
        TRY(write_asset(options, asset));
    // Posting happens once for each category, at its last asset: with categories A, A, B it runs
    // at the second and third asset.
    if (options.post_entries)
        for (size_t i = 0; i < assets.size(); ++i)
            if (i + 1 == assets.size() || assets[i + 1].category != assets[i].category)
                TRY(post_category(options, assets[i].category, assets));
    return transaction.commit();
}

Result generate_depreciation(const DepreciationOptions& options)
{
    // A copy, because the date may be filled in; every later stage must use this one to share the
    // same date.
    DepreciationOptions run = options;
    if (run.date.is_null())
        run.date = DTGetToday();
    // The refusal comes before the run is noted in the journal and before anything is computed or
    // printed.
    if (run.definitive)
        if (Result refused = refused_definitive(run.post_entries); failed(refused)) {
            (void)show_numbered_message(refused);
            return refused;
        }
    int32_t flags = journal_start | (run.definitive ? journal_definitive : 0) |
                    (run.definitive && run.post_entries ? journal_entries : 0);
    (void)VDXAdd2Journal(depreciation_tag, flags, run.date.count(), 0, 0, nullptr);
    std::vector<AssetDepreciation> assets;
    Result result = work_out_depreciation(run, assets);
    if (succeeded(result))
        result = print_depreciation(run, assets);
    // Recording uses the very figures that were printed, and a print that fails or is stopped
    // leaves the assets unrecorded.
    if (succeeded(result) && run.definitive) {
        result = record_depreciation(run, assets);
        if (failed(result))
            show_write_failure(result, depreciation_tag,
                               "Gli ammortamenti non sono stati registrati: i cespiti sono come prima.");
    } else if (failed(result) && result != print_stopped) {
        report_generic_error(result);
    }
    (void)VDXAdd2Journal(depreciation_tag, journal_end, run.date.count(), 0, result, nullptr);
    return result;
}

} // namespace velto
