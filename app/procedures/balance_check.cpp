/*
 * Recomputes account totals and the parties' VAT totals from the journal, lists where the stored
 * ones disagree, then prints and, on request, corrects them. One pass over the journal rows
 * gathers amounts by account code and VAT rows by party. The archive records are then compared
 * with those figures, parties first because their amounts also build up the summary accounts. Each
 * difference carries both stored and counted figures, so printing and correcting need no second
 * count. A read error travels with the list and stops the run before a difference is printed or
 * corrected.
 */
#include "app/procedures/balance_check.h"

#include "app/print/print_run.h"
#include "app/procedures/procedure_support.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "database/db.h"
#include "platform/core/text.h"
#include "records/customer_supplier.h"
#include "records/journal_entry.h"
#include "records/journal_row.h"
#include "records/ledger_account.h"
#include "records/vat_code.h"
#include "resources/procedures/procedures.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace velto {

using namespace literals;

namespace {

constexpr Tag verification("VERS");
// The program settings' bit that also has requests send no key.
constexpr auto opening_nets_verified = ProgramConfig::Flags::requests_send_no_key;
// Positions 1 to 5 are the customer summary accounts and 6 to 10 the supplier ones; a party names
// its own by this number.
constexpr int summary_positions = 10;
constexpr int32_t journal_start = 0x10000000, journal_definitive = 0x8000000, journal_end = 0x20000000;

// A side that is blank or begins with '#' names no account, so its amount is counted nowhere. The
// empty test must come first, since front() on an empty view is undefined.
bool no_account(std::string_view code)
{
    return code.empty() || code.front() == '#';
}

struct VatRowUse
{
    JournalRow row;
    // Comes from the row's entry, not from the row; the VAT posting is given both.
    DayNumber document_date;
    int list_kind = 0;
};

// What the journal gives each account: rows by year, opening nets by year.
struct Counted
{
    // Index 0 is the current year and 1 the previous one. Only debit, credit and last date are
    // filled here; the balance is left for counted_lines to work out.
    std::array<BalanceLine, 2> years{};
    std::array<Amount, 2> nets{};
};

struct JournalFigures
{
    std::map<std::string, Counted> accounts;
    std::map<std::string, std::vector<VatRowUse>> party_vat;
    // The last failure met. Later successes leave it set, so one damaged entry is enough to fail
    // the whole check.
    Result error = 0;
};

// Feeds the rows one at a time into the figures. It remembers the last entry read, so that
// neighbouring rows of one entry share a single read.
class JournalPass
{
public:
    explicit JournalPass(JournalFigures& out) : out_(out), opening_(company_state().fixed.opening_causal_code)
    {}

    // A row's VAT and opening net come from its entry: a row whose entry the
    // archive does not keep is damage, not a row without one.
    void add(const JournalRow& row)
    {
        if (entry_id_ != row.master_id)
            read_entry(row.master_id);
        int year = row.year_selector == 1 ? 1 : 0;
        // The two sides are counted independently: a row with 1000 in debit and a blank credit
        // side still gives the 1000 to its debit account.
        add_side(row.debit_account.str(), year, row.debit_amount, true, row.registration_date);
        add_side(row.credit_account.str(), year, row.credit_amount, false, row.registration_date);
        if (entry_ && business::counts_in_party_vat(row))
            out_.party_vat[row.party_code.str()].push_back({row, entry_->document_date, list_kind(row)});
    }

private:
    // The id is remembered even when the read fails, so the next row of that entry does not look
    // it up again. The entry is then empty: its rows still count in the totals but bring no VAT
    // and no opening net, and the error left behind fails the check.
    void read_entry(int32_t id)
    {
        auto found = db::find_by_id<JournalEntry>(id);
        if (!found)
            out_.error = found.error_or(db::damaged_record);
        entry_id_ = id;
        entry_ = found.record;
        // With no opening causal configured, no entry counts as an opening one; without the empty
        // test, entries with a blank causal would match.
        opening_entry_ = entry_ && !opening_.empty() && entry_->causal_code == opening_.view();
    }

    void add_side(const std::string& code, int year, const Amount& amount, bool debit, DayNumber date)
    {
        if (no_account(code))
            return;
        Counted& counted = out_.accounts[code];
        BalanceLine& line = counted.years[size_t(year)];
        (debit ? line.debit : line.credit) += amount;
        line.last_date = std::max(line.last_date, date);
        // Opening nets are debit less credit: 100 in debit and 30 in credit on the same account
        // leave 70. The amounts have already gone into the year's totals above, like those of
        // other rows.
        if (opening_entry_)
            counted.nets[size_t(year)] =
                debit ? counted.nets[size_t(year)] + amount : counted.nets[size_t(year)] - amount;
    }

