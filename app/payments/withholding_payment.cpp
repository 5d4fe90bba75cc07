/*
 * Fills, totals, prints and confirms a withholding payment made of fee rows. Rows are gathered by
 * tribute code into the payment's summary lines, and its total is the sum of those lines.
 * Confirmation prints first, asks, checks that the fees are still free, saves the payment with its
 * confirmed mark and only then stamps the fees with the payment's number. The mark lives in one
 * flag set that outlasts each call, so a step that fails has to put it back. Stamping the fees is
 * a transaction of its own, separate from saving the payment.
 */
#include "app/payments/withholding_payment.h"

#include "app/cards/card_flows.h"
#include "app/cards/card_handler.h"
#include "app/cards/card_view.h"
#include "app/cards/page_images.h"
#include "app/print/print_run.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "app/shell/text_questions.h"
#include "business/amount_words.h"
#include "business/amounts.h"
#include "database/db.h"
#include "platform/core/text.h"
#include "records/fee_or_payment.h"
#include "records/withholding_payment_row.h"
#include "resources/shell/messages.h"

#include <algorithm>
#include <string>

namespace velto {

using namespace literals;

namespace {

using Kind = FeeOrPayment::Kind;
using Flag = FeeOrPayment::Flags;

bool same_code(const FixedText<4>& a, const FixedText<4>& b)
{
    return a.view() == b.view();
}

// The line of the tribute code, or the first blank one; none when all six hold other codes.
PaymentSummaryLine* line_for(PaymentPageBuffer& payment, const FixedText<4>& code)
{
    // Whichever comes first wins, a blank line or one with the code. Lines filled from the top, as
    // summarize_payment does, meet the matching line before a blank.
    for (PaymentSummaryLine& line : payment.lines)
        if (line.tribute_code.empty() || same_code(line.tribute_code, code)) {
            // Claims a blank line for the code, so the next row with the same code lands on it.
            line.tribute_code = code;
            return &line;
        }
    return nullptr;
}

// Rounds to the nearest thousand: 1,234,600 lire become 1,235,000 and 1,234,400 become 1,234,000.
// The euro half passes through unchanged.
AmountPair rounded_lire(const AmountPair& pair)
{
    return {business::round_amount_to_step(business::StepRounding::nearest, pair.lire, Amount(1000, 0)),
            pair.euro};
}

// The total takes the amount and the interest as two additions of its own. Rounding is applied to
// the running sums each time a row is added.
void add_to_line(PaymentSummaryLine& line, const AmountPair& amount, const AmountPair& interest, bool round)
{
    business::CompanySettings company = company_settings();
    line.amount = business::add_amount_pair_to(company, line.amount, amount);
    line.interest = business::add_amount_pair_to(company, line.interest, interest);
    line.total = business::add_amount_pair_to(company, line.total, amount);
    line.total = business::add_amount_pair_to(company, line.total, interest);
    // Lire were paid in whole thousands; in a company working in euro that half only follows.
    if (round && company.get_working_currency() == business::Currency::lire) {
        line.amount = rounded_lire(line.amount);
        line.interest = rounded_lire(line.interest);
        line.total = rounded_lire(line.total);
    }
}

void total_lines(PaymentPageBuffer& payment)
{
    business::CompanySettings company = company_settings();
    // Starts from zero, so it can be called again after any change to the lines.
    payment.total = AmountPair{};
    for (const PaymentSummaryLine& line : payment.lines)
        payment.total = business::add_amount_pair_to(company, payment.total, line.total);
}

void tell(TextKey text)
{
    (void)ask_user(text, buttons::go_on);
}

// A fee with no paid date belongs to no month; the test must come before the date is read.
bool paid_in_month(const FeeOrPayment& fee, int month, int year)
{
    if (fee.fee_paid_date.is_null())
        return false;
    CalendarDate paid = fee.fee_paid_date.date();
    return paid.month == month && paid.year == year;
}

bool holds_fee(const PaymentFees& rows, int32_t number)
{
    return std::ranges::any_of(rows, [&](const PaymentFeeLine& row) { return row.fee_number == number; });
}

// Copies everything a row needs from the fee except the interest, which a fee does not supply
// here.
void take_fee(PaymentFeeLine& row, const FeeOrPayment& fee)
{
    row.fee_number = fee.header.id;
    row.payee_code = fee.payee_code;
    row.tribute_code = fee.tribute_code;
    row.amount = fee.withholding;
}

// ---- Confirmation

// The card's Save with the confirmed mark; false, the mark cleared, unless the payment was stored with it.
bool save_confirmed(ArchiveDesc& desc, CardView& view)
{
    // This is a reference to the shared set, so the mark is in place while the card saves.
    FlagSet<Flag>& flags = shown_payment_flags();
    flags.set(Flag::confirmed);
    save_card(desc, view);
    // The save's outcome is judged by reading the record back: it must exist, carry the mark, and
    // leave the view with no pending changes.
    db::Found<FeeOrPayment> stored =
        desc.record_id > 0 ? db::find_by_id<FeeOrPayment>(desc.record_id) : db::Found<FeeOrPayment>{};
    bool saved = stored && stored->flags.has(Flag::confirmed) && !view.modified();
    flags.set(Flag::confirmed, saved);
    return saved;
}

// A fee that another payment took meanwhile stops the confirmation before anything is written.
Result fees_still_free(const PaymentFees& rows, int32_t payment_number)
{
    // Passes over rows typed without a fee. A fee number of 0, or this payment's own, counts as
    // free: for payment 12, a fee marked 12 passes and one marked 15 stops it.
    for (const PaymentFeeLine& row : rows) {
        if (row.fee_number == 0)
            continue;
        // A fee that cannot be read is not one still free: it may be in another payment.
        db::Found<FeeOrPayment> fee = db::find_by_id<FeeOrPayment>(row.fee_number);
        TRY(fee.error);
        if (fee && fee->payment_number != 0 && fee->payment_number != payment_number)
            return msg::fee_already_in_payment;
    }
    return 0;
}

// Every fee of the rows gets the payment's date, slip and number, all of them or none.
Result mark_fees_paid(const PaymentPageBuffer& payment, const PaymentFees& rows, int32_t payment_number)
{
    // Each early return below comes before the commit, so a failed read or write leaves the whole
    // set uncommitted.
    db::Transaction transaction;
    if (failed(transaction.status()))
        return transaction.status();
    for (const PaymentFeeLine& row : rows) {
        if (row.fee_number == 0)
            continue;
        db::Found<FeeOrPayment> fee = db::find_by_id<FeeOrPayment>(row.fee_number);
        // A fee that no longer exists is skipped; only a failed read ends the marking.
        if (!fee) {
            if (failed(fee.error))
                return fee.error;
            continue;
        }
        // Works on a copy of the whole record, so the fee's other fields are written back as read.
        FeeOrPayment paid = *fee;
        paid.payment_date = payment.payment_date;
        paid.payment_slip_number = payment.payment_slip_number;
        paid.payment_number = payment_number;
        TRY(db::put(paid, row.fee_number));
    }
    return transaction.commit();
}

// ---- Print

WithholdingPaymentPrintBody body_of(const PaymentPageBuffer& payment)
{
    WithholdingPaymentPrintBody body;
    body.payment_month = payment.payment_month;
    body.payment_year = payment.certification_year;
    // Two-way choice: any place other than the agent prints as the treasury. Likewise below, any
    // method that is neither cash nor cheque prints as the F24 form.
    body.place.assign_cut(payment.payment_place == PaymentPageBuffer::PaymentPlace::agent
                              ? "Agente della riscossione"
                              : "Tesoreria");
    body.method.assign_cut(payment.payment_method == PaymentPageBuffer::PaymentMethod::cash ? "Contanti"
                           : payment.payment_method == PaymentPageBuffer::PaymentMethod::cheque
                               ? "Assegno"
                               : "Modello F24");
    body.payment_date = payment.payment_date;
    body.slip.assign_cut(payment.payment_slip_number.view());
    return body;
}

// Euro with their cents after "/", lire as a whole number.
std::string total_in_words(const AmountPair& total, bool euro)
{
    if (euro)
        return business::write_amount_in_words_cents(company_settings(), 78, total.euro).text;
    // Scaled to no decimals before it is parsed, since stoll would stop at a decimal mark and drop
    // the fraction unrounded: 1500.5 gives 1501.
    return business::write_amount_in_words(std::stoll(total.lire.with_scale(0, Rounding::half_up).text()),
                                           false);
}

} // namespace

// One set for the whole program, created on first use. Callers get a reference, so a change made
// through one is seen by all.
FlagSet<FeeOrPayment::Flags>& shown_payment_flags()
{
    static FlagSet<FeeOrPayment::Flags> flags;
    return flags;
}

// Rebuilds the lines from the rows, discarding what they held, so repeated calls do not add up
// twice. Returns false if a code found no line; with seven different codes the seventh is left out
// of both lines and total, while rows of the first six are still added.
bool summarize_payment(PaymentPageBuffer& payment, const PaymentFees& rows, bool round_lire)
{
    payment.lines = {};
    bool all_placed = true;
    for (const PaymentFeeLine& row : rows) {
        if (row.tribute_code.empty())
            continue;
        if (PaymentSummaryLine* line = line_for(payment, row.tribute_code))
            add_to_line(*line, row.amount, row.interest, round_lire);
        else
            all_placed = false;
    }
    total_lines(payment);
    return all_placed;
}

// Checks the fee typed in a row and copies its data there. Every refusal comes before the copy, so
// a refused row keeps what it had; the summary lines are not touched and need summarize_payment.
Result fee_typed_in_row(const PaymentPageBuffer& payment, PaymentFees& rows, size_t row,
                        int32_t payment_number)
{
    if (row >= rows.size())
        return 0;
    PaymentFeeLine& line = rows[row];
    // A cleared fee number empties the whole row, interest and tribute code included.
    if (line.fee_number == 0) {
        line = PaymentFeeLine{};
        return 0;
    }
    db::Found<FeeOrPayment> fee = db::find_by_id<FeeOrPayment>(line.fee_number);
    if (!fee)
        return failed(fee.error) ? fee.error : msg::code_not_found;
    // The row being checked is in the count as well, so a single match is normal.
    if (std::ranges::count_if(rows,
                              [&](const PaymentFeeLine& r) { return r.fee_number == line.fee_number; }) > 1)
        return msg::fee_in_two_rows;
    if (fee->kind == Kind::payment)
        return msg::number_is_a_payment;
    if (fee->fee_paid_date.is_null())
        return msg::fee_not_paid;
    if (fee->fee_paid_date.date().month != payment.payment_month)
        return msg::fee_paid_another_month;
    if (fee->payment_number != 0 && fee->payment_number != payment_number)
        return msg::fee_already_in_payment;
    // The interest typed by the user survives the copy of the fee's data.
    AmountPair interest = line.interest;
    take_fee(line, *fee);
    line.interest = interest;
    return 0;
}

// Adds the unpaid fees of the payment's month and year to free rows, and their withholding to the
// summary lines. It builds on the lines already there, without clearing them.
FillOutcome fill_payment_from_fees(PaymentPageBuffer& payment, PaymentFees& rows)
{
    FillOutcome outcome;
    // Both pages are changed during the walk, so copies are needed to undo a read that fails
    // midway.
    const PaymentPageBuffer payment_before = payment;
    const PaymentFees rows_before = rows;
    // A row typed by hand, with a tribute code and no fee, is no free row.
    auto is_free = [](const PaymentFeeLine& row) { return row.fee_number == 0 && row.tribute_code.empty(); };
    auto free_row = std::ranges::find_if(rows, is_free);
    outcome.error =
        db::each<FeeOrPayment>(FeeOrPayment::by_fee_paid_date.number, [&](const FeeOrPayment& fee) {
            // Returning true skips the fee and goes on, false ends the walk. Fees already in the
            // rows are skipped, so filling twice does not take one twice.
            if (fee.kind == Kind::payment || fee.payment_number != 0 || holds_fee(rows, fee.header.id) ||
                !paid_in_month(fee, payment.payment_month, payment.certification_year))
                return true;
            // The search resumes from the last row used: rows before it are already taken, and the
            // one just filled is no longer free.
            free_row = std::find_if(free_row, rows.end(), is_free);
            if (free_row == rows.end())
                return false;
            // The line is found before the row is filled, so a fee with no line for its code
            // leaves no trace in the rows.
            PaymentSummaryLine* line = line_for(payment, fee.tribute_code);
            if (!line) {
                outcome.lines_full = true;
                return false;
            }
            take_fee(*free_row, fee);
            // No interest and no rounding to thousands at this point; both belong to
            // summarize_payment.
            add_to_line(*line, fee.withholding, AmountPair{}, false);
            ++outcome.taken;
            return true;
        });
    // Restores the pages and reports the failure, leaving out the totals and the messages meant
    // for a completed walk.
    if (failed(outcome.error)) {
        payment = payment_before;
        rows = rows_before;
        report_read_failure(outcome.error, FeeOrPayment::tag);
        return outcome;
    }
    total_lines(payment);
    if (outcome.lines_full)
        tell(text::six_tribute_codes);
    // Can follow the message above: if the lines already hold other codes, the first fee stops the
    // walk with none taken.
    if (outcome.taken == 0)
        tell(text::no_fees_to_pay);
    return outcome;
}

// A natural person is named surname first, then first name; a firm by its company name.
std::string withholding_agent_name()
{
    const Company& company = company_state().company;
    return company.natural_person == YesNo::yes ? company.surname.str() + " " + company.first_name.str()
                                                : company.name.str();
}

// Prints heading, body, one line for each tribute code in use, and foot. A section that fails to
// print ends the run at once, and finish gives the result in every case after the run has started.
Result print_withholding_payment(const PaymentPageBuffer& payment)
{
    PrintRun run(
        {.busy = Tag("VEFF"), .report = Tag("VEPE"), .layout = WithholdingPaymentPrint::id, .count = 1});
    if (!run)
        return run.result();
    RecordImage heading = run.heading(WithholdingPaymentPrint::sections::heading);
    (void)edit_page<WithholdingPaymentPrintHeading>(heading, [](WithholdingPaymentPrintHeading& fields) {
        fields.firm_name.assign_cut(withholding_agent_name());
        return Result{0};
    });
    // The amounts in the currency chosen for the print.
    bool euro = print_engine().job.euro;
    // Lines and foot go through the same choice, so one print never mixes lire and euro.
    auto in_currency = [euro](const AmountPair& pair) { return euro ? pair.euro : pair.lire; };
    if (!run.print(WithholdingPaymentPrint::sections::body, body_of(payment)))
        return run.finish();
    for (const PaymentSummaryLine& line : payment.lines) {
        // Blank summary lines are passed over wherever they stand, not taken as the end.
        if (line.tribute_code.empty())
            continue;
        WithholdingPaymentPrintLine printed;
        printed.tribute_code = line.tribute_code;
        printed.amount = in_currency(line.amount);
        printed.interest = in_currency(line.interest);
        printed.total = in_currency(line.total);
        if (!run.print(WithholdingPaymentPrint::sections::line, printed))
            return run.finish();
    }
    WithholdingPaymentPrintFoot foot;
    foot.total = in_currency(payment.total);
    foot.words.assign_cut(total_in_words(payment.total, euro));
    (void)run.print(WithholdingPaymentPrint::sections::foot, foot);
    return run.finish();
}

// Acts only on a stored payment whose two pages can be read. A result of 0 does not mean
// confirmed: it is also returned when there is nothing to confirm or the user declines.
Result confirm_payment(ArchiveDesc& desc, CardView& view)
{
    std::optional<PaymentPageBuffer> payment = read_page<PaymentPageBuffer>(view, 1);
    std::optional<PaymentFees> rows = read_page<PaymentFees>(view, 2);
    if (!payment || !rows || desc.record_id <= 0)
        return 0;
    // A failed print ends here, before the question is asked or anything is saved.
    TRY(print_withholding_payment(*payment));
    if (ask_user(text::confirm_payment, buttons::no_yes) != 0)
        return 0;
    // Checked after the answer, as close to the save as possible, because another payment may take
    // a fee while the question is open.
    if (Result free = fees_still_free(*rows, desc.record_id); failed(free)) {
        show_message(free);
        return free;
    }
    // The fees are marked only after the payment is known to be stored as confirmed, so none
    // points to a payment whose save did not succeed.
    if (!save_confirmed(desc, view))
        return -1;
    if (Result marked = mark_fees_paid(*payment, *rows, desc.record_id); failed(marked)) {
        show_write_failure(marked, Tag("PUTR"), "Le parcelle non sono state segnate come pagate."_w);
        // The payment goes back to unconfirmed, as its fees are.
        shown_payment_flags().set(Flag::confirmed, false);
        // The confirmed payment is already stored by now, so clearing the mark in memory is not
        // enough; a second save carries it to the record.
        save_card(desc, view);
        return marked;
    }
    return 0;
}

} // namespace velto
