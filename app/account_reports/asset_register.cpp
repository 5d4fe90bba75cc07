/*
 * Turns the stored asset cards into a printed register in which each line shows the running
 * amounts after one movement. print_asset_register opens the run, refreshes the company state,
 * chooses between the bound and the ordinary heading and hands over to RegisterPrint. That class
 * picks the ids by range, reads their cards one at a time, prints a heading for each asset and
 * feeds its purchase and then its rows to a new AssetLines, which holds the running amounts. The
 * order matters, because each residual rests on the lines before it. A bound register ends by
 * offering to store its last page number, from which the next one continues.
 */
#include "app/account_reports/asset_register.h"

#include "app/account_reports/print_options.h"
#include "app/account_reports/report_texts.h"
#include "app/print/print_run.h"
#include "app/print/register_heading.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/counters.h"
#include "app/shell/form_controls.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "app/shell/status_update.h"
#include "business/amounts.h"
#include "business/asset_values.h"
#include "business/charges.h"
#include "database/cards.h"
#include "database/db.h"
#include "records/asset_category.h"
#include "records/company.h"
#include "records/fixed_asset.h"
#include "records/fixed_asset_row.h"
#include "records/fixed_codes.h"
#include "records/system_status.h"
#include "resources/account_reports/asset_register.h"

namespace velto {

namespace {

constexpr Tag register_tag("BEAM");
using Sections = AssetRegister::sections;
using AssetCard = db::CardOf<FixedAsset, FixedAssetRow>;
using Kind = FixedAssetRow::Kind;

// The year is the one in which the financial year ends: a year closing on 30 June 2025 gives 2025.
// It is both printed in the ordinary heading and used to decide which disposed assets are still
// shown.
int reference_year()
{
    const Company& company = company_state().company;
    return (company_state().previous_year ? company.previous_year_end : company.current_year_end).date().year;
}

TextKey movement_text(Kind kind)
{
    switch (kind) {
    case Kind::depreciation:
        return text::register_depreciation;
    case Kind::increase:
        return text::register_increase;
    case Kind::decrease:
        return text::register_decrease;
    case Kind::capital_loss:
        return text::register_capital_loss;
    case Kind::sale:
        return text::register_sale;
    case Kind::fund_use:
        return text::register_fund_use;
    case Kind::elimination:
        return text::register_elimination;
    case Kind::capital_gain:
        return text::register_capital_gain;
    case Kind::depreciated_value_increase:
        return text::register_fund_increase;
    // Purchases and kinds not listed above share this text. Depreciation rows do not get here from
    // AssetLines, which names their shares itself.
    default:
        return text::register_purchase;
    }
}

// What an asset's lines carry from one to the next: the value the movements
// leave, the depreciation fund, the part never to be depreciated and the fund used.
class AssetLines
{
public:
    AssetLines(PrintRun& run, const business::CompanySettings& settings, const Percent& asset_rate)
        : run_(run), settings_(settings), asset_rate_(asset_rate)
    {}

    // Must come before the movements: it sets the value that they then raise or lower. The line is
    // named after the invoice when the asset has a document number, otherwise simply as a
    // purchase.
    Result purchase(const FixedAsset& asset)
    {
        value_ = asset.depreciable_value;
        std::string invoice = asset.document_number.empty()
                                  ? report_text(text::register_purchase)
                                  : report_text(text::register_invoice, asset.document_number.view());
        return line(asset.purchase_date, invoice, Percent{}, asset.depreciable_value, {});
    }

