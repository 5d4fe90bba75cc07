/*
 * Prints the balance of the cost centres from their movement rows, either by account along the
 * chart of accounts, or with one line per centre or per aggregation. A caller or the window fills
 * a set of options; these are checked, the print run is opened, the company status is refreshed
 * and the heading is filled before one of three printing paths is taken. Each path gets its
 * amounts from the same row summing class, which turns rows into a signed sum that is then placed
 * in a debit or a credit column. Read errors met while summing are kept aside rather than returned
 * with the sum, so each path has to ask for them before it prints its closing totals.
 */
#include "app/costs/centre_balance.h"

#include "app/account_reports/print_options.h"
#include "app/account_reports/report_texts.h"
#include "app/accounts/chart_walk.h"
#include "app/costs/aggregations.h"
#include "app/print/print_run.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/counters.h"
#include "app/shell/form_controls.h"
#include "app/shell/grid_fields.h"
#include "app/shell/lookups.h"
#include "business/amounts.h"
#include "database/db.h"
#include "records/cost_centre.h"
#include "records/cost_centre_aggregation.h"
#include "records/cost_centre_movement_row.h"
#include "records/ledger_account.h"
#include "records/record_support.h"
#include "records/system_status.h"
#include "resources/costs/cost_centre_balance.h"
#include "ui/forms/form_window.h"

#include <optional>
#include <vector>

namespace velto {

namespace {

constexpr Tag balance_report("BICR");
using Sections = CentreBalance::sections;
using MasterType = LedgerAccount::MasterType;
// Taken from the record's own field, so the codes cut below keep the width of the stored code.
constexpr size_t aggregation_code_length = sizeof(CostCentreAggregation::code);

// The centres follow the accounts' own sign: every account takes part, and
// a row keeps the sign of its side. Otherwise only costs and revenues do, and
// costs are kept negative.
bool centres_on_every_account()
{
    return company_state().status.cost_centre_mode.has(SystemStatus::CostCentreMode::custom);
}

struct Totals
{
    Amount debit, credit;

    void add(const Totals& other)
    {
        debit += other.debit;
        credit += other.credit;
    }
    bool zero() const { return debit.is_zero() && credit.is_zero(); }
    // How much of the revenues the costs leave; none without revenues.
    Percent margin() const
    {
        // The credit is the base of the percentage, so a zero credit is answered here with an
        // empty one and never reaches the computation.
        return credit.is_zero() ? Percent() : business::compute_discount_percent(debit, credit);
    }
};

// An account's sum in the columns: a cost in the debit, a revenue in the credit,
// each as the reader expects it, positive when it is a cost or a revenue.
Totals columns_of(MasterType type, const Amount& sum)
{
    Totals totals;
    // Here the sign alone picks the column and the master type is ignored: a sum of 30 becomes
    // debit 30, a sum of -30 becomes credit 30.
    if (centres_on_every_account()) {
        if (sum.sign() > 0)
            totals.debit = sum;
        else
            totals.credit = -sum;
    } else if (type == MasterType::costs)
        totals.debit = -sum;
    else
        totals.credit = sum;
    // Only one of the two columns is ever filled for a single account; both can be filled once
    // several accounts are added together.
    return totals;
}

// Which masters' accounts a section of the print takes.
enum class Part
{
    costs,
    revenues,
    whole,
};

bool takes_part(MasterType type, Part part)
{
    // When the centres follow every account, assets are listed with the costs and liabilities with
    // the revenues. A master of another type would then be taken by the whole print but by neither
    // of the two sections.
    bool every = centres_on_every_account();
    switch (part) {
    case Part::costs:
        return type == MasterType::costs || (every && type == MasterType::assets);
    case Part::revenues:
        return type == MasterType::revenues || (every && type == MasterType::liabilities);
    case Part::whole:
        return every || type == MasterType::costs || type == MasterType::revenues;
    }
    return false;
}

// Where a row of a centre lies against the dates chosen.
enum class RowDate
{
    inside,
    before,
    after,
};

// Adds up the movement rows of one account, filtered by centre, date and origin as the options
// ask. It keeps a reference to the options, so they must outlive it.
class RowSums
{
public:
    explicit RowSums(const CentreBalanceOptions& options) : options_(options), settings_(company_settings())
    {}

