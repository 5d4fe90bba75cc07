/*
 * Prints the trial balance of the chart of accounts, of the customers or of the suppliers,
 * followed by a recapitulation page. The window's choices become TrialBalanceOptions,
 * print_trial_balance() opens the run, and TrialBalancePrint walks the cards while BalanceSource
 * gives each card's debit and credit for the chosen basis. In the chart, totals rise from
 * sub-account to account, master and grand total, so an account's or master's line is held until a
 * later card or the end of the walk closes it. The walk also fills the totals by grouping and
 * master type, so the recapitulation has to run after it.
 */
#include "app/account_reports/trial_balance.h"

#include "app/account_reports/carried_balances.h"
#include "app/account_reports/print_options.h"
#include "app/account_reports/report_texts.h"
#include "app/accounts/balances.h"
#include "app/accounts/chart_walk.h"
#include "app/print/print_run.h"
#include "app/shell/company.h"
#include "app/shell/counters.h"
#include "app/shell/form_controls.h"
#include "app/shell/grid_fields.h"
#include "app/shell/lookups.h"
#include "database/db.h"
#include "platform/dates/dates.h"
#include "records/account_group.h"
#include "records/customer_supplier.h"
#include "records/ledger_account.h"
#include "records/party_group.h"
#include "resources/account_reports/print_options.h"
#include "resources/account_reports/trial_balance.h"

#include <array>
#include <map>
#include <optional>
#include <vector>

namespace velto {

namespace {

constexpr Tag trial_balance_report("BILV");
using Sections = TrialBalance::sections;
constexpr size_t master_types = 6;
constexpr int32_t rows_between_events = 64;

bool reads_rows(BalanceBasis basis)
{
    return basis == BalanceBasis::up_to_date || basis == BalanceBasis::between_dates;
}

bool of_chart(TrialBalanceKind kind)
{
    return kind != TrialBalanceKind::customers && kind != TrialBalanceKind::suppliers;
}

// Debit and credit are kept apart, and only line_of() nets them. A card with 100 on each side is
// therefore not zero() and still prints.
struct Totals
{
    Amount debit, credit;

    void add(const BalanceLine& line)
    {
        debit += line.debit;
        credit += line.credit;
    }
    void add(const Totals& other)
    {
        debit += other.debit;
        credit += other.credit;
    }
    bool zero() const { return debit.is_zero() && credit.is_zero(); }
};

TrialBalanceLine line_of(std::string_view code, std::string_view description, const Totals& totals)
{
    TrialBalanceLine line{};
    line.code.assign_cut(code);
    line.description.assign_cut(description);
    line.debit = totals.debit;
    line.credit = totals.credit;
    // At most one balance column is filled, with a positive figure: 500 debit and 300 credit give
    // 200 in debit, the reverse gives 200 in credit, and equal sides leave both empty.
    Amount balance = totals.debit - totals.credit;
    if (balance.sign() > 0)
        line.balance_debit = balance;
    else if (balance.sign() < 0)
        line.balance_credit = -balance;
    return line;
}

// An account's or master's line, held back until the cards under it are added up.
struct HeldTotal
{
    // False before the first card and after closing, so closing again prints nothing and adds
    // nothing.
    bool pending = false;
    FixedText<10> code;
    FixedText<40> description;
    int master_type = 0;
    Totals totals;
};

struct Grouping
{
    FixedText<4> code;
    Totals totals;
};

class TrialBalancePrint
{
public:
    TrialBalancePrint(PrintRun& run, const TrialBalanceOptions& options)
        : run_(run), options_(options), source_(options)
    {
        // The hooks hold this object's address, so it must not be copied or moved once built. Set
        // here, they are in place before the first totals() call, which gathers the rows. Parties
        // walked there move the same position_ as the chart's cards, which is why progress_count()
        // adds them for a chart print that reads rows.
        source_.party_walked = [this] { return run_.next_row(position_); };
        source_.row_read = [this] { keep_alive(); };
    }

