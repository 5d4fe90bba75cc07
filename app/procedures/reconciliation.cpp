/*
 * Compares what customers and suppliers owe by the ledger with what their open items add up to.
 * One pass over the open items feeds a gatherer that totals them party by party and keeps those
 * that differ. The main routine then prints a row for each and, in a definitive run, posts one
 * entry for it. The search is finished before the transaction opens, so posting does not disturb
 * the scan. A read failure leaves the list unprinted or the entries uncommitted, since a partial
 * total would be evened out wrongly.
 */
#include "app/procedures/reconciliation.h"

#include "app/accounts/balances.h"
#include "app/print/print_run.h"
#include "app/procedures/posting.h"
#include "app/procedures/procedure_support.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "business/amounts.h"
#include "database/db.h"
#include "platform/core/text.h"
#include "records/customer_supplier.h"
#include "records/open_item.h"
#include "resources/shell/messages.h"

namespace velto {

using namespace literals;

namespace {

constexpr Tag reconciliation_tag("RICC");
// Flags of the run's record in the journal. Only a definitive run is recorded, with a start and,
// on each way out after it, an end.
constexpr int32_t journal_start = 0x10000000, journal_definitive = 0x8000000, journal_end = 0x20000000;

// Debit less credit for the year in use, plus the previous balance when there is one to add. Debit
// 1,200 and credit 900 give 300; a previous balance of 50 makes it 350. An empty optional adds
// nothing.
Amount ledger_balance(const CustomerSupplier& party)
{
    const BalanceLine& line = party.year_totals(company_state().previous_year ? 1 : 0);
    Amount balance = line.debit - line.credit;
    if (std::optional<Amount> previous = added_previous_balance(party.year_totals(1)))
        balance = balance + *previous;
    return balance;
}

// Totals open items by party as they stream past, keeping one party at a time. It relies on the
// items arriving grouped by party code: a party met in two separate runs would be judged twice,
// each time on part of its items.
class Gathering
{
public:
    void item(const OpenItem& item)
    {
        // A new code ends the previous party and looks up the next one.
        if (item.party_code.str() != current_.code)
            start(item);
        // The party's record could not be had, so the rest of its items are passed over too.
        if (!readable_)
            return;
        Amount residual = lire_ ? item.balance.lire : item.balance.euro;
        // Codes that begin with F have their residual negated to match the ledger's debit less
        // credit. A residual of 500 counts as -500, which agrees with a credit balance of 500.
        current_.open_items += item.party_code.view().front() == 'F' ? -residual : residual;
    }
    // The last party has no following item to close it, so it is closed here. The list is moved
    // out, so call this once.
    std::vector<PartyDifference> finish()
    {
        close();
        return std::move(out_);
    }
    // A party's record that did not read: no total is to be trusted.
    Result damage() const { return damage_; }

private:
    // Closes the party in hand before overwriting it; the other way round its difference would be
    // lost.
    void start(const OpenItem& item)
    {
        close();
        // Only the code is given, so the id and both totals return to their initial values.
        current_ = {item.party_code.str()};
        auto found = db::find<CustomerSupplier>(
            1, std::span(reinterpret_cast<const unsigned char*>(item.party_code.stored().data()), 6));
        readable_ = bool(found);
        // Only the first read error is kept. A record that is simply missing is reported below but
        // is not damage, so the other parties' results still stand.
        if (failed(found.error) && succeeded(damage_))
            damage_ = found.error;
        if (!found) {
            // Reached for an unreadable record and for a missing one. The missing one carries no
            // error code, so db::no_record takes its place in the log and the message.
            std::string text =
                procedure_text(text::reconciliation_failed, item.party_code.stored().data(), item.header.id);
            (void)VDXAdd_Internal_Err(reconciliation_tag, found.error ? found.error : db::no_record, 0,
                                      text.c_str());
            report_generic_error(found.error ? found.error : db::no_record);
            return;
        }
        current_.id = found->header.id;
        current_.ledger = ledger_balance(*found);
    }
    void close()
    {
        // The empty code covers the first call, before any party was started. A difference of zero
        // is not listed.
        if (readable_ && !current_.code.empty() && !current_.difference().is_zero())
            out_.push_back(current_);
        readable_ = false;
    }