    Result movement(const FixedAssetRow& row)
    {
        switch (row.kind) {
        case Kind::depreciation:
            return depreciation(row);
        case Kind::increase:
        case Kind::capital_gain:
        case Kind::purchase:
            value_ = plus(value_, row.amount);
            break;
        // Using the fund lowers the value but leaves the residual as it was, since the same amount
        // goes into used_. With value 1000 and fund 400 the residual is 600; using 100 gives 900 -
        // 400 + 100, again 600.
        case Kind::fund_use:
            value_ = minus(value_, row.amount);
            used_ = plus(used_, row.amount);
            break;
        // The fund grows while the value stays, so the residual falls by the row's amount.
        case Kind::depreciated_value_increase:
            fund_ = plus(fund_, row.amount);
            break;
        // Decreases, capital losses, sales and eliminations take their amount off the value; a new
        // kind without a case of its own would do so too.
        default:
            value_ = minus(value_, row.amount);
            break;
        }
        return line(row.date, report_text(movement_text(row.kind)), Percent{}, row.amount, {});
    }

private:
    // A share on a line of its own each, the anticipated and accelerated ones only when they have a rate;
    // the shares are the movement's amount.
    Result depreciation(const FixedAssetRow& row)
    {
        business::DepreciationSplit split = business::split_depreciation_amount(
            settings_, {row.normal_rate, row.anticipated_rate, row.accelerated_rate, row.amount});
        Percent total = business::sum_of_rates(row.normal_rate, row.anticipated_rate, row.accelerated_rate);
        // Depreciating below the asset's minimum rate loses the difference for good. With a
        // minimum of 10%, rates adding up to 6% and a value of 1000, the missing 4% puts 40 into
        // excess_. This comes before the first share is printed, so that line's residual already
        // has it taken off.
        if (total < asset_rate_) {
            Percent short_of = asset_rate_;
            short_of -= total;
            excess_ = plus(excess_, {business::compute_percent_lire(settings_, short_of, value_.lire),
                                     business::compute_percent_euro(settings_, short_of, value_.euro)});
        }
        // The fund grows share by share, just before each line, so that every line shows its own
        // step. With value 1000 and normal and anticipated shares of 100 each, the fund reads 100
        // and then 200, the residual 900 and then 800. The normal share has its line even at a
        // zero rate.
        fund_ = plus(fund_, split.normal);
        TRY(line(row.date, report_text(text::register_depreciation), row.normal_rate, {}, split.normal));
        if (!row.anticipated_rate.is_zero()) {
            fund_ = plus(fund_, split.anticipated);
            TRY(line(row.date, report_text(text::register_anticipated), row.anticipated_rate, {},
                     split.anticipated));
        }
        if (!row.accelerated_rate.is_zero()) {
            fund_ = plus(fund_, split.accelerated);
            TRY(line(row.date, report_text(text::register_accelerated), row.accelerated_rate, {},
                     split.accelerated));
        }
        return 0;
    }

    // The residual: the value less the fund and the part never depreciated, with the fund used given back.
    Result line(DayNumber day, std::string_view description, const Percent& rate, const AmountPair& amount,
                const AmountPair& share)
    {
        // Worked out afresh from the four running amounts, so they must be updated before this is
        // called. Value 1000, fund 300, excess 40 and used 100 give 1000 - 300 - 40 + 100 = 760.
        AmountPair residual = plus(minus(minus(value_, fund_), excess_), used_);
        AssetRegisterLine out{};
        out.day = day;
        out.description.assign_cut(description);
        out.rate = rate;
        out.amount = worked(amount);
        out.value = worked(value_);
        out.share = worked(share);
        out.fund = worked(fund_);
        out.excess = worked(excess_);
        out.residual = worked(residual);
        return run_.print(Sections::row, out) ? Result{0} : print_stopped;
    }

    // Lire and euro are carried side by side through all the sums, and only here is one chosen for
    // printing. The result refers into the pair passed in, so it must not outlive that pair.
    const Amount& worked(const AmountPair& pair) const
    {
        return settings_.get_working_currency() == business::Currency::lire ? pair.lire : pair.euro;
    }
    static AmountPair plus(const AmountPair& a, const AmountPair& b)
    {
        return {a.lire + b.lire, a.euro + b.euro};
    }
    static AmountPair minus(const AmountPair& a, const AmountPair& b)
    {
        return {a.lire - b.lire, a.euro - b.euro};
    }

    PrintRun& run_;
    const business::CompanySettings& settings_;
    Percent asset_rate_;
    AmountPair value_, fund_, excess_, used_;
};

// Works in two passes: the ranges need only the master record, while deciding whether a disposed
// asset is shown needs its rows, and so the whole card.
class RegisterPrint
{
public:
    RegisterPrint(PrintRun& run, const AssetRegisterOptions& options)
        : run_(run), options_(options), settings_(company_settings()), year_(reference_year())
    {}

