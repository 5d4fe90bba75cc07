// "Compensi a Terzi": a fee with its withholding and contributions, or a
// payment of the tax withheld on the fees paid in one month.
#include "app/cards/archive_card.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_placement.h"
#include "app/cards/card_registry.h"
#include "app/payments/withholding_payment.h"
#include "app/shell/charges.h"
#include "app/shell/company_settings.h"
#include "app/shell/form_controls.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/prompts.h"
#include "app/shell/text_questions.h"
#include "business/amounts.h"
#include "business/charges.h"
#include "database/vdx.h"
#include "platform/dates/dates.h"
#include "records/fee_causal.h"
#include "records/fee_or_payment.h"
#include "records/withholding_payment_row.h"
#include "resources/payments/fees.h"
#include "resources/shell/messages.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"
#include "ui/grid/grid.h"
#include "ui/grid/grid_input.h"
#include "ui/grid/grid_item.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace velto {

namespace {

using Fee = FeePageBuffer;
using Payment = PaymentPageBuffer;
using Kind = FeeOrPayment::Kind;
using Flag = FeeOrPayment::Flags;
using tags = FeePage::tags;
using FeeEdit = PageEdit<Fee>;
namespace control = item::fee_card;

// What a page holds depends on the card's kind. A fee has a Fee on the first and a whole
// FeeOrPayment on the second; a payment has a Payment and then its PaymentFees. Reading checks
// only that the image is long enough, so the kind must be known before a type is chosen.
constexpr int first_page = 1, second_page = 2;
// Plain integers, because the card's kind, the popup's value and the byte in the form's data are
// numbers and not the enum.
constexpr int fee_kind = static_cast<int>(Kind::fee), payment_kind = static_cast<int>(Kind::payment);

bool yes(YesNo answer)
{
    return answer == YesNo::yes;
}

// Goes by the kind the card shows now, which on a new card the user can still change, and not by
// the record's own field.
bool payment_card(const ArchiveDesc& desc)
{
    return desc.kind == payment_kind;
}

// ---- The fee's figures

Result withhold_tax(Fee& fee)
{
    // Works on the Fee alone, without the edit around it, so that the table of checks can wrap it
    // in `accepting`; the INPS and INAIL steps below have the same shape.
    return velto::compute_withholding(fee.withholding_rate_code.view(), fee.taxable, fee.withholding);
}

void compute_totals(Fee& fee)
{
    // With 800 taxable, 200 non-taxable and 50 of expenses the gross is 1050; a withholding of 160
    // and an INPS payee part of 40 then leave a net of 850. The company's parts of the
    // contributions are not taken off, as they do not reduce what the payee gets.
    business::CompanySettings company = company_settings();
    fee.gross_total = business::add_amount_pair_to(company, fee.taxable, fee.non_taxable);
    fee.gross_total = business::add_amount_pair_to(company, fee.gross_total, fee.non_taxable_expenses);
    fee.net_total = fee.gross_total;
    for (const AmountPair* less :
         {&fee.withholding, &fee.enasarco_withholding, &fee.inps_payee_part, &fee.inail_payee_part})
        fee.net_total = business::subtract_amount_pair_from(company, fee.net_total, *less);
}

Result split_inps(Fee& fee)
{
    business::Contribution inps;
    // The split goes to a local first, so a failed read returns before any of the three sums on
    // the fee is touched.
    TRY(split_fee_contribution_by_causal(fee.inps_rate, fee.causal_code.view(), fee.inps_taxable, inps));
    fee.inps_contribution = inps.total;
    fee.inps_payee_part = inps.payee;
    fee.inps_company_part = inps.firm;
    return 0;
}

Result compute_inps(Fee& fee)
{
    // Replaces the INPS base with the percentage of the taxable amount: 50 percent of 1000 gives
    // 500. A base typed by hand is lost here, which is why a change to that field runs split_inps
    // alone.
    fee.inps_taxable = business::percent_of_pair(company_settings(), fee.inps_taxable_percent, fee.taxable);
    return split_inps(fee);
}

void split_inail(Fee& fee)
{
    // The payee's share comes from a percentage on the fee itself, so unlike the INPS split this
    // one passes no error on.
    business::Contribution inail = business::split_fee_contribution(
        company_settings(), fee.inail_rate, fee.inail_payee_percent, fee.inail_taxable);
    fee.inail_contribution = inail.total;
    fee.inail_payee_part = inail.payee;
    fee.inail_company_part = inail.firm;
}

void compute_inail(Fee& fee)
{
    fee.inail_taxable = business::percent_of_pair(company_settings(), fee.inail_taxable_percent, fee.taxable);
    split_inail(fee);
}

// The contribution total goes with its parts: a management switched off leaves no old sum behind.
void clear_inps(Fee& fee)
{
    fee.inps_taxable_percent = Percent{};
    fee.inps_rate = Percent{};
    fee.inps_taxable = fee.inps_payee_part = fee.inps_company_part = fee.inps_contribution = AmountPair{};
}

void clear_inail(Fee& fee)
{
    fee.inail_taxable_percent = fee.inail_rate = fee.inail_payee_percent = Percent{};
    fee.inail_taxable = fee.inail_contribution = fee.inail_payee_part = fee.inail_company_part = AmountPair{};
}

void take_inps_percentages(Fee& fee, const FeeCausal& causal)
{
    fee.inps_taxable_percent = causal.inps_taxable_percentage;
    fee.inps_rate = causal.inps_rate;
}

// The locks follow the two switches as they stand on the page, so this has to run after either one
// changes and whenever a fee is shown or preset. The contribution totals are not in the lists.
void lock_contributions(const FeeEdit& edit)
{
    bool inps_off = !yes(edit.page.inps_managed), inail_off = !yes(edit.page.inail_managed);
    for (Tag field : {tags::inps_taxable_percent, tags::inps_rate, tags::inps_taxable, tags::inps_payee_part,
                      tags::inps_company_part})
        edit.lock(field, inps_off);
    for (Tag field : {tags::inail_taxable_percent, tags::inail_rate, tags::inail_payee_percent,
                      tags::inail_taxable, tags::inail_payee_part, tags::inail_company_part})
        edit.lock(field, inail_off);
}

// ---- Field reactions

Result causal_changed(const FeeEdit& edit)
{
    Fee& fee = edit.page;
    db::Found<FeeCausal> causal = find_by_code(FeeCausal::by_code, fee.causal_code.view());
    TRY(causal.error);
    // A code that names no causal leaves the return kind, the rate code and the tribute code as
    // they were; only INPS is then switched off.
    if (causal) {
        fee.return_kind = static_cast<int16_t>(causal->return_kind);
        fee.withholding_rate_code = causal->withholding_rate_code;
        fee.tribute_code = causal->tribute_code;
    }
    // A causal without INPS leaves no INPS figures on the fee, as switching INPS off does.
    fee.inps_managed = causal && yes(causal->inps_managed) ? YesNo::yes : YesNo::no;
    // The switch can be on here only if a causal was found, which is what makes the dereference
    // below valid.
    if (yes(fee.inps_managed)) {
        take_inps_percentages(fee, *causal);
        TRY(compute_inps(fee));
    } else {
        clear_inps(fee);
    }
    // Has to follow the copying of the rate code above, or the tax would be worked out at the
    // previous causal's rate.
    TRY(withhold_tax(fee));
    lock_contributions(edit);
    return 0;
}

Result fee_changed(const FeeEdit& edit)
{
    Fee& fee = edit.page;
    business::FeeSplit split;
    // The other figures start from the taxable part, so the split comes first. No test of the
    // switches is needed for the contributions: switching one off zeroes its percentages, and the
    // base worked out from them is then zero.
    TRY(split_fee_by_causal(fee.causal_code.view(), fee.fee, split));
    fee.taxable = split.taxable;
    fee.non_taxable = split.non_taxable;
    TRY(withhold_tax(fee));
    TRY(compute_inps(fee));
    compute_inail(fee);
    return 0;
}

// The non-taxable part is not adjusted, so a taxable amount typed here may no longer add up to the
// fee; fee_is_split finds that at the final check.
Result taxable_changed(const FeeEdit& edit)
{
    TRY(withhold_tax(edit.page));
    TRY(compute_inps(edit.page));
    compute_inail(edit.page);
    return 0;
}

// The reverse of split_inps: the parts are typed and make the total. A payee part of 30 and a
// company part of 60 give a contribution of 90, while the base and the rate stay as they are.
Result inps_parts(const FeeEdit& edit)
{
    Fee& fee = edit.page;
    fee.inps_contribution =
        business::add_amount_pair_to(company_settings(), fee.inps_payee_part, fee.inps_company_part);
    return 0;
}

Result inail_parts(const FeeEdit& edit)
{
    Fee& fee = edit.page;
    fee.inail_contribution =
        business::add_amount_pair_to(company_settings(), fee.inail_payee_part, fee.inail_company_part);
    return 0;
}

Result inps_managed_changed(const FeeEdit& edit)
{
    Fee& fee = edit.page;
    if (!yes(fee.inps_managed)) {
        clear_inps(fee);
    } else {
        db::Found<FeeCausal> causal = find_by_code(FeeCausal::by_code, fee.causal_code.view());
        TRY(causal.error);
        // Switching INPS off had zeroed the percentages, so they are taken from the causal again.
        // If the code names none, those on the page are used.
        if (causal)
            take_inps_percentages(fee, *causal);
        TRY(compute_inps(fee));
    }
    lock_contributions(edit);
    return 0;
}

Result inail_managed_changed(const FeeEdit& edit)
{
    // No causal is consulted for INAIL: after switching it off and on again the percentages are
    // zero until they are typed.
    if (!yes(edit.page.inail_managed))
        clear_inail(edit.page);
    else
        compute_inail(edit.page);
    lock_contributions(edit);
    return 0;
}

// A cleared date gives year 0, so the year that went with the old date does not stay behind.
int16_t year_of(DayNumber date)
{
    return date.is_null() ? int16_t{0} : static_cast<int16_t>(date.date().year);
}

Result document_date_changed(const FeeEdit& edit)
{
    // The reference year follows the document and the certification year the day of payment. A
    // document of December paid in the following January gets two different years.
    edit.page.reference_year = year_of(edit.page.document_date);
    return 0;
}

Result paid_date_changed(const FeeEdit& edit)
{
    edit.page.certification_year = year_of(edit.page.fee_paid_date);
    return 0;
}

// Each field redoes only what depends on it. A percentage or a rate goes through the whole
// computation, which also sets the contribution's base again; a typed base or payee percentage
// only splits, so the typed figure survives. A typed part only renews the total.
constexpr PageCheck<Fee> fee_checks[] = {
    {tags::causal_code, causal_changed},
    {tags::fee, fee_changed},
    {tags::taxable, taxable_changed},
    {tags::withholding_rate_code, accepting<withhold_tax>},
    {tags::inps_taxable_percent, accepting<compute_inps>},
    {tags::inps_rate, accepting<compute_inps>},
    {tags::inps_taxable, accepting<split_inps>},
    {tags::inail_taxable_percent, accepting<compute_inail>},
    {tags::inail_rate, accepting<compute_inail>},
    {tags::inail_taxable, accepting<split_inail>},
    {tags::inail_payee_percent, accepting<split_inail>},
    {tags::inps_payee_part, inps_parts},
    {tags::inps_company_part, inps_parts},
    {tags::inail_payee_part, inail_parts},
    {tags::inail_company_part, inail_parts},
    {tags::inps_managed, inps_managed_changed},
    {tags::inail_managed, inail_managed_changed},
    {tags::document_date, document_date_changed},
    {tags::fee_paid_date, paid_date_changed},
};

// Fields whose change leaves the totals as they are.
bool keeps_totals(Tag field)
{
    return field == tags::inps_taxable || field == tags::document_date || field == tags::fee_paid_date;
}

Result check_fee(ArchiveDesc& desc, const RecordImage& record, Tag field)
{
    // Taken before the check changes anything, so it holds what the user typed with the other
    // figures still as they were. If a new fee has been split and the INPS table then cannot be
    // read, the split is undone by putting this copy back.
    std::optional<Fee> typed = read_page<Fee>(record);
    Result result = run_page_check<Fee>(desc, record, field, fee_checks);
    if (failed(result) && typed) {
        // A table that could not be read leaves every figure as it was, none worked out in part.
        (void)edit_page<Fee>(desc, record, [&](const FeeEdit& edit) {
            edit.page = *typed;
            return Result{0};
        });
        return result;
    }
    if (!keeps_totals(field))
        (void)edit_page<Fee>(desc, record, [](const FeeEdit& edit) {
            // A second edit of the same record, made once the field's own check has left its
            // figures there, so the totals are worked out from the new ones.
            compute_totals(edit.page);
            return Result{0};
        });
    return result;
}

Result fee_is_split(const Fee& fee)
{
    // Both currencies must agree exactly, with no allowance for rounding: a fee of 1000 passes
    // with 780 and 220 and is refused with 779 and 220.
    AmountPair parts = business::add_amount_pair_to(company_settings(), fee.taxable, fee.non_taxable);
    return parts.euro == fee.fee.euro && parts.lire == fee.fee.lire ? Result{0} : msg::fee_not_split;
}

// A stored fee shows its causal's INPS percentages, which it does not keep.
void show_fee(ArchiveDesc& desc)
{
    edit_page<Fee>(desc, [](const FeeEdit& edit) {
        std::optional<FeeCausal> causal = shown_record(FeeCausal::by_code, edit.page.causal_code.view());
        if (causal && yes(edit.page.inps_managed))
            take_inps_percentages(edit.page, *causal);
        // Only the totals are worked out here; the withholding and the contribution sums stay as
        // stored, so looking at an old fee does not change them.
        compute_totals(edit.page);
        lock_contributions(edit);
    });
}

// ---- The payment's pages

FieldGrid* rows_grid(const ArchiveDesc& desc)
{
    CardView* view = card_view_of(desc);
    return view && view->window_form() ? FMGetItemGrid(view->window_form(), card_page_tag(second_page))
                                       : nullptr;
}

void show_summary(CardView& view, const PaymentFees& rows)
{
    std::optional<Payment> payment = read_page<Payment>(view, first_page);
    if (!payment)
        return;
    // The message only informs: its answer is dropped, and the first page is written in either
    // case.
    if (!summarize_payment(*payment, rows, true))
        (void)ask_user(text::six_tribute_codes, buttons::go_on);
    write_page(view, first_page, *payment);
}

PaymentFees rows_of(const std::vector<WithholdingPaymentRow>& stored)
{
    PaymentFees rows{};
    // The buffer has a fixed number of lines, so the loop stops at whichever end comes first.
    // Lines without a stored row stay blank.
    for (size_t i = 0; i < stored.size() && i < rows.size(); ++i)
        rows[i] = {.fee_number = stored[i].fee_number,
                   .payee_code = stored[i].payee_code,
                   .tribute_code = stored[i].tribute_code,
                   .amount = stored[i].amount,
                   .interest = stored[i].interest};
    return rows;
}

std::vector<WithholdingPaymentRow> stored_rows(int32_t number, const PaymentFees& rows)
{
    std::vector<WithholdingPaymentRow> stored;
    for (const PaymentFeeLine& row : rows) {
        // The tribute code decides whether a line is stored, so the unused lines of the fixed
        // buffer do not become rows.
        if (row.tribute_code.empty())
            continue;
        stored.push_back({.master_id = number,
                          .row_number = static_cast<int16_t>(stored.size() + 1),
                          .fee_number = row.fee_number,
                          .amount = row.amount,
                          .tribute_code = row.tribute_code,
                          .payee_code = row.payee_code,
                          .interest = row.interest});
    }
    return stored;
}

void show_confirmed(const ArchiveDesc& desc)
{
    // The mark is drawn from shown_payment_flags(), which lies outside the handler, so those flags
    // must be up to date before this is called.
    set_card_control_value(desc, control::stpt,
                           shown_payment_flags().has(Flag::confirmed) ? control::stpt_bit : 0);
}

void show_payment(ArchiveDesc& desc, bool copy)
{
    // A copy starts with no flags, or it would show as confirmed because the payment it came from
    // was.
    shown_payment_flags() = copy ? FlagSet<Flag>{} : card_master<FeeOrPayment>(desc).flags;
    show_confirmed(desc);
    CardView* view = card_view_of(desc);
    if (!view)
        return;
    PaymentFees rows = rows_of(card_rows<WithholdingPaymentRow>(desc));
    write_page(*view, second_page, rows);
    // Uses the same rows just written to the second page, so the summary on the first agrees with
    // them.
    show_summary(*view, rows);
}

// A month's payment, by default the month before today's.
void payment_defaults(Payment& payment, bool plain_new)
{
    payment.number = next_number<FeeOrPayment>();
    // A card that is not plainly new, such as a copy, gets just the number and keeps its own
    // month, place and method.
    if (!plain_new)
        return;
    CalendarDate today = DTGetToday().date();
    // In January this gives month 12 and, on the next line, the year before; in March it gives
    // month 2 of the same year.
    payment.payment_month = static_cast<int16_t>(today.month == 1 ? 12 : today.month - 1);
    payment.certification_year = static_cast<int16_t>(today.month == 1 ? today.year - 1 : today.year);
    payment.payment_place = Payment::PaymentPlace::treasury;
    payment.payment_method = Payment::PaymentMethod::f24;
}

void fill_payment(ArchiveDesc& desc)
{
    CardView* view = card_view_of(desc);
    if (!view)
        return;
    std::optional<Payment> payment = read_page<Payment>(*view, first_page);
    std::optional<PaymentFees> rows = read_page<PaymentFees>(*view, second_page);
    // Both pages are needed: the filling works on the two together, so if either cannot be read
    // nothing is written.
    if (!payment || !rows)
        return;
    (void)fill_payment_from_fees(*payment, *rows);
    // Both pages are shown whatever the filling answered, so the payment and its rows do not part
    // company on the card.
    write_page(*view, second_page, *rows);
    write_page(*view, first_page, *payment);
}

void confirm(ArchiveDesc& desc)
{
    CardView* view = card_view_of(desc);
    if (!view)
        return;
    // Only a payment that is stored and has no pending changes goes on to be confirmed, so what is
    // confirmed is what was saved.
    if (view->modified() || desc.record_id == 0) {
        // The payment stays on the card once saved, to be confirmed.
        bool shows_saved = desc.has(ADF_SHOW_SAVED);
        desc.set(ADF_SHOW_SAVED, true);
        save_card(desc, *view);
        // Put back before the test below, so that giving up there does not leave the card with the
        // changed setting.
        desc.set(ADF_SHOW_SAVED, shows_saved);
        // The outcome of the save is read from the card itself: changes still pending, or no
        // record number, mean that it did not go through, and nothing is confirmed.
        if (view->modified() || desc.record_id == 0)
            return;
    }
    (void)confirm_payment(desc, *view);
    show_confirmed(desc);
}

// A row taken from a fee changes only by its number and its interest.
void lock_fee_row(const ArchiveDesc& desc, const RecordImage& record)
{
    FieldGrid* grid = rows_grid(desc);
    if (!grid || GRGetCurrentFieldIndex(grid) < 0)
        return;
    PaymentFees rows = read_page<PaymentFees>(record).value_or(PaymentFees{});
    auto row = static_cast<size_t>(GRGetCurrentRow(grid));
    // The field index runs through the cells row by row, so the remainder is the column counted
    // from 0, while the field constants count from 1. With five fields to a row, index 12 would be
    // column 2, the field numbered 3.
    int32_t column = GRGetCurrentFieldIndex(grid) % PaymentFeeRows::fields_per_row;
    bool open_column = column == PaymentFeeRows::fee_number - 1 || column == PaymentFeeRows::interest - 1;
    // A line without a fee number was not taken from a fee, so all its columns stay open. The lock
    // is set at each move of the caret, as it would otherwise carry over from the line just left.
    bool from_fee = row < rows.size() && rows[row].fee_number != 0;
    (void)GRSetEditLock(grid, static_cast<int16_t>(from_fee && !open_column ? msg::row_from_fee : Result{0}));
}

Result check_payment_rows(ArchiveDesc& desc, CardView& view, const RecordImage& record, Tag field,
                          int32_t cell)
{
    PaymentFees rows = read_page<PaymentFees>(record).value_or(PaymentFees{});
    Result result = 0;
    // Cells count from 1, so 0 stands for no cell and there is no row to look up.
    if (field == PaymentFeeRows::tags::fee_number && cell > 0) {
        std::optional<Payment> payment = read_page<Payment>(view, first_page);
        // Taking 1 off first keeps the last cell of a row in that row: with five fields, cell 5
        // gives row 0 and cell 6 gives row 1.
        auto row = static_cast<size_t>((cell - 1) / PaymentFeeRows::fields_per_row);
        result = payment ? fee_typed_in_row(*payment, rows, row, desc.record_id) : Result{0};
        (void)edit_page<PaymentFees>(record, [&](PaymentFees& shown) {
            shown = rows;
            return Result{0};
        });
        view.redisplay_page(second_page);
    }
    // Done for whichever field of the rows was checked, so the first page follows each change and
    // not just a new fee number.
    show_summary(view, rows);
    return result;
}

// A fee's page fills the window down to where its payment is told, at the
// foot; a payment's page is short, and its fees follow right under it.
void place_pages(const ArchiveDesc& desc, bool payment)
{
    constexpr int32_t margin = 8, header_top = 36, rows_bottom = -72, scroller = 16;
    // Negative coordinates count from the window's far edge. For a payment with a first page 200
    // high the rows start at 36 + 200 + 32 + 4 = 272; for a fee whose second page is 60 high they
    // start at -72 - 60 - 8 = -140, that is, up from the foot. The first page ends 6 above that in
    // both cases.
    int32_t top = payment ? header_top + grid_fields_height(PaymentPage::id) + 4 * margin + 4
                          : rows_bottom - grid_fields_height(FeePaymentPage::id) - margin;
    // The fees' list ends with its last row, and so does its scroll bar.
    int32_t bottom = payment ? top + grid_list_height(PaymentFeeRows::id) : rows_bottom;
    place_card_item(desc, card_page_tag(1), {margin, header_top, -margin, top - 6});
    // The right edge is at -(8 + 16 + 2) = -26, which leaves a gap of 2 before the scroll bar,
    // placed from -24 to -8.
    place_card_item(desc, card_page_tag(2), {margin, top, -(margin + scroller + 2), bottom});
    place_card_item(desc, control::vsfm, {-(margin + scroller), top, -margin, bottom});
}

// ---- The handler

class FeeCardHandler : public ArchiveCard<FeeOrPayment, FeeOrPayment, WithholdingPaymentRow>
{
public:
    CardDescription description() const override { return card_of_archive(FeeOrPayment::tag); }
    void created(ArchiveDesc& desc, Param form_data) override
    {
        // A card opens as a fee. The kind goes into the form's data as well, so that the form and
        // the card agree from the start.
        desc.kind = fee_kind;
        set_form_kind(form_data, desc.kind);
    }
    void kind_changed(ArchiveDesc& desc, int32_t kind) override
    {
        desc.kind = kind;
        set_card_control_value(desc, control::tipo, static_cast<uint32_t>(kind));
    }
    int32_t kind_of_record(ArchiveDesc& desc) override
    {
        // Whatever is not a payment counts as a fee, so a record with an unexpected kind still
        // opens with the fee's pages.
        return master(desc).kind == Kind::payment ? payment_kind : fee_kind;
    }
    int32_t kind_in_form(ArchiveDesc& desc, Param) override
    {
        std::optional<uint32_t> chosen = card_popup_choice(desc, control::tipo);
        // With no choice to be read from the popup, the kind the card already has stands.
        if (!chosen)
            return desc.kind;
        return *chosen == static_cast<uint32_t>(payment_kind) ? payment_kind : fee_kind;
    }
    void pages_ready(ArchiveDesc& desc) override
    {
        bool payment = payment_card(desc);
        desc.page_form_ids = payment
                                 ? std::array<int32_t, card_pages>{PaymentPage::id, PaymentFeeRows::id, 0, 0}
                                 : std::array<int32_t, card_pages>{FeePage::id, FeePaymentPage::id, 0, 0};
        // The confirmed mark, the two buttons and the rows' scroll bar belong to payments alone;
        // they are switched both ways because the same window serves both kinds.
        for (Tag item : {control::stpt, control::xbut, control::xbu2, control::vsfm})
            send_card_control(desc, item, payment ? WShow : WHide);
        place_pages(desc, payment);
    }
    void new_record(ArchiveDesc& desc, Param) override
    {
        // The kind can be chosen only while the record is new. record_shown disables the popup, as
        // a stored record already has the pages and rows of its kind.
        send_card_control(desc, control::tipo, WEnable | WFlagUpdate, 0, 1);
        // These flags are not part of the handler and would otherwise still be those of the
        // payment shown before.
        shown_payment_flags() = {};
        show_confirmed(desc);
    }
    void record_shown(ArchiveDesc& desc) override
    {
        send_card_control(desc, control::tipo, WEnable | WFlagUpdate, 0, 0);
        show_record(desc, false);
    }
    void duplicated(ArchiveDesc& desc) override { show_record(desc, true); }
    void form_collected(ArchiveDesc& desc) override;
    void command(ArchiveDesc& desc, Tag item, int32_t) override
    {
        if (!payment_card(desc))
            return;
        if (item == control::xbut)
            fill_payment(desc);
        else if (item == control::xbu2)
            confirm(desc);
    }
    void key(ArchiveDesc& desc, int32_t modifiers, int32_t character) override
    {
        CardKey pressed{static_cast<uint8_t>(character), static_cast<uint16_t>(modifiers)};
        CardView* view = card_view_of(desc);
        // Alt with 1 asks for a fee and Alt with 2 for a payment, under the same rule as the
        // popup: not once a record is stored.
        if (!view || desc.record_id != 0 || !(pressed.alt_with('1') || pressed.alt_with('2')))
            return;
        int kind = pressed.character == '2' ? payment_kind : fee_kind;
        // The popup and the form's data both get the new kind before the change starts, so that
        // neither still gives the old one while the pages are exchanged.
        set_card_control_value(desc, control::tipo, static_cast<uint32_t>(kind));
        set_form_kind(view->form_data(), kind);
        change_card_kind(desc, *view);
    }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        FeeOrPayment record = master(desc);
        set_notes_title(title, std::to_string(record.header.id), record.document_number.view());
    }