    // Each VAT code is looked up once and its kind remembered. The 0 put in first stays when the
    // archive has no such code, which is not an error, whereas a failed read is.
    int list_kind(const JournalRow& row)
    {
        auto [known, added] = kinds_.emplace(row.vat_code.str(), 0);
        if (added) {
            auto found = db::find<VatCode>(
                1, std::span(reinterpret_cast<const unsigned char*>(row.vat_code.stored().data()), 4));
            if (found.error)
                out_.error = found.error;
            known->second = found ? static_cast<int>(found->vat_list_kind) : 0;
        }
        return known->second;
    }

    JournalFigures& out_;
    FixedText<4> opening_;
    std::optional<int32_t> entry_id_; // none read yet: a row naming entry 0 is read too
    std::optional<JournalEntry> entry_;
    bool opening_entry_ = false;
    std::map<std::string, int> kinds_;
};

JournalFigures read_journal()
{
    JournalFigures figures;
    JournalPass pass(figures);
    auto rows = db::scan<JournalRow>(1);
    for (const JournalRow& row : rows.records())
        pass.add(row);
    if (rows.error())
        figures.error = rows.error();
    return figures;
}

// Brings the amounts to the decimals of their year, rounding half up: 10.125 at two decimals
// becomes 10.13.
BalanceLine rescaled(const BalanceLine& line, int decimals)
{
    BalanceLine out = line;
    out.debit = line.debit.with_scale(decimals, Rounding::half_up);
    out.credit = line.credit.with_scale(decimals, Rounding::half_up);
    out.balance = line.balance.with_scale(decimals, Rounding::half_up);
    return out;
}

// Current year first, then the previous one, to match the year index of the counted lines.
std::array<int, 2> year_decimals()
{
    business::CompanySettings settings = company_settings();
    return {settings.amount_decimals(settings.current_year),
            settings.amount_decimals(settings.previous_year)};
}

// Each year's running line: its starting line plus what the rows add.
BalanceLines counted_lines(const BalanceLines& stored, const std::array<BalanceLine, 2>& rows,
                           const std::array<int, 2>& decimals, bool keep_dates)
{
    BalanceLines out = stored;
    for (size_t year = 0; year < 2; ++year) {
        // The starting line is rounded before the rows are added. With 100.00 debit and 40.00
        // credit to start and rows of 50.00 and 20.00, the running line becomes 150.00 and 60.00
        // with a balance of 90.00.
        BalanceLine start = rescaled(stored[LedgerAccount::year_start_slot(year)], decimals[year]);
        BalanceLine running = start;
        running.debit += rows[year].debit;
        running.credit += rows[year].credit;
        running.balance = running.debit - running.credit;
        // Summary accounts keep their stored date: the sums built from the parties gather amounts
        // only, so there is no counted date to put in its place.
        running.last_date = keep_dates ? stored[LedgerAccount::year_totals_slot(year)].last_date
                                       : std::max(start.last_date, rows[year].last_date);
        out[LedgerAccount::year_start_slot(year)] = start;
        out[LedgerAccount::year_totals_slot(year)] = running;
    }
    return out;
}

// Looks at debit and credit of the two running lines, 0 for the current year and 2 for the
// previous one. Starting lines, dates and the balance field play no part in the decision.
bool totals_differ(const BalanceLines& a, const BalanceLines& b)
{
    for (size_t line : {size_t{0}, size_t{2}})
        if (a[line].debit != b[line].debit || a[line].credit != b[line].credit)
            return true;
    return false;
}

// Equal when subtracting one block from the other leaves nothing, in the amounts and in the
// document counts, for both the year and the other year.
bool same_vat(const VatTotals& a, const VatTotals& b)
{
    VatTotals d = business::vat_totals_less(a, b);
    return d.taxable.is_zero() && d.taxable_other_year.is_zero() && d.exempt.is_zero() &&
           d.exempt_other_year.is_zero() && d.non_taxable.is_zero() && d.non_taxable_other_year.is_zero() &&
           d.vat.is_zero() && d.vat_other_year.is_zero() && d.document_count == 0 &&
           d.document_count_other_year == 0;
}

// Compares the archives with one set of journal figures. The check methods add to shared state and
// depend on each other's results, so they are only to be called through run().
class Verification
{
public:
    Verification(JournalFigures figures, bool nets) : figures_(std::move(figures)), nets_(nets)
    {
        const FixedCodes& fixed = company_state().fixed;
        for (size_t i = 0; i < 5; ++i) {
            summaries_[i] = fixed.customer_summary_accounts[i].str();
            summaries_[i + 5] = fixed.supplier_summary_accounts[i].str();
        }
    }

