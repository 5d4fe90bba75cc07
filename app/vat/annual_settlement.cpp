#include "app/vat/annual_settlement.h"

#include "app/account_reports/general_journal.h"
#include "app/account_reports/print_options.h"
#include "app/account_reports/report_texts.h"
#include "app/print/print_run.h"
#include "app/print/register_heading.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/counters.h"
#include "app/shell/form_controls.h"
#include "app/shell/grid_fields.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "app/vat/register_print.h"
#include "app/vat/settlement_sections.h"
#include "app/vat/vat_status.h"
#include "app/vat/vat_year.h"
#include "database/db.h"
#include "platform/host/desktop.h"
#include "platform/host/events.h"
#include "records/resale_purchases.h"
#include "records/vat_register_summary.h"
#include "resources/account_reports/print_options.h"
#include "resources/vat/annual_settlement.h"
#include "resources/vat/settlement.h"

#include <optional>

namespace velto {

namespace {

constexpr Tag annual_command("LIAN");
constexpr Tag purchases_context("ZRIC"), delete_context("KIPI"), summary_context("REPI");

using Sections = AnnualSettlementReport::sections;
using RegisterKind = VatRegister::Kind;

// The wide sheets have the same sections under the same tags and the same heading.
static_assert(WideAnnualSettlementReport::sections::heading == Sections::heading &&
              WideAnnualSettlementReport::sections::register_line == Sections::register_line &&
              WideAnnualSettlementReport::sections::detail == Sections::detail &&
              WideAnnualSettlementReport::sections::annual_credit == Sections::annual_credit &&
              WideAnnualSettlementReport::sections::ventilation_heading == Sections::ventilation_heading &&
              WideAnnualSettlementReport::sections::ventilation_line == Sections::ventilation_line &&
              WideAnnualSettlementReport::sections::ventilation_footer == Sections::ventilation_footer);
static_assert(sizeof(WideAnnualSettlementReportHeading) == sizeof(AnnualSettlementReportHeading));

int32_t annual_layout()
{
    using Options = ProgramConfig::FiscalPrintOptions;
    return program_config().fiscal_print_options.has(Options::portrait_fiscal_prints)
               ? AnnualSettlementReport::id
               : WideAnnualSettlementReport::id;
}

Amount zero()
{
    return Amount(0, company_settings().working_amount_decimals());
}

DayNumber year_end(int year)
{
    return DayNumber::from_date(31, 12, year).value_or(DayNumber{});
}

bool of_the_year(const VatRegisterSummary& s, int16_t year)
{
    return s.settlement_number != 0 && s.vat_year == year;
}

bool counts(const VatRegisterSummary& s, int16_t year, bool progressive)
{
    return progressive ? s.settlement_number == 0 : of_the_year(s, year);
}

bool counts(const ResalePurchases& p, int16_t year, bool progressive)
{
    return progressive ? p.settlement_number == 0 : p.settlement_number != 0 && p.vat_year == year;
}

// The purchases for resale that count, each record on its own.
Result resale_purchases(int16_t year, bool progressive, std::vector<business::ResalePurchase>& out)
{
    VatCodes codes;
    TRY(db::each<ResalePurchases>(
        ResalePurchases::by_vat_code_settlement_number.number, [&](const ResalePurchases& stored) {
            if (!counts(stored, year, progressive))
                return;
            std::string code(stored.vat_code.view());
            out.push_back({code, working_half(stored.taxable), codes.rate(code), zero()});
        }));
    return codes.error();
}

} // namespace

Result work_out_annual_settlement(AnnualSettlementResult& out, bool progressive)
{
    refresh_local_status();
    const SystemStatus& status = company_state().status;
    out = AnnualSettlementResult{};
    out.year = status.vat_year;
    Amount z = zero();
    out.takings = out.ventilated_vat = z;
    std::vector<VatRegisterSummary> summaries;
    TRY(db::each<VatRegisterSummary>(1, [&](const VatRegisterSummary& s) {
        if (counts(s, out.year, progressive))
            summaries.push_back(s);
    }));
    bool takings_taken = false;
    TRY(db::each<VatRegister>(VatRegister::by_code.number, [&](const VatRegister& reg) {
        // A progressive holds the year in two parts: what settlements from the
        // progressives turned over into its annual pairs, and what is still in its period pairs.
        RegisterSummaries sums(reg);
        for (const VatRegisterSummary& s : summaries)
            if (s.vat_register_code == reg.code)
                sums.add(s, progressive);
        if (reg.kind == RegisterKind::ventilated_takings && !takings_taken) {
            out.takings = working_half(status.ventilated_takings);
            sums.set_taxable(out.takings);
            takings_taken = true;
        }
        out.registers.push_back(sums.sum());
    }));
    // The year's takings spread over the year's purchases for resale.
    std::vector<business::ResalePurchase> purchases;
    TRY(resale_purchases(out.year, progressive, purchases));
    out.ventilation = business::ventilate_takings(company_settings(), purchases, out.takings);
    for (RegisterVat& r : out.registers)
        if (r.record.kind == RegisterKind::ventilated_takings) {
            r.vat = out.ventilation.vat;
            r.taxable -= out.ventilation.vat;
            out.ventilated_vat = out.ventilation.vat;
        }
    out.sales_deferred_pending = working_half(status.sales_deferred_vat_pending);
    out.purchase_deferred_pending = working_half(status.purchase_deferred_vat_pending);
    out.annual_credit = working_half(status.vat_annual_credit);
    return 0;
}

namespace {

// The state of the next VAT year becomes the current one's.
void open_next_year(SystemStatus& status)
{
    const std::pair<AmountPair SystemStatus::*, AmountPair SystemStatus::*> pairs[] = {
        {&SystemStatus::vat_annual_credit, &SystemStatus::next_year_vat_annual_credit},
        {&SystemStatus::ventilated_takings, &SystemStatus::next_year_ventilated_takings},
        {&SystemStatus::sales_deferred_vat_pending, &SystemStatus::next_year_sales_deferred_vat_pending},
        {&SystemStatus::purchase_deferred_vat_pending,
         &SystemStatus::next_year_purchase_deferred_vat_pending},
    };
    for (const auto& [current, next] : pairs) {
        status.*current = status.*next;
        status.*next = AmountPair{};
    }
    status.vat_settlement_progressive = status.next_year_vat_settlement_progressive;
    status.next_year_vat_settlement_progressive = 0;
    ++status.vat_year;
    status.last_asset_number = status.next_year_last_asset_number;
    status.next_year_last_asset_number = 0;
}

void reported(Result failure, Tag archive, Tag context)
{
    if (!failed(failure))
        return;
    (void)VDXAdd_Internal_Err(archive, failure, 0, context.text().c_str());
    report_generic_error(failure);
}

// The closed year's purchases for resale go, and the progressives of the
// register print too: they carry no year, and would stay in the next year's ventilation.
void delete_year_details(int16_t year)
{
    std::vector<int32_t> purchases, summaries;
    std::vector<VatRegisterSummary> progressives;
    Result read = db::each<ResalePurchases>(1, [&](const ResalePurchases& p) {
        if (p.vat_year == year || p.settlement_number == 0)
            purchases.push_back(p.header.id);
    });
    if (succeeded(read))
        read = db::each<VatRegisterSummary>(1, [&](const VatRegisterSummary& s) {
            if (of_the_year(s, year))
                summaries.push_back(s.header.id);
            else if (s.settlement_number == 0)
                progressives.push_back(s);
        });
    // Half a list read would leave the rest in the next year's figures.
    if (failed(read)) {
        report_generic_error(read);
        return;
    }
    db::Transaction transaction;
    for (int32_t id : purchases)
        reported(VDXDeleteArc(ResalePurchases::tag, id), ResalePurchases::tag, purchases_context);
    for (int32_t id : summaries)
        reported(VDXDeleteArc(VatRegisterSummary::tag, id), VatRegisterSummary::tag, delete_context);
    // A progressive keeps its key and starts the year with nothing.
    for (VatRegisterSummary& s : progressives) {
        VatRegisterSummary cleared{};
        cleared.header = s.header;
        cleared.vat_register_code = s.vat_register_code;
        cleared.vat_code = s.vat_code;
        cleared.settlement_number = 0;
        cleared.vat_year = s.vat_year;
        cleared.deferred_vat = s.deferred_vat;
        cleared.reverse_charge_taxable = s.reverse_charge_taxable;
        cleared.reverse_charge_self_invoice_taxable = s.reverse_charge_self_invoice_taxable;
        cleared.cash_accounting_vat = s.cash_accounting_vat;
        cleared.split_payment_taxable = s.split_payment_taxable;
        cleared.split_payment_vat = s.split_payment_vat;
        reported(db::put(cleared, s.header.id), VatRegisterSummary::tag, summary_context);
    }
    reported(transaction.commit(), VatRegisterSummary::tag, summary_context);
}

} // namespace

Result close_vat_year(const AnnualSettlementResult& result)
{
    TRY(update_status([](SystemStatus& status) { open_next_year(status); }));
    Result rolled = roll_over_vat_year();
    delete_year_details(result.year);
    return rolled;
}

namespace {

class AnnualPrint
{
public:
    AnnualPrint(PrintRun& run, const AnnualSettlementOptions& options, const AnnualSettlementResult& result)
        : run_(run), options_(options), result_(result)
    {}

