#include "app/vat/register_print.h"

#include "app/account_reports/general_journal.h"
#include "app/account_reports/print_options.h"
#include "app/account_reports/read_once.h"
#include "app/account_reports/report_texts.h"
#include "app/print/print_run.h"
#include "app/print/print_state.h"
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
#include "app/vat/vat_status.h"
#include "database/db.h"
#include "database/print_checks.h"
#include "records/customer_supplier.h"
#include "records/deferred_vat.h"
#include "records/deferred_vat_row.h"
#include "records/record_support.h"
#include "records/resale_purchases.h"
#include "records/vat_register_summary.h"
#include "resources/account_reports/ledgers.h"
#include "resources/account_reports/print_options.h"
#include "resources/vat/vat_registers.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace velto {

namespace {

constexpr Tag register_command("REGV");
constexpr Tag summary_context("REPI"), eu_summary_context("CEPI"), purchases_context("RIIC"),
    register_context("RGRV"), settlement_page_context("RGLQ");

using Sections = VatRegisterPrint::sections;
using RegisterKind = VatRegister::Kind;

Amount zero()
{
    return Amount(0, company_settings().working_amount_decimals());
}

bool is_takings(RegisterKind kind)
{
    return kind == RegisterKind::takings || kind == RegisterKind::ventilated_takings;
}

// The note a line carries for the entry's VAT regime, shorter on upright sheets.
std::string regime_note(int regime)
{
    using Options = ProgramConfig::FiscalPrintOptions;
    bool upright = program_config().fiscal_print_options.has(Options::portrait_fiscal_prints);
    switch (static_cast<business::VatRegime>(regime)) {
    case business::VatRegime::deferred:
        return report_text(upright ? text::upright_deferred_note : text::deferred_note);
    case business::VatRegime::cash_accounting:
        return report_text(upright ? text::upright_cash_note : text::cash_note);
    case business::VatRegime::reverse_charge:
        return report_text(upright ? text::upright_reverse_charge_note : text::reverse_charge_note);
    case business::VatRegime::self_invoice:
        return report_text(text::self_invoice_note);
    default:
        return {};
    }
}

std::string read_party_name(std::string_view code, Result& failure)
{
    if (code.empty())
        return {};
    db::Found<CustomerSupplier> party = find_by_code(CustomerSupplier::by_code, code);
    failure = party.error;
    return party ? party->name.str() : std::string();
}

class RegisterPrint
{
public:
    RegisterPrint(PrintRun& run, const VatRegister& reg, const RegisterPrintOptions& options,
                  RegisterPrinted& out)
        : run_(run), reg_(reg), options_(options), out_(out)
    {}

    // False once stopped.
    bool print()
    {
        if (!entries())
            return false;
        if (reg_.kind != RegisterKind::ventilated_takings && !(summary() && deferred_vat()))
            return false;
        // A party or VAT code that did not read was printed blank.
        Result unread = failed(party_names_.error()) ? party_names_.error() : codes_.error();
        if (failed(unread))
            report_generic_error(unread);
        return succeeded(unread);
    }

private:
    // Each part of the register begins a page of its own under its heading;
    // the rest of the page before is struck out, as on a bound register.
    bool begin_part(Tag header, Tag footer)
    {
        if (page_used_ && (failed(run_.new_page(finish_rule)) || run_.stopped()))
            return false;
        page_used_ = true;
        (void)RPSetJobBands(run_.job(), static_cast<int32_t>(header.value),
                            static_cast<int32_t>(footer.value));
        run_.put(header, heading_);
        return true;
    }

    void fill_heading()
    {
        fill_register_page_heading(heading_, report_text(text::register_title), reg_, options_.from,
                                   options_.to, options_.final_print);
        heading_.added_title = options_.title;
    }