    // Parties come first, as check_summaries compares the sums they build. Accounts come last, as
    // that step also closes the list with the VAT differences. The result is moved out, so an
    // object serves for one run.
    BalanceDifferences run()
    {
        out_.error = figures_.error;
        check_parties();
        check_summaries();
        check_accounts();
        return std::move(out_);
    }

private:
    // An account without rows gets zeros instead of being skipped, so its running totals are
    // expected to equal its starting line.
    const Counted& counted(const std::string& code) const
    {
        static const Counted none{};
        auto found = figures_.accounts.find(code);
        return found == figures_.accounts.end() ? none : found->second;
    }

    // Fills in the comparison whether or not anything differs; keep() decides if it is listed.
    template <class Record>
    AccountDifference compare(const Record& record, AccountDifference::Kind kind,
                              const std::array<BalanceLine, 2>& rows)
    {
        AccountDifference d;
        d.kind = kind;
        d.id = record.header.id;
        d.code = record.code.str();
        std::copy_n(record.balances.begin(), 4, d.stored.begin());
        d.counted = counted_lines(d.stored, rows, decimals_, kind == AccountDifference::Kind::summary);
        d.lines_differ = totals_differ(d.stored, d.counted);
        for (size_t year = 0; year < 2; ++year)
            d.stored_nets[year] = d.counted_nets[year] = record.year_balances[year].opening_balance;
        // Counted nets begin as the stored ones, so they agree unless nets are being verified.
        // Summary accounts keep theirs even then, because the parties' nets are not summed for
        // them.
        if (nets_ && kind != AccountDifference::Kind::summary)
            d.counted_nets = counted(d.code).nets;
        return d;
    }

    // Either reason is enough: an account whose totals agree is still listed when its opening nets
    // do not.
    void keep(AccountDifference d)
    {
        if (d.lines_differ || d.stored_nets != d.counted_nets)
            out_.accounts.push_back(std::move(d));
    }

    // Adds the party's journal amounts, not its starting balance, which the summary account holds
    // in its own starting line. Position 7 goes to index 6, the second supplier account; a
    // position outside 1 to 10 feeds none.
    void add_to_summary(const CustomerSupplier& party)
    {
        int position = party.summary_account_position;
        if (position < 1 || position > summary_positions)
            return;
        const Counted& rows = counted(party.code.str());
        for (size_t year = 0; year < 2; ++year) {
            BalanceLine& total = summary_rows_[size_t(position - 1)][year];
            total.debit += rows.years[year].debit;
            total.credit += rows.years[year].credit;
        }
    }

    // Rebuilds the running VAT blocks 0 and 2 from the starting blocks 1 and 3 plus the party's
    // VAT rows. For a party without such rows the running blocks must therefore equal the starting
    // ones.
    void check_party_vat(const CustomerSupplier& party)
    {
        AccountDifference d;
        d.kind = AccountDifference::Kind::party_vat;
        d.id = party.header.id;
        d.code = party.code.str();
        std::copy_n(party.vat_totals.begin(), 4, d.stored_vat.begin());
        d.counted_vat = d.stored_vat;
        d.counted_vat[0] = d.stored_vat[1];
        d.counted_vat[2] = d.stored_vat[3];
        auto rows = figures_.party_vat.find(d.code);
        if (rows != figures_.party_vat.end())
            for (const VatRowUse& use : rows->second)
                business::post_party_vat_row(settings_, d.counted_vat, use.row, use.document_date,
                                             use.list_kind, company_state().status.vat_year, 1);
        // Held back in a separate list so that the VAT differences follow all the balance
        // differences.
        if (!same_vat(d.stored_vat[0], d.counted_vat[0]) || !same_vat(d.stored_vat[2], d.counted_vat[2]))
            vat_.push_back(std::move(d));
    }

    void check_parties()
    {
        auto parties = db::scan<CustomerSupplier>(1);
        for (const CustomerSupplier& party : parties.records()) {
            keep(compare(party, AccountDifference::Kind::party, counted(party.code.str()).years));
            add_to_summary(party);
            check_party_vat(party);
        }
        if (parties.error())
            out_.error = parties.error();
    }

    void check_summaries()
    {
        for (size_t position = 0; position < summaries_.size(); ++position) {
            if (summaries_[position].empty())
                continue;
            FixedText<10> code;
            code.assign_cut(summaries_[position]);
            // A configured code that has no ledger account is passed over; only a failed read
            // counts as an error.
            auto found = db::find<LedgerAccount>(
                1, std::span(reinterpret_cast<const unsigned char*>(code.stored().data()), 10));
            if (found.error)
                out_.error = found.error;
            if (found)
                keep(compare(*found, AccountDifference::Kind::summary, summary_rows_[position]));
        }
    }