    // The rows of `account`, of `centre` when given; with `centres`, only
    // theirs and each by its share. `share` is the centre's, when it takes part of its rows.
    Amount sum(std::string_view account, std::string_view centre,
               const std::vector<AggregatedCentre>* centres, const std::optional<Percent>& share);
    // The first failed scan since construction. A sum that met a failure still returns what it had
    // added, so its amounts count as complete only while this is 0.
    Result error() const { return error_; }

private:
    RowDate dated(DayNumber day) const;
    std::optional<Amount> share_of(const CostCentreMovementRow& row,
                                   const std::vector<AggregatedCentre>* centres) const;

    const CentreBalanceOptions& options_;
    business::CompanySettings settings_;
    Result error_ = 0;
};

RowDate RowSums::dated(DayNumber day) const
{
    // Both limits are included: for the 10th to the 20th, the 9th is before, the 10th and the 20th
    // are inside and the 21st is after. The lower limit counts only between two dates, and a null
    // upper date sets no limit.
    if (options_.basis == CentreDateBasis::between_dates && day < options_.from)
        return RowDate::before;
    if (options_.basis != CentreDateBasis::last_registration && !options_.to.is_null() && options_.to < day)
        return RowDate::after;
    return RowDate::inside;
}

// The part of the row's amount the centres take: none when its centre is not one of them.
std::optional<Amount> RowSums::share_of(const CostCentreMovementRow& row,
                                        const std::vector<AggregatedCentre>* centres) const
{
    // No list means no filter, so the row counts in full. An empty list is different: nothing
    // matches it and no row is taken.
    if (!centres)
        return row.amount;
    // The first entry with the row's centre decides, so a centre listed twice would still be
    // counted once, with the first entry's share.
    for (const AggregatedCentre& centre : *centres)
        if (row.cost_centre_code == centre.cost_centre_code)
            return centre.partial ? business::compute_percent_of_amount(settings_, centre.share, row.amount)
                                  : row.amount;
    return std::nullopt;
}

Amount RowSums::sum(std::string_view account, std::string_view centre,
                    const std::vector<AggregatedCentre>* centres, const std::optional<Percent>& share)
{
    // This key orders rows by account, then centre, then date. The early exits of the loop below
    // depend on that order, and another key would make them drop rows.
    const auto& key =
        CostCentreMovementRow::by_account_code_cost_centre_code_registration_date_master_id_row_number;
    CostCentreMovementRow probe{};
    probe.account_code.assign_cut(account);
    probe.cost_centre_code.assign_cut(centre);
    // The date goes into the start of the scan, so for a given centre the rows before the period
    // are not even read. With a blank centre the start lies ahead of the account's other centres,
    // and the date check in the loop does the filtering.
    if (options_.basis != CentreDateBasis::last_registration)
        probe.registration_date = options_.from;
    Amount total;
    auto rows = db::scan<CostCentreMovementRow>(key.number, key_prefix(key, probe, 3));
    for (const CostCentreMovementRow& row : rows.records()) {
        // The scan has a starting point but no end of its own, so the loop stops at the first row
        // of another account, or of another centre when one was asked for.
        if (row.account_code.view() != account || (!centre.empty() && row.cost_centre_code.view() != centre))
            break;
        if (options_.journal_only && row.journal_entry_number == 0)
            continue;
        RowDate date = dated(row.registration_date);
        // One centre's rows are in date order: the first one past the window ends them.
        if (date == RowDate::after && !centre.empty())
            break;
        // With no centre fixed, the dates start again at every centre. A row after the period may
        // be followed by the next centre's rows inside it, so it is skipped without ending the
        // loop.
        if (date != RowDate::inside)
            continue;
        std::optional<Amount> amount = share_of(row, centres);
        if (!amount)
            continue;
        // The percentage is taken on each row, not on the finished sum. Callers give either the
        // list, which applies its own shares, or the single share; giving both would reduce a row
        // twice.
        total += share ? business::compute_percent_of_amount(settings_, *share, *amount) : *amount;
    }
    // Only the first error is kept, so a later scan that succeeds or fails differently does not
    // hide it.
    if (failed(rows.error()) && succeeded(error_))
        error_ = rows.error();
    return total;
}

CentreBalanceLine line_of(std::string_view code, std::string_view description, const Totals& totals)
{
    CentreBalanceLine line{};
    line.code.assign_cut(code);
    line.description.assign_cut(description);
    line.debit = totals.debit;
    line.credit = totals.credit;
    return line;
}

// Leaves the code, the cost type and the share blank; the lines for centres and aggregations fill
// in what they need afterwards.
CentreBalanceTotal total_of(std::string_view description, const Totals& totals)
{
    CentreBalanceTotal line{};
    line.description.assign_cut(description);
    line.debit = totals.debit;
    line.credit = totals.credit;
    line.percent = totals.margin();
    return line;
}

// A master's or an account's line, held back until the cards under it are added up.
struct HeldLine
{
    // True from the moment the chart reaches the line until it is closed. It tells a line waiting
    // for its totals from the empty state before the first one.
    bool pending = false;
    FixedText<10> code;
    FixedText<40> description;
    // For an account these are its sub-accounts, for a master its accounts. A line that ends with
    // none is dropped without printing.
    int32_t lines = 0; // lines counted under it
    Totals totals;
};

// The scopes that name one single aggregation. The summary over a range of aggregations is not
// among them, because it expands each aggregation as it reaches it.
bool aggregation_scope(CentreBalanceScope scope)
{
    return scope == CentreBalanceScope::aggregation || scope == CentreBalanceScope::aggregation_summary;
}

// The aggregation's code is the first characters of the centre's field.
std::string aggregation_code_of(const CentreBalanceOptions& options)
{
    // The option can hold a centre's longer code, so it is cut to the aggregation's width before
    // any lookup. Every lookup has to go through this, or the title and the figures could refer to
    // different codes.
    FixedText<aggregation_code_length> code;
    code.assign_cut(options.code);
    return code.str();
}

std::string aggregation_description(std::string_view code, Reads& reads)
{
    // A blank text is returned both when the aggregation is missing and when the read failed; the
    // caller tells them apart through the error kept in `reads`.
    std::optional<CostCentreAggregation> found = reads.named(CostCentreAggregation::by_code, code);
    return found ? found->description.str() : "";
}

// Holds the state of one print: the run, the options and the totals gathered so far. One object
// serves one call of one of its three public paths, since neither the account list nor the grand
// totals are cleared between calls.
class CentreBalancePrint
{
public:
    CentreBalancePrint(PrintRun& run, const CentreBalanceOptions& options)
        : run_(run), options_(options), sums_(options)
    {
        // The list is created even if expanding the aggregation then fails or finds no centre. Its
        // mere presence switches the filter on, so an aggregation without centres gives no amounts
        // instead of those of every centre.
        if (aggregation_scope(options.scope))
            list_error_ =
                expand_ca_aggregation(aggregation_code_of(options), read_stored_aggregation, list_.emplace());
    }
    // The aggregation's centres that could not all be read: nothing is printed of them.
    Result list_error() const { return list_error_; }

