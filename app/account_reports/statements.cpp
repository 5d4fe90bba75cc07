/*
 * Prints the open items of customers or suppliers on one page layout, as full statements or as a
 * supplier list with a single total. Both public functions go through print_statement_pages(),
 * which opens the print run, fills the heading and lets StatementPrint or SupplierList walk the
 * items that StatementSelection finds in account order. Accounts are told apart by a change of
 * party code, so the totals depend on that order. A false from the printing methods ends the walk,
 * and run() turns it into print_stopped unless a failed read of payment terms was the cause.
 */
#include "app/account_reports/statements.h"

#include "app/account_reports/open_items_common.h"
#include "app/account_reports/open_items_print.h"
#include "app/payments/maturities.h"
#include "app/payments/open_items.h"
#include "app/print/print_run.h"
#include "app/shell/charges.h"
#include "app/shell/counters.h"
#include "app/shell/lookups.h"
#include "business/payment_days.h"
#include "platform/dates/dates.h"
#include "records/accounting_causal.h"
#include "records/open_item_row.h"
#include "records/payment_terms.h"
#include "resources/tables/table_lists.h"

#include <array>
#include <cstdio>

namespace velto {

namespace {

namespace oitem = item::open_items;
using namespace open_items;
using Layout = Statements;

Amount add(const Amount& total, const Amount& amount)
{
    return business::add_amount_to(company_settings(), total, amount);
}

FixedText<24> causal_description(const FixedText<4>& code, Reads& reads)
{
    FixedText<24> out;
    if (std::optional<AccountingCausal> causal = reads.named(AccountingCausal::by_code, code.view()))
        out.assign_cut(causal->description.view());
    return out;
}

// The items a statement or a supplier list takes, in account order.
class StatementSelection
{
public:
    StatementSelection(const OpenItemOptions& options, char letter) : options_(options), letter_(letter) {}

