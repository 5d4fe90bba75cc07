/*
 * Lists the supplier instalments to be paid, or prints one payment form for each supplier, and
 * from the same rows can write a bank transfer file and post the journal entries. The window's
 * fields become a PaymentOrderRun, which print_payment_orders carries through checking, printing,
 * file and entries in that order. payable_instalments selects and sorts the open items'
 * maturities, OrderPrint groups and totals them, and each printed instalment is kept as an
 * OrderRow for the later steps. Reads that fail are remembered by their Reads object and tested
 * after a batch, so a caller must ask for the error before relying on the data.
 */
#include "app/procedures/payment_orders.h"

#include "app/payments/bank_files.h"
#include "app/payments/maturities.h"
#include "app/print/extra_selections.h"
#include "app/print/print_run.h"
#include "app/procedures/payment_orders_update.h"
#include "app/procedures/posting.h"
#include "app/procedures/procedure_support.h"
#include "app/procedures/procedure_window.h"
#include "app/shell/charges.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/dictionary.h"
#include "app/shell/form_controls.h"
#include "app/shell/grid_fields.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/prompts.h"
#include "business/amounts.h"
#include "database/db.h"
#include "platform/dates/dates.h"
#include "platform/graphics/dialogs.h"
#include "platform/graphics/file_types.h"
#include "records/accounting_causal.h"
#include "records/bank.h"
#include "records/company_bank.h"
#include "records/customer_supplier.h"
#include "resources/payments/payment_orders.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

namespace velto {

namespace {

using business::OrderRow;
using Sections = PaymentOrderList::sections;
using FormSections = PaymentOrderForms::sections;

constexpr Tag run_tag("DPAG");
constexpr Tag text_file("TEXT");

// Amounts are kept in lire and in euro; all the totals here use the one side chosen by the
// company's working currency. Any currency other than lire takes the euro side.
Amount working_half(const AmountPair& pair)
{
    return company_settings().get_working_currency() == business::Currency::lire ? pair.lire : pair.euro;
}

// Each terms code is read once however many items name it; a read that
// failed stays in `reads`.
class TermsKinds
{
public:
    explicit TermsKinds(Reads& reads) : reads_(reads) {}
    int of(std::string_view code)
    {
        // The code enters the map with kind 0 before it is read, so a code that is missing or
        // fails to read stays at 0 and is not read again.
        auto [at, added] = kinds_.try_emplace(std::string(code), 0);
        if (added) {
            db::Found<PaymentTerms> terms = get_tbpg_record(code);
            reads_.keep_failure(terms.error);
            if (terms)
                at->second = int(terms->payment_kind);
        }
        return at->second;
    }

private:
    Reads& reads_;
    std::map<std::string, int> kinds_;
};

// The printed names of the suppliers and of their banks, read once each.
struct SupplierNames
{
    std::string name;
    std::string bank;
};

// The names a line prints, read once a supplier; a read that failed stays in `error()`.
class Suppliers
{
public:
    const SupplierNames& of(const std::string& code)
    {
        // The reference returned stays good while further suppliers are added, because a std::map
        // does not move its elements. A supplier or bank that is not found leaves its name empty,
        // and the line is still printed.
        auto [at, added] = names_.try_emplace(code);
        if (added)
            if (std::optional<CustomerSupplier> party = reads_.named(CustomerSupplier::by_code, code)) {
                at->second.name = party->name.str();
                if (std::optional<Bank> bank = reads_.named(Bank::by_code, party->bank_code.view()))
                    at->second.bank = bank->description.str();
            }
        return at->second;
    }
    Result error() const { return reads_.error(); }

private:
    Reads reads_;
    std::map<std::string, SupplierNames> names_;
};

// Both limits are included, and a null end date leaves the range open: from 1 March with no end
// takes in everything due on 1 March or later.
bool within_dates(const PaymentOrderRun& run, DayNumber due)
{
    return due >= run.from && (run.to.is_null() || due <= run.to);
}

// The earlier of today and the end date. With today at 10 May, an end of 31 May gives 10 May, and
// an end of 30 April gives 30 April.
DayNumber cut_off_of(const PaymentOrderRun& run)
{
    DayNumber today = DTGetToday();
    return run.to.is_null() || today < run.to ? today : run.to;
}

// The suppliers an extra selection looks at, read once each; none when gone.
class SupplierRecords
{
public:
    const std::optional<CustomerSupplier>& of(std::string_view code)
    {
        auto [at, added] = records_.try_emplace(std::string(code));
        if (added)
            at->second = reads_.named(CustomerSupplier::by_code, code);
        return at->second;
    }
    // A supplier that did not read: the selection said nothing of it.
    Result error() const { return reads_.error(); }

private:
    Reads reads_;
    std::map<std::string, std::optional<CustomerSupplier>> records_;
};

bool passes_extra(const PaymentOrderRun& run, const OpenItem& item, SupplierRecords& suppliers)
{
    if (!run.extra)
        return true;
    // The item is tested first, so a supplier is read only for items that pass.
    if (!business::passes_selections(item, run.extra))
        return false;
    const std::optional<CustomerSupplier>& supplier = suppliers.of(item.party_code.view());
    // A supplier that is not there does not exclude its item. One that failed to read lets it
    // through here too, but payable_instalments then sees the error and drops the whole list.
    return !supplier || business::passes_selections(*supplier, run.extra);
}

// ---- The print

class OrderPrint
{
public:
    // Holds references to the print and the run, which must both outlive it. The cut-off is worked
    // out once, so every instalment is measured against the same day.
    OrderPrint(PrintRun& print, const PaymentOrderRun& run)
        : print_(print), run_(run), cut_off_(cut_off_of(run))
    {}