    PartyDifference current_;
    bool readable_ = false;
    // Read once, so that all the items of a pass are added in the same currency.
    bool lire_ = company_settings().get_working_currency() == business::Currency::lire;
    std::vector<PartyDifference> out_;
    Result damage_ = 0;
};

// Both ends of the fiscal year are allowed. If the year's dates cannot be had, TRY returns that
// failure and the entry date is refused with it.
Result check_entry_date(DayNumber date)
{
    if (date.is_null())
        return msg::date_invalid;
    YearDates year;
    TRY(get_year_dates(company_state().previous_year, year));
    if (date < year.start)
        return msg::registration_before_fiscal_year;
    if (date > year.end)
        return msg::registration_after_fiscal_year;
    return 0;
}

} // namespace

// An empty list can mean either no differences or a failure; only `error` tells them apart, and it
// may be null when the caller does not need to know.
std::vector<PartyDifference> find_reconciliation_differences(Result* error)
{
    refresh_local_status();
    // Figures that damage hides read as zeros, which would be found as differences.
    if (Result stored = db::check_stock_rows(); failed(stored)) {
        if (error)
            *error = stored;
        report_generic_error(stored);
        return {};
    }
    Gathering gathering;
    // Read through key 2, on whose order the grouping in Gathering depends.
    auto items = db::scan<OpenItem>(2);
    for (const OpenItem& item : items.records())
        gathering.item(item);
    std::vector<PartyDifference> found = gathering.finish();
    // The scan's own failure comes before a party's, as it means the items were not read to the
    // end.
    Result failure = failed(items.error()) ? items.error() : gathering.damage();
    if (error)
        *error = failure;
    if (succeeded(failure))
        return found;
    if (failed(items.error()))
        report_generic_error(failure); // the party's was reported as it was met
    return {};
}

// The sign of ledger less open items picks the causal, the account and the sides. A ledger of 300
// against items of 250 gives +50 and the positive codes; 200 against 250 gives -50, posted as 50
// with the negative codes and the two sides exchanged.
Result post_reconciliation(const PartyDifference& party, DayNumber date, int32_t number)
{
    const FixedCodes& fixed = company_state().fixed;
    Amount difference = party.difference();
    bool below = difference.sign() < 0;
    // The entry carries the size of the difference; its direction is told by which side the party
    // stands on.
    Amount amount = below ? -difference : difference;
    JournalEntry entry = generated_entry(below ? fixed.negative_difference_causal_code.view()
                                               : fixed.positive_difference_causal_code.view(),
                                         date);
    entry.document_number.assign_cut(std::to_string(number));
    std::string_view account =
        below ? fixed.negative_difference_account.view() : fixed.positive_difference_account.view();
    std::string description = procedure_text(text::reconciliation_row);
    JournalRow row = below ? generated_row(party.code, account, amount, description)
                           : generated_row(account, party.code, amount, description);
    return post_registration(entry, std::span(&row, 1));
}

Result reconcile_cf_balances(bool definitive, DayNumber date)
{
    // The date matters only to the entries, so a provisional run goes ahead whatever it holds.
    if (Result outside = definitive ? check_entry_date(date) : Result{0}; failed(outside)) {
        (void)show_numbered_message(outside);
        return outside;
    }
    // Refreshed before any entry is made, because post_reconciliation takes its causals and
    // accounts from these codes.
    refresh_local_fixed_codes();
    PrintRun run({.busy = reconciliation_tag,
                  .report = reconciliation_tag,
                  .layout = ReconciliationList::id,
                  .count = archive_records(OpenItem::tag)});
    if (!run)
        return run.result();
    (void)run.heading(ReconciliationList::sections::heading);
    if (definitive)
        (void)VDXAdd2Journal(reconciliation_tag, journal_start | journal_definitive, date.count(), 0, 0,
                             nullptr);
    Result read = 0;
    std::vector<PartyDifference> parties = find_reconciliation_differences(&read);
    // Already reported; the list is left unprinted, as nothing of it is to be trusted.
    if (failed(read)) {
        // Closes the journal record opened above, with the error and a count of 0.
        if (definitive)
            (void)VDXAdd2Journal(reconciliation_tag, journal_end, 0, 0, read, nullptr);
        return read;
    }
    // Covers all the entries of the run, so they are committed together at the end. Leaving
    // without the commit is what drops them after a read failure.
    db::Transaction transaction;
    int32_t number = 0;
    for (const PartyDifference& party : parties) {
        run.step(number);
        ReconciliationList::Rows row{};
        row.code.assign_cut(party.code);
        db::Found<CustomerSupplier> found = db::find_by_id<CustomerSupplier>(party.id);
        if (failed(found.error)) {
            report_read_failure(found.error, CustomerSupplier::tag);
            read = found.error; // nothing more is printed or posted, and nothing committed
            break;
        }
        // A party no longer found is still listed, with its name left blank.
        if (found)
            row.name = found->name;
        row.open_items_total = party.open_items;
        row.ledger_balance = party.ledger;
        row.difference = party.difference();
        // The row is printed before its entry is posted, so a stop here leaves no entry without a
        // printed row. The entries already made are still committed, as stopping is not a read
        // failure.
        if (!run.print(ReconciliationList::sections::rows, row))
            break;
        if (definitive)
            (void)post_reconciliation(party, date, number); // a refused entry does not stop the run
        // Counts the rows and also numbers the documents, starting from 0: three parties get 0, 1
        // and 2. A refused entry uses up its number all the same.
        ++number;
    }
    if (parties.empty() && succeeded(read))
        (void)run.print(ReconciliationList::sections::none);
    Result committed = read; // already reported
    if (succeeded(read))
        if (committed = transaction.commit(); failed(committed))
            show_write_failure(committed, reconciliation_tag, "Le riconciliazioni non sono state scritte."_w);
    // Records how many parties were handled and how the commit ended.
    if (definitive)
        (void)VDXAdd2Journal(reconciliation_tag, journal_end, number, 0, committed, nullptr);
    Result finished = run.finish();
    // A failure of reading or committing outranks the way the printing ended.
    return failed(committed) ? committed : finished;
}

} // namespace velto