    bool entries()
    {
        fill_heading();
        (void)RPSetPageNumber(run_.job(), reg_.last_printed_page + 1);
        bool takings = is_takings(reg_.kind);
        if (!begin_part(reg_.kind == RegisterKind::ventilated_takings ? Sections::takings_heading
                                                                      : Sections::heading,
                        takings ? Sections::running_total : Tag()))
            return false;
        running_ = zero();
        show_running_total();
        if (Result read = rows_of_period(options_.from, options_.to, rows_); failed(read)) {
            report_generic_error(read);
            return false;
        }
        totals_ = {zero(), zero(), zero()};
        JournalEntry probe{};
        probe.vat_register_code = reg_.code;
        probe.registration_date = options_.from;
        auto scan = db::scan<JournalEntry>(
            JournalEntry::by_vat_register_code_registration_date_vat_protocol.number,
            key_prefix(JournalEntry::by_vat_register_code_registration_date_vat_protocol, probe, 2));
        int32_t position = 0;
        for (const JournalEntry& entry : scan.records()) {
            if (entry.vat_register_code != reg_.code || entry.registration_date > options_.to)
                break;
            if (!run_.next_row(position))
                return false;
            if (!this->entry(entry))
                return false;
        }
        if (failed(scan.error())) {
            report_generic_error(scan.error());
            return false;
        }
        if (out_.entries == 0 && !run_.print(Sections::empty))
            return false;
        // The register's own totals only when the settings ask for them.
        using Options = ProgramConfig::FiscalPrintOptions;
        if (!program_config().fiscal_print_options.has(Options::vat_register_totals))
            return true;
        totals_.total = totals_.taxable + totals_.vat;
        return run_.print(Sections::register_totals, totals_);
    }

    bool entry(const JournalEntry& entry)
    {
        ++out_.entries;
        out_.last_protocol = entry.vat_protocol;
        auto found = rows_.find(entry.header.id);
        static const std::vector<JournalRow> none;
        const std::vector<JournalRow>& rows = found == rows_.end() ? none : found->second;
        VatRegisterLine first{};
        first.registration_date = entry.registration_date;
        first.protocol = entry.vat_protocol;
        first.document_number = entry.document_number;
        first.document_date = entry.document_date;
        if (!rows.empty())
            counterpart(entry, rows.front(), first);
        if (reg_.kind == RegisterKind::ventilated_takings)
            return takings_entry(entry, rows, first);
        std::vector<VatRegisterLine> lines;
        for (size_t i = 0; i < rows.size(); ++i)
            if (is_vat_line(entry, rows[i], i == 0))
                add_line(entry, rows[i], first, lines);
        return print_lines(entry, lines);
    }

    bool is_vat_line(const JournalEntry& entry, const JournalRow& row, bool first_row) const
    {
        if (row.flags.has(JournalRow::Flags::not_in_register))
            return false;
        if (!first_row)
            return row.flags.has(JournalRow::Flags::vat_row);
        bool eu_purchase =
            entry.flags.has(JournalEntry::Flags::intra_eu) && reg_.kind == RegisterKind::purchases;
        return row.flags.has(JournalRow::Flags::vat_row) &&
               (eu_purchase || static_cast<int>(entry.vat_management) ==
                                   static_cast<int>(business::VatRegime::split_payment));
    }

    void counterpart(const JournalEntry& entry, const JournalRow& row, VatRegisterLine& line)
    {
        std::string_view code =
            reg_.kind == RegisterKind::purchases ? row.credit_account.view() : row.debit_account.view();
        const FixedCodes& fixed = company_state().fixed;
        if (entry.flags.has(JournalEntry::Flags::intra_eu) && !fixed.eu_mirror_customer_code.empty() &&
            code == fixed.eu_mirror_customer_code.view())
            code = entry.foreign_supplier_code.view();
        line.party_code.assign_cut(code);
        line.party_name.assign_cut(party_names_.get(code, read_party_name));
    }

    void add_line(const JournalEntry& entry, const JournalRow& row, const VatRegisterLine& first,
                  std::vector<VatRegisterLine>& lines)
    {
        std::string code(row.vat_code.view());
        auto same = std::find_if(lines.begin(), lines.end(),
                                 [&](const VatRegisterLine& line) { return line.vat_code.view() == code; });
        business::VatRowInput input = vat_row_input(entry, row, codes_);
        if (same != lines.end()) {
            same->taxable += row.taxable;
            same->vat += row.vat;
            same->non_deductible += business::non_deductible_of(input);
            same->foreign_taxable += row.foreign_taxable;
        } else {
            VatRegisterLine line = lines.empty() ? first : VatRegisterLine{};
            line.vat_code = row.vat_code;
            line.rate = codes_.rate(code);
            line.taxable = row.taxable;
            line.vat = row.vat;
            line.non_deductible = business::non_deductible_of(input);
            line.foreign_taxable = row.foreign_taxable;
            line.note.assign_cut(regime_note(input.regime));
            line.description = row.description;
            lines.push_back(line);
        }
        bool eu_entry = entry.flags.has(JournalEntry::Flags::intra_eu);
        VatTotalsByCode& totals = eu_entry ? out_.intra_eu : out_.ordinary;
        business::accumulate_vat_row(settings_, totals[{reg_.code.str(), code}], input);
        if (reg_.kind == RegisterKind::purchases && is_resale_account(row_account(entry, row)))
            add_resale_purchase(code, row.taxable);
    }