    // False once the user stopped.
    bool instalment(const PayableInstalment& p)
    {
        const business::MaturityRecord& m = p.maturity;
        // Groups are closed on a change from the previous instalment, so the rows must arrive
        // sorted. The supplier closes before the date, which puts its subtotal above that of the
        // date; the same supplier on a new date stays in one group.
        if (m.party != supplier_ && !close_supplier())
            return false;
        if (m.due_date != date_ || first_) {
            if (!close_date())
                return false;
            date_ = m.due_date;
        }
        // These two change only after the groups are closed: close_date looks at both, and
        // close_supplier prints the supplier being left.
        first_ = false;
        supplier_ = m.party;
        Amount residual = working_half(m.open);
        date_total_ += residual;
        supplier_total_ += residual;
        ++date_rows_;
        ++supplier_rows_;
        // Instalments due on the cut-off day itself count as already due.
        if (m.due_date <= cut_off_)
            due_ += residual;
        // The forms print nothing for a single instalment; their output comes from close_supplier.
        if (run_.forms)
            return true;
        PaymentOrderLine line = line_of(p);
        // The due date appears only on the first line of its group; the later lines leave it
        // blank.
        if (date_rows_ > 1)
            line.due_date = DayNumber();
        print_.put(Sections::rows, line);
        return print_.print(Sections::rows);
    }

    // The last supplier and date have no following row to close them, so this must be called once
    // after the loop.
    bool finish() { return close_supplier() && close_date(); }
    // A supplier or bank that did not read: nothing more is printed.
    Result read_error() const { return suppliers_.error(); }

    // Complete only after finish(), since total_ grows when groups close. With 1000 in all and 600
    // due by the cut-off, the three figures are 600, 1000 and 400.
    PaymentOrderTotals totals() const { return {due_, total_, total_ - due_}; }

private:
    PaymentOrderLine line_of(const PayableInstalment& p)
    {
        const business::MaturityRecord& m = p.maturity;
        PaymentOrderLine line{};
        line.due_date = m.due_date;
        line.supplier_code.assign_cut(m.party);
        const SupplierNames& names = suppliers_.of(m.party);
        line.name.assign_cut(names.name);
        line.bank_name.assign_cut(names.bank);
        line.document_year = p.item.document_year;
        line.document_number = p.item.document_number;
        line.document_date = p.item.document_date;
        line.instalment = int16_t(m.number);
        line.scheduled = working_half(m.scheduled);
        line.residual = working_half(m.open);
        line.description.assign_cut(p.item.traceability_reference.view());
        return line;
    }