    // Summary accounts must stay out of the general comparison, which looks up rows by the
    // account's own code. Their amounts come from rows that name the parties, so they would seem
    // to be missing.
    bool is_summary(const LedgerAccount& account) const
    {
        return std::find(summaries_.begin(), summaries_.end(), account.code.str()) != summaries_.end();
    }

    // Compares sub-accounts only; accounts of other levels are not looked at. The VAT differences
    // held back by check_parties are appended at the end.
    void check_accounts()
    {
        auto accounts = db::scan<LedgerAccount>(1);
        for (const LedgerAccount& account : accounts.records())
            if (account.level == LedgerAccount::Level::sub_account && !is_summary(account))
                keep(compare(account, AccountDifference::Kind::account, counted(account.code.str()).years));
        if (accounts.error())
            out_.error = accounts.error();
        for (AccountDifference& d : vat_)
            out_.accounts.push_back(std::move(d));
    }

    JournalFigures figures_;
    bool nets_;
    business::CompanySettings settings_ = company_settings();
    std::array<int, 2> decimals_ = year_decimals();
    std::array<std::string, summary_positions> summaries_;
    std::array<std::array<BalanceLine, 2>, summary_positions> summary_rows_{};
    std::vector<AccountDifference> vat_;
    BalanceDifferences out_;
};

// Replaces all four lines, so the starting lines are also stored at their year's decimals. Nets
// that were not verified equal the ones found stored and go back as they were.
template <class Record>
void take_figures(Record& record, const AccountDifference& d)
{
    std::copy_n(d.counted.begin(), 4, record.balances.begin());
    for (size_t year = 0; year < 2; ++year)
        record.year_balances[year].opening_balance = d.counted_nets[year];
}

// Reads the record again and replaces only the figures of its kind. A party can be listed twice,
// for its balances and for its VAT, and the second correction must keep the first, which a whole
// record saved at comparison time would overwrite.
template <class Record>
Result correct(const AccountDifference& d)
{
    auto found = db::find_by_id<Record>(d.id);
    if (!found)
        return found.error ? found.error : db::no_record;
    Record record = *found;
    if constexpr (std::is_same_v<Record, CustomerSupplier>) {
        if (d.kind == AccountDifference::Kind::party_vat)
            std::copy_n(d.counted_vat.begin(), 4, record.vat_totals.begin());
        else
            take_figures(record, d);
    } else {
        take_figures(record, d);
    }
    return db::put(record, d.id);
}

// ---- The print

BalanceVerification::Rows difference_row(const AccountDifference& d)
{
    BalanceVerification::Rows row{};
    row.code.assign_cut(d.code);
    // A VAT difference prints as its code and an asterisk. Its figures stay at zero, so it adds
    // nothing to the printed amounts.
    if (d.kind == AccountDifference::Kind::party_vat) {
        row.marker.assign_cut("*");
        return row;
    }
    // A difference listed although its totals agree can only come from the opening nets.
    if (!d.lines_differ)
        row.marker.assign_cut("A");
    const BalanceLine& stored = d.stored[LedgerAccount::year_totals_slot(0)];
    row.stored_debit = stored.debit;
    row.stored_credit = stored.credit;
    // Worked out from the debit and credit beside it, not taken from the record's balance field,
    // so the three printed figures always tally.
    row.stored_balance = stored.debit - stored.credit;
    row.counted_debit = d.counted[0].debit;
    row.counted_credit = d.counted[0].credit;
    row.counted_balance = d.counted[0].debit - d.counted[0].credit;
    const BalanceLine& prior = d.stored[LedgerAccount::year_totals_slot(1)];
    row.prior_stored_debit = prior.debit;
    row.prior_stored_credit = prior.credit;
    row.prior_stored_balance = prior.debit - prior.credit;
    row.prior_counted_debit = d.counted[2].debit;
    row.prior_counted_credit = d.counted[2].credit;
    row.prior_counted_balance = d.counted[2].debit - d.counted[2].credit;
    return row;
}

void add_to_totals(BalanceVerification::Totals& t, const BalanceVerification::Rows& r)
{
    t.stored_debit += r.stored_debit;
    t.stored_credit += r.stored_credit;
    t.stored_balance += r.stored_balance;
    t.counted_debit += r.counted_debit;
    t.counted_credit += r.counted_credit;
    t.counted_balance += r.counted_balance;
    t.prior_stored_debit += r.prior_stored_debit;
    t.prior_stored_credit += r.prior_stored_credit;
    t.prior_stored_balance += r.prior_stored_balance;
    t.prior_counted_debit += r.prior_counted_debit;
    t.prior_counted_credit += r.prior_counted_credit;
    t.prior_counted_balance += r.prior_counted_balance;
}

// Counted among the accounts that differ: its totals, or a customer's VAT
// totals; opening nets alone are corrected but not counted.
bool counted_as_differing(const AccountDifference& d)
{
    return d.lines_differ || d.kind == AccountDifference::Kind::party_vat;
}

// The accounts printed before the user stopped, if he did.
std::vector<AccountDifference> print_differences(PrintRun& run,
                                                 const std::vector<AccountDifference>& accounts)
{
    using Report = BalanceVerification;
    std::vector<AccountDifference> printed;
    Report::Totals totals{};
    for (const AccountDifference& d : accounts) {
        run.step(int32_t(printed.size()));
        Report::Rows row = difference_row(d);
        if (!run.print(Report::sections::rows, row))
            break;
        // Added only once its row has been printed, because the caller corrects exactly this list.
        printed.push_back(d);
        // A summary account repeats amounts that its parties already bring to the totals, so
        // adding it would count them twice.
        if (d.kind == AccountDifference::Kind::summary)
            continue;
        add_to_totals(totals, row);
        totals.accounts += counted_as_differing(d) ? 1 : 0;
    }
    // A stopped print gets no totals, as they would cover only part of the list.
    if (run.stopped())
        return printed;
    (void)run.print(accounts.empty() ? Report::sections::none : Report::sections::totals, totals);
    return printed;
}

} // namespace