    void add_resale_purchase(const std::string& code, const Amount& taxable)
    {
        auto& purchases = out_.resale_purchases;
        auto found =
            std::find_if(purchases.begin(), purchases.end(), [&](const auto& p) { return p.first == code; });
        if (found == purchases.end())
            found = purchases.insert(purchases.end(), {code, zero()});
        found->second += taxable;
    }

    // An EU document shows each line's taxable amount in its own currency, and their sum.
    bool currency_line(const JournalEntry& entry, TextKey label, const Amount& foreign, const Amount& total)
    {
        VatCurrencyLine line{};
        line.label.assign_cut(report_text(label));
        line.currency.assign_cut(entry.currency_code.view());
        line.foreign = foreign;
        line.total = total;
        return run_.print(Sections::currency_line, line);
    }

    bool print_lines(const JournalEntry& entry, const std::vector<VatRegisterLine>& lines)
    {
        bool eu_entry = entry.flags.has(JournalEntry::Flags::intra_eu);
        Amount entry_total = zero(), foreign_total = zero();
        for (size_t i = 0; i < lines.size(); ++i) {
            Tag section = i == 0 ? Sections::first_line : Sections::further_line;
            if (!run_.print(section, lines[i]))
                return false;
            totals_.taxable += lines[i].taxable;
            totals_.vat += lines[i].vat;
            entry_total += lines[i].taxable + lines[i].vat;
            if (reg_.kind == RegisterKind::takings && !description_line(lines[i].description.view()))
                return false;
            if (eu_entry &&
                !currency_line(entry, text::foreign_taxable_text, lines[i].foreign_taxable, zero()))
                return false;
            foreign_total += lines[i].foreign_taxable;
        }
        if (eu_entry && !lines.empty() &&
            !currency_line(entry, text::foreign_total_text, foreign_total, entry_total))
            return false;
        bool without_total = entry.flags.has(JournalEntry::Flags::no_register_total) &&
                             !entry.flags.has(JournalEntry::Flags::no_register_total_unless);
        if (!without_total && !lines.empty() && !total_line(report_text(text::document_total), entry_total))
            return false;
        running_ += entry_total;
        show_running_total();
        return true;
    }

    // Takings to ventilate print as one line with the day's total.
    bool takings_entry(const JournalEntry&, const std::vector<JournalRow>& rows, VatRegisterLine line)
    {
        Amount total = zero();
        std::string description;
        for (const JournalRow& row : rows) {
            if (!row.flags.has(JournalRow::Flags::vat_row))
                continue;
            total += row.taxable + row.vat;
            if (description.empty())
                description = row.description.str();
        }
        line.party_name.assign_cut(description);
        line.taxable = total;
        if (!run_.print(Sections::takings_line, line))
            return false;
        totals_.taxable += total;
        running_ += total;
        show_running_total();
        return true;
    }

    bool description_line(std::string_view text)
    {
        if (text.empty())
            return true;
        VatRegisterDescription line{};
        line.description.assign_cut(text);
        return run_.print(Sections::description_line, line);
    }

    bool total_line(std::string_view label, const Amount& amount)
    {
        VatRegisterTotal line{};
        line.label.assign_cut(label);
        line.amount = amount;
        return run_.print(Sections::entry_total, line);
    }

    void show_running_total()
    {
        run_.edit<VatRegisterTotal>(Sections::running_total, [&](VatRegisterTotal& total) {
            total.label.assign_cut(report_text(text::running_total_text));
            total.amount = running_;
        });
    }

    bool summary_line(const VatCodeSummaryLine& line)
    {
        if (!run_.print(Sections::summary_line, line))
            return false;
        footer_.taxable += line.taxable;
        footer_.vat += line.vat;
        footer_.non_deductible += line.non_deductible;
        footer_.deferred += line.deferred;
        footer_.cash_vat += line.cash_vat;
        return true;
    }

    VatCodeSummaryLine zero_summary(std::string_view code, std::string_view description)
    {
        VatCodeSummaryLine line{};
        line.vat_code.assign_cut(code);
        line.description.assign_cut(description);
        line.taxable = line.vat = line.non_deductible = line.deferred = line.cash_vat = zero();
        return line;
    }