    // The line for a whole supplier, with no date or document. It names supplier_, so it has to be
    // built before instalment() moves on to the next one.
    PaymentOrderLine group_line(const Amount& amount)
    {
        PaymentOrderLine line{};
        line.supplier_code.assign_cut(supplier_);
        const SupplierNames& names = suppliers_.of(supplier_);
        line.name.assign_cut(names.name);
        line.bank_name.assign_cut(names.bank);
        line.residual = amount;
        return line;
    }

    bool close_supplier()
    {
        bool go_on = true;
        if (!supplier_.empty()) {
            if (run_.forms) {
                // A supplier whose credit notes reach or exceed its debts gets no form and adds
                // nothing to the total: 500 and -200 print a form for 300, while 200 and -200
                // print none.
                if (supplier_total_.sign() > 0) {
                    total_ += supplier_total_;
                    print_.put(FormSections::supplier, group_line(supplier_total_));
                    go_on = print_.print(FormSections::supplier) && print_.print(FormSections::separator);
                }
            } else {
                // A group of one row needs no subtotal, as it would repeat the line above.
                if (supplier_rows_ > 1) {
                    print_.put(Sections::supplier_subtotal, group_line(supplier_total_));
                    go_on = print_.print(Sections::supplier_subtotal);
                }
                go_on = go_on && print_.print(Sections::separator);
            }
        }
        // The counters are cleared even when the print was refused, and for the very first call,
        // where there is no supplier to close.
        supplier_total_ = Amount{};
        supplier_rows_ = 0;
        return go_on;
    }

    // The list's running total is made of its date groups; the forms' of the suppliers paid.
    bool close_date()
    {
        bool go_on = true;
        if (!run_.forms) {
            total_ += date_total_;
            // first_ is still true when the first instalment opens its date, so that call adds a
            // zero total and prints just the separator above the list.
            if (!first_ && date_rows_ > 1) {
                PaymentOrderLine line{};
                line.residual = date_total_;
                print_.put(Sections::date_subtotal, line);
                go_on = print_.print(Sections::date_subtotal);
            }
            if (first_ || !supplier_.empty())
                go_on = go_on && print_.print(Sections::separator);
        }
        date_total_ = Amount{};
        date_rows_ = 0;
        return go_on;
    }