    // A first party in the range decides where the scan starts; else suppliers start at F and
    // customers at the head of the key. The scan may start too early, as with a supplier print
    // whose range begins at a C code, so wanted() checks the letter of each item again.
    db::Scan<OpenItem> scan() const
    {
        static constexpr char supplier_letter[] = "F";
        const auto key = OpenItem::by_party_code_document_year_document_number.number;
        if (!options_.range.from_party.empty())
            return db::scan<OpenItem>(key, db::key_bytes(options_.range.from_party.stored()));
        if (letter_ == 'F')
            return db::scan<OpenItem>(key, db::key_bytes(supplier_letter));
        return db::scan<OpenItem>(key);
    }
    // False once no later item can be wanted.
    bool goes_on(const OpenItem& item) const
    {
        // Customers end at the first code with another letter. Suppliers have no such test,
        // because the scan may begin before them and would end there with nothing printed.
        if (letter_ == 'C' && item.party_code.stored()[0] != 'C')
            return false;
        return !past(item.party_code, options_.range.to_party);
    }
    bool wanted(const OpenItem& item)
    {
        return item.party_code.stored()[0] == letter_ && within_dates(item.document_date, options_.range) &&
               in_selection(item, options_.range, options_.extra, parties_);
    }
    PartyCache& parties() { return parties_; }
    // The causals the lines describe themselves with.
    Reads& causals() { return causals_; }
    // The first read that failed: what was printed from it is wrong.
    Result error() const { return failed(parties_.error()) ? parties_.error() : causals_.error(); }

private:
    // Held by reference, so the options must outlive the selection.
    const OpenItemOptions& options_;
    char letter_;
    PartyCache parties_;
    Reads causals_;
};

// The lines the statements and the supplier lists share.
StatementAccount account_line(PartyCache& parties, const OpenItem& item)
{
    StatementAccount line{};
    line.code = item.party_code;
    // A party that is not found leaves name, town and limit blank: the account prints with its
    // code alone, and its margin starts from nothing.
    if (const CustomerSupplier* party = parties.find(item.party_code)) {
        line.name = party->name;
        line.town = party->town;
        line.credit_limit = shown(party->credit_limit);
    }
    return line;
}

StatementItem item_line(const OpenItem& item, Reads& causals)
{
    StatementItem line{};
    line.document_date = item.document_date;
    line.document_year.assign_cut(item.document_year.view());
    line.document_number = item.document_number;
    line.causal_code = item.causal_code;
    line.payment_terms = item.payment_terms_code;
    line.description = causal_description(item.causal_code, causals);
    line.amount = shown(item.total);
    return line;
}

// The caller passes the amount with the sign it wants printed, since statements and payment lists
// show the same row with opposite signs. A row without its own description takes its causal's.
StatementRow row_line(const OpenItemRow& row, const Amount& amount, Reads& causals)
{
    StatementRow line{};
    line.date = row.date;
    line.document_number = row.document_number;
    line.causal_code = row.causal_code;
    line.description =
        row.description.empty() ? causal_description(row.causal_code, causals) : row.description;
    line.amount = shown_amount(amount);
    return line;
}

// The "(media gg. N)" before a balance's label; empty without an average.
FixedText<20> average_text(int average)
{
    // Zero is a real average and prints; a negative value means there is none.
    FixedText<20> out;
    if (average < 0)
        return out;
    std::string text = text_of(text::average_days);
    if (size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, std::to_string(average));
    // In a field of 20 characters, a text of 14 gets 6 blanks in front.
    if (text.size() < out.stored().size())
        text.insert(0, out.stored().size() - text.size(), ' '); // ends where the label begins
    out.assign_cut(text);
    return out;
}

// What an account owes or is owed, by when, and what is left of its credit.
struct Exposure
{
    Amount overdue;
    Amount bills;
    std::array<Amount, 4> buckets{};
    // Starts at the party's credit limit and falls by each amount added to the other figures, so
    // it can go negative.
    Amount margin;
};

bool paid_by_bills(const PaymentTerms& terms)
{
    return terms.payment_kind == PaymentMethod::bank_receipt || terms.payment_kind == PaymentMethod::draft;
}

// Terms that could not be read add nothing, and stay in `reads`.
void add_to_exposure(Exposure& exposure, const OpenItem& item, DayNumber today, Reads& reads)
{
    db::Found<PaymentTerms> terms = get_tbpg_record(item.payment_terms_code.view());
    reads.keep_failure(terms.error);
    if (failed(terms.error))
        return;
    // Bills take the item's whole balance and return early, so it is not counted again by due
    // date. Terms that are not on file, but read without an error, go on to the maturities.
    if (terms && paid_by_bills(*terms)) {
        exposure.bills = add(exposure.bills, printed(item.balance));
        exposure.margin = add(exposure.margin, -printed(item.balance));
        return;
    }
    for (const business::MaturityRecord& record : open_item_maturities(item, reads)) {
        Amount open = printed(record.open);
        // A maturity with a negative open amount counts as zero, so it neither lowers a bucket nor
        // raises the margin.
        if (open.sign() < 0)
            open = Amount{};
        // Due today gives 0 and counts as overdue; 30 days ahead falls in the first bucket and 31
        // in the second. With a credit limit of 1000, an open 300 in whichever cell leaves a
        // margin of 700.
        const int days = record.due_date.days_since(today);
        Amount& cell = days < 1 ? exposure.overdue
                                : exposure.buckets[days <= 30   ? 0
                                                   : days <= 60 ? 1
                                                   : days <= 90 ? 2
                                                                : 3];
        cell = add(cell, open);
        exposure.margin = add(exposure.margin, -open);
    }
}

// Walks the items once, keeping the state of the account and the item in hand. An item's balance
// line is held back until the next item, a change of account or the end, so each of these must
// call close_item() before it prints anything else.
class StatementPrint
{
public:
    StatementPrint(PrintRun& run, const OpenItemOptions& options, char letter)
        : run_(run), options_(options), selection_(options, letter), days_(company_settings())
    {}
    Result run();

private:
    bool item(const OpenItem& item);
    bool account_changed(const OpenItem& item);
    bool print_rows(const OpenItem& item, Amount& balance);
    bool close_item();
    bool close_account();
    bool print_exposure();
    bool balance_line(const Amount& balance, bool total, int average);
    bool with(uint32_t element) const { return (options_.elements & element) != 0; }