    bool special_lines(std::string_view code, const business::VatRowTotals& t)
    {
        struct Special
        {
            TextKey text;
            const Amount& taxable;
            const Amount& vat;
        };
        const Special specials[] = {
            {text::reverse_charge_line, t.reverse_charge_taxable, t.reverse_charge_vat},
            {text::reverse_charge_mirror, t.reverse_charge_causal_taxable, t.reverse_charge_causal_vat},
            {text::self_invoice_line, t.self_invoice_taxable, t.self_invoice_vat},
            {text::self_invoice_mirror, t.self_invoice_causal_taxable, t.self_invoice_causal_vat},
            {text::split_payment_line, t.split_payment_taxable, t.split_payment_vat}};
        for (const Special& special : specials) {
            if (special.taxable.is_zero() && special.vat.is_zero())
                continue;
            VatCodeSummaryLine line = zero_summary(code, report_text(special.text));
            line.taxable = special.taxable;
            line.vat = special.vat;
            if (!summary_line(line))
                return false;
        }
        return true;
    }

    // By VAT code, the special regimes apart on lines of their own.
    bool summary()
    {
        if (!begin_part(Sections::summary_heading, Tag()))
            return false;
        footer_ = zero_summary("", "");
        VatCodes& codes = codes_;
        for (const auto& [key, t] : out_.ordinary) {
            VatCodeSummaryLine line = zero_summary(key.second, "");
            line.taxable = t.taxable - t.reverse_charge_taxable - t.reverse_charge_causal_taxable -
                           t.self_invoice_taxable - t.self_invoice_causal_taxable - t.split_payment_taxable;
            line.vat = t.vat - t.reverse_charge_vat - t.reverse_charge_causal_vat - t.self_invoice_vat -
                       t.self_invoice_causal_vat;
            line.non_deductible = t.non_deductible;
            line.deferred = t.deferred_vat;
            line.cash_vat = t.cash_accounting_vat;
            if (const std::optional<VatCode>& code = codes.find(key.second))
                line.description.assign_cut(code->description.view());
            bool shown = !line.taxable.is_zero() || !line.vat.is_zero() || !line.non_deductible.is_zero() ||
                         !line.deferred.is_zero();
            if ((shown && !summary_line(line)) || !special_lines(key.second, t))
                return false;
        }
        for (const auto& [key, t] : out_.intra_eu) {
            VatCodeSummaryLine line = zero_summary(key.second, report_text(text::intra_eu_line));
            line.taxable = t.taxable + t.eu_self_invoice_taxable;
            line.vat = t.vat;
            line.non_deductible = t.non_deductible;
            line.deferred = t.deferred_vat;
            line.cash_vat = t.cash_accounting_vat;
            if (!summary_line(line))
                return false;
        }
        if (out_.ordinary.empty() && out_.intra_eu.empty() && !summary_line(zero_summary("", "")))
            return false;
        return run_.print(Sections::summary_footer, footer_);
    }

    // Earlier documents of the register whose deferred VAT falls due in the period.
    bool deferred_vat()
    {
        DeferredVatRow probe{};
        probe.payable_date = options_.from;
        VatDeferredLine footer{};
        footer.vat = zero();
        bool any = false;
        auto scan = db::scan<DeferredVatRow>(DeferredVatRow::by_payable_date.number,
                                             key_prefix(DeferredVatRow::by_payable_date, probe, 1));
        for (const DeferredVatRow& row : scan.records()) {
            if (row.payable_date > options_.to)
                break;
            db::Found<DeferredVat> doc = db::find_by_id<DeferredVat>(row.master_id);
            if (failed(doc.error)) {
                report_generic_error(doc.error);
                return false;
            }
            if (!doc || doc->vat_register_code != reg_.code)
                continue;
            if (!any && !begin_part(Sections::deferred_heading, Tag()))
                return false;
            any = true;
            VatDeferredLine line{};
            line.party_code.assign_cut(doc->party_code.view());
            line.document_number = doc->document_number;
            line.document_date = doc->document_date;
            line.vat_date = doc->vat_date;
            line.payable_date = row.payable_date;
            line.causal_code.assign_cut(row.causal_code.view());
            line.collected_number = row.document_number;
            line.vat = working_half(row.vat);
            if (!run_.print(Sections::deferred_line, line))
                return false;
            footer.vat += line.vat;
        }
        if (failed(scan.error())) {
            report_generic_error(scan.error());
            return false;
        }
        if (!any)
            return true;
        return run_.print(Sections::deferred_footer, footer);
    }