    Result accounts();
    Result parties();
    Result recapitulation();

private:
    void keep_alive();
    bool close_account();
    void add_group_totals(int master_type, const Totals& totals);
    bool close_master();
    Result find_previous_result();
    bool sub_account(const LedgerAccount& account);
    bool party(const CustomerSupplier& party);
    bool add_line(std::string_view code, std::string_view description, std::string_view group,
                  const BalanceLine& totals, bool shown);
    void add_grouping(std::string_view code, const Totals& totals);
    std::string grouping_description(const FixedText<4>& code, Result& failure) const;
    bool print_total(TextKey label, const Totals& totals);

    PrintRun& run_;
    const TrialBalanceOptions& options_;
    BalanceSource source_;
    int32_t position_ = 0;
    int32_t rows_read_ = 0;
    HeldTotal account_, master_;
    Totals grand_;
    std::array<Totals, master_types> types_{};
    // In the order the codes were first met, which is also the order they print in;
    // grouping_index_ gives each code's place here.
    std::vector<Grouping> groupings_;
    std::map<std::string, size_t, std::less<>> grouping_index_;
    // The previous year's result and the account that takes it.
    std::optional<Amount> previous_result_;
    FixedText<10> result_account_;
};

// Long walks of rows let the window and the stop button answer now and then.
void TrialBalancePrint::keep_alive()
{
    if (++rows_read_ % rows_between_events == 0)
        run_.step(position_);
}

bool TrialBalancePrint::close_account()
{
    if (!account_.pending)
        return true;
    account_.pending = false;
    // The account's totals go to its master even when only masters print, so this has to run
    // before close_master().
    master_.totals.add(account_.totals);
    if (options_.kind == TrialBalanceKind::masters)
        return true;
    return run_.print(Sections::account,
                      line_of(account_.code.view(), account_.description.view(), account_.totals));
}

// A master's totals into those of its kind of master, for the recapitulation.
void TrialBalancePrint::add_group_totals(int master_type, const Totals& totals)
{
    // Types 1 to 6 take slots 0 to 5. A master of another type still counts in the grand total,
    // but in no type's.
    if (master_type >= 1 && master_type <= static_cast<int>(master_types))
        types_[static_cast<size_t>(master_type - 1)].add(totals);
}

bool TrialBalancePrint::close_master()
{
    if (!master_.pending)
        return true;
    master_.pending = false;
    add_group_totals(master_.master_type, master_.totals);
    grand_.add(master_.totals);
    return run_.print(Sections::master,
                      line_of(master_.code.view(), master_.description.view(), master_.totals));
}

// The previous year's result goes to the profit or the loss account while
// the previous year is still open and its balances are added: the sum of the
// balances that the assets, the liabilities and the outside masters carry over.
Result TrialBalancePrint::find_previous_result()
{
    if (options_.basis == BalanceBasis::between_dates)
        return 0;
    Amount result;
    int master_type = 0;
    bool adds_previous = true;
    TRY(db::each<LedgerAccount>(LedgerAccount::by_code.number, [&](const LedgerAccount& account) -> Result {
        if (run_.stop_asked())
            return print_stopped;
        // Sub-accounts take the type of the last master met, so this relies on the scan by code
        // giving each master before the cards under it.
        if (account.level == LedgerAccount::Level::master)
            master_type = static_cast<int>(account.master_type);
        else if (account.level == LedgerAccount::Level::sub_account && carried_over(master_type)) {
            std::optional<Amount> carried = added_previous_balance(account.year_totals(1));
            adds_previous = carried.has_value();
            if (!adds_previous)
                return db::end_of_scan; // the company adds no previous balances
            result += *carried;
            // Set only once a carried balance is found. sub_account() tests it before it compares
            // result_account_, so without one nothing is posted.
            previous_result_ = result;
        }
        return 0;
    }));
    if (!adds_previous)
        return 0;
    const FixedCodes& fixed = company_state().fixed;
    // A sum of 0 goes to the profit account. If assets carry 1000 and liabilities -900, the result
    // is 100, and sub_account() posts -100 to the profit account, which brings the sum of the
    // carried balances back to zero.
    result_account_ = result.sign() < 0 ? fixed.loss_account : fixed.profit_account;
    return 0;
}

bool TrialBalancePrint::add_line(std::string_view code, std::string_view description, std::string_view group,
                                 const BalanceLine& totals, bool shown)
{
    Totals sums{totals.debit, totals.credit};
    // Unless unmoved cards are asked for, a zero card is left out of both the print and the
    // groupings. The carried balances are already in the figures, so a card that has only a
    // carried balance still prints.
    if (sums.zero() && !options_.unmoved)
        return true;
    add_grouping(group, sums);
    // Sub-accounts feed the groupings even when only accounts or masters print.
    return !shown || run_.print(Sections::sub_account, line_of(code, description, sums));
}

bool TrialBalancePrint::sub_account(const LedgerAccount& account)
{
    BalanceLine totals;
    if (!source_.totals(account.balances.data(), account.code.view(), totals))
        return false;
    if (previous_result_ && account.code == result_account_) {
        Amount result = *previous_result_;
        add_signed(totals, -result);
    }
    // master_ is the master the walk is now under. Between two dates nothing is carried over, so
    // the figures are the period's movement alone.
    if (options_.basis != BalanceBasis::between_dates && carried_over(master_.master_type))
        if (std::optional<Amount> carried = added_previous_balance(account.year_totals(1)))
            add_signed(totals, *carried);
    account_.totals.add(totals);
    return add_line(account.code.view(), account.description.view(), account.group_code.stored(), totals,
                    options_.kind == TrialBalanceKind::sub_accounts);
}

Result TrialBalancePrint::accounts()
{
    // Comes before the walk, since sub_account() needs the result when it reaches the account that
    // takes it.
    TRY(find_previous_result());
    TRY(walk_chart({}, {}, [&](const LedgerAccount& account, LedgerAccount::MasterType type) -> Result {
        if (!run_.next_row(position_))
            return print_stopped;
        bool going = true;
        switch (account.level) {
        case LedgerAccount::Level::master:
            // The account closes before its master, because close_account() is what adds the
            // account's totals to the master. The assignment below then starts the new master with
            // empty totals.
            going = close_account() && close_master();
            master_ = {true, account.code, account.description, static_cast<int>(type), {}};
            break;
        case LedgerAccount::Level::account:
            going = close_account();
            account_ = {true, account.code, account.description, 0, {}};
            break;
        case LedgerAccount::Level::sub_account:
            going = sub_account(account);
            break;
        }
        return going ? Result{0} : print_stopped;
    }));
    TRY(source_.error());
    // No card follows the last account and master, so they are closed here, ahead of the grand
    // total that takes the master's figures.
    if (!close_account() || !close_master() || !print_total(text::grand_total, grand_))
        return print_stopped;
    return 0;
}

bool TrialBalancePrint::party(const CustomerSupplier& party)
{
    BalanceLine totals;
    if (!source_.totals(party.balances.data(), party.code.view(), totals))
        return false;
    // Parties have no master type to test, so the previous balance is added for each of them
    // unless the basis is between dates. With no levels above them, they go straight into the
    // grand total.
    if (options_.basis != BalanceBasis::between_dates)
        if (std::optional<Amount> carried = added_previous_balance(party.year_totals(1)))
            add_signed(totals, *carried);
    grand_.add(totals);
    return add_line(party.code.view(), party.name.view(), party.group_code.stored(), totals, true);
}

// Customers' codes begin with C and come first; suppliers' begin with F.
Result TrialBalancePrint::parties()
{
    bool suppliers = options_.kind == TrialBalanceKind::suppliers;
    char initial = suppliers ? 'F' : 'C';
    std::string from = suppliers ? "F" : "";
    auto key = db::key_bytes(from);
    auto parties = db::scan<CustomerSupplier>(CustomerSupplier::by_code.number, key);
    for (const CustomerSupplier& party : parties.records()) {
        if (!run_.next_row(position_))
            return print_stopped;
        if (party.code.stored().front() != initial) {
            // The first code without C ends the customers' walk, while the suppliers' walk passes
            // over other codes and reads on.
            if (suppliers)
                continue;
            break;
        }
        if (!this->party(party))
            return print_stopped;
    }
    TRY(failed(parties.error()) ? parties.error() : source_.error());
    return print_total(text::grand_total, grand_) ? Result{0} : print_stopped;
}

void TrialBalancePrint::add_grouping(std::string_view code, const Totals& totals)
{
    FixedText<4> key;
    key.assign_cut(code);
    // For the codes 10, 20 and 10, the first two get places 0 and 1 and the third finds place 0
    // again. The new place is the vector's size, so the push below must follow at once. A blank
    // code makes a grouping too, which prints with the no_grouping text.
    auto [found, added] = grouping_index_.emplace(std::string(key.stored()), groupings_.size());
    if (added)
        groupings_.push_back({key, {}});
    groupings_[found->second].totals.add(totals);
}

// The grouping's description, blank for a code not on file; `failure` is set
// when the groupings do not read.
std::string TrialBalancePrint::grouping_description(const FixedText<4>& code, Result& failure) const
{
    if (code.empty())
        return report_text(text::no_grouping);
    auto described = [&](const auto& found) {
        failure = found.error;
        return found ? std::string(found->description.view()) : "";
    };
    // An account group is looked up by the first two characters of the code, a party group by the
    // whole code.
    if (of_chart(options_.kind))
        return described(find_by_code(AccountGroup::by_code, code.view().substr(0, 2)));
    return described(find_by_code(PartyGroup::by_code, code.view()));
}

bool TrialBalancePrint::print_total(TextKey label, const Totals& totals)
{
    return run_.print(Sections::total, line_of("", report_text(label), totals));
}

TextKey recapitulation_title(TrialBalanceKind kind)
{
    if (kind == TrialBalanceKind::customers)
        return text::customers_recap_title;
    if (kind == TrialBalanceKind::suppliers)
        return text::suppliers_recap_title;
    return text::accounts_recap_title;
}

// Slot 0 names master type 1, as in add_group_totals(), so the order here must follow the type
// numbers.
constexpr std::array<TextKey, master_types> master_type_texts{text::assets_type,  text::liabilities_type,
                                                              text::costs_type,   text::revenues_type,
                                                              text::outside_type, text::must_balance_type};

// A page of totals by grouping and, for the chart of accounts, by kind of master.
Result TrialBalancePrint::recapitulation()
{
    TRY(run_.new_page());
    run_.edit<TrialBalanceHeading>(Sections::heading, [&](TrialBalanceHeading& heading) {
        heading.title.assign_cut(report_text(recapitulation_title(options_.kind)));
    });
    Totals all;
    for (const Grouping& grouping : groupings_) {
        // Cards left out as unmoved were zero, so this total still equals the sum of the cards.
        all.add(grouping.totals);
        Result read = 0;
        std::string description = grouping_description(grouping.code, read);
        // A failed read ends the page before its line prints; a code that is merely not on file
        // prints with a blank description.
        TRY(read);
        if (!run_.print(Sections::grouping, line_of(grouping.code.view(), description, grouping.totals)))
            return print_stopped;
    }
    if (!print_total(text::groupings_total, all))
        return print_stopped;
    if (!of_chart(options_.kind))
        return 0;
    Totals by_type;
    // All six types print, even at zero, under the codes 1 to 6.
    for (size_t type = 0; type < master_types; ++type) {
        by_type.add(types_[type]);
        if (!run_.print(Sections::grouping, line_of(std::to_string(type + 1),
                                                    report_text(master_type_texts[type]), types_[type])))
            return print_stopped;
    }
    return print_total(text::types_total, by_type) ? Result{0} : print_stopped;
}

// The dates the heading shows for the basis.
std::string period_of(const TrialBalanceOptions& options)
{
    const SystemStatus& status = company_state().status;
    bool previous = company_state().previous_year;
    // The initial date stays empty except between dates. The two stored bases replace the user's
    // final date with the company's own, for the current or the previous year. An empty date
    // leaves its part out of the text.
    DayNumber from, to = options.to;
    if (options.basis == BalanceBasis::between_dates)
        from = options.from;
    else if (options.basis == BalanceBasis::last_registration)
        to = previous ? status.previous_last_registration_date : status.last_registration_date;
    else if (options.basis == BalanceBasis::last_carry_forward)
        to = previous ? status.previous_balance_carry_forward_date : status.balance_carry_forward_date;
    std::string text;
    if (!from.is_null())
        text = report_text(text::period_from) + " " + format_report_date(from) + " ";
    if (!to.is_null())
        text += report_text(text::period_to) + " " + format_report_date(to);
    return text;
}

void fill_heading(PrintRun& run, const TrialBalanceOptions& options)
{
    (void)run.heading(Sections::heading);
    // In the order of TrialBalanceKind, which counts from 1: the title is taken at kind - 1, so
    // the kind must be from 1 to 5.
    constexpr std::array<TextKey, 5> titles{text::sub_accounts_title, text::accounts_title,
                                            text::masters_title, text::customers_title,
                                            text::suppliers_title};
    run.edit<TrialBalanceHeading>(Sections::heading, [&](TrialBalanceHeading& heading) {
        heading.title.assign_cut(report_text(titles[static_cast<size_t>(options.kind) - 1]));
        heading.period.assign_cut(period_of(options));
    });
}

int32_t progress_count(const TrialBalanceOptions& options)
{
    int32_t parties = get_record_count(CustomerSupplier::tag);
    if (!of_chart(options.kind))
        return parties;
    return get_record_count(LedgerAccount::tag) + (reads_rows(options.basis) ? parties : 0);
}

// ---- The window

namespace bitem = item::trial_balance;

// The initial date is open only between dates, and the final date also for up to date. The stored
// bases have dates of their own and take neither.
void enable_dates(WindowId window, FormRecord* form)
{
    auto basis = static_cast<BalanceBasis>(control_value(form, bitem::updt));
    set_grid_field_available(window, form, TrialBalanceDatesPage::from_date,
                             basis == BalanceBasis::between_dates);
    set_grid_field_available(window, form, TrialBalanceDatesPage::to_date,
                             basis == BalanceBasis::up_to_date || basis == BalanceBasis::between_dates);
}

void trial_balance_shown(WindowId window, FormRecord* form)
{
    set_control_value(window, form, bitem::tipo, static_cast<uint32_t>(TrialBalanceKind::sub_accounts));
    set_control_value(window, form, bitem::updt, static_cast<uint32_t>(BalanceBasis::last_registration));
    // Comes after the defaults are set, because enable_dates() reads the basis back from its
    // control.
    enable_dates(window, form);
}

void trial_balance_changed(WindowId window, FormRecord* form, Tag control)
{
    if (control == bitem::updt)
        enable_dates(window, form);
}

Result check_dates(FieldGrid* grid, uint8_t* record, Tag, int32_t operation, Param, int32_t)
{
    RecordImage image = cell_page(grid, record);
    if (operation == cell_record_changed)
        return edit_page<TrialBalanceDatesPageBuffer>(
            image, [](TrialBalanceDatesPageBuffer& dates) { dates.to_date = DTGetToday(); });
    // The dates are checked on leaving and at the final check, and other operations pass. Two
    // equal dates are accepted, and so are two blank ones.
    if (operation != cell_leaving && operation != cell_final_check)
        return 0;
    std::optional<TrialBalanceDatesPageBuffer> dates = read_page<TrialBalanceDatesPageBuffer>(image);
    if (!dates)
        return short_page_refused;
    // A blank final date counts as before any initial one.
    return dates->to_date < dates->from_date ? msg::date_range_invalid : Result{0};
}

void print_trial_balance_from_window(FormRecord* form, const business::SelectionFilter*)
{
    TrialBalanceOptions options;
    TrialBalanceDatesPageBuffer dates;
    (void)read_grid(form, bitem::fm01, dates);
    uint32_t kind = control_value(form, bitem::tipo), basis = control_value(form, bitem::updt);
    // A value outside the choices falls back to the window's own default, which also keeps the
    // title lookup in fill_heading() within its table.
    options.kind =
        kind >= 1 && kind <= 5 ? static_cast<TrialBalanceKind>(kind) : TrialBalanceKind::sub_accounts;
    options.basis =
        basis >= 1 && basis <= 4 ? static_cast<BalanceBasis>(basis) : BalanceBasis::last_registration;
    options.unmoved = control_value(form, bitem::qumv) != 0;
    options.from = dates.from_date;
    options.to = dates.to_date;
    (void)print_trial_balance(options);
}

} // namespace

// year_ is 0 for the current year and 1 for the previous one, and picks the slot of the stored
// figures.
BalanceSource::BalanceSource(const TrialBalanceOptions& options)
    : options_(options), year_(company_state().previous_year ? 1 : 0),
      summaries_(refreshed_summary_accounts())
{
    // Stays empty for the stored bases, where totals() returns before it touches rows_.
    if (reads_rows(options.basis))
        rows_.emplace();
}

bool BalanceSource::totals(const BalanceLine* lines, std::string_view code, BalanceLine& out)
{
    // The stored bases copy one slot and return. The other two set a starting figure for the rows
    // to add to: the year's opening for up to date, zero for between dates. An opening debit of
    // 100 with rows of 30 debit and 20 credit gives 130 and 20.
    switch (options_.basis) {
    case BalanceBasis::last_registration:
        out = lines[LedgerAccount::year_totals_slot(year_)];
        return true;
    case BalanceBasis::last_carry_forward:
        out = lines[LedgerAccount::year_start_slot(year_)];
        return true;
    case BalanceBasis::up_to_date:
        out = lines[LedgerAccount::year_start_slot(year_)];
        break;
    case BalanceBasis::between_dates:
        out = BalanceLine{};
        break;
    }
    bool between = options_.basis == BalanceBasis::between_dates;
    // The query points at out, which must hold its starting figure by now. A null final date
    // becomes the last possible day, and an initial date is passed only between dates.
    db::BalanceQuery query{.code = code,
                           .totals = &out,
                           .from = between ? options_.from : DayNumber(),
                           .to = options_.to.is_null() ? DayNumber(DayNumber::last) : options_.to,
                           .year = year_,
                           .summaries = &summaries_,
                           .skip_special_rows = bilv_special_switch(),
                           .party_walked = party_walked,
                           .row_read = row_read};
    // Every account's balance is wanted: the rows are read once for them all.
    if (!gathered_) {
        // Dates and year come from options_ and are the same for each card, so one gathering
        // serves the whole print.
        rows_->gather(query);
        gathered_ = true;
    }
    return rows_->add_account_balance(query);
}

Result print_trial_balance(const TrialBalanceOptions& options)
{
    // Figures that damage hides read as zeros: the balance would print wrong.
    constexpr Tag figures_read[] = {LedgerAccount::tag, CustomerSupplier::tag};
    if (Result stored = db::check_stock_rows(figures_read); failed(stored)) {
        report_generic_error(stored);
        return stored;
    }
    PrintRun run({.busy = trial_balance_report,
                  .report = trial_balance_report,
                  .layout = TrialBalance::id,
                  .count = progress_count(options)});
    if (!run)
        return run.result();
    // Both refreshes come before the heading and the print object: period_of() reads the status
    // dates, and find_previous_result() reads the fixed profit and loss accounts.
    refresh_local_status();
    refresh_local_fixed_codes();
    fill_heading(run, options);
    TrialBalancePrint print(run, options);
    Result printed = of_chart(options.kind) ? print.accounts() : print.parties();
    // The recapitulation prints what the walk gathered, so a stop or a failure skips it.
    if (succeeded(printed))
        printed = print.recapitulation();
    // A stop or a device's failure the user has seen; a failed read is told here.
    return run.finish_telling(printed);
}

void register_trial_balance_window()
{
    // No grid is named, so the window uses FM01, the one print_trial_balance_from_window() reads.
    // No extra selection is offered, so that function ignores its filter. The switch registered
    // here is the same one that totals() puts in each query.
    register_accounting_print_window({.tag = trial_balance_report,
                                      .member = trial_balance_member,
                                      .window = window::trial_balance,
                                      .special_switch = &bilv_special_switch(),
                                      .grid_check = check_dates,
                                      .shown = trial_balance_shown,
                                      .changed = trial_balance_changed,
                                      .run = print_trial_balance_from_window});
}

} // namespace velto