    bool print()
    {
        run_.edit<AnnualSettlementReportHeading>(Sections::heading, [&](AnnualSettlementReportHeading& h) {
            h.title.assign_cut(options_.description.view());
            h.year_text.assign_cut(report_text(text::annual_year_word) + " " + std::to_string(result_.year));
        });
        return ventilation() && registers() && deferred() && credit();
    }

private:
    bool ventilation()
    {
        if (result_.takings.is_zero())
            return true;
        return print_ventilation<Sections>(run_, result_.ventilation, result_.ventilation.vat);
    }
    bool registers()
    {
        for (const RegisterVat& reg : result_.registers)
            if (!reg.vat.is_zero() && !print_register_line<Sections>(run_, reg))
                return false;
        return true;
    }
    bool detail(TextKey text, const Amount& amount)
    {
        return amount.is_zero() || print_detail_line<Sections>(run_, report_text(text), amount);
    }
    bool deferred()
    {
        return detail(text::sales_deferred_text, result_.sales_deferred_pending) &&
               detail(text::purchase_deferred_text, result_.purchase_deferred_pending);
    }
    bool credit()
    {
        return run_.print(Sections::annual_credit, AnnualCreditLine{.annual_credit = result_.annual_credit});
    }

    PrintRun& run_;
    const AnnualSettlementOptions& options_;
    const AnnualSettlementResult& result_;
};

Result registers_printed_to(DayNumber day, bool& all)
{
    all = true;
    return db::each<VatRegister>(VatRegister::by_code.number, [&](const VatRegister& reg) {
        all = reg.last_printed_date == day;
        return all;
    });
}

// Registers not printed to the year end, or December not settled: a warning,
// after which only the forced mode closes the year.
bool may_go_on(bool& reprint)
{
    const SystemStatus& status = company_state().status;
    DayNumber end = year_end(status.vat_year);
    std::optional<TextKey> warning;
    bool printed_to_end = true;
    if (Result read = registers_printed_to(end, printed_to_end); failed(read)) {
        report_generic_error(read);
        return false;
    }
    if (!printed_to_end)
        warning = text::registers_not_at_year_end;
    else if (status.last_vat_settlement_date < end)
        warning = text::december_not_settled;
    if (!warning)
        return true;
    reprint = true;
    return ask_text(report_text(*warning), buttons::accept) == 0;
}

// Ctrl held as the destination is chosen offers the year from the register
// print's progressives alone, whatever their year.
bool progressive_mode_chosen()
{
    uint16_t held = host::desktop() ? host::desktop()->modifier_word() : 0;
    return (held & host::mod_ctrl) &&
           ask_text(report_text(text::annual_from_progressives), buttons::no_yes) == 0;
}

} // namespace

Result run_annual_settlement(const AnnualSettlementOptions& options)
{
    std::optional<VatRegister> reg = register_to_print(options.register_number);
    if (!reg)
        return -1;
    refresh_local_status();
    bool reprint = false;
    if (!may_go_on(reprint))
        return -1;
    AnnualSettlementResult result;
    bool stopped = false;
    int32_t last_page = 0;
    {
        PrintRun run({.busy = annual_command,
                      .report = annual_command,
                      .layout = annual_layout(),
                      .count = get_record_count(VatRegister::tag)});
        if (!run)
            return run.result();
        bool progressive = progressive_mode_chosen();
        if (!run.updates_books())
            reprint = true;
        (void)RPSetPageNumber(run.job(), reg->last_printed_page + 1);
        (void)run.heading(Sections::heading);
        Result worked = work_out_annual_settlement(result, progressive);
        bool whole = succeeded(worked) && AnnualPrint(run, options, result).print();
        last_page = run.job().page_number;
        Result finished = run.finish();
        stopped = !whole || failed(finished) || run.stopped();
    }
    DayNumber end = year_end(result.year);
    bool updated = !stopped && is_final_update_allowed(reprint) &&
                   ask_text(report_text(text::annual_settlement_update), buttons::no_yes) == 0;
    Result closed = 0;
    if (updated) {
        closed = note_settlement_last_page(reg->header.id, last_page);
        if (failed(closed))
            report_generic_error(closed);
        else
            closed = close_vat_year(result);
    }
    journal_print(annual_command, updated && succeeded(closed), 0, end.count(), stopped);
    return closed;
}

namespace {

namespace form_items = item::annual_settlement;

Result check_page(FieldGrid* grid, uint8_t* record, Tag, int32_t operation, Param, int32_t)
{
    if (operation != cell_record_changed)
        return 0;
    return edit_page<AnnualSettlementPageBuffer>(
        cell_page(grid, record), [](AnnualSettlementPageBuffer& page) { page.register_number = 1; });
}

// Only a register's own heading names the register the settlement is printed on.
void settlement_shown(WindowId window, FormRecord* form)
{
    set_grid_field_available(window, form, AnnualSettlementPage::register_number, prints_register_headings());
}

void settle_from_window(FormRecord* form, const business::SelectionFilter*)
{
    AnnualSettlementPageBuffer page{};
    (void)read_grid(form, form_items::fm01, page);
    (void)run_annual_settlement({.description = page.description,
                                 .register_number = page.register_number > 0 ? page.register_number : 1});
}

} // namespace

void register_annual_settlement_window()
{
    register_accounting_print_window({.tag = annual_command,
                                      .member = annual_settlement_member,
                                      .window = window::annual_settlement,
                                      .grid_check = check_page,
                                      .caret_field = AnnualSettlementPage::description,
                                      .shown = settlement_shown,
                                      .run = settle_from_window});
}

} // namespace velto