    PrintRun& print_;
    const PaymentOrderRun& run_;
    DayNumber cut_off_;
    Suppliers suppliers_;
    std::string supplier_;
    DayNumber date_;
    bool first_ = true;
    Amount date_total_, supplier_total_, due_, total_;
    int date_rows_ = 0, supplier_rows_ = 0;
};

// The paying bank as the heading names it: the company bank and its bank's codes.
template <class Heading>
void fill_paying_bank(Heading& heading, std::string_view code, Reads& reads)
{
    // A blank code or an unknown company bank leaves the heading's bank fields as they were. A
    // read that fails is kept in `reads` for fill_heading to return.
    if (code.find_first_not_of(' ') == std::string_view::npos)
        return;
    std::optional<CompanyBank> own = reads.named(CompanyBank::by_code, code);
    if (!own)
        return;
    heading.bank_name = own->description;
    heading.account = own->bank_account;
    if (own->bank_code.empty())
        return;
    if (std::optional<Bank> bank = reads.named(Bank::by_code, own->bank_code.view())) {
        heading.abi.assign_cut(bank->abi.view());
        heading.cab.assign_cut(bank->cab.view());
    }
}

// The heading, or the read of the paying bank that failed.
template <class Heading>
Result fill_heading(PrintRun& print, Tag section, const PaymentOrderRun& run)
{
    Reads reads;
    (void)print.heading(section);
    print.edit<Heading>(section, [&](Heading& heading) {
        heading.from_date = run.from;
        heading.to_date = run.to;
        heading.cut_off = cut_off_of(run);
        heading.value_date = run.value;
        fill_paying_bank(heading, run.bank, reads);
    });
    return reads.error();
}

// The rows gathered for the file and the entries, the print's outcome aside.
struct Printed
{
    std::vector<OrderRow> rows;
    bool started = false; // the destination was chosen and the layout loaded
    bool stopped = false;
    Result result = 0;
};

Printed print_instalments(const PaymentOrderRun& run)
{
    Printed out;
    PrintRun print({.busy = run_tag,
                    .report = run_tag,
                    .layout = run.forms ? PaymentOrderForms::id : PaymentOrderList::id,
                    .count = archive_records(OpenItem::tag)});
    // No print was opened, so `started` stays false and print_payment_orders goes no further.
    if (!print) {
        out.stopped = true;
        out.result = print.result();
        return out;
    }
    out.started = true;
    Result read = run.forms ? fill_heading<PaymentOrderFormsHeading>(print, FormSections::heading, run)
                            : fill_heading<PaymentOrderListHeading>(print, Sections::heading, run);
    std::vector<PayableInstalment> instalments;
    // The instalments are gathered only once the heading has been read without error. Either
    // failure ends the print before the first row.
    if (succeeded(read))
        instalments = payable_instalments(run, &read);
    if (failed(read)) {
        out.stopped = true;
        out.result = read;
        (void)print.finish();
        return out;
    }
    OrderPrint body(print, run);
    int32_t position = 0;
    bool go_on = true;
    for (const PayableInstalment& p : instalments) {
        print.step(++position);
        // The row is kept only after its instalment went through, so a stop leaves out the one it
        // fell on.
        if (!(go_on = body.instalment(p)) || failed(body.read_error()))
            break;
        if (run.write_file || run.post_entries)
            out.rows.push_back(order_row_of(p));
    }
    // Closing the last groups can read supplier names as well, so the read error is tested again
    // below, after finish() and not just in the loop.
    go_on = go_on && body.finish();
    if (failed(body.read_error())) {
        out.stopped = true;
        out.result = body.read_error();
        // Without this the rows printed before the failed read would still be there for the file
        // and the entries.
        out.rows.clear();
        (void)print.finish();
        return out;
    }
    if (go_on) {
        PaymentOrderTotals totals = body.totals();
        Tag section = run.forms ? FormSections::totals : Sections::totals;
        print.put(section, totals);
        go_on = print.print(section);
    }
    // A stop can show up as a refused section or only in the print run's own state, so both are
    // taken into account.
    out.stopped = !go_on || print.stopped();
    out.result = print.finish();
    return out;
}

// ---- The file and the entries

std::optional<FileSpec> ask_transfer_file()
{
    std::array<uint8_t, 128> list{};
    (void)OSInitFileTypeList(list, 1);
    (void)OSAddFileType(list.data(), text_file, "Text File", "txt");
    std::string prompt = dictionary_text(text::name_transfer_file).value_or("");
    FileDialogReply reply;
    FileSpec spec;
    // Cancelling the dialog and failing to get a file from its reply end the same way, with no
    // file written. The name offered is the archive's followed by "_Bonifici".
    if (OSAskSaveFile(&reply, list.data(), prompt, company_state().archive_name + "_Bonifici") == 0 ||
        failed(OSGetReplyFileSpec(&reply, &spec)))
        return std::nullopt;
    return spec;
}

// No order, no file to name: the run paid nobody.
void write_transfer_file(const PaymentOrderRun& run, std::span<const OrderRow> rows)
{
    // The rows are gathered into orders before the user is asked for a file name, so that an empty
    // outcome opens no dialog. The drafts are temporary, and their texts are moved out of them.
    std::vector<PaymentOrder> orders;
    for (business::OrderDraft& draft : business::gather_payment_orders(rows))
        orders.push_back({draft.amount, std::move(draft.supplier), std::move(draft.description)});
    if (orders.empty())
        return;
    if (std::optional<FileSpec> spec = ask_transfer_file())
        (void)write_cbi_transfer_file(*spec, run.bank, run.execution, run.value,
                                      orders); // it shows its outcome
}

// Code fields may be padded with spaces, so a text of spaces counts as empty.
bool blank(std::string_view text)
{
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// Whether the entries can be made: the answer 1 ends the run, any other goes
// on without them.
enum class EntryCheck
{
    entries,
    no_entries,
    end,
};

// Runs before the print, so that the user learns early that no entries can be made. Only one
// refusal is shown, and missing codes come before an entry date outside the year.
EntryCheck check_entries(const PaymentOrderRun& run)
{
    if (!run.post_entries)
        return EntryCheck::no_entries;
    // The fixed codes are refreshed before they are looked at, so the test and the later posting
    // both work from the company state as refreshed here.
    refresh_local_fixed_codes();
    const FixedCodes& fixed = company_state().fixed;
    // Without the year's limits no date is let through: the run stops, and says why.
    YearDates year;
    if (Result read = get_year_dates(company_state().previous_year, year); failed(read)) {
        report_read_failure(read, Company::tag);
        return EntryCheck::end;
    }
    std::optional<TextKey> refusal;
    if (blank(fixed.payment_order_causal_code.stored()) || blank(fixed.payment_order_account.stored()))
        refusal = text::payment_codes_missing;
    else if (run.entry_date.is_null() || run.entry_date < year.start || run.entry_date > year.end)
        refusal = text::entry_date_outside;
    if (!refusal)
        return EntryCheck::entries;
    return ask_text(procedure_text(*refusal), buttons::accept) == 1 ? EntryCheck::end
                                                                    : EntryCheck::no_entries;
}

struct PayingAccounts
{
    std::string bank;
    Amount charge; // a transfer's, in the working currency
};

// Starts from the fixed payment order account and lets the company bank's own account replace it
// when filled in. The transfer charge comes only from the company bank, so it stays zero when the
// run names none or it is not found.
PayingAccounts paying_accounts(const PaymentOrderRun& run, Reads& reads)
{
    const FixedCodes& fixed = company_state().fixed;
    PayingAccounts out{fixed.payment_order_account.str(), {}};
    if (blank(run.bank))
        return out;
    if (std::optional<CompanyBank> own = reads.named(CompanyBank::by_code, run.bank)) {
        out.charge = working_half(own->cbi_transfer_charge);
        if (!blank(own->account_code.stored()))
            out.bank = own->account_code.str();
    }
    return out;
}

// When the causal is not found the standard text takes its place. A failed read gives the same
// text, which is why the caller tests `reads` before posting.
std::string causal_description(std::string_view causal, Reads& reads)
{
    std::optional<AccountingCausal> found = reads.named(AccountingCausal::by_code, causal);
    return found ? found->journal_description.str() : procedure_text(text::payment_row_causal);
}

JournalEntry payment_entry(std::string_view causal, DayNumber date)
{
    JournalEntry entry = generated_entry(causal, date);
    entry.document_number.assign_cut("AUTO");
    entry.payment_state = JournalEntry::PaymentState::normal;
    return entry;
}

// Each entry stands on its own: the charges' failing keeps the payments.
Result post_on_its_own(const JournalEntry& master, std::span<const JournalRow> rows, std::string_view what)
{
    // The transaction covers this one entry, and a failed posting returns before the commit.
    // post_registration shows its own failures; a failed commit is shown here with `what`.
    db::Transaction transaction;
    Result posted = post_registration(master, rows);
    if (failed(posted))
        return posted; // shown
    Result committed = transaction.commit();
    if (failed(committed)) {
        show_write_failure(committed, run_tag, what);
        return committed;
    }
    return posted;
}

// Puts the account on one side of the row and "#" on the other, and fills only that side's amount.
// An amount of 250 with `debit` true gives a debit of 250 on the account and no credit.
JournalRow one_sided(std::string_view account, const Amount& amount, bool debit, std::string_view description)
{
    JournalRow row = generated_row(debit ? account : "#", debit ? "#" : account, Amount{}, description);
    (debit ? row.debit_amount : row.credit_amount) = amount;
    return row;
}

// A credit note's row pays nothing: it goes on the supplier's other side.
JournalRow supplier_row(const OrderRow& r, std::string_view causal)
{
    Amount amount = business::entry_amount(company_settings(), r);
    // The sign chooses the side and the row always carries a positive amount: 80 is a debit of 80
    // to the supplier, -80 a credit of 80.
    bool debit = amount.sign() >= 0;
    JournalRow row =
        one_sided(r.supplier, debit ? amount : -amount, debit, business::payment_row_description(causal, r));
    // The first two characters of the year go before the document number: year "24" and number
    // "000123" give "24000123".
    row.open_item_reference.assign_cut(r.year.substr(0, 2) + r.number);
    return row;
}

} // namespace

std::vector<PayableInstalment> payable_instalments(const PaymentOrderRun& run, Result* error)
{
    std::vector<PayableInstalment> out;
    // One Reads serves both the payment kinds and the maturities, so a failed read of the terms in
    // either shows up in terms.error().
    Reads terms;
    TermsKinds kinds(terms);
    SupplierRecords suppliers;
    auto items = db::scan<OpenItem>(1);
    for (const OpenItem& item : items.records()) {
        int kind = kinds.of(item.payment_terms_code.view());
        business::PayableItem facts{item.party_code.stored(), working_half(item.balance),
                                    item.payment_terms_code.stored(), int(item.payment_state), kind};
        // The plain selection comes first because it needs no supplier record; the extra one may
        // have to read it.
        if (!business::selects(run.selection, facts) || !passes_extra(run, item, suppliers))
            continue;
        // The dates are tested for each maturity, not for the item, so an item with three
        // instalments may contribute just one. Each entry carries its own copy of the item.
        for (business::MaturityRecord& m : open_item_maturities(item, terms))
            if (within_dates(run, m.due_date))
                out.push_back({std::move(m), item, kind});
    }
    Result read = failed(items.error())       ? items.error()
                  : failed(suppliers.error()) ? suppliers.error()
                                              : terms.error();
    if (error)
        *error = read;
    // A partial list is never returned, as it would pay some suppliers and silently leave out
    // others. The failure has already been shown when the caller gets the error.
    if (failed(read)) {
        Tag archive = failed(items.error())       ? OpenItem::tag
                      : failed(suppliers.error()) ? CustomerSupplier::tag
                                                  : PaymentTerms::tag;
        report_read_failure(read, archive);
        return {};
    }
    // The sort gives OrderPrint the adjacent groups it needs. Being stable, it leaves equal
    // maturities in the order of the scan.
    std::stable_sort(out.begin(), out.end(), [](const PayableInstalment& a, const PayableInstalment& b) {
        return business::maturity_before(a.maturity, b.maturity);
    });
    return out;
}

// Keeps the open amount with both its currencies, unlike the printed line, and leaves the
// conversion to the posting.
OrderRow order_row_of(const PayableInstalment& p)
{
    return {p.maturity.open,
            p.maturity.party,
            std::string(p.item.document_year.stored()),
            std::string(p.item.document_number.stored()),
            p.kind,
            p.item.document_date,
            p.item.traceability_reference.str()};
}

Result post_payment_entries(std::span<const OrderRow> rows, const PaymentOrderRun& run, size_t orders)
{
    if (rows.empty())
        return 0;
    const FixedCodes& fixed = company_state().fixed;
    Reads reads;
    PayingAccounts accounts = paying_accounts(run, reads);
    // The first row's kind settles the credit account for the whole entry: the bank's for
    // transfers, otherwise the fixed payment order account.
    bool by_transfer = rows.front().kind == business::bank_transfer_kind;
    std::string credit = by_transfer ? accounts.bank : fixed.payment_order_account.str();
    std::string causal = causal_description(fixed.payment_order_causal_code.view(), reads);
    // Nothing is posted to an account or with a description that could not be read.
    if (failed(reads.error())) {
        report_read_failure(reads.error(), CompanyBank::tag);
        return reads.error();
    }

    std::vector<JournalRow> entry_rows;
    Amount total;
    for (const OrderRow& r : rows) {
        entry_rows.push_back(supplier_row(r, causal));
        total += business::entry_amount(company_settings(), r);
    }
    // The closing row balances the supplier rows. Payments of 100 and 50 with a credit note of 30
    // give debits of 150 and a credit of 30, so 120 goes to the credit account. A negative total
    // goes to its debit side, and a zero total needs no row.
    if (!total.is_zero())
        entry_rows.push_back(one_sided(credit, total.sign() > 0 ? total : -total, total.sign() < 0, ""));
    Result posted = post_on_its_own(payment_entry(fixed.payment_order_causal_code.view(), run.entry_date),
                                    entry_rows, "La registrazione dei pagamenti non è stata scritta.");
    if (failed(posted))
        return posted; // shown; charges for payments not posted would stand alone

    // Charges are posted only for transfers, and only when there is an amount, at least one order,
    // and both the causal and the account for them. Lacking any of these is not an error: the
    // payments stand without charges.
    if (!by_transfer || accounts.charge.is_zero() || orders == 0 ||
        blank(fixed.transfer_charges_causal_code.stored()) || blank(fixed.transfer_charges_account.stored()))
        return 0;
    Amount charges;
    // One charge for each order, not for each instalment: three orders at 1.50 make 4.50.
    for (size_t i = 0; i < orders; ++i)
        charges = business::add_amount_to(company_settings(), charges, accounts.charge);
    // A single row is enough here, because it names both the debit and the credit account and so
    // balances by itself.
    JournalRow row = generated_row(fixed.transfer_charges_account.view(), credit, charges, "");
    Result charged = post_on_its_own(payment_entry(fixed.transfer_charges_causal_code.view(), run.entry_date),
                                     std::span(&row, 1), "La registrazione delle spese non è stata scritta.");
    return failed(charged) ? charged : Result{0};
}

Result print_payment_orders(const PaymentOrderRun& request)
{
    // The copy lets the answer about the entries change post_entries without touching the caller's
    // request.
    PaymentOrderRun run = request;
    EntryCheck entries = check_entries(run);
    if (entries == EntryCheck::end)
        return 0;
    // Set before the print, because print_instalments keeps rows only when a file or entries are
    // wanted.
    run.post_entries = entries == EntryCheck::entries;
    Printed printed = print_instalments(run);
    if (!printed.started)
        return printed.result;
    // A print refused on what it could not read writes no file.
    if (printed.stopped && failed(printed.result))
        return printed.result;
    if (run.write_file)
        write_transfer_file(run, printed.rows);
    // A print that was stopped posts nothing, even if rows were gathered before the stop.
    if (!run.post_entries || printed.stopped || printed.rows.empty())
        return printed.result;
    // Only the answer 0 goes on to post; any other leaves the print and the file as the outcome.
    if (ask_text(procedure_text(text::post_payments_question), buttons::no_yes) != 0)
        return printed.result;
    // The rows are gathered again just for the number of orders, which the charges are reckoned
    // on.
    size_t orders = business::gather_payment_orders(printed.rows).size();
    return post_payment_entries(printed.rows, run, orders);
}

// ---- The window

namespace {

constexpr Tag kind_filter("MODO"), kind_choice("TIPO"), states("STAT"), file_option("ELEM"),
    entries_option("GEMO"), print_kind("TIST");

void open_payment_orders(WindowId window, FormRecord* form)
{
    set_control_value(window, form, kind_filter, 1);
    set_control_value(window, form, kind_choice, 1);
    set_control_value(window, form, states, 1);
    set_control_value(window, form, print_kind, 1);
    // The page is read, changed and written back whole, so the fields not set here keep their
    // contents.
    PaymentOrdersPageBuffer page = read_grid_buffer<PaymentOrdersPageBuffer>(form, procedure_grid);
    page.value_date = page.entry_date = DTGetToday();
    page.bank_code.assign_cut(company_state().company.company_bank_code.view());
    write_grid_buffer(form, procedure_grid, page);
}

// The kind counts only for the first two filters.
void show_kind_state(WindowId window, FormRecord* form, Tag control)
{
    // Other controls leave the state alone. Filter 3 disables the choice of kind; 1 and 2 enable
    // it.
    if (control == kind_filter)
        enable_item(window, form, kind_choice, control_value(form, kind_filter) != 3);
}

PaymentOrderRun run_of(FormRecord* form)
{
    PaymentOrdersPageBuffer page = read_grid_buffer<PaymentOrdersPageBuffer>(form, procedure_grid);
    PaymentOrderRun run;
    // The values are matched by position, so their order must follow the fields of the selection.
    run.selection = {page.from_code.str(),
                     page.to_code.str(),
                     page.terms_code.str(),
                     control_value(form, states),
                     static_cast<business::KindFilter>(control_value(form, kind_filter)),
                     int(control_value(form, kind_choice))};
    run.from = page.from_date;
    run.to = page.to_date;
    run.bank = page.bank_code.str();
    run.execution = page.execution_date;
    run.value = page.value_date;
    run.entry_date = page.entry_date;
    run.write_file = control_value(form, file_option) != 0;
    run.post_entries = control_value(form, entries_option) != 0;
    // Print kind 2 asks for the forms; any other value, including the 1 set at opening, gives the
    // list.
    run.forms = control_value(form, print_kind) == 2;
    return run;
}

// The selection's conditions as they stand when the run starts.
std::optional<business::SelectionFilter> extra_of_window()
{
    // No stored conditions means no filter, and passes_extra then lets every item through.
    if (std::optional<std::vector<uint8_t>> stored = compile_extra_selection(run_tag))
        return business::read_selection_filter(*stored);
    return std::nullopt;
}

Result run_payment_orders(WindowId, FormRecord* form)
{
    PaymentOrderRun run = run_of(form);
    std::optional<business::SelectionFilter> extra = extra_of_window();
    // The run only points at the filter, so `extra` has to stay alive until print_payment_orders
    // returns.
    run.extra = extra ? &*extra : nullptr;
    Result result = print_payment_orders(run);
    // Results that are not failures come back as 0, so the window sees either an error or plain
    // success.
    return failed(result) ? result : Result{0};
}

Result update_payment_orders(WindowId window, FormRecord* form)
{
    PaymentOrderRun run = run_of(form);
    std::optional<business::SelectionFilter> extra = extra_of_window();
    run.extra = extra ? &*extra : nullptr;
    open_payment_orders_update(run, window); // collects at once: the filter is not kept
    return 0;
}

} // namespace

// Registers the update procedure along with the window, whose third button opens it.
void register_payment_orders_window()
{
    register_payment_orders_update();
    add_procedure_window({.tag = run_tag,
                          .member = 255,
                          .window = window::payment_orders,
                          .extra_selection = true,
                          .run = run_payment_orders,
                          .third_button = update_payment_orders,
                          .opened = open_payment_orders,
                          .option_changed = show_kind_state});
}

} // namespace velto