    PrintRun& run_;
    const VatRegister& reg_;
    const RegisterPrintOptions& options_;
    RegisterPrinted& out_;
    VatCodes codes_;
    ReadOnce<std::string> party_names_;
    RowsByEntry rows_;
    business::CompanySettings settings_ = company_settings();
    VatRegisterHeading heading_{};
    VatRegisterTotals totals_{};
    VatCodeSummaryLine footer_{};
    Amount running_;
    bool page_used_ = false;
};

// The warnings before a final print; the user may go on, and then nothing is updated.
bool final_print_may_go_on(const RegisterPrintOptions& options, const VatRegister& reg, bool& reprint)
{
    int vat_year = company_state().status.vat_year;
    std::optional<TextKey> warning;
    if (!reg.last_printed_date.is_null() && options.from <= reg.last_printed_date)
        warning = text::register_reprint;
    if (options.from.date().year != vat_year || options.to.date().year != vat_year)
        warning = text::register_other_year;
    if (!warning)
        return true;
    reprint = true;
    return ask_text(report_text(*warning), buttons::accept) == 0;
}

// A register whose protocols skip or repeat may still print, but changes nothing.
bool numbering_may_go_on(const RegisterPrintOptions& options, const VatRegister& reg, bool& reprint)
{
    int32_t position = 0;
    db::NumberingCheck checked =
        db::check_register_numbering(reg.code.stored(), options.from, options.to, [&] {
            step_print_progress(++position);
            return check_print_stop() >= 0;
        });
    if (failed(checked.error)) {
        report_generic_error(checked.error);
        return false;
    }
    if (checked.verdict == db::Numbering::in_order)
        return true;
    reprint = true;
    std::string message =
        report_text(checked.verdict == db::Numbering::gap ? text::protocol_missing : text::protocol_repeated);
    if (size_t at = message.find("%s"); at != std::string::npos)
        message.replace(at, 2, reg.code.str() + " " + reg.description.str());
    return ask_text(message, buttons::accept) == 0;
}

Result report_write(Result written, Tag archive, Tag context)
{
    if (failed(written)) {
        (void)VDXAdd_Internal_Err(archive, written, 0, context.text().c_str());
        report_generic_error(written);
    }
    return written;
}

void add_progressive(const VatCodeKey& key, const business::VatRowTotals& t, bool intra_eu, VatCodes& codes)
{
    VatRegisterSummary probe{};
    probe.settlement_number = 0;
    probe.vat_register_code.assign_cut(key.first);
    probe.vat_code.assign_cut(key.second);
    auto stored = db::find<VatRegisterSummary>(
        VatRegisterSummary::by_settlement_number_vat_register_code_vat_code.number,
        key_prefix(VatRegisterSummary::by_settlement_number_vat_register_code_vat_code, probe, 3));
    if (failed(stored.error)) {
        (void)report_write(stored.error, VatRegisterSummary::tag,
                           intra_eu ? eu_summary_context : summary_context);
        return;
    }
    VatRegisterSummary s = stored ? *stored : probe;
    if (!stored)
        s.vat_year = company_state().status.vat_year;
    working_half(s.taxable) += t.taxable;
    working_half(s.vat) += t.vat;
    working_half(s.non_deductible_vat) += t.non_deductible;
    if (intra_eu) {
        working_half(s.taxable) += t.eu_self_invoice_taxable;
        working_half(s.intra_eu_taxable) += t.taxable;
        working_half(s.eu_self_invoice_taxable) += t.eu_self_invoice_taxable;
    } else {
        working_half(s.reverse_charge_taxable) += t.reverse_charge_taxable;
        working_half(s.reverse_charge_self_invoice_taxable) += t.reverse_charge_causal_taxable;
        working_half(s.split_payment_taxable) += t.split_payment_taxable;
        working_half(s.split_payment_vat) += t.split_payment_vat;
    }
    if (codes.out_of_scope(key.second))
        s.out_of_scope_taxable = s.taxable;
    (void)report_write(db::put(s, stored ? stored->header.id : 0), VatRegisterSummary::tag,
                       intra_eu ? eu_summary_context : summary_context);
}

// Only the progressive of the code, never a stored settlement's record of it.
void add_resale_progressive(const std::string& code, const Amount& amount)
{
    ResalePurchases probe{};
    probe.vat_code.assign_cut(code);
    probe.settlement_number = 0;
    auto stored =
        db::find<ResalePurchases>(ResalePurchases::by_vat_code_settlement_number.number,
                                  key_prefix(ResalePurchases::by_vat_code_settlement_number, probe, 2));
    if (failed(stored.error)) {
        (void)report_write(stored.error, ResalePurchases::tag, purchases_context);
        return;
    }
    ResalePurchases record = stored ? *stored : probe;
    working_half(record.taxable) += amount;
    (void)report_write(db::put(record, stored ? stored->header.id : 0), ResalePurchases::tag,
                       purchases_context);
}

// As the server counts them now: the count of the company's archive list is only refreshed when idle.
int32_t journal_entries_now()
{
    DBStatus status;
    return succeeded(VDXGetDBStatus(JournalEntry::tag, 0, &status)) ? status.records : 0;
}

} // namespace

