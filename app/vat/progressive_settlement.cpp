/*
 * Works out a period's VAT settlement from the registers' running progressives, prints it, and on
 * a final run moves the period's figures on so the next period can start. The window's page
 * becomes the options; the result is then printed either as register pages or as the periodic
 * declaration, whose model can also be stored. A provisional run leaves the working out to the
 * general settlement, while a final one reads the progressives and the deferred VAT kept in the
 * company status. Books are updated after printing, once the user agrees, and never for a
 * declaration. The update takes away just what the result held, so the same result must serve the
 * printing and the turnover.
 */
#include "app/vat/progressive_settlement.h"

#include "app/account_reports/general_journal.h"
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
#include "app/vat/register_print.h"
#include "app/vat/settlement_page.h"
#include "app/vat/vat_models.h"
#include "app/vat/vat_status.h"
#include "business/charges.h"
#include "database/db.h"
#include "records/resale_purchases.h"
#include "records/vat_register_summary.h"
#include "resources/account_reports/print_options.h"
#include "resources/vat/progressive_settlement.h"
#include "resources/vat/settlement.h"

#include <cstring>
#include <optional>

namespace velto {

namespace {

// One tag serves for the print run, the line in the print journal and the window's registration,
// so the three stay tied to the same command.
constexpr Tag progressive_command("LIPE");
constexpr Tag summary_context("REPI");

using RegisterKind = VatRegister::Kind;

// A zero that carries the working currency's decimals, for amounts that are printed or added up
// without any figure having been put in them.
Amount zero()
{
    return Amount(0, company_settings().working_amount_decimals());
}

// The registers come in the order of their code key. That order decides which ventilation register
// counts as the first when the takings are handed out.
Result all_registers(std::vector<VatRegister>& out)
{
    return db::each<VatRegister>(VatRegister::by_code.number,
                                 [&](const VatRegister& reg) { out.push_back(reg); });
}

// The running progressives only: a stored settlement's records keep what it settled.
template <class Visit>
Result for_each_progressive(Visit visit)
{
    // Walks the whole summary table, all registers and VAT codes together; a caller that wants one
    // register has to filter by its code.
    return db::each<VatRegisterSummary>(
        VatRegisterSummary::by_settlement_number_vat_register_code_vat_code.number,
        [&](const VatRegisterSummary& summary) {
            if (summary.settlement_number == 0)
                visit(summary);
        });
}

// A register's VAT from its progressives; the takings of the first ventilation
// register are those of the status, still to be spread.
Result register_from_progressives(const VatRegister& reg, bool& takings_taken, RegisterVat& out)
{
    // The table is walked again for each register. The annual pairs stay out because `add` is
    // called without `with_year`: a settlement concerns the period alone.
    RegisterSummaries sums(reg);
    TRY(for_each_progressive([&](const VatRegisterSummary& s) {
        if (s.vat_register_code == reg.code)
            sums.add(s);
    }));
    // `takings_taken` is shared by the calls for all the registers. The status holds a single
    // takings figure for the company, so giving it to a second ventilation register would count it
    // twice.
    if (reg.kind == RegisterKind::ventilated_takings && !takings_taken) {
        // The takings have to be set before `sum()`, which takes the intra-EU, self-invoice and
        // out-of-scope amounts out of the taxable figure.
        sums.set_taxable(working_half(company_state().status.takings_to_ventilate));
        takings_taken = true;
    }
    out = sums.sum();
    return 0;
}

// The purchases for resale that the final register prints have added up, by VAT code.
Result progressive_resale_purchases(std::vector<business::ResalePurchase>& out)
{
    VatCodes codes;
    TRY(db::each<ResalePurchases>(
        ResalePurchases::by_vat_code_settlement_number.number, [&](const ResalePurchases& stored) {
            // As with the register summaries, number 0 marks the running record; any other number
            // belongs to a stored settlement and would add purchases already settled.
            if (stored.settlement_number != 0)
                return;
            std::string code(stored.vat_code.view());
            out.push_back({code, working_half(stored.taxable), codes.rate(code), zero()});
        }));
    // `rate()` hands back a plain percentage and can't report a failed read, so the failure is
    // collected in `codes` and returned here. Without this check, purchases with a wrong rate
    // would pass as good.
    return codes.error();
}

} // namespace

// The one date to which all registers were last printed. With differing dates it gives a null date
// and the message number; with no registers at all it gives a null date and success, so callers
// must test the date as well as the result.
Result common_printed_date(DayNumber& out)
{
    std::optional<DayNumber> common;
    std::vector<VatRegister> registers;
    TRY(all_registers(registers));
    for (const VatRegister& reg : registers) {
        // Comparing with the register just before is enough, since all the earlier ones were
        // equal. With 31 March, 31 March and 30 April the third comparison fails. A register
        // without a printed date takes part too, and so differs from a printed one.
        if (common && *common != reg.last_printed_date) {
            out = DayNumber{};
            return msg::registers_printed_apart;
        }
        common = reg.last_printed_date;
    }
    out = common.value_or(DayNumber{});
    return 0;
}

// Fills the same structure as the reading of the journal does, but from the progressives.
// `ordinary` and `intra_eu` stay empty, because the sums here are by register and not by VAT code.
Result progressive_period_vat(PeriodVat& out)
{
    out = PeriodVat{};
    bool takings_taken = false;
    std::vector<VatRegister> registers;
    TRY(all_registers(registers));
    for (const VatRegister& reg : registers) {
        // The new element is filled in place, and the reference is used up within the call, before
        // a later `emplace_back` can move the vector's elements.
        TRY(register_from_progressives(reg, takings_taken, out.registers.emplace_back()));
        if (reg.kind == RegisterKind::ventilated_takings)
            out.takings_to_ventilate = out.registers.back().taxable;
    }
    // Covers the company without a ventilation register too: the amount left by the reset at the
    // top is replaced by a zero at the working decimals.
    if (out.takings_to_ventilate.is_zero())
        out.takings_to_ventilate = zero();
    return progressive_resale_purchases(out.purchases);
}

// `options` is changed, not just read: the source and activity flags are forced, and a final run
// may replace the end date. The caller must go on with the changed options, as the printing and
// the update rely on that date. `step` is called in the provisional case alone.
Result work_out_progressive_settlement(ProgressiveSettlementOptions& options, SettlementResult& out,
                                       const std::function<bool(int32_t)>& step)
{
    SettlementOptions& settlement = options.settlement;
    settlement.from_progressives = true;
    settlement.one_activity = false;
    if (!settlement.final_settlement)
        return work_out_settlement(settlement, out, step);
    // Must come before the progressives are read, because the takings to ventilate are taken from
    // this local copy of the status, as are the deferred amounts below.
    refresh_local_status();
    // Final, the period is what the registers' final prints have covered.
    DayNumber printed;
    TRY(common_printed_date(printed));
    // A null date means there is no printed date to go by, and the end date asked for stands.
    if (!printed.is_null())
        settlement.to = printed;
    TRY(progressive_period_vat(out.period));
    const SystemStatus& status = company_state().status;
    Amount z = zero();
    out.sales_deferred = working_half(status.sales_deferred_vat_registered);
    out.sales_deferred_due = working_half(status.sales_deferred_vat_due);
    out.purchase_deferred = working_half(status.purchase_deferred_vat_registered);
    out.purchase_deferred_due = working_half(status.purchase_deferred_vat_due);
    // The deferred figures come from the status, but no cash-accounting amounts are read on this
    // path. They are set to zero explicitly so that they have the working decimals.
    out.sales_cash = out.sales_cash_due = out.purchase_cash = out.purchase_cash_due = z;
    finish_settlement(settlement, out);
    return 0;
}

// Turns the worked-out figures into the periodic model without reading the journal or the
// registers again. Fields that the settlement has no figure for are set to zero or to no, so
// nothing in the model is left unset.
VatReturn declaration_of(const SettlementOptions& options, const SettlementResult& result)
{
    const business::SettlementFigures& f = result.figures;
    const Company& company = company_state().company;
    VatReturn model{};
    model.tax_code.assign_cut(company.tax_code.view());
    model.vat_number.assign_cut(company.vat_number.view());
    if (company.natural_person == YesNo::yes) {
        model.surname.assign_cut(company.surname.view());
        model.first_name.assign_cut(company.first_name.view());
    } else {
        model.company_name.assign_cut(company.name.view());
    }
    model.currency = VatReturn::Currency::euro;
    model.payment_currency = VatReturn::PaymentCurrency::euro;
    model.second_amount_currency = VatReturn::SecondAmountCurrency::euro;
    model.declarant_flags.fill(YesNo::no);
    model.group_declaration = YesNo::no;
    model.payment_flags.fill(YesNo::no);
    model.prepared_by_taxpayer = model.prepared_by_transmitter = model.signed_by_intermediary = YesNo::no;
    model.intermediary_flags.fill(YesNo::no);
    model.is_signed = YesNo::yes;
    // The period follows from the end date and the company's periodicity. Whichever of month and
    // quarter the period lacks goes into the model as 0.
    business::VatPeriod period =
        business::get_vat_period(options.to, company.vat_periodicity == Company::VatPeriodicity::monthly);
    model.year = static_cast<int16_t>(options.to.date().year);
    model.month = static_cast<int16_t>(period.month.value_or(0));
    model.quarter = static_cast<int16_t>(period.quarter.value_or(0));
    Amount z = zero();
    model.sales = f.sales_taxable;
    model.intra_eu_sales = f.sales_eu_taxable;
    model.purchases = f.purchase_taxable;
    model.intra_eu_purchases = f.purchase_eu_taxable;
    model.gold_silver_taxable = model.gold_silver_vat = z;
    model.vat_payable = f.vat_due;
    model.vat_deducted = f.vat_deducted;
    model.vat_debit = f.vat_debit;
    model.vat_credit = f.vat_credit;
    model.credit_used_for_other_taxes = f.credit_used_for_taxes + z; // at the working scale
    model.credit_adjustment = model.capital_goods_sales = model.capital_goods_purchases = z;
    model.previous_period_debit = f.previous_debit;
    model.previous_period_credit = f.previous_credit;
    model.previous_year_credit = f.previous_year_credit;
    model.total_vat_due = f.total_due;
    model.total_vat_credit = f.total_credit;
    model.special_credits = z;
    model.interest = f.interest;
    model.advance_paid = f.advance_paid;
    model.amount_to_pay = f.to_pay;
    model.amount_paid = f.paid;
    return model;
}

namespace {

// The period's progressives go into the year's, in one transaction.
Result turn_over_progressives()
{
    // The records are gathered before any is written, so the walk doesn't run over a table that is
    // being changed under it.
    std::vector<VatRegisterSummary> progressives;
    TRY(for_each_progressive([&](const VatRegisterSummary& s) { progressives.push_back(s); }));
    db::Transaction transaction;
    for (VatRegisterSummary& s : progressives) {
        const std::pair<AmountPair VatRegisterSummary::*, AmountPair VatRegisterSummary::*> pairs[] = {
            {&VatRegisterSummary::taxable, &VatRegisterSummary::year_taxable},
            {&VatRegisterSummary::vat, &VatRegisterSummary::year_vat},
            {&VatRegisterSummary::non_deductible_vat, &VatRegisterSummary::year_non_deductible_vat},
            {&VatRegisterSummary::intra_eu_taxable, &VatRegisterSummary::year_intra_eu_taxable},
            {&VatRegisterSummary::eu_self_invoice_taxable, &VatRegisterSummary::year_eu_self_invoice_taxable},
            {&VatRegisterSummary::out_of_scope_taxable, &VatRegisterSummary::year_out_of_scope_taxable},
        };
        // Both currencies are moved, not just the working half, so the pair stays whole. A period
        // amount of 100 with 300 in the year leaves 400 in the year and 0 in the period.
        for (const auto& [period, year] : pairs) {
            (s.*year).lire += (s.*period).lire;
            (s.*year).euro += (s.*period).euro;
            // Adding and clearing happen on the same record and are written together. A second
            // turnover with nothing new in between would therefore add zero.
            s.*period = AmountPair{};
        }
        // A failed write is recorded and ends the loop before `commit` is reached, so the turnover
        // is not committed in part.
        if (Result written = db::put(s, s.header.id); failed(written)) {
            (void)VDXAdd_Internal_Err(VatRegisterSummary::tag, written, 0, summary_context.text().c_str());
            return written;
        }
    }
    return transaction.commit();
}

// What the status keeps, on its copy as the server holds it now: the period
// fields lose what this settlement took, and keep what came in meanwhile.
void move_status_on(SystemStatus& status, const ProgressiveSettlementOptions& options,
                    const SettlementResult& result)
{
    // Amounts that can grow while the settlement prints are subtracted, not cleared: with 500
    // settled and 80 come in since, 580 less 500 leaves 80. The carried credit and the offset used
    // in settlements are set outright, because the figures already hold their new totals.
    const business::SettlementFigures& f = result.figures;
    working_half(status.vat_period_credit) = f.carried_credit;
    working_half(status.vat_offset_used_for_taxes) += options.settlement.credit_used;
    working_half(status.vat_offset_used_in_settlements) = f.offset_used_in_settlements;
    for (const RegisterVat& reg : result.period.registers) {
        if (reg.record.kind != RegisterKind::ventilated_takings)
            continue;
        working_half(status.ventilated_takings) += result.period.takings_to_ventilate;
        working_half(status.takings_to_ventilate) -= result.period.takings_to_ventilate;
        working_half(status.ventilated_vat) += result.ventilated_vat;
        // The takings and the ventilated VAT are totals of the period, not of one register, so
        // they move once however many ventilation registers there are.
        break;
    }
    status.last_vat_settlement_date = options.settlement.to;
    // With 100 registered and 30 of it due, 70 goes to pending, while the registered and due
    // fields drop by 100 and 30. The purchase side works the same way.
    working_half(status.sales_deferred_vat_pending) += result.sales_deferred - result.sales_deferred_due;
    working_half(status.sales_deferred_vat_registered) -= result.sales_deferred;
    working_half(status.sales_deferred_vat_due) -= result.sales_deferred_due;
    working_half(status.purchase_deferred_vat_pending) +=
        result.purchase_deferred - result.purchase_deferred_due;
    working_half(status.purchase_deferred_vat_registered) -= result.purchase_deferred;
    working_half(status.purchase_deferred_vat_due) -= result.purchase_deferred_due;
}

} // namespace

// The second half of a final settlement, to be called with the very options and result that were
// printed. If the status can't be updated, the progressives are left as they are.
Result turn_over_period(const ProgressiveSettlementOptions& options, const SettlementResult& result)
{
    TRY(update_status([&](SystemStatus& status) { move_status_on(status, options, result); }));
    return turn_over_progressives();
}

namespace {

// The settlement into the register, its pages numbered on from the register's.
bool print_into_register(PrintRun& run, const ProgressiveSettlementOptions& options,
                         const SettlementResult& result, const VatRegister& reg)
{
    (void)RPSetPageNumber(run.job(), reg.last_printed_page + 1);
    return print_settlement_pages(run, options.settlement, result, &reg);
}

// Gives true only when both pages were printed. The bands for the second heading are set after the
// page break, so that the first page keeps its own.
bool print_declaration(PrintRun& run, const VatReturn& model)
{
    using Sections = PeriodicVatModel::sections;
    (void)run.heading(Sections::heading);
    PeriodicModelPage first{};
    PeriodicModelSecondPage second{};
    fill_periodic_pages(model, first, second);
    if (!run.print(Sections::first_page, first) || failed(run.new_page()))
        return false;
    (void)RPSetJobBands(run.job(), static_cast<int32_t>(Sections::second_heading.value), -1);
    return run.print(Sections::second_page, second);
}

// An answer of 0 is the go-ahead; anything else leaves the model unstored. A failed store is
// reported here and doesn't change the outcome of the run.
void offer_to_store(const VatReturn& model)
{
    if (ask_text(report_text(text::store_vat_model), buttons::no_yes) != 0)
        return;
    if (Result stored = add_vat_model(model); failed(stored))
        report_generic_error(stored);
}

} // namespace

// Takes its own copy of the options, since the working out may move the end date. The result is 0
// also when the user declines the update, so success does not mean that the books were changed.
Result run_progressive_settlement(ProgressiveSettlementOptions options)
{
    std::optional<VatRegister> reg = register_to_print(options.register_number);
    if (!reg)
        return -1;
    // Final, the registers must have been printed to one date before anything is asked.
    DayNumber printed;
    if (Result apart = options.settlement.final_settlement ? common_printed_date(printed) : Result{0};
        failed(apart)) {
        (void)show_numbered_message(apart);
        return apart;
    }
    SettlementResult result;
    Result worked = 0;
    bool stopped = false, to_paper = false, model_built = false;
    int32_t last_page = 0;
    VatReturn model{};
    {
        // The run has a block of its own so that it is over before any message or question comes
        // up. What is needed later, such as the last page and whether it went to paper, is copied
        // out first.
        PrintRun run({.busy = progressive_command,
                      .report = progressive_command,
                      .layout = options.declaration ? PeriodicVatModel::id : register_settlement_layout(),
                      .count = get_record_count(VatRegister::tag)});
        if (!run)
            return run.result();
        to_paper = run.updates_books();
        worked = work_out_progressive_settlement(options, result, [&](int32_t position) {
            run.step(position);
            return !run.stop_asked();
        });
        // Stays false unless the working out succeeded and all the pages were printed. From it
        // follow `stopped` and, for a declaration, whether there is a model to store.
        bool whole = false;
        if (succeeded(worked)) {
            if (options.declaration) {
                model = declaration_of(options.settlement, result);
                whole = print_declaration(run, model);
                model_built = whole;
            } else {
                whole = print_into_register(run, options, result, *reg);
            }
        }
        // Read before `finish()`, while the job still stands on the last page printed; the
        // register takes this number over if the update goes ahead.
        last_page = run.job().page_number;
        Result finished = run.finish();
        stopped = !whole || failed(finished) || run.stopped();
    }
    // A stop asked by the user is no error to show, but it still ends the run below, before
    // anything is stored or updated.
    if (failed(worked) && worked != print_stopped)
        (void)show_numbered_message(worked);
    if (failed(worked))
        return worked;
    if (options.store_model && model_built)
        offer_to_store(model);
    const SettlementOptions& s = options.settlement;
    // The question comes last in the chain, so the user is asked only when a final, complete
    // register print may update the books. Changing the order would put the question in cases
    // where the answer can't count.
    bool updated = s.final_settlement && !stopped && !options.declaration &&
                   is_final_update_allowed(!to_paper) &&
                   ask_text(report_text(text::progressive_settlement_update), buttons::no_yes) == 0;
    Result stored = 0;
    if (updated) {
        // The page number goes first: if it can't be noted, the period is not turned over and its
        // figures remain to be settled.
        stored = note_settlement_last_page(reg->header.id, last_page);
        if (succeeded(stored))
            stored = turn_over_period(options, result);
        if (failed(stored))
            report_generic_error(stored);
    }
    // Written for provisional, stopped and declined runs as well. The update flag is true only if
    // the user agreed and the whole update succeeded.
    journal_print(progressive_command, updated && succeeded(stored), settlement_from(s).count(), s.to.count(),
                  stopped);
    return stored;
}

namespace {

namespace form_items = item::progressive_settlement;

// Reads the page and the buttons into options. Storing the model counts only with the declaration
// chosen, whatever its box says, and a register number of 0 or less becomes 1.
ProgressiveSettlementOptions options_of(FormRecord* form)
{
    ProgressiveSettlementPageBuffer page{};
    (void)read_grid(form, form_items::fm01, page);
    SettlementOptions settlement{
        .keep_decimals = (control_value(form, form_items::arro) & form_items::arro_bit) != 0,
        .final_settlement = control_value(form, form_items::tist) == form_items::defi_bit,
        .deduct_advance = (control_value(form, form_items::elem) & form_items::elem_bit) != 0,
        .description = page.description,
        .last_settlement = page.last_settlement,
        .to = page.to_date,
        .credit_used = page.credit_used,
        .from_progressives = true};
    bool declaration = control_value(form, form_items::qstm) == form_items::qstm_lpdi;
    return {.settlement = settlement,
            .declaration = declaration,
            .store_model = declaration && (control_value(form, form_items::genf) & form_items::genf_bit) != 0,
            .register_number = page.register_number > 0 ? page.register_number : 1};
}

// The end may be the last settlement's own day: final, the registers' printed date replaces it.
Result check_page(FieldGrid* grid, uint8_t* record, Tag, int32_t operation, Param, int32_t)
{
    return check_settlement_page<ProgressiveSettlementPageBuffer>(
        cell_page(grid, record), operation, false,
        [](ProgressiveSettlementPageBuffer& page) { page.register_number = 1; });
}

// The window opens on the choices that change nothing in the books: the settlement, provisional,
// with the decimals kept. `options_of` reads these same controls back.
void settlement_shown(WindowId window, FormRecord* form)
{
    set_control_value(window, form, form_items::qstm, form_items::qstm_lplq);
    set_control_value(window, form, form_items::tist, form_items::prov_bit);
    set_control_value(window, form, form_items::arro, form_items::arro_bit);
    // Only a register's own heading names the register the settlement is printed on.
    set_grid_field_available(window, form, ProgressiveSettlementPage::register_number,
                             prints_register_headings());
}

// After the run the page is read again and its status figures are proposed afresh, because a final
// run may have moved them. Without this, the window would go on showing those of the period just
// settled.
void settle_from_window(FormRecord* form, const business::SelectionFilter*)
{
    (void)run_progressive_settlement(options_of(form));
    ProgressiveSettlementPageBuffer page{};
    (void)read_grid(form, form_items::fm01, page);
    propose_settlement_status(page);
    show_grid(form, form_items::fm01, page);
}

} // namespace

void register_progressive_settlement_window()
{
    register_accounting_print_window({.tag = progressive_command,
                                      .member = progressive_settlement_member,
                                      .window = window::progressive_settlement,
                                      .grid_check = check_page,
                                      .caret_field = ProgressiveSettlementPage::to_date,
                                      .shown = settlement_shown,
                                      .run = settle_from_window});
}

} // namespace velto
