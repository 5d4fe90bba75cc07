/*
 * Prints bills receivable as lists, bank files, pre-printed forms, presentation schedules and
 * assignments to a company bank, then records on the bills what the print led to. The run callback
 * of each window turns its page and controls into a run record and calls the matching procedure.
 * That procedure scans the bill archive, filters it, sends rows through a PrintRun and collects
 * bill numbers. Where something is to be recorded the user is asked first, and the numbers then go
 * to one shared update that reads each bill again inside a transaction. Failed bank and customer
 * lookups gather in a Reads object, and such a failure keeps the bills unchanged.
 */
#include "app/payments/bill_prints.h"

#include "app/payments/bank_files.h"
#include "app/print/print_run.h"
#include "app/procedures/procedure_support.h"
#include "app/procedures/procedure_window.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/form_controls.h"
#include "app/shell/grid_fields.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "business/amount_words.h"
#include "business/payment_orders.h"
#include "database/db.h"
#include "platform/core/text.h"
#include "platform/dates/dates.h"
#include "records/bank.h"
#include "records/company_bank.h"
#include "records/customer_supplier.h"
#include "resources/payments/bill_prints.h"
#include "ui/grid/grid.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace velto {

using namespace literals;
using business::BillPrint;

namespace {

// LIEF, DIST and ASEF serve both as the report of a print run and as the tag of the procedure
// window registered at the end, so a change here moves both.
constexpr Tag list_tag("LIEF"), list_busy("LISE"), schedule_tag("DIST"), assignment_tag("ASEF");
// Logged with each bill that update_bills could not change; which of the two depends on whether it
// was deleting or writing.
constexpr int32_t not_deleted = -20026, not_written = -20010;

// Picks the lire or the euro amount by the company's working currency. Rows, totals and the limits
// of the schedule and the assignment go through here, so they are all in the same currency and can
// be added and compared.
Amount working_half(const AmountPair& pair)
{
    return company_settings().get_working_currency() == business::Currency::lire ? pair.lire : pair.euro;
}

// A customer that cannot be read is kept in `reads`, which the caller reads before it prints.
BillLine line_of(const Bill& bill, const std::optional<Bank>& bank, Reads& reads)
{
    // Starts empty, so a customer or bank that is not found leaves its columns blank and the bill
    // still gets its row.
    BillLine line{};
    line.number = bill.header.id;
    line.due_date = bill.due_date;
    line.kind.assign_cut(business::bill_kind_code(bill.kind));
    line.customer_code.assign_cut(bill.customer_code.view());
    if (std::optional<CustomerSupplier> party =
            reads.named(CustomerSupplier::by_code, bill.customer_code.view())) {
        // The mailing name alone decides for both fields: when it is filled, the town is the
        // mailing town even if that is empty, so a name is not paired with the town of another
        // address.
        bool mailing = !party->mailing_name.empty();
        line.name.assign_cut(mailing ? party->mailing_name.view() : party->name.view());
        line.town.assign_cut(mailing ? party->mailing_town.view() : party->town.view());
    }
    if (bank) {
        line.abi.assign_cut(bank->abi.view());
        line.cab.assign_cut(bank->cab.view());
        line.bank_name.assign_cut(bank->description.view());
    }
    line.amount = working_half(bill.amount);
    return line;
}

// An empty result can mean no such bank or a failed read. Only the error kept in `reads` tells
// them apart, so callers look there before they rely on the row.
std::optional<Bank> bank_of(const Bill& bill, Reads& reads)
{
    return reads.named(Bank::by_code, bill.bank_code.view());
}

// A bank or a customer that did not read: the print, and what it would lead to, is refused.
bool all_read(const Reads& reads)
{
    if (succeeded(reads.error()))
        return true;
    report_read_failure(reads.error(), Bill::tag);
    return false;
}

// What a kind of print is called and what is asked after it. No question means that print_effects
// changes no bill.
struct TypeTexts
{
    TextKey title;
    std::optional<TextKey> question;
};

TypeTexts texts_of(const BillPrintRun& run)
{
    switch (run.type) {
    case BillPrint::receipts_file:
        return {text::receipts_file_title, text::mark_receipts_issued};
    case BillPrint::debits_file:
        return {text::debits_file_title, text::mark_debits_issued};
    case BillPrint::paid:
        return {text::paid_bills_title, text::mark_bills_paid};
    case BillPrint::bank_summary:
        return {text::company_banks_title, std::nullopt};
    // Reached by the plain list, since print_effects sends the forms elsewhere before it asks for
    // texts. The list has a question only when paid bills are to be deleted; otherwise it leaves
    // the archive as it is.
    default:
        return {text::bills_list_title,
                run.selection.delete_paid ? std::optional<TextKey>(text::delete_paid_bills) : std::nullopt};
    }
}

// The window uses this to enable the file options and print_effects to open a writer, so a new
// kind of file added here reaches both.
bool makes_file(BillPrint type)
{
    return type == BillPrint::receipts_file || type == BillPrint::debits_file;
}

// True for an empty text as well as for one of spaces only, as nothing other than a space is found
// in either.
bool blank(std::string_view text)
{
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// The bills printed, and whether the print and any file went to their end.
struct Listed
{
    // Filled only when something may be done to the bills afterwards; a plain list without
    // deletion leaves it empty.
    std::vector<int32_t> bills;
    // Holds until something fails. Once false, print_effects drops the file, skips the bank
    // summary and marks nothing.
    bool whole = true;
    std::optional<PrintDestination> destination;
};

BankCreditLine credit_line_of(const CompanyBank& own)
{
    BankCreditLine line{};
    line.code = own.code;
    line.description = own.description;
    line.collection_granted = working_half(own.subject_to_collection_granted);
    line.collection_used = working_half(own.subject_to_collection_used);
    // Available is what is granted less what is used: 10000 granted and 2500 used leave 7500. The
    // discount line below works the same way.
    line.collection_available = line.collection_granted - line.collection_used;
    line.discount_granted = working_half(own.discount_granted);
    line.discount_used = working_half(own.discount_used);
    line.discount_available = line.discount_granted - line.discount_used;
    return line;
}

// Adds the available amounts too instead of working them out from the totals; the result is the
// same, since each line's available amount is already its granted less its used.
void add_to(BankCreditLine& total, const BankCreditLine& line)
{
    total.collection_granted += line.collection_granted;
    total.collection_used += line.collection_used;
    total.collection_available += line.collection_available;
    total.discount_granted += line.discount_granted;
    total.discount_used += line.discount_used;
    total.discount_available += line.discount_available;
}

// What each company bank grants and what of it is used; after the list it
// goes where the list went, unless that was a file.
bool print_bank_summary(std::optional<PrintDestination> after_list)
{
    PrintRun print({.busy = list_busy,
                    .report = list_tag,
                    .layout = CompanyBankSummary::id,
                    .count = archive_records(CompanyBank::tag),
                    .without_dialog = after_list});
    // A print that did not open counts as not whole, so after a list that was to delete paid bills
    // nothing is deleted.
    if (!print)
        return false;
    (void)print.heading(CompanyBankSummary::sections::heading);
    BankCreditLine total{};
    auto banks = db::scan<CompanyBank>(1);
    for (const CompanyBank& own : banks.records()) {
        BankCreditLine line = credit_line_of(own);
        add_to(total, line);
        print.put(CompanyBankSummary::sections::banks, line);
        if (!print.print(CompanyBankSummary::sections::banks))
            return false;
    }
    // The loop also ends when the scan fails, so the error is looked at before the totals; without
    // this a shortened list would be totalled as if complete.
    if (failed(banks.error())) {
        report_read_failure(banks.error(), CompanyBank::tag);
        return false;
    }
    print.put(CompanyBankSummary::sections::bank_totals, total);
    return print.print(CompanyBankSummary::sections::bank_totals) && succeeded(print.finish());
}

// The dialog opened in its forced mode takes the bills already issued again.
business::BillSelection selection_of(const BillPrintRun& run)
{
    // Works on a copy, as the run is const. Either the run or the print engine can turn forced on,
    // and neither can turn it off for the other.
    business::BillSelection selection = run.selection;
    selection.forced = selection.forced || print_engine().forced;
    return selection;
}

// Prints the bills of every kind except the forms and, when `file` is given, adds each printed
// bill to it as well. The writer stays the caller's: this function neither finishes nor abandons
// it, but reports through `whole` whether the caller may.
Listed list_bills(const BillPrintRun& run, CollectionWriter* file)
{
    Listed out;
    PrintRun print(
        {.busy = list_busy, .report = list_tag, .layout = BillList::id, .count = archive_records(Bill::tag)});
    if (!print) {
        out.whole = false;
        return out;
    }
    // Taken once the print run is open, so that the forced mode of its dialog counts.
    const business::BillSelection selection = selection_of(run);
    (void)print.heading(BillList::sections::heading);
    print.edit<BillListHeading>(BillList::sections::heading, [&](BillListHeading& heading) {
        heading.title.assign_cut(procedure_text(texts_of(run).title));
    });
    BillTotals totals{};
    int32_t position = 0;
    // The archive's keys are the list's orders; the other prints go by due date.
    Reads reads;
    // The list's order is kept within the three keys, so 0 from an unset control scans by key 1
    // and 7 by key 3. The other prints use key 2 whatever order the run holds.
    auto bills = db::scan<Bill>(run.type == BillPrint::list ? std::clamp(run.order, 1, 3) : 2);
    for (const Bill& bill : bills.records()) {
        // Counts every bill scanned, taken or not, because the run was given the number of records
        // in the whole archive as its count.
        print.step(++position);
        if (!business::print_takes_bill(run.type, selection, bill))
            continue;
        std::optional<Bank> bank = bank_of(bill, reads);
        // Looked at before the group test: a failed read gives no bank, and the bill would be
        // passed over there as if it belonged to another group.
        if (failed(reads.error()))
            break;
        // The group narrows only the files, and a blank group takes every bank. With a group asked
        // for, a bill without a bank record is left out, since its group is not known.
        if (file && !blank(run.group) && (!bank || bank->group_code.str() != run.group))
            continue;
        BillLine line = line_of(bill, bank, reads);
        if (failed(reads.error()))
            break;
        // The bill goes to the file before it goes to the page. If the row then fails, the file
        // holds one bill more than the list, which does no harm because `whole` turns false and
        // the caller abandons the file.
        if (file && !file->add(bill)) { // its reason shown
            out.whole = false;
            break;
        }
        print.put(BillList::sections::rows, line);
        if (!print.print(BillList::sections::rows)) {
            out.whole = false;
            break;
        }
        // Counted only after both the file and the page have taken the bill, so the totals and the
        // numbers to be marked cover the same bills.
        ++totals.bills;
        totals.amount += working_half(bill.amount);
        if (run.type != BillPrint::list || run.selection.delete_paid)
            out.bills.push_back(bill.header.id);
    }
    if (failed(bills.error())) {
        report_read_failure(bills.error(), Bill::tag);
        out.whole = false;
    }
    // all_read stands first so that a failed lookup is still reported when `whole` is already
    // false; the other way round it would be skipped.
    out.whole = all_read(reads) && out.whole;
    if (out.whole) {
        print.put(BillList::sections::totals, totals);
        out.whole = print.print(BillList::sections::totals);
    }
    // Finished even after a failure, and a failure here also makes the list not whole.
    if (failed(print.finish()))
        out.whole = false;
    // A file needs its own name: only the screen and the printer are taken again.
    if (print.destination() == PrintDestination::screen || print.destination() == PrintDestination::printer)
        out.destination = print.destination();
    return out;
}

} // namespace

namespace {

// Each bill read again and changed, or deleted; the numbers of those that
// could not be are logged and shown together.
Result update_bills(std::span<const int32_t> bills, const std::function<void(Bill&)>& change, bool remove)
{
    // One transaction covers the whole run, but a refused bill does not undo the others: the loop
    // goes on and the commit keeps those that succeeded.
    db::Transaction transaction;
    std::string refused;
    for (int32_t number : bills) {
        db::Found<Bill> found = db::find_by_id<Bill>(number);
        // A bill that is gone without a read error is given no_record, so it is listed as refused
        // instead of being passed over in silence.
        Result result = found ? Result{0} : (failed(found.error) ? found.error : Result{db::no_record});
        if (found) {
            Bill bill = *found;
            // The change is made to a copy and stored only by the put. When removing, the copy is
            // dropped, so whatever `change` did to it has no effect.
            change(bill);
            result = remove ? VDXDeleteArc(Bill::tag, number) : db::put(bill, number);
        }
        if (failed(result)) {
            (void)VDXAdd_Internal_Err(Bill::tag, result, remove ? not_deleted : not_written, nullptr);
            // Builds the list shown to the user: bills 12 and 15 refused give "12, 15".
            refused += (refused.empty() ? "" : ", ") + std::to_string(number);
        }
    }
    Result committed = transaction.commit();
    // A failed commit is reported alone, since then none of the changes were kept and naming
    // single refused bills would mislead.
    if (failed(committed)) {
        show_write_failure(committed, Bill::tag, "Gli effetti non sono stati aggiornati."_w);
        return committed;
    }
    if (refused.empty())
        return 0;
    show_write_failure(db::no_record, Bill::tag, std::string("Effetti non aggiornati: "_w) + refused);
    return db::no_record;
}

// Splits an amount in words over the two lines of a form, 89 characters to a line. The second
// field must be declared one shorter than the first, or the template does not match.
template <size_t N>
void put_words(FixedText<N>& first, FixedText<N - 1>& second, std::string_view words)
{
    business::FormWords lines = business::form_words(words, 89);
    first.assign_cut(lines.first);
    second.assign_cut(lines.second);
}

// Fills one form. Unlike the list rows it shows both currencies whatever the working currency is:
// the amount in figures is the euro one, and the words are written for lire and for euro.
BillForm form_of(const BillPrintRun& run, const Bill& bill, Reads& reads)
{
    BillForm form{};
    const business::CompanySettings company = company_settings();
    form.number = bill.header.id;
    form.due_date = bill.due_date;
    form.place_and_date.assign_cut(run.place_and_date.substr(0, 25));
    form.reference.assign_cut(procedure_text(text::our_reference, bill.header.id));
    form.company_name.assign_cut(company_state().company.name.view());
    if (std::optional<CustomerSupplier> party =
            reads.named(CustomerSupplier::by_code, bill.customer_code.view())) {
        form.name = party->name;
        form.address = party->address;
        form.town.assign_cut(party->postcode.str() + " " + party->town.str() + " " + party->province.str());
    }
    form.amount = bill.amount.euro;
    if (std::optional<Bank> bank = bank_of(bill, reads)) {
        form.abi.assign_cut(bank->abi.view());
        form.cab.assign_cut(bank->cab.view());
        form.bank_name = bank->description;
    }
    // The lire words take whole numbers only, so the amount is first rounded half up: 1250.50 is
    // written as 1251.
    std::string lire = business::write_amount_in_words(
        std::stoll(bill.amount.lire.with_scale(0, Rounding::half_up).text()), false);
    std::string euro = business::write_amount_in_words_cents(company, 89, bill.amount.euro).text;
    put_words(form.lire_first, form.lire_second, lire);
    put_words(form.euro_first, form.euro_second, euro);
    // The words are also laid out on a single line, which is 89 characters wide on the receipt and
    // 52 on the other form.
    size_t whole = run.type == BillPrint::receipt_forms ? 89 : 52;
    form.lire_whole.assign_cut(business::form_words(lire, whole).whole);
    form.euro_whole.assign_cut(business::form_words(euro, whole).whole);
    return form;
}

// One pre-printed form a bill, without page heading or footer; the bills
// printed may then be recorded as issued.
Result print_bill_forms(const BillPrintRun& run)
{
    std::vector<int32_t> printed;
    bool whole = true;
    {
        // The run lives in this inner block, so it is finished and destroyed before the user is
        // asked and the bills are written.
        PrintRun print({.busy = list_busy,
                        .report = list_tag,
                        .layout = BillForms::id,
                        .count = archive_records(Bill::tag)});
        if (!print)
            return print.result();
        const business::BillSelection selection = selection_of(run);
        Tag section = run.type == BillPrint::receipt_forms ? BillForms::sections::receipt
                                                           : BillForms::sections::exchange;
        int32_t position = 0;
        Reads reads;
        auto bills = db::scan<Bill>(2);
        for (const Bill& bill : bills.records()) {
            print.step(++position);
            if (!business::print_takes_bill(run.type, selection, bill))
                continue;
            print.put(section, form_of(run, bill, reads));
            // The reads are checked first, so a form with a bank or customer that failed to read
            // is not printed. The result stays in `whole` after the loop and decides whether the
            // question is asked.
            if (!(whole = all_read(reads) && print.print(section)))
                break;
            printed.push_back(bill.header.id);
        }
        if (failed(bills.error())) {
            report_read_failure(bills.error(), Bill::tag);
            whole = false;
        }
        if (failed(print.finish()))
            whole = false;
    }
    // The question comes last, so it is not shown for a broken or empty print. Only the answer 0
    // goes on to mark the bills.
    if (!whole || printed.empty() || ask_text(procedure_text(text::mark_forms_issued), buttons::no_yes) != 0)
        return 0;
    return mark_effects(printed, Bill::Flags::issued);
}

} // namespace

// Sets one flag on each bill and leaves the other flags alone. With `remove` the bills are deleted
// and the flag does not matter.
Result mark_effects(std::span<const int32_t> bills, Bill::Flags flag, bool remove)
{
    return update_bills(
        bills, [flag](Bill& bill) { bill.flags.set(flag); }, remove);
}

// For changes that are more than a flag, such as the bank, date and kind written by an assignment.
// The bill passed to `change` is freshly read, not the one seen while printing.
Result change_bills(std::span<const int32_t> bills, const std::function<void(Bill&)>& change)
{
    return update_bills(bills, change, false);
}

// Order matters here: the file is asked for before the list, is finished only after the whole list
// has come out, and the bills are marked only after the file is finished. A cancelled or
// incomplete print returns 0, as its reason has already been shown.
Result print_effects(const BillPrintRun& run)
{
    if (run.type == BillPrint::receipt_forms || run.type == BillPrint::exchange_forms)
        return print_bill_forms(run);
    if (run.type == BillPrint::bank_summary) {
        (void)print_bank_summary(std::nullopt); // no bill in it, nothing to mark
        return 0;
    }
    std::unique_ptr<CollectionWriter> file;
    if (makes_file(run.type)) {
        // Tested before the writer is asked for, so no file is begun without a bank to address it
        // to.
        if (blank(run.selection.bank)) {
            (void)ask_text(procedure_text(text::collection_bank_missing), buttons::ok);
            return 0;
        }
        // The layout choice counts only for receipts: a run of debits gives direct_debits with
        // `cbi` on or off.
        business::CollectionKind kind = run.type == BillPrint::debits_file
                                            ? business::CollectionKind::direct_debits
                                        : run.cbi ? business::CollectionKind::receipts
                                                  : business::CollectionKind::older_receipts;
        if (!(file = CollectionWriter::ask(kind, run.selection.bank, run.line_ends)))
            return 0; // cancelled, or shown
    }
    Listed listed = list_bills(run, file.get());
    // The bank summary belongs to the list, and paid bills are deleted only if it too was printed
    // to its end.
    if (listed.whole && run.type == BillPrint::list)
        listed.whole = print_bank_summary(listed.destination);
    // A file that is not whole is not left, and marks no bill.
    // Nor is a file with no bill in it, which would send the bank nothing.
    if (file && (!listed.whole || file->bills() == 0 || !file->finish())) {
        // The condition above tests from left to right, so finish is called only on a file whose
        // list is whole and which holds at least one bill.
        file->abandon();
        return 0;
    }
    std::optional<TextKey> question = texts_of(run).question;
    if (!listed.whole || listed.bills.empty() || !question)
        return 0;
    if (ask_text(procedure_text(*question), buttons::no_yes) != 0)
        return 0;
    // The list gets here only with deletion asked for and confirmed. Its flag comes out as issued,
    // which has no effect because the bills are removed.
    bool paid = run.type == BillPrint::paid, remove = run.type == BillPrint::list;
    return mark_effects(listed.bills, paid ? Bill::Flags::paid : Bill::Flags::issued, remove);
}

// Lists the bills to present to a bank up to a limit, then offers to mark them presented. Failures
// are shown on the spot and return 0; only a print that did not open or a failed marking gives
// another result.
Result print_presentation_schedule(const PresentationRun& run)
{
    PrintRun print({.busy = schedule_tag,
                    .report = schedule_tag,
                    .layout = PresentationSchedule::id,
                    .count = archive_records(Bill::tag)});
    if (!print)
        return print.result();
    (void)print.heading(PresentationSchedule::sections::heading);
    print.edit<PresentationScheduleHeading>(PresentationSchedule::sections::heading,
                                            [&](PresentationScheduleHeading& heading) {
                                                heading.bank_name.assign_cut(run.bank_name);
                                                heading.place.assign_cut(run.place);
                                                heading.kind = run.kind;
                                                heading.place_and_date.assign_cut(run.place_and_date);
                                            });
    business::ScheduleLimit limit(run.selection.limit);
    ScheduleTotals totals{};
    std::vector<int32_t> presented;
    bool whole = true;
    int32_t position = 0;
    Reads reads;
    auto bills = db::scan<Bill>(1);
    for (const Bill& bill : bills.records()) {
        print.step(++position);
        // The limit is asked only about bills the selection takes, so one left out for another
        // reason never reaches it.
        if (!business::schedule_takes_bill(run.selection, bill) || !limit.fits(working_half(bill.amount)))
            continue;
        BillLine line = line_of(bill, bank_of(bill, reads), reads);
        if (!(whole = all_read(reads)))
            break;
        // The number is taken before the bill is added, so the first row is 1 and rows stay
        // consecutive whatever bills are skipped.
        line.row_number = int32_t(presented.size()) + 1;
        print.put(PresentationSchedule::sections::rows, line);
        if (!(whole = print.print(PresentationSchedule::sections::rows)))
            break;
        presented.push_back(bill.header.id);
        ++totals.bills;
        totals.amount += line.amount;
    }
    if (failed(bills.error())) {
        report_read_failure(bills.error(), Bill::tag);
        whole = false;
    }
    // The account is printed with the totals only when a bank was chosen. A failed read of that
    // bank stops the totals and the marking.
    if (whole && !blank(run.selection.bank)) {
        db::Found<CompanyBank> own = find_by_code(CompanyBank::by_code, run.selection.bank);
        if (own)
            totals.account = own->bank_account;
        if (failed(own.error)) {
            report_read_failure(own.error, CompanyBank::tag);
            whole = false;
        }
    }
    if (whole) {
        print.put(PresentationSchedule::sections::totals, totals);
        whole = print.print(PresentationSchedule::sections::totals);
    }
    // finish stands first because it must run even when the print is already known not to be
    // whole.
    if (failed(print.finish()) || !whole || presented.empty())
        return 0;
    if (ask_text(procedure_text(text::mark_bills_presented), buttons::no_yes) != 0)
        return 0;
    return mark_effects(presented, Bill::Flags::presented);
}

// Works in two passes: bills are chosen by due date until the limit and the last date allow no
// more, then sorted and printed. Nothing is written to the archive unless the run is definitive
// and the question is answered with 0.
Result assign_effetti_to_bank(const AssignmentRun& run)
{
    PrintRun print({.busy = assignment_tag,
                    .report = assignment_tag,
                    .layout = BillAssignment::id,
                    .count = archive_records(Bill::tag)});
    if (!print)
        return print.result();
    (void)print.heading(BillAssignment::sections::heading);
    // Carries the read error out of the heading's function, so that it can be reported and
    // returned below.
    Result bank_read = 0;
    print.edit<BillAssignmentHeading>(BillAssignment::sections::heading, [&](BillAssignmentHeading& heading) {
        db::Found<CompanyBank> own = find_by_code(CompanyBank::by_code, run.bank);
        if (own)
            heading.bank_name = own->description;
        bank_read = own.error;
        heading.presentation_kind = run.presentation_kind;
    });
    // Nothing is assigned to a bank that could not be read.
    if (failed(bank_read)) {
        report_read_failure(bank_read, CompanyBank::tag);
        (void)print.finish();
        return bank_read;
    }
    business::ScheduleLimit limit(run.limit);
    std::vector<Bill> taken;
    int32_t position = 0;
    auto bills = db::scan<Bill>(2);
    for (const Bill& bill : bills.records()) {
        print.step(++position);
        if (print.stop_asked())
            break;
        // The scan goes by due date, so the first bill past the last date ends it: no later one
        // can qualify. This would be wrong with another key. A null date sets no end.
        if (!run.selection.to_due.is_null() && bill.due_date > run.selection.to_due)
            break;
        if (business::assignment_takes_bill(run.selection, bill) && limit.fits(working_half(bill.amount)))
            taken.push_back(bill);
    }
    if (failed(bills.error())) {
        report_read_failure(bills.error(), Bill::tag);
        return bills.error();
    }
    // Sorted only after the choice, so the printed order has no bearing on which bills the limit
    // takes. Bills that compare equal keep their due date order.
    std::stable_sort(taken.begin(), taken.end(), business::assignment_before);
    BillTotals totals{};
    std::vector<int32_t> numbers;
    Reads reads;
    for (const Bill& bill : taken) {
        BillLine line = line_of(bill, bank_of(bill, reads), reads);
        if (!all_read(reads))
            return reads.error();
        numbers.push_back(bill.header.id);
        // Changes only the printed line; the kind held in the bill stays as it is.
        if (bill.kind == BillKind::direct_debit)
            line.kind.assign_cut("RD"); // as the bank's assignment lists have it
        print.put(BillAssignment::sections::rows, line);
        if (!print.print(BillAssignment::sections::rows))
            break;
        ++totals.bills;
        totals.amount += working_half(bill.amount);
    }
    if (!print.stopped()) {
        print.put(BillAssignment::sections::totals, totals);
        (void)print.print(BillAssignment::sections::totals);
    }
    (void)print.finish();
    if (!run.definitive || numbers.empty())
        return 0;
    if (ask_text(procedure_text(text::assign_bills_question), buttons::no_yes) != 0)
        return 0;
    // Read once, so all bills of one assignment carry the same date even if the update runs past
    // midnight.
    DayNumber today = DTGetToday();
    return change_bills(numbers, [&](Bill& bill) {
        bill.company_bank_code.assign_cut(run.bank);
        bill.assignment_date = today;
        bill.presentation_kind = run.presentation_kind;
    });
}

// ---- The windows

namespace {

constexpr Tag print_type("TIPO"), list_order("SORT"), kinds("QTIP"), every_bank("TUTT"), delete_paid("ELIM"),
    line_ends("CRLF"), cbi_layout("SCBI");

// The order and the paid bills belong to the list, the block ends and the
// layout to the files.
void show_bill_print_options(WindowId window, FormRecord* form, Tag control)
{
    // Only the type of print governs the other controls, so a change to any of them has nothing to
    // update.
    if (control != print_type)
        return;
    auto type = static_cast<BillPrint>(control_value(form, print_type));
    bool list = type == BillPrint::list, file = makes_file(type);
    enable_item(window, form, list_order, list);
    enable_item(window, form, delete_paid, list);
    enable_item(window, form, line_ends, file);
    enable_item(window, form, cbi_layout, file);
}

void open_bill_prints(WindowId window, FormRecord* form)
{
    set_control_value(window, form, print_type, 1);
    set_control_value(window, form, list_order, 1);
    set_control_value(window, form, kinds, business::kind_all);
    set_control_value(window, form, cbi_layout, 1);
    // Called by hand with the type's own tag, so that the options are enabled to match the
    // starting type before the user has changed anything.
    show_bill_print_options(window, form, print_type);
}

Result run_bill_prints(WindowId, FormRecord* form)
{
    BillPrintPageBuffer page = read_grid_buffer<BillPrintPageBuffer>(form, procedure_grid);
    BillPrintRun run;
    run.type = static_cast<BillPrint>(control_value(form, print_type));
    // Filled by position, so the values must stay in the order in which business::BillSelection
    // declares its members. Negative numbers become 0 first: -1 turned straight into unsigned
    // would be 4294967295.
    run.selection = {page.from_due,
                     page.to_due,
                     uint32_t(std::max(0, page.from_number)),
                     uint32_t(std::max(0, page.to_number)),
                     page.from_customer.str(),
                     page.to_customer.str(),
                     page.bank.str(),
                     control_value(form, every_bank) != 0,
                     control_value(form, kinds),
                     control_value(form, delete_paid) != 0,
                     false};
    run.order = int(control_value(form, list_order));
    run.group = page.group.str();
    run.place_and_date = page.place_and_date.str();
    run.line_ends = control_value(form, line_ends) != 0;
    run.cbi = control_value(form, cbi_layout) != 0;
    Result result = print_effects(run);
    // Any result that is not a failure is handed back as plain 0; the other run callbacks do the
    // same.
    return failed(result) ? result : Result{0};
}

// The company bank's name, presentation kind and place.
void fill_from_company_bank(PresentationPageBuffer& page)
{
    std::optional<CompanyBank> own = shown_record(CompanyBank::by_code, page.company_bank.view());
    // Without a record for the code the page keeps what the user typed.
    if (!own)
        return;
    page.bank_name = own->description;
    // A company bank with kind 0 has none of its own, so the kind already on the page stays.
    if (int(own->presentation_kind) != 0)
        page.kind = int16_t(own->presentation_kind);
    // The place is not in the company bank itself: its bank code leads to the bank record, whose
    // town is used.
    if (std::optional<Bank> bank = shown_record(Bank::by_code, own->bank_code.view()))
        page.place = bank->town;
}

Result check_presentation(FieldGrid* grid, uint8_t* record, Tag field, int32_t operation, Param, int32_t)
{
    // Acts only on the company bank field and on positive operations; the other fields need no
    // check here.
    if (operation <= 0 || field != Tag("BAAS"))
        return 0;
    auto* page = reinterpret_cast<PresentationPageBuffer*>(record);
    fill_from_company_bank(*page);
    // The name, kind and place were changed in the buffer behind the grid, so it has to be drawn
    // again to show them.
    GRRefreshFields(grid);
    return 0;
}

void open_presentation(WindowId window, FormRecord* form)
{
    set_control_value(window, form, kinds, business::kind_all);
    // The page is read, changed and written back whole, so fields not set here keep their values.
    PresentationPageBuffer page = read_grid_buffer<PresentationPageBuffer>(form, procedure_grid);
    const Company& company = company_state().company;
    std::string town = company.town.str();
    // Town and date are joined by a comma; without a town the date stands alone, with no comma
    // before it.
    page.place_and_date.assign_cut((town.empty() ? "" : town + ", ") + business::short_date(DTGetToday()));
    page.kind = 1;
    write_grid_buffer(form, procedure_grid, page);
}

Result run_presentation(WindowId, FormRecord* form)
{
    PresentationPageBuffer page = read_grid_buffer<PresentationPageBuffer>(form, procedure_grid);
    PresentationRun run;
    run.selection = {page.company_bank.str(), page.last_due, control_value(form, kinds), page.limit};
    run.bank_name = page.bank_name.str();
    run.place = page.place.str();
    run.place_and_date = page.place_and_date.str();
    run.kind = page.kind;
    Result result = print_presentation_schedule(run);
    return failed(result) ? result : Result{0};
}

void open_assignment(WindowId window, FormRecord* form)
{
    set_control_value(window, form, kinds, business::kind_all);
    AssignmentPageBuffer page = read_grid_buffer<AssignmentPageBuffer>(form, procedure_grid);
    // Proposes the company's own bank; run_assignment reads the page again, so the user may put
    // another in its place.
    page.bank.assign_cut(company_state().company.company_bank_code.view());
    page.presentation_kind = 1;
    write_grid_buffer(form, procedure_grid, page);
}

Result run_assignment(WindowId, FormRecord* form)
{
    AssignmentPageBuffer page = read_grid_buffer<AssignmentPageBuffer>(form, procedure_grid);
    AssignmentRun run;
    run.selection.from_due = page.from_due;
    run.selection.to_due = page.to_due;
    // As in the bill prints, a negative number counts as 0 and does not wrap to a huge one.
    run.selection.from_number = uint32_t(std::max(0, page.from_number));
    run.selection.to_number = uint32_t(std::max(0, page.to_number));
    run.selection.from_customer = page.from_customer.str();
    run.selection.to_customer = page.to_customer.str();
    run.selection.kinds = control_value(form, kinds);
    run.bank = page.bank.str();
    run.presentation_kind = page.presentation_kind;
    run.limit = page.limit;
    // Without this the assignment is only printed and the bills are not touched.
    run.definitive = is_definitive(form);
    Result result = assign_effetti_to_bank(run);
    return failed(result) ? result : Result{0};
}

} // namespace

// Ties each tag to its window and callbacks. The callbacks above are reached only through these
// entries, apart from show_bill_print_options, which open_bill_prints also calls.
void register_bill_prints()
{
    add_procedure_window({.tag = assignment_tag,
                          .member = 210,
                          .window = window::bill_assignment,
                          .has_kind = true,
                          .run = run_assignment,
                          .opened = open_assignment});
    add_procedure_window({.tag = list_tag,
                          .member = 90,
                          .window = window::bill_prints,
                          .run = run_bill_prints,
                          .opened = open_bill_prints,
                          .option_changed = show_bill_print_options});
    add_procedure_window({.tag = schedule_tag,
                          .member = 91,
                          .window = window::presentation_schedule,
                          .run = run_presentation,
                          .opened = open_presentation,
                          .check = check_presentation});
}

} // namespace velto