    PrintRun& run_;
    const OpenItemOptions& options_;
    StatementSelection selection_;
    business::PaymentDays days_;
    std::optional<FixedText<6>> account_;
    int accounts_ = 0;
    int items_ = 0; // of the account
    Amount account_total_;
    Exposure exposure_;
    Reads terms_; // the exposure's payment terms
    // The item printed last: its balance line waits for the next item.
    bool item_had_rows_ = false;
    Amount item_balance_;
    int item_average_ = business::no_average;
};

bool StatementPrint::balance_line(const Amount& balance, bool total, int average)
{
    StatementBalance line{};
    line.average = average_text(average);
    line.label.assign_cut(text_of(total ? text::total_balance_label : text::balance_label));
    line.balance = shown_amount(balance);
    const Tag section = average >= 0 ? Layout::sections::balance : Layout::sections::plain;
    return run_.print(section, line);
}

bool StatementPrint::close_item()
{
    // An item without rows in the period gets no balance line, as its balance is its total. The
    // flag is cleared before printing, so a second close prints nothing.
    const bool had_rows = item_had_rows_;
    item_had_rows_ = false;
    return !had_rows || balance_line(item_balance_, false, item_average_);
}

bool StatementPrint::close_account()
{
    // With a single item, that item's own lines already show the account's balance; the total
    // prints from two items on.
    return items_ < 2 || balance_line(account_total_, true, days_.account_average());
}

bool StatementPrint::print_exposure()
{
    StatementExposure line{};
    line.overdue = shown_amount(exposure_.overdue);
    line.bills = shown_amount(exposure_.bills);
    line.upto30 = shown_amount(exposure_.buckets[0]);
    line.upto60 = shown_amount(exposure_.buckets[1]);
    line.upto90 = shown_amount(exposure_.buckets[2]);
    line.over90 = shown_amount(exposure_.buckets[3]);
    line.margin = shown_amount(exposure_.margin);
    return run_.print(Layout::sections::exposure, line);
}

bool StatementPrint::account_changed(const OpenItem& item)
{
    // The old account closes in print order: its last item, its total, its exposure. Only then are
    // the figures reset, since resetting them first would print the old account with empty totals.
    if (!close_item())
        return false;
    if (accounts_ > 0) {
        if (!close_account() || (with(oitem::riep_bit) && !print_exposure()))
            return false;
        // The page break falls between accounts, so the first account stays on the opening page.
        if (with(oitem::salt_bit) && failed(run_.new_page()))
            return false;
    }
    ++accounts_;
    account_ = item.party_code;
    items_ = 0;
    account_total_ = Amount{};
    days_.reset_account();
    StatementAccount line = account_line(selection_.parties(), item);
    exposure_ = {.margin = line.credit_limit};
    return run_.print(Layout::sections::account, line);
}

// The balance comes in as the item's total, and each row in the period is added with its causal's
// sign. A total of 1000 with a row of 400 and a negative causal prints -400 and leaves 600.
bool StatementPrint::print_rows(const OpenItem& item, Amount& balance)
{
    Result read = db::for_each_detail<OpenItemRow>(item.header.id, [&](const OpenItemRow& row) -> Result {
        if (!within_dates(row.date, options_.range))
            return 0;
        ItemRowSign causal = item_row_sign(row.causal_code.view());
        TRY(causal.error);
        // The payment days get the amount before the sign is applied, and count from the
        // document's date.
        days_.add_row(printed(row.amount), row.date.days_since(item.document_date), causal.sign);
        const Amount amount = causal.sign < 0 ? -printed(row.amount) : printed(row.amount);
        balance = add(balance, amount);
        item_had_rows_ = true;
        return run_.print(Layout::sections::rows, row_line(row, amount, selection_.causals()))
                   ? Result{0}
                   : print_stopped;
    });
    // A failed read is reported here, because run() turns the false into print_stopped and does
    // not pass the failure on. print_stopped itself is no read error and is not reported.
    if (failed(read) && read != print_stopped)
        report_generic_error(read);
    return succeeded(read);
}

bool StatementPrint::item(const OpenItem& item)
{
    // account_ is empty before the first item, which therefore counts as a change of account.
    // account_changed() closes the last item itself, so just one of the two calls is made.
    if (account_ != item.party_code ? !account_changed(item) : !close_item())
        return false;
    if (with(oitem::riep_bit)) {
        // The exposure takes the item's balance as of today, even when the period leaves out some
        // of its rows.
        add_to_exposure(exposure_, item, DTGetToday(), terms_);
        if (failed(terms_.error()))
            return false;
    }
    // begin_item() must come before print_rows(), which feeds the rows to days_, and finish_item()
    // after it.
    days_.begin_item(printed(item.total));
    if (!run_.print(Layout::sections::items, item_line(item, selection_.causals())))
        return false;
    ++items_;
    Amount balance = printed(item.total);
    if (!print_rows(item, balance))
        return false;
    // Kept for close_item(), which prints the balance line later.
    item_balance_ = balance;
    account_total_ = add(account_total_, balance);
    item_average_ = days_.finish_item();
    return true;
}

Result StatementPrint::run()
{
    auto items = selection_.scan();
    int32_t position = 0;
    for (const OpenItem& item : items.records()) {
        if (!run_.next_row(position))
            return print_stopped;
        if (!selection_.goes_on(item))
            break;
        // The loop variable hides the method, hence this->item. A false caused by the payment
        // terms is not treated as a stop: the loop breaks just below and the failure is reported
        // after it.
        if (selection_.wanted(item) && !this->item(item) && succeeded(terms_.error()))
            return print_stopped;
        if (failed(terms_.error()))
            break;
    }
    Result failure = failed(items.error()) ? items.error() : selection_.error();
    if (succeeded(failure))
        failure = terms_.error();
    if (failed(failure)) {
        report_generic_error(failure);
        return failure;
    }
    if (accounts_ == 0)
        return run_.print(Layout::sections::empty) ? Result{0} : print_stopped;
    // The last item and the last account have no successor to close them, so it is done here.
    if (!close_item() || !close_account())
        return print_stopped;
    if (const int average = days_.report_average(); accounts_ > 1 && average >= 0) {
        StatementAverage line{};
        line.average = average_text(average);
        if (!run_.print(Layout::sections::average, line))
            return print_stopped;
    }
    if (with(oitem::riep_bit) && !print_exposure())
        return print_stopped;
    return 0;
}

// The suppliers' invoices, or their payments, account by account with one total.
class SupplierList
{
public:
    SupplierList(PrintRun& run, const OpenItemOptions& options)
        : run_(run), options_(options), selection_(options, 'F')
    {}
    Result run();

private:
    bool account(const OpenItem& item);
    bool invoice(const OpenItem& item);
    bool payments(const OpenItem& item);