    Result assets()
    {
        std::vector<int32_t> ids;
        auto scan = db::scan<FixedAsset>(1);
        for (const FixedAsset& asset : scan.records())
            if (in_ranges(asset))
                ids.push_back(asset.header.id);
        // A scan that broke off ends the print here, before the first asset, so a partial list of
        // ids is never printed as if it were the full one.
        TRY(scan.error());
        TRY(each_asset_card(run_, ids,
                            [&](const auto& card) { return shown(card) ? asset(card) : Result{0}; }));
        // Counts assets really begun, not ids found, so the "none" section also appears when every
        // asset in the ranges was held back by shown().
        if (printed_ == 0)
            return run_.print(Sections::none) ? Result{0} : print_stopped;
        return 0;
    }

private:
    // Both bounds are included, and a zero or empty one leaves its side open. Categories compare
    // as text, not as numbers: from "10" to "20" takes in "100" but not "9".
    bool in_ranges(const FixedAsset& asset) const
    {
        int32_t number = asset.header.id;
        std::string category = asset.category_code.str();
        return (!options_.from_asset || number >= options_.from_asset) &&
               (!options_.to_asset || number <= options_.to_asset) &&
               (options_.from_category.empty() || category >= options_.from_category) &&
               (options_.to_category.empty() || category <= options_.to_category);
    }

    // An asset sold or eliminated in an earlier year is no longer in the register.
    bool shown(const AssetCard& card) const
    {
        FixedAsset::State state = card.master.state;
        if (options_.every_asset ||
            (state != FixedAsset::State::sold && state != FixedAsset::State::eliminated))
            return true;
        // One row of whatever kind, dated in the reference year or later, keeps a disposed asset
        // in. For 2025, a sold asset whose last row is from 2024 is left out, and one with a row
        // from 2025 is printed.
        for (const FixedAssetRow& row : card.rows)
            if (row.date.date().year >= year_)
                return true;
        return false;
    }

    // An asset's heading never stays alone at the foot of a page.
    bool heading_and_row_fit()
    {
        const int32_t sections[] = {static_cast<int32_t>(Sections::asset.value),
                                    static_cast<int32_t>(Sections::row.value)};
        // The two sections are measured together as one block, so zero means that the heading with
        // a first row under it does not fit.
        return RPCountSectionFits(run_.job(), sections) > 0;
    }

    Result asset(const AssetCard& card)
    {
        // The first asset goes on the page already open. Later ones begin a new page unless
        // same_page is set and there is room; the count goes up in either case.
        if (printed_++ > 0 && !(options_.same_page && heading_and_row_fit()))
            TRY(run_.new_page());
        const FixedAsset& asset = card.master;
        AssetRegisterAsset heading{};
        heading.number = asset.header.id;
        heading.description = asset.description;
        heading.description_2 = asset.description_2;
        heading.category.assign_cut(asset.category_code.view());
        db::Found<AssetCategory> category = find_by_code(AssetCategory::by_code, asset.category_code.view());
        TRY(category.error); // no heading without the name of a category that did not read
        // A code that matches no category is not an error: the heading is printed with the code
        // and a blank name.
        if (category)
            heading.category_name.assign_cut(category->description.view());
        heading.purchase_date = asset.purchase_date;
        heading.fiscal_rate = asset.fiscal_rate;
        heading.state.assign_cut(asset_state_name(asset.state));
        if (!run_.print(Sections::asset, heading))
            return print_stopped;
        // The lowest rate at which the asset may be depreciated without losing part of its value,
        // taken from the general minimum and the asset's own fiscal rate.
        Percent asset_rate =
            business::scale_percentage(company_state().fixed.minimum_depreciation_percent, asset.fiscal_rate);
        // Made anew for each asset, so that no value or fund carries over from the one before.
        AssetLines lines(run_, settings_, asset_rate);
        TRY(lines.purchase(asset));
        for (const FixedAssetRow& row : card.rows)
            TRY(lines.movement(row));
        return 0;
    }