RegisterPageHeading register_page_heading(const VatRegister& reg, DayNumber from, DayNumber to,
                                          bool final_print)
{
    return {.company_line = register_company_line(),
            .vat_number = company_state().company.vat_number,
            .year = register_year(),
            .register_text = reg.code.str() + " " + reg.description.str(),
            .period = report_text(text::from_date_word) + " " + format_report_date(from) + " " +
                      report_text(text::to_date_word) + " " + format_report_date(to),
            .kind_text = final_print ? "" : report_text(text::provisional_register)};
}

db::Found<VatRegister> register_at(int position)
{
    int n = 0;
    db::Found<VatRegister> found;
    found.error = db::each<VatRegister>(VatRegister::by_code.number, [&](const VatRegister& reg) {
        if (++n == position)
            found.record = reg;
        return !found;
    });
    return found;
}

std::optional<VatRegister> register_to_print(int position)
{
    db::Found<VatRegister> found = register_at(position);
    if (failed(found.error))
        report_read_failure(found.error, VatRegister::tag);
    return found.record;
}

Result note_settlement_last_page(int32_t register_id, int32_t last_page)
{
    if (!prints_register_headings())
        return 0;
    db::Found<VatRegister> fresh = db::find_by_id<VatRegister>(register_id);
    if (!fresh)
        return failed(fresh.error) ? fresh.error : Result{db::no_record};
    VatRegister reg = *fresh;
    reg.last_printed_page = last_page;
    Result written = db::put(reg, register_id);
    if (failed(written))
        (void)VDXAdd_Internal_Err(VatRegister::tag, written, 0, settlement_page_context.text().c_str());
    return written;
}

Result update_register_books(VatRegister reg, DayNumber to, const RegisterPrinted& printed)
{
    db::Transaction transaction;
    VatCodes codes;
    for (const auto& [key, totals] : printed.ordinary)
        add_progressive(key, totals, false, codes);
    for (const auto& [key, totals] : printed.intra_eu)
        add_progressive(key, totals, true, codes);
    reg.last_printed_protocol = printed.last_protocol;
    reg.last_printed_date = to;
    reg.last_printed_page = printed.last_page;
    Result marked = report_write(db::put(reg, reg.header.id), VatRegister::tag, register_context);
    for (const auto& [code, amount] : printed.resale_purchases)
        add_resale_progressive(code, amount);
    Result committed = transaction.commit();
    if (failed(committed))
        report_generic_error(committed);
    return failed(marked) ? marked : committed;
}

namespace {

// The upright registers have the same sections under the same tags.
static_assert(UprightVatRegisterPrint::sections::heading == Sections::heading &&
              UprightVatRegisterPrint::sections::first_line == Sections::first_line &&
              UprightVatRegisterPrint::sections::running_total == Sections::running_total &&
              UprightVatRegisterPrint::sections::deferred_footer == Sections::deferred_footer &&
              UprightVatRegisterPrint::sections::empty == Sections::empty);

int32_t register_layout()
{
    using Options = ProgramConfig::FiscalPrintOptions;
    return program_config().fiscal_print_options.has(Options::portrait_fiscal_prints)
               ? UprightVatRegisterPrint::id
               : VatRegisterPrint::id;
}

} // namespace