    Result check_cell(ArchiveDesc& desc, int page, const RecordImage& record, Tag field,
                      int32_t cell) override
    {
        CardView* view = card_view_of(desc);
        if (!view)
            return 0;
        // Fees react on their first page and payments on their rows; the fields of the other page
        // are accepted here as typed.
        if (!payment_card(desc))
            return page == first_page ? check_fee(desc, record, field) : Result{0};
        return page == second_page ? check_payment_rows(desc, *view, record, field, cell) : Result{0};
    }
    void put_defaults(ArchiveDesc& desc, int page, const RecordImage& record) override
    {
        if (page != first_page)
            return;
        // Tells an empty new card from other states, such as a copy. The number is renewed in each
        // case, while the remaining defaults would overwrite copied values and so go only to an
        // empty card.
        bool plain_new = get_card_state(desc) == card_state_new;
        if (payment_card(desc)) {
            (void)edit_page<Payment>(record, [&](Payment& payment) {
                payment_defaults(payment, plain_new);
                return Result{0};
            });
            return;
        }
        (void)edit_page<Fee>(desc, record, [&](const FeeEdit& edit) {
            edit.page.number = next_number<FeeOrPayment>();
            if (plain_new) {
                edit.page.withholding_is_final = YesNo::no;
                edit.page.installment_number = edit.page.installment_count = 1;
                edit.page.inps_managed = edit.page.inail_managed = YesNo::no;
            }
            return Result{0};
        });
    }
    void page_preset(ArchiveDesc& desc, int page, const RecordImage& record) override
    {
        if (page == first_page && !payment_card(desc))
            (void)edit_page<Fee>(desc, record, [](const FeeEdit& edit) {
                // The totals and the locks are derived from the page, so they are set again at
                // each preset instead of being relied on from an earlier one.
                compute_totals(edit.page);
                lock_contributions(edit);
                return Result{0};
            });
    }
    void caret_moved(ArchiveDesc& desc, int page, const RecordImage& record) override
    {
        if (page == second_page && payment_card(desc))
            lock_fee_row(desc, record);
    }
    Result final_check(ArchiveDesc& desc, int page, const RecordImage& record) override
    {
        if (page != first_page || payment_card(desc))
            return 0;
        // A page that cannot be read is judged as a blank fee, whose zero amounts add up, so the
        // check passes.
        return fee_is_split(read_page<Fee>(record).value_or(Fee{}));
    }

private:
    static void set_form_kind(Param form_data, int32_t kind)
    {
        // The parameter carries the address of the form's data, and the kind takes a single byte
        // in it, so a kind must fit in 0 to 255. A null parameter is ignored.
        if (form_data)
            reinterpret_cast<uint8_t*>(form_data)[control::tipo_offset] = static_cast<uint8_t>(kind);
    }
    static void show_record(ArchiveDesc& desc, bool copy)
    {
        if (payment_card(desc)) {
            show_payment(desc, copy);
            return;
        }
        show_fee(desc);
        // A fee's second page is laid out as the record itself, so the record is written there
        // whole; form_collected takes only the three payment fields back from it.
        if (CardView* view = card_view_of(desc))
            write_page(*view, second_page, master(desc));
    }
};