    PrintRun& run_;
    // Held by reference, so the caller's options must outlive this object.
    const AssetRegisterOptions& options_;
    business::CompanySettings settings_;
    int year_;
    int32_t printed_ = 0;
};

// As a bound register, with its own heading and pages numbered on from the
// last one printed, when the settings ask for the registers' heading.
bool bound_register()
{
    return prints_register_headings();
}

// Reads the last page from the local copy of the status, which must be refreshed first. If that
// page is 12, this print begins at 13.
void start_bound_pages(PrintRun& run)
{
    (void)RPSetJobBands(run.job(), static_cast<int32_t>(Sections::register_heading.value), -1);
    (void)RPSetPageNumber(run.job(), company_state().status.asset_register_last_page + 1);
    AssetRegisterBoundHeading heading{};
    fill_register_heading(heading, report_text(text::asset_register_title));
    run.put(Sections::register_heading, heading);
}

void fill_heading(PrintRun& run)
{
    (void)run.heading(Sections::heading);
    run.edit<AssetRegisterHeading>(Sections::heading, [](AssetRegisterHeading& heading) {
        heading.year.assign_cut(std::to_string(reference_year()));
    });
}

// The status as stored now, with the register's last page.
Result store_last_page(int32_t last_page)
{
    return update_status([&](SystemStatus& status) { status.asset_register_last_page = last_page; });
}

// The selection filter handed in is not applied; the ranges and the two controls alone choose what
// is printed.
void print_register_from_window(FormRecord* form, const business::SelectionFilter*)
{
    AssetRegisterPageBuffer page{};
    (void)read_grid(form, Tag("FM01"), page);
    (void)print_asset_register({.from_asset = page.from_asset,
                                .to_asset = page.to_asset,
                                .from_category = page.from_category.str(),
                                .to_category = page.to_category.str(),
                                .same_page = control_value(form, Tag("SAPA")) != 0,
                                .every_asset = control_value(form, Tag("PRAL")) != 0});
}

} // namespace

std::string asset_state_name(FixedAsset::State state)
{
    switch (state) {
    case FixedAsset::State::inactive:
        return report_text(text::register_inactive);
    case FixedAsset::State::sold:
        return report_text(text::register_sold);
    case FixedAsset::State::eliminated:
        return report_text(text::register_eliminated);
    // A state other than the three above is named as active.
    default:
        return report_text(text::register_active);
    }
}

Result print_asset_register(const AssetRegisterOptions& options)
{
    PrintRun run({.busy = register_tag,
                  .report = register_tag,
                  .layout = AssetRegister::id,
                  .count = get_record_count(FixedAsset::tag)});
    if (!run)
        return run.result();
    // Both refreshes must precede what follows: the bound pages start from the stored status, and
    // the minimum rate comes from the fixed codes.
    refresh_local_status();
    refresh_local_fixed_codes();
    bool bound = bound_register();
    if (bound)
        start_bound_pages(run);
    else
        fill_heading(run);
    Result printed = RegisterPrint(run, options).assets();
    // A stop by the user is not reported as an error and goes on to finish(); a real failure is
    // told and returned at once, with no page number stored.
    if (failed(printed) && printed != print_stopped) {
        report_generic_error(printed);
        return printed;
    }
    // Taken while the job is still open, before finish() ends it.
    int32_t last_page = run.job().page_number;
    Result finished = run.finish();
    // The page number moves on only after a bound print that ran to its end, and only if the user
    // agrees. Otherwise the stored number stays, and the next print starts again from the same
    // page.
    if (bound && succeeded(printed) && succeeded(finished) && !run.stopped() &&
        ask_text(report_text(text::asset_register_pages), buttons::no_yes) == 0)
        return store_last_page(last_page);
    return finished;
}

void register_asset_register_window()
{
    register_accounting_print_window({.tag = register_tag,
                                      .member = 70,
                                      .window = window::asset_register,
                                      .run = print_register_from_window});
}

} // namespace velto