Result print_vat_register(const RegisterPrintOptions& options)
{
    std::optional<VatRegister> reg = register_to_print(options.register_number);
    if (!reg)
        return -1;
    refresh_local_status();
    bool reprint = false;
    if (options.final_print && !final_print_may_go_on(options, *reg, reprint))
        return -1;
    int32_t entries = journal_entries_now();
    if (entries == 0) {
        (void)run_message_box(report_text(text::journal_empty), 0, buttons::go_on);
        return -1;
    }
    RegisterPrinted printed;
    bool stopped = false;
    Result failure = 0; // the user's stop, or the device's failure, which the run has told
    {
        PrintRun run({.busy = register_command,
                      .report = register_command,
                      .layout = register_layout(),
                      .count = entries});
        if (!run)
            return run.result();
        if (!run.updates_books())
            reprint = true;
        if (!numbering_may_go_on(options, *reg, reprint))
            return -1;
        bool whole = RegisterPrint(run, *reg, options, printed).print();
        printed.last_page = run.job().page_number;
        failure = run.finish(finish_rule);
        stopped = !whole || failed(failure) || run.stopped();
    }
    bool updated = options.final_print && !stopped && is_final_update_allowed(reprint) &&
                   ask_text(report_text(text::register_update), buttons::no_yes) == 0;
    Result result = updated ? update_register_books(*reg, options.to, printed) : Result{0};
    journal_print(register_command, updated && succeeded(result), options.from.count(), options.to.count(),
                  stopped);
    if (failed(failure))
        return failure;
    return stopped ? print_stopped : result;
}

namespace {

namespace form_items = item::vat_registers;

RegisterPrintOptions options_of(FormRecord* form)
{
    VatRegisterPrintPageBuffer page{};
    (void)read_grid(form, form_items::fm01, page);
    return {.final_print = control_value(form, form_items::tist) == form_items::defi_bit,
            .register_number = page.register_number,
            .from = page.from_date,
            .to = page.to_date,
            .title = page.title};
}

// The register's last final print, or the journal's when it has none; the print starts the day after,
// or with the VAT year.
void fill_register_dates(VatRegisterPrintPageBuffer& page)
{
    db::Found<VatRegister> reg = register_at(page.register_number);
    if (!reg)
        return;
    refresh_local_status();
    page.printed_date = reg->last_printed_date.is_null() ? company_state().status.journal_printed_date
                                                         : reg->last_printed_date;
    DayNumber year_start = DayNumber::from_date(1, 1, company_state().status.vat_year).value_or(DayNumber{});
    page.from_date = page.printed_date.is_null() ? year_start : DayNumber(page.printed_date.count() + 1);
}

Result check_page(FieldGrid* grid, uint8_t* record, Tag, int32_t operation, Param, int32_t)
{
    RecordImage image = cell_page(grid, record);
    std::optional<VatRegisterPrintPageBuffer> read = read_page<VatRegisterPrintPageBuffer>(image);
    if (!read)
        return short_page_refused;
    VatRegisterPrintPageBuffer& page = *read;
    if (operation == cell_record_changed || operation == VatRegisterPrintPage::register_number) {
        if (operation == cell_record_changed)
            page.register_number = 1;
        if (operation == VatRegisterPrintPage::register_number)
            if (db::Found<VatRegister> reg = register_at(page.register_number); !reg)
                return failed(reg.error) ? reg.error : msg::code_not_found;
        fill_register_dates(page);
        (void)write_page(image, page);
        if (operation != cell_record_changed)
            GRUpdateField(grid, 0);
        return 0;
    }
    if (operation != cell_leaving && operation != cell_final_check)
        return 0;
    if (db::Found<VatRegister> reg = register_at(page.register_number); !reg)
        return failed(reg.error) ? reg.error : msg::code_not_found;
    return page.to_date.is_null() || page.to_date < page.from_date ? msg::date_range_invalid : Result{0};
}

void registers_shown(WindowId window, FormRecord* form)
{
    set_control_value(window, form, form_items::tist, form_items::prov_bit);
}

void print_from_window(FormRecord* form, const business::SelectionFilter*)
{
    (void)print_vat_register(options_of(form));
}

} // namespace

void register_vat_registers_window()
{
    register_accounting_print_window({.tag = register_command,
                                      .member = vat_registers_member,
                                      .window = window::vat_registers,
                                      .grid_check = check_page,
                                      .caret_field = VatRegisterPrintPage::from_date,
                                      .shown = registers_shown,
                                      .run = print_from_window});
}

} // namespace velto