    PrintRun& run_;
    const OpenItemOptions& options_;
    StatementSelection selection_;
    std::optional<FixedText<6>> account_;
    Amount total_;
};

bool SupplierList::account(const OpenItem& item)
{
    // The account line prints before the item's rows are read, so in the payments list an account
    // shows even when it has no row in the period.
    if (account_ == item.party_code)
        return true;
    account_ = item.party_code;
    return run_.print(Layout::sections::account, account_line(selection_.parties(), item));
}

bool SupplierList::invoice(const OpenItem& item)
{
    total_ = add(total_, printed(item.total));
    return run_.print(Layout::sections::items, item_line(item, selection_.causals()));
}

// A payment prints as paid; any other row negated, so that the total is what went out.
bool SupplierList::payments(const OpenItem& item)
{
    Result read = db::for_each_detail<OpenItemRow>(item.header.id, [&](const OpenItemRow& row) -> Result {
        // Two dates count: wanted() has checked the document's, and this checks the row's own.
        if (!within_dates(row.date, options_.range))
            return 0;
        ItemRowSign causal = item_row_sign(row.causal_code.view());
        TRY(causal.error);
        // The reverse of the statements' sign. A payment of 300 with a negative causal adds 300, a
        // row of 50 with any other causal takes off 50, and the total is 250.
        const Amount amount = causal.sign < 0 ? printed(row.amount) : -printed(row.amount);
        total_ = add(total_, amount);
        return run_.print(Layout::sections::rows, row_line(row, amount, selection_.causals()))
                   ? Result{0}
                   : print_stopped;
    });
    if (failed(read) && read != print_stopped)
        report_generic_error(read);
    return succeeded(read);
}

Result SupplierList::run()
{
    const bool list_payments = options_.kind == OpenItemPrint::supplier_payments;
    auto items = selection_.scan();
    int32_t position = 0;
    for (const OpenItem& item : items.records()) {
        if (!run_.next_row(position))
            return print_stopped;
        if (!selection_.goes_on(item))
            break;
        if (!selection_.wanted(item))
            continue;
        if (!account(item) || !(list_payments ? payments(item) : invoice(item)))
            return print_stopped;
    }
    // Checked before the total line, so a walk cut short by a failed read prints no total.
    if (Result failure = failed(items.error()) ? items.error() : selection_.error(); failed(failure)) {
        report_generic_error(failure);
        return failure;
    }
    StatementBalance line{};
    line.label.assign_cut(text_of(text::list_total_label));
    line.balance = shown_amount(total_);
    return run_.print(Layout::sections::plain, line) ? Result{0} : print_stopped;
}

template <class Print>
Result print_statement_pages(const OpenItemOptions& options, char letter)
{
    // The count covers the whole open item table, since next_row() is called for each record read
    // and not only for the wanted ones.
    PrintRun run({.busy = open_items_report,
                  .report = open_items_report,
                  .layout = Layout::id,
                  .count = get_record_count(OpenItem::tag)});
    if (!run)
        return run.result();
    refresh_local_status();
    (void)run.heading(Layout::sections::heading);
    run.edit<StatementsHeading>(Layout::sections::heading, [&](StatementsHeading& heading) {
        heading.title.assign_cut(text_of(letter == 'F' ? text::suppliers_word : text::customers_word));
        heading.period = documents_period_of(options.range);
    });
    Result printed = 0;
    // StatementPrint needs the letter; SupplierList is bound to F by its constructor.
    if constexpr (std::is_same_v<Print, StatementPrint>)
        printed = StatementPrint(run, options, letter).run();
    else
        printed = SupplierList(run, options).run();
    return run.finish_after(printed);
}

} // namespace

Result print_account_statements(const OpenItemOptions& options)
{
    return print_statement_pages<StatementPrint>(
        options, options.kind == OpenItemPrint::supplier_statements ? 'F' : 'C');
}

Result print_supplier_list(const OpenItemOptions& options)
{
    return print_statement_pages<SupplierList>(options, 'F');
}

} // namespace velto