void FeeCardHandler::form_collected(ArchiveDesc& desc)
{
    FeeOrPayment record = card_master<FeeOrPayment>(desc);
    CardView* view = card_view_of(desc);
    if (!payment_card(desc)) {
        record.kind = Kind::fee;
        // Only these three fields are taken. The rest of that page dates from when the record was
        // shown, and copying it whole would put old values over those just collected from the
        // first page.
        if (std::optional<FeeOrPayment> paid =
                view ? read_page<FeeOrPayment>(*view, second_page) : std::nullopt) {
            record.payment_date = paid->payment_date;
            record.payment_slip_number = paid->payment_slip_number;
            record.payment_number = paid->payment_number;
        }
        set_card_master(desc, record);
        return;
    }
    record.kind = Kind::payment;
    // A stored payment keeps the flags shown on the card. A new one starts without any, unless it
    // has been marked confirmed, in which case the shown flags go with it.
    record.flags = desc.record_id != 0 || shown_payment_flags().has(Flag::confirmed) ? shown_payment_flags()
                                                                                     : FlagSet<Flag>{};
    set_card_master(desc, record);
    // The rows carry the record's number as their master. Without a view there is no page to
    // collect them from, and those on the card are left as they are.
    if (view)
        (void)set_card_rows<WithholdingPaymentRow>(
            desc, stored_rows(record.header.id,
                              read_page<PaymentFees>(*view, second_page).value_or(PaymentFees{})));
}

} // namespace

const CardMaker declared_card::fee_card = made_card<FeeCardHandler>;

} // namespace velto