    Result by_account();
    Result by_centre();
    Result by_aggregation();

private:
    bool print_total(TextKey label, const Totals& totals);
    Result section(Part part, Totals& totals);
    bool close_account();
    bool close_master(Totals& totals);
    bool sub_account(const LedgerAccount& account);
    std::string_view chosen_centre() const;
    const std::vector<AggregatedCentre>* list() const { return list_ ? &*list_ : nullptr; }
    [[nodiscard]] Result read_accounts();
    Totals centre_totals(const CostCentre& centre, const std::optional<Percent>& share);
    bool print_type_totals();

    PrintRun& run_;
    const CentreBalanceOptions& options_;
    RowSums sums_;
    // Set only for the scopes that name one aggregation. Its elements are pointed to while
    // printing, so it must not change after construction.
    std::optional<std::vector<AggregatedCentre>> list_;
    Result list_error_ = 0;
    // Shared by every loop that advances the run. When costs and revenues are printed apart it
    // carries on from the first walk into the second, which is why the expected count is doubled
    // for that kind.
    int32_t position_ = 0;
    // Set before each walk of the chart and read for each sub-account met during it.
    Part part_ = Part::whole;
    HeldLine master_, account_;
    MasterType master_type_{};
    // The sub-accounts that take part, read once for every centre.
    std::vector<std::pair<FixedText<10>, MasterType>> accounts_;
    // Totals over every printed centre or aggregation, used by the two summary paths only.
    Totals direct_, indirect_;
};

bool CentreBalancePrint::print_total(TextKey label, const Totals& totals)
{
    return run_.print(Sections::total, total_of(report_text(label), totals));
}

std::string_view CentreBalancePrint::chosen_centre() const
{
    // An empty view stands for every centre, and the row sum then makes no test on the centre. The
    // view points into the options' own string.
    return options_.scope == CentreBalanceScope::one_centre ? std::string_view(options_.code)
                                                            : std::string_view();
}

bool CentreBalancePrint::close_account()
{
    if (!account_.pending)
        return true;
    // The held line is copied and cleared before anything else, so closing twice prints and adds
    // nothing the second time.
    HeldLine account = account_;
    account_ = {};
    if (account.lines == 0)
        return true;
    // The account is added to its master before the kind is looked at. A print of masters alone
    // leaves out the account lines but still needs their amounts.
    ++master_.lines;
    master_.totals.add(account.totals);
    return options_.kind == CentreBalanceKind::masters ||
           run_.print(Sections::account,
                      line_of(account.code.view(), account.description.view(), account.totals));
}

bool CentreBalancePrint::close_master(Totals& totals)
{
    // The last account has to be closed first, because closing it is what brings its amounts into
    // the master. Both callers keep this order.
    if (!master_.pending)
        return true;
    HeldLine master = master_;
    master_ = {};
    if (master.lines == 0)
        return true;
    totals.add(master.totals);
    return run_.print(Sections::master,
                      line_of(master.code.view(), master.description.view(), master.totals));
}

bool CentreBalancePrint::sub_account(const LedgerAccount& account)
{
    // The master's type stands for every sub-account beneath it, so it has to be set when the
    // chart passes the master.
    if (!takes_part(master_type_, part_))
        return true;
    Amount sum = sums_.sum(account.code.view(), chosen_centre(), list(), std::nullopt);
    // Zero covers more than an account without rows: rows of 100 and -100 cancel out, and that
    // account is left out too unless unmoved ones are wanted.
    if (sum.is_zero() && !options_.unmoved)
        return true;
    Totals totals = columns_of(master_type_, sum);
    // Counted and added even when the kind does not show sub-accounts; otherwise their account
    // would close with no lines and vanish together with its amounts.
    ++account_.lines;
    account_.totals.add(totals);
    bool shown =
        options_.kind == CentreBalanceKind::sub_accounts || options_.kind == CentreBalanceKind::sections;
    // A line that is not shown counts as success, since false here means that the print has to
    // stop.
    return !shown || run_.print(Sections::sub_account,
                                line_of(account.code.view(), account.description.view(), totals));
}

// The chart of accounts' lines of one part; its totals go into `totals`.
Result CentreBalancePrint::section(Part part, Totals& totals)
{
    part_ = part;
    TRY(walk_chart({}, {}, [&](const LedgerAccount& account, MasterType type) -> Result {
        if (!run_.next_row(position_))
            return print_stopped;
        bool going = true;
        switch (account.level) {
        case LedgerAccount::Level::master:
            // Lines are printed after the cards under them, so a new master is the sign that the
            // previous account and master are complete. They are closed in that order before the
            // new one is held.
            going = close_account() && close_master(totals);
            master_ = {true, account.code, account.description, 0, {}};
            master_type_ = type;
            break;
        case LedgerAccount::Level::account:
            // A new account completes only the previous account; the master stays open and goes on
            // collecting.
            going = close_account();
            account_ = {true, account.code, account.description, 0, {}};
            break;
        case LedgerAccount::Level::sub_account:
            going = sub_account(account);
            break;
        }
        return going ? Result{0} : print_stopped;
    }));
    // Failed sums do not interrupt the walk, so they are looked for here, before the last held
    // lines and the total are printed from incomplete amounts.
    TRY(sums_.error());
    // No card follows the last account and master to close them, so they are closed here.
    return close_account() && close_master(totals) ? Result{0} : print_stopped;
}

bool print_title(PrintRun& run, TextKey label)
{
    return run.print(Sections::section_title, line_of("", report_text(label), {}));
}

Result CentreBalancePrint::by_account()
{
    if (options_.kind != CentreBalanceKind::sections) {
        Totals totals;
        TRY(section(Part::whole, totals));
        return print_total(text::centre_balance_total, totals) ? Result{0} : print_stopped;
    }
    Totals costs, revenues;
    if (!print_title(run_, text::costs_section))
        return print_stopped;
    // The section's error is returned before its total is printed, so a failed or stopped section
    // is not followed by a total.
    TRY(section(Part::costs, costs));
    if (!print_total(text::centre_costs_total, costs) || !print_title(run_, text::revenues_section))
        return print_stopped;
    TRY(section(Part::revenues, revenues));
    if (!print_total(text::centre_revenues_total, revenues))
        return print_stopped;
    Totals all = costs;
    all.add(revenues);
    // Debits of 800 and credits of 1000 give 200, a profit in the credit column. Debits of 1200
    // give -200, printed as a loss of 200 in the debit column. An exact balance prints no result
    // line.
    Amount result = all.credit - all.debit;
    if (result.is_zero())
        return 0;
    Totals line = result.sign() < 0 ? Totals{-result, {}} : Totals{{}, result};
    return print_total(result.sign() < 0 ? text::loss : text::profit, line) ? Result{0} : print_stopped;
}

// The sub-accounts of the masters that take part, in code order.
Result CentreBalancePrint::read_accounts()
{
    // Appends to the account list without clearing it, so it runs once per print; a second call
    // would double every centre's amounts.
    return walk_chart({}, {}, [&](const LedgerAccount& account, MasterType type) {
        if (account.level == LedgerAccount::Level::sub_account && takes_part(type, Part::whole))
            accounts_.emplace_back(account.code, type);
        return Result{0};
    });
}

// Tells whether the centre has any movement row at all. Dates, journal origin and accounts are not
// considered, so a centre whose rows all lie outside the period still gets a line, with zero
// amounts.
Result has_rows(std::string_view centre, bool& any)
{
    const auto& key = CostCentreMovementRow::by_cost_centre_code_registration_date_master_id_row_number;
    CostCentreMovementRow probe{};
    probe.cost_centre_code.assign_cut(centre);
    any = false;
    return db::each<CostCentreMovementRow>(key.number, key_prefix(key, probe, 1),
                                           [&](const CostCentreMovementRow& row) {
                                               // The key leads to the first row at or after the
                                               // centre, which may belong to a later one, hence the
                                               // comparison. One row is enough, so the callback
                                               // ends the reading at once.
                                               any = row.cost_centre_code == probe.cost_centre_code;
                                               return false;
                                           });
}

Totals CentreBalancePrint::centre_totals(const CostCentre& centre, const std::optional<Percent>& share)
{
    Totals totals;
    for (const auto& [code, type] : accounts_) {
        // Each account costs one scan for each centre, which is why callers leave out centres
        // without rows first. No list is passed, because the centre is already fixed and its share
        // comes separately.
        Amount sum = sums_.sum(code.view(), centre.code.view(), nullptr, share);
        if (!sum.is_zero())
            totals.add(columns_of(type, sum));
    }
    return totals;
}

const AggregatedCentre* find_centre(const std::vector<AggregatedCentre>& list, const FixedText<16>& code)
{
    // The result points into the list and is null when the centre is not in it.
    for (const AggregatedCentre& centre : list)
        if (code == centre.cost_centre_code)
            return &centre;
    return nullptr;
}

std::optional<Percent> share_of(const AggregatedCentre* centre)
{
    // A centre counted in full gives no share, as a null pointer does, so its amounts go through
    // without a percentage.
    if (centre && centre->partial)
        return centre->share;
    return std::nullopt;
}

Totals& type_totals(Totals& direct, Totals& indirect, const CostCentre& centre)
{
    // Anything not marked indirect is counted as direct, so the two totals together cover every
    // centre. The reference returned is the caller's own total, to be added to.
    return centre.cost_type == CostCentre::CostType::indirect ? indirect : direct;
}

bool CentreBalancePrint::print_type_totals()
{
    Totals all = direct_;
    all.add(indirect_);
    return print_total(text::direct_total, direct_) && print_total(text::indirect_total, indirect_) &&
           print_total(text::centre_grand_total, all);
}

Result CentreBalancePrint::by_centre()
{
    TRY(read_accounts());
    auto centres = db::scan<CostCentre>(CostCentre::by_code.number);
    for (const CostCentre& centre : centres.records()) {
        // The run advances before any filter, so progress follows the centres read and not the
        // lines printed.
        if (!run_.next_row(position_))
            return print_stopped;
        const AggregatedCentre* listed = list_ ? find_centre(*list_, centre.code) : nullptr;
        // With an aggregation the list alone decides, and the code range below is ignored.
        if (list_ && !listed)
            continue;
        // Centres come in code order. For a range from B to D, A is passed over and the first code
        // after D ends the loop; a blank limit leaves its side open.
        if (!list_ && !options_.code.empty() && centre.code.view() < std::string_view(options_.code))
            continue;
        if (!list_ && !options_.to_code.empty() && std::string_view(options_.to_code) < centre.code.view())
            break;
        bool moved = false;
        TRY(has_rows(centre.code.view(), moved));
        if (!moved)
            continue;
        std::optional<Percent> share = share_of(listed);
        Totals totals = centre_totals(centre, share);
        type_totals(direct_, indirect_, centre).add(totals);
        CentreBalanceTotal line = total_of(centre.description.view(), totals);
        line.code.assign_cut(centre.code.view());
        line.cost_type.assign_cut(
            report_text(centre.cost_type == CostCentre::CostType::indirect ? text::indirect : text::direct));
        // The share is shown only for a centre taken in part; for the others it keeps its initial
        // value.
        if (share)
            line.share = *share;
        if (!run_.print(Sections::centre, line))
            return print_stopped;
    }
    // A scan that ended on an error looks like one that reached the end, so both error sources are
    // checked before the closing totals are printed.
    TRY(failed(centres.error()) ? centres.error() : sums_.error());
    return print_type_totals() ? Result{0} : print_stopped;
}

Result CentreBalancePrint::by_aggregation()
{
    TRY(read_accounts());
    std::string from = aggregation_code_of(options_);
    // The upper limit is cut to the aggregation's width, as the lower one is, so that both compare
    // with stored codes on equal terms.
    FixedText<aggregation_code_length> last;
    last.assign_cut(options_.to_code);
    std::string to = last.str();
    auto aggregations =
        db::scan<CostCentreAggregation>(CostCentreAggregation::by_code.number, db::key_bytes(from));
    for (const CostCentreAggregation& aggregation : aggregations.records()) {
        if (!run_.next_row(position_))
            return print_stopped;
        if (!to.empty() && std::string_view(to) < aggregation.code.view())
            break;
        Totals direct, indirect;
        std::vector<AggregatedCentre> members;
        // Every aggregation is expanded into a fresh list. A centre that belongs to two
        // aggregations counts in both lines, and so twice in the closing totals.
        TRY(expand_ca_aggregation(aggregation.code.view(), read_stored_aggregation, members));
        for (const AggregatedCentre& member : members) {
            auto centre = find_by_code(CostCentre::by_code, member.cost_centre_code);
            TRY(centre.error);
            bool moved = false;
            // A listed centre with no record of its own leaves `moved` false and is passed over,
            // while a failed read has already ended the print.
            if (centre)
                TRY(has_rows(centre->code.view(), moved));
            if (!moved)
                continue;
            type_totals(direct, indirect, *centre).add(centre_totals(*centre, share_of(&member)));
        }
        direct_.add(direct);
        indirect_.add(indirect);
        // The line shows direct and indirect costs together; the split survives only in the
        // closing totals. An aggregation whose centres have no rows still gets its line, with
        // zeros.
        Totals all = direct;
        all.add(indirect);
        CentreBalanceTotal line = total_of(aggregation.description.view(), all);
        line.code.assign_cut(aggregation.code.view());
        if (!run_.print(Sections::aggregation, line))
            return print_stopped;
    }
    TRY(failed(aggregations.error()) ? aggregations.error() : sums_.error());
    return print_type_totals() ? Result{0} : print_stopped;
}

// ---- The heading

std::string period_of(const CentreBalanceOptions& options)
{
    DayNumber from, to = options.to;
    if (options.basis == CentreDateBasis::between_dates)
        from = options.from;
    else if (options.basis == CentreDateBasis::last_registration)
        to = company_state().status.last_registration_date;
    std::string text;
    if (!from.is_null())
        text = report_text(text::centre_period_from) + " " + format_report_date(from) + " ";
    if (!to.is_null())
        text += report_text(text::centre_period_to) + " " + format_report_date(to);
    return text;
}

// A centre or aggregation that did not read stays in `reads`, and the print does not begin.
std::string title_of(const CentreBalanceOptions& options, Reads& reads)
{
    switch (options.scope) {
    case CentreBalanceScope::by_centre:
        return report_text(text::all_centres_summary);
    case CentreBalanceScope::all_centres:
        return report_text(text::all_centres);
    case CentreBalanceScope::one_centre: {
        std::optional<CostCentre> centre = reads.named(CostCentre::by_code, options.code);
        return options.code + "-" + (centre ? centre->description.str() : "");
    }
    case CentreBalanceScope::by_aggregation:
        return report_text(text::aggregations_summary);
    case CentreBalanceScope::aggregation_summary:
        return report_text(text::aggregation_summary) + " " +
               aggregation_description(aggregation_code_of(options), reads);
    case CentreBalanceScope::aggregation:
        return report_text(text::aggregation_title) + " " +
               aggregation_description(aggregation_code_of(options), reads);
    }
    return "";
}

int32_t progress_count(const CentreBalanceOptions& options)
{
    switch (options.scope) {
    case CentreBalanceScope::by_centre:
    // The summary of one aggregation also counts every centre, because its loop reads them all and
    // passes over those not listed.
    case CentreBalanceScope::aggregation_summary:
        return get_record_count(CostCentre::tag);
    case CentreBalanceScope::by_aggregation:
        return get_record_count(CostCentreAggregation::tag);
    default:
        return get_record_count(LedgerAccount::tag) * (options.kind == CentreBalanceKind::sections ? 2 : 1);
    }
}

// ---- The window

namespace bitem = item::centre_balance;

CentreBalanceScope scope_of(FormRecord* form)
{
    uint32_t scope = control_value(form, bitem::qucr);
    // The value is checked before the cast, so one outside 1 to 6 becomes the summary by centre
    // and never an undefined scope.
    return scope >= 1 && scope <= 6 ? static_cast<CentreBalanceScope>(scope) : CentreBalanceScope::by_centre;
}

// A range for the summaries over every centre or aggregation; one code for one
// centre or aggregation; none for every centre together.
void enable_fields(WindowId window, FormRecord* form)
{
    CentreBalanceScope scope = scope_of(form);
    set_grid_field_available(window, form, CentreBalancePage::from_code,
                             scope != CentreBalanceScope::all_centres);
    set_grid_field_available(window, form, CentreBalancePage::to_code,
                             scope == CentreBalanceScope::by_centre ||
                                 scope == CentreBalanceScope::by_aggregation);
    // This cast is not range checked: the value is only compared, and an unknown one leaves both
    // dates unavailable.
    auto basis = static_cast<CentreDateBasis>(control_value(form, bitem::updt));
    set_grid_field_available(window, form, CentreBalancePage::from_date,
                             basis == CentreDateBasis::between_dates);
    set_grid_field_available(window, form, CentreBalancePage::to_date,
                             basis == CentreDateBasis::up_to_date || basis == CentreDateBasis::between_dates);
}

void balance_shown(WindowId window, FormRecord* form)
{
    set_control_value(window, form, bitem::qucr, static_cast<uint32_t>(CentreBalanceScope::one_centre));
    set_control_value(window, form, bitem::tipo, static_cast<uint32_t>(CentreBalanceKind::sub_accounts));
    set_control_value(window, form, bitem::updt, static_cast<uint32_t>(CentreDateBasis::last_registration));
    // Comes after the controls are set, because it reads their values back to decide which fields
    // are available.
    enable_fields(window, form);
}

void balance_changed(WindowId window, FormRecord* form, Tag control)
{
    if (control == bitem::qucr || control == bitem::updt)
        enable_fields(window, form);
}

// One centre or one aggregation is named, and is one that exists.
Result check_chosen(const CentreBalanceOptions& options)
{
    // The remaining scopes cover everything or a range, where a blank or unknown code is
    // acceptable.
    if (options.scope != CentreBalanceScope::one_centre && !aggregation_scope(options.scope))
        return 0;
    if (options.code.empty())
        return msg::blank_code;
    if (options.scope == CentreBalanceScope::one_centre) {
        db::Found<CostCentre> centre = find_by_code(CostCentre::by_code, options.code);
        // A failed read is returned as itself, so that it is not reported as a code that does not
        // exist.
        TRY(centre.error);
        return centre ? Result{0} : msg::table_code_not_found;
    }
    db::Found<CostCentreAggregation> aggregation =
        find_by_code(CostCentreAggregation::by_code, aggregation_code_of(options));
    TRY(aggregation.error);
    return aggregation ? Result{0} : msg::table_code_not_found;
}

Result check_page(FieldGrid* grid, uint8_t* record, Tag, int32_t operation, Param, int32_t)
{
    if (operation != cell_leaving && operation != cell_final_check)
        return 0;
    std::optional<CentreBalancePageBuffer> page = read_page<CentreBalancePageBuffer>(cell_page(grid, record));
    if (!page)
        return short_page_refused;
    // The scope lives in the window's controls and not on the page, so without a form only the
    // dates can be checked.
    if (FormRecord* form = FMWindowForm(grid->window)) {
        CentreBalanceOptions chosen;
        chosen.scope = scope_of(form);
        chosen.code = page->from_code.str();
        TRY(check_chosen(chosen));
    }
    return !page->to_date.is_null() && page->to_date < page->from_date ? msg::date_range_invalid : Result{0};
}

void print_balance_from_window(FormRecord* form, const business::SelectionFilter*)
{
    CentreBalancePageBuffer page;
    (void)read_grid(form, bitem::fm01, page);
    CentreBalanceOptions options;
    options.scope = scope_of(form);
    uint32_t kind = control_value(form, bitem::tipo), basis = control_value(form, bitem::updt);
    options.kind =
        kind >= 1 && kind <= 4 ? static_cast<CentreBalanceKind>(kind) : CentreBalanceKind::sub_accounts;
    options.basis =
        basis >= 1 && basis <= 3 ? static_cast<CentreDateBasis>(basis) : CentreDateBasis::last_registration;
    options.unmoved = control_value(form, bitem::qumv) != 0;
    options.journal_only = control_value(form, bitem::qum2) != 0;
    // From here on, a field is copied only when the chosen scope or basis uses it. The print takes
    // any code that is not blank as a limit, so a value left in an unavailable field would
    // otherwise narrow the balance.
    if (options.scope != CentreBalanceScope::all_centres)
        options.code = page.from_code.str();
    if (options.scope == CentreBalanceScope::by_centre || options.scope == CentreBalanceScope::by_aggregation)
        options.to_code = page.to_code.str();
    if (options.basis == CentreDateBasis::between_dates)
        options.from = page.from_date;
    if (options.basis != CentreDateBasis::last_registration)
        options.to = page.to_date;
    (void)print_centre_balance(options);
}

} // namespace

Result print_centre_balance(const CentreBalanceOptions& options)
{
    // Repeats the window's check because callers can also come here directly, and does it before
    // the run is opened.
    if (Result chosen = check_chosen(options); failed(chosen)) {
        report_generic_error(chosen);
        return chosen;
    }
    PrintRun run({.busy = balance_report,
                  .report = balance_report,
                  .layout = CentreBalance::id,
                  .count = progress_count(options)});
    if (!run)
        return run.result();
    // Must precede the title, the period and the sums: the mode that decides signs and accounts,
    // and the last registration date, are read from this status.
    refresh_local_status();
    refresh_local_fixed_codes();
    Reads reads;
    std::string title = title_of(options, reads);
    if (failed(reads.error())) {
        report_generic_error(reads.error());
        return reads.error();
    }
    (void)run.heading(Sections::heading);
    run.edit<CentreBalanceHeading>(Sections::heading, [&](CentreBalanceHeading& heading) {
        heading.title.assign_cut(title);
        heading.period.assign_cut(period_of(options));
    });
    CentreBalancePrint print(run, options);
    // If the aggregation could not be expanded, no path is taken, and the error goes to the end of
    // the run like that of a failed print.
    Result printed = print.list_error();
    if (succeeded(printed)) {
        switch (options.scope) {
        case CentreBalanceScope::by_centre:
        case CentreBalanceScope::aggregation_summary:
            printed = print.by_centre();
            break;
        case CentreBalanceScope::by_aggregation:
            printed = print.by_aggregation();
            break;
        // The scopes by account: every centre, one centre, or the centres of one aggregation. They
        // differ only in the centre and the list handed to the row sums.
        default:
            printed = print.by_account();
            break;
        }
    }
    return run.finish_telling(printed);
}

void register_centre_balance_window()
{
    register_accounting_print_window({.tag = balance_report,
                                      .member = centre_balance_member,
                                      .window = window::centre_balance,
                                      .grid_check = check_page,
                                      .shown = balance_shown,
                                      .changed = balance_changed,
                                      .run = print_balance_from_window});
}

} // namespace velto