BalanceDifferences find_balance_differences(bool verify_opening_nets)
{
    // The opening causal and the summary account codes are taken from the company state when the
    // two passes are set up, so both must be fresh before then.
    refresh_local_status();
    refresh_local_fixed_codes();
    // Figures that damage hides read as zeros, which would be found as differences.
    if (Result stored = db::check_stock_rows(); failed(stored))
        return {.error = stored};
    return Verification(read_journal(), verify_opening_nets).run();
}

// All or nothing: a return before the commit leaves the transaction to undo the corrections
// already written.
Result correct_balances(const std::vector<AccountDifference>& accounts)
{
    db::Transaction transaction;
    if (failed(transaction.status()))
        return transaction.status();
    for (const AccountDifference& d : accounts) {
        Result written =
            d.kind == AccountDifference::Kind::account || d.kind == AccountDifference::Kind::summary
                ? correct<LedgerAccount>(d)
                : correct<CustomerSupplier>(d);
        if (failed(written))
            return written;
    }
    return transaction.commit();
}

Result verify_balances(bool definitive)
{
    // Parties count twice because each can give a balance row and a VAT row: 500 accounts and 200
    // parties make 900.
    PrintRun run({.busy = verification,
                  .report = verification,
                  .layout = BalanceVerification::id,
                  .count = archive_records(LedgerAccount::tag) + 2 * archive_records(CustomerSupplier::tag)});
    // Leaving here writes no journal line. The opening line comes after this test, and each later
    // return writes the closing one.
    if (!run)
        return run.result();
    (void)VDXAdd2Journal(verification, journal_start | (definitive ? journal_definitive : 0), 0, 0, 0,
                         nullptr);
    (void)run.heading(BalanceVerification::sections::heading);
    BalanceDifferences found = find_balance_differences(program_config().flags.has(opening_nets_verified));
    Result result = found.error;
    // What was found before the failed read is left unprinted and uncorrected.
    if (failed(result)) {
        report_generic_error(result);
        (void)VDXAdd2Journal(verification, journal_end, 0, 0, result, nullptr);
        return result;
    }
    std::vector<AccountDifference> printed = print_differences(run, found.accounts);
    // Stopping the print also limits the correction to the differences already printed. Without
    // definitive the archives are left as they are.
    if (definitive && succeeded(result) && !printed.empty())
        if (result = correct_balances(printed); failed(result))
            show_write_failure(result, verification, "I saldi non sono stati corretti."_w);
    Result finished = run.finish();
    // Summary accounts with differing totals are in this count, although the printed total leaves
    // them out.
    auto differing =
        static_cast<int32_t>(std::count_if(printed.begin(), printed.end(), counted_as_differing));
    (void)VDXAdd2Journal(verification, journal_end, differing, 0, failed(result) ? result : finished,
                         nullptr);
    // A failed correction takes precedence over the outcome of the print.
    return failed(result) ? result : finished;
}

} // namespace velto
