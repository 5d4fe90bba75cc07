#include "app/account_reports/general_journal.h"

#include "app/account_reports/print_checks.h"
#include "app/account_reports/print_options.h"
#include "app/account_reports/read_once.h"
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
#include "app/shell/progress.h"
#include "app/shell/settings.h"
#include "app/shell/status_update.h"
#include "business/amounts.h"
#include "database/db.h"
#include "records/accounting_causal.h"
#include "records/deferred_vat.h"
#include "records/deferred_vat_row.h"
#include "records/journal_entry.h"
#include "records/journal_row.h"
#include "records/open_item.h"
#include "records/open_item_row.h"
#include "records/record_support.h"
#include "records/system_status.h"
#include "records/vat_register.h"
#include "resources/account_reports/general_journal.h"
#include "resources/account_reports/ledgers.h"

#include <cstring>
#include <map>
#include <optional>

namespace velto {

namespace {

constexpr Tag general_journal_report("GIOR");
// The activity journal's marks of a general-journal print.

using Sections = GeneralJournal::sections;

int month_of(DayNumber day)
{
    CalendarDate date = day.date();
    return date.year * 12 + date.month;
}

// The earliest date every VAT register has been printed up to in final form;
// the last day when there is no register.
Result vat_registers_printed_up_to(DayNumber& earliest)
{
    earliest = DayNumber(DayNumber::last);
    return db::each<VatRegister>(VatRegister::by_code.number, [&](const VatRegister& vat_register) {
        earliest = std::min(earliest, vat_register.last_printed_date);
    });
}

// Where a walk of the entries by date starts; the scan keeps its own copy.
std::vector<unsigned char> entries_from(DayNumber from)
{
    JournalEntry probe{};
    probe.registration_date = from;
    return key_prefix(JournalEntry::by_registration_date_id, probe, 1);
}

// An entry of the previous year kept in lire prints in euro, with a line of
// its amounts in lire under it, while the current year is the first in euro.
bool wants_lire_lines()
{
    return !company_state().previous_year && business::is_euro_changeover_year(company_settings());
}

class JournalPrint
{
public:
    JournalPrint(PrintRun& run, const GeneralJournalOptions& options)
        : run_(run), options_(options), settings_(company_settings()), lire_lines_(wants_lire_lines())
    {}

    Result entries();
    bool printed_any() const { return printed_any_; }
    DayNumber last_date() const { return last_date_; }

private:
    Result entry(const JournalEntry& entry);
    bool side(const JournalEntry& entry, const JournalRow& row, bool credit);
    bool print_line(Tag section, const JournalLine& line);
    void number_from_page();
    bool start_month(DayNumber date);
    void show_totals();
    std::string causal_description(const FixedText<4>& code);

    PrintRun& run_;
    const GeneralJournalOptions& options_;
    business::CompanySettings settings_;
    bool lire_lines_ = false;
    JournalFooter totals_{};
    int month_ = 0;
    int32_t position_ = 0;
    int32_t line_ = 0;
    bool printed_any_ = false;
    DayNumber last_date_;
    ReadOnce<std::string> causals_;
};

// Rows without a description of their own show their causal's.
std::string JournalPrint::causal_description(const FixedText<4>& code)
{
    return causals_.get(code.view(), read_causal_description);
}

Result JournalPrint::entries()
{
    auto scan =
        db::scan<JournalEntry>(JournalEntry::by_registration_date_id.number, entries_from(options_.from));
    for (const JournalEntry& entry : scan.records()) {
        if (!run_.next_row(position_))
            return print_stopped;
        if (entry.registration_date < options_.from)
            continue;
        if (!options_.to.is_null() && entry.registration_date > options_.to)
            break;
        TRY(this->entry(entry));
        TRY(causals_.error());
    }
    return scan.error();
}

// Each month begins a page of its own, with its totals from zero; the rest of
// the last page of a month is struck out, as on a bound register.
bool JournalPrint::start_month(DayNumber date)
{
    int month = month_of(date);
    if (month == month_)
        return true;
    bool first = month_ == 0;
    month_ = month;
    if (first)
        return true;
    if (failed(run_.new_page(finish_rule)))
        return false;
    totals_ = {};
    line_ = 0;
    show_totals();
    return true;
}

// A row that cannot be read ends the print: the register may not go on without it.
Result JournalPrint::entry(const JournalEntry& entry)
{
    if (!start_month(entry.registration_date))
        return print_stopped;
    last_date_ = entry.registration_date;
    return db::for_each_detail<JournalRow>(entry.header.id, [&](const JournalRow& row) {
        bool printed = !run_.stop_asked() && side(entry, row, false) && side(entry, row, true);
        return printed ? Result{0} : print_stopped;
    });
}

// The lines are numbered on each page: from 1 again where a line would not fit,
// also when that line is the credit side of a row begun on the page before.
void JournalPrint::number_from_page()
{
    const int32_t line[] = {static_cast<int32_t>(Sections::line.value)};
    if (RPCountSectionFits(run_.job(), line) < 1)
        line_ = 0;
}

// One side of a row, unless its account is none ('#').
bool JournalPrint::side(const JournalEntry& entry, const JournalRow& row, bool credit)
{
    const auto& account = credit ? row.credit_account : row.debit_account;
    if (account.view().empty() || account.view().starts_with('#'))
        return true;
    number_from_page();
    JournalLine line{};
    line.registration_date = entry.registration_date;
    line.entry_number = entry.header.id;
    line.line_number = ++line_;
    line.causal_code = entry.causal_code;
    line.document_number = entry.document_number;
    line.document_date = entry.document_date;
    line.description.assign_cut(row.description.empty() ? causal_description(entry.causal_code)
                                                        : std::string(row.description.view()));
    line.account_code.assign_cut(account.view());
    Amount amount = credit ? row.credit_amount : row.debit_amount;
    bool in_lire = lire_lines_ && entry.flags.has(JournalEntry::Flags::previous_year);
    if (in_lire) {
        (credit ? line.lire_credit : line.lire_debit) = amount;
        amount = business::convert_amount_to_euro(settings_, amount);
    }
    (credit ? line.credit : line.debit) = amount;
    if (!print_line(Sections::line, line))
        return false;
    printed_any_ = true;
    (credit ? totals_.page_credit : totals_.page_debit) += amount;
    (credit ? totals_.month_credit : totals_.month_debit) += amount;
    show_totals();
    return !in_lire || print_line(Sections::lire_line, line);
}

// A line that begins a page begins that page's totals from zero.
bool JournalPrint::print_line(Tag section, const JournalLine& line)
{
    int32_t page = run_.job().page_number;
    if (!run_.print(section, line))
        return false;
    if (run_.job().page_number != page) {
        totals_.page_debit = totals_.page_credit = Amount{};
        show_totals();
    }
    return true;
}

// The footer of the page shows the totals as they stand when the page ends.
void JournalPrint::show_totals()
{
    run_.edit<JournalFooter>(Sections::foot, [&](JournalFooter& footer) { footer = totals_; });
}

// "Da data 01/01/2026 a data 31/03/2026", each bound only when given.
FixedText<40> period_text(DayNumber from, DayNumber to)
{
    std::string text;
    if (!from.is_null())
        text = report_text(text::from_date_word) + " " + format_report_date(from);
    if (!to.is_null())
        text += (text.empty() ? "" : " ") + report_text(text::to_date_word) + " " + format_report_date(to);
    FixedText<40> out;
    out.assign_cut(text);
    return out;
}

// The standard heading, or the bound register's own, and the footer with the
// totals or without them, as the settings ask.
struct JournalLook
{
    bool register_heading = false;
    bool totals = true;
    bool upright = false;
};

JournalLook journal_look()
{
    using Options = ProgramConfig::FiscalPrintOptions;
    const auto& options = program_config().fiscal_print_options;
    return {.register_heading = options.has(Options::fiscal_print_heading),
            .totals = !options.has(Options::no_journal_totals),
            .upright = options.has(Options::portrait_fiscal_prints)};
}

// The upright journal has the same sections under the same tags.
static_assert(sizeof(UprightGeneralJournalHeading) == sizeof(GeneralJournalHeading));
static_assert(UprightGeneralJournal::sections::line == Sections::line &&
              UprightGeneralJournal::sections::foot == Sections::foot &&
              UprightGeneralJournal::sections::register_heading == Sections::register_heading);

void fill_register_page_heading(PrintRun& run, const GeneralJournalOptions& options)
{
    JournalRegisterHeading heading{};
    fill_register_heading(heading, report_text(text::journal_title));
    heading.vat_number = company_state().company.vat_number;
    heading.period = period_text(options.from, options.to);
    heading.kind_text.assign_cut(options.final_print ? "" : report_text(text::provisional_print));
    run.put(Sections::register_heading, heading);
}

void fill_heading(PrintRun& run, const GeneralJournalOptions& options)
{
    JournalLook look = journal_look();
    Tag header = look.register_heading ? Sections::register_heading : Sections::heading;
    Tag footer = look.totals ? Sections::foot : Sections::foot_without_totals;
    (void)RPSetJobBands(run.job(), static_cast<int32_t>(header.value), static_cast<int32_t>(footer.value));
    if (look.register_heading)
        return fill_register_page_heading(run, options);
    (void)run.heading(Sections::heading);
    run.edit<GeneralJournalHeading>(Sections::heading, [&](GeneralJournalHeading& heading) {
        heading.title.assign_cut(report_text(text::journal_title));
        heading.period = period_text(options.from, options.to);
        heading.kind_text.assign_cut(options.final_print ? "" : report_text(text::provisional_print));
    });
}

// The checks before the print: the user may go on, and a final print then
// cannot move the books on.
Result run_checks(const GeneralJournalOptions& options, bool& reprint)
{
    DayNumber to = options.to.is_null() ? DayNumber(DayNumber::last) : options.to;
    TRY(check_vat_register_numbering(options.from, to, reprint));
    return check_journal_balance(options.from, to, reprint);
}

// What the print did, for the bookkeeping that follows it.
struct JournalPrinted
{
    bool any = false;
    bool stopped = false;
    bool reprint = false;
    Result failure = 0; // a read or the device that failed on the way, already told
    DayNumber last_date;
    int32_t last_page = 0;
};

JournalPrinted run_journal(const GeneralJournalOptions& options, bool reprint)
{
    JournalPrinted printed{.reprint = reprint};
    PrintRun run({.busy = general_journal_report,
                  .report = general_journal_report,
                  .layout = journal_look().upright ? UprightGeneralJournal::id : GeneralJournal::id,
                  .count = get_record_count(JournalEntry::tag)});
    if (!run)
        return printed; // cancelled in the dialog: nothing printed
    if (run.destination() != PrintDestination::printer)
        printed.reprint = true;
    // The user may give up at a check; a check that cannot read what it checks stops the print.
    if (Result checked = run_checks(options, printed.reprint); failed(checked)) {
        if (checked != check_declined) {
            report_generic_error(checked);
            printed.failure = checked;
        }
        return printed;
    }
    (void)RPSetPageNumber(run.job(), company_state().status.journal_last_page + 1);
    fill_heading(run, options);
    JournalPrint journal(run, options);
    Result result = journal.entries();
    if (succeeded(result) && !journal.printed_any())
        (void)run.print(Sections::empty);
    if (failed(result) && result != print_stopped) {
        report_generic_error(result);
        printed.failure = result;
    }
    printed.last_page = run.job().page_number;
    Result finished = run.finish(finish_rule);
    // The device's failure has been told by the run: the print ends with it, not as a stop.
    if (failed(finished) && finished != print_stopped && !failed(printed.failure))
        printed.failure = finished;
    printed.any = journal.printed_any();
    printed.stopped = failed(result) || failed(finished) || run.stopped();
    printed.last_date = journal.last_date();
    return printed;
}

// The register's date never moves back; its last page is the one just printed.
Result move_books_on(const GeneralJournalOptions& options, const JournalPrinted& printed)
{
    TRY(update_journal_links(options.from, printed.last_date, get_record_count(JournalEntry::tag)));
    return update_status([&](SystemStatus& status) {
        status.journal_printed_date = std::max(status.journal_printed_date, printed.last_date);
        status.journal_last_page = printed.last_page;
    });
}

bool wants_books_moved_on(const GeneralJournalOptions& options, const JournalPrinted& printed)
{
    return options.final_print && printed.any && !printed.stopped &&
           is_final_update_allowed(printed.reprint) &&
           run_message_box(report_text(text::journal_update_books), 1, buttons::no_yes) == 0;
}

// A final print may not go beyond what every VAT register has reached, and a
// period already in the register prints again only as a copy.
bool final_print_allowed(const GeneralJournalOptions& options, bool& reprint)
{
    refresh_local_status();
    const SystemStatus& status = company_state().status;
    if (!status.journal_printed_date.is_null() && options.from <= status.journal_printed_date) {
        if (run_message_box(report_text(text::journal_reprint), 1, buttons::accept) != 0)
            return false;
        reprint = true;
    }
    DayNumber to = options.to.is_null() ? DayNumber(DayNumber::last) : options.to;
    DayNumber registers_printed;
    if (Result read = vat_registers_printed_up_to(registers_printed); failed(read)) {
        report_read_failure(read, VatRegister::tag);
        return false;
    }
    if (to > registers_printed) {
        (void)show_numbered_message(msg::journal_beyond_vat_registers);
        return false;
    }
    return true;
}

void note_in_activity_journal(const GeneralJournalOptions& options, bool updated, bool stopped)
{
    journal_print(general_journal_report, updated, options.from.count(), options.to.count(), stopped);
}

GeneralJournalOptions options_of(FormRecord* form)
{
    GeneralJournalPageBuffer page{};
    (void)read_grid(form, item::general_journal::fm01, page);
    return {.final_print =
                control_value(form, item::general_journal::tist) == item::general_journal::defi_bit,
            .from = page.from_date,
            .to = page.to_date};
}

// The period starts the day after the bound register's last entry, so the caret
// waits at its end, which must be given.
Result check_period(FieldGrid* grid, uint8_t* record, Tag, int32_t operation, Param, int32_t)
{
    RecordImage image = cell_page(grid, record);
    if (operation == cell_record_changed)
        return edit_page<GeneralJournalPageBuffer>(image, [](GeneralJournalPageBuffer& page) {
            refresh_local_status();
            page.printed_date = company_state().status.journal_printed_date;
            page.from_date =
                page.printed_date.is_null() ? DayNumber{} : DayNumber(page.printed_date.count() + 1);
        });
    if (operation != cell_leaving && operation != cell_final_check)
        return 0;
    std::optional<GeneralJournalPageBuffer> page = read_page<GeneralJournalPageBuffer>(image);
    if (!page)
        return short_page_refused;
    return page->to_date.is_null() || page->to_date < page->from_date ? msg::date_range_invalid : Result{0};
}

void general_journal_shown(WindowId window, FormRecord* form)
{
    set_control_value(window, form, item::general_journal::tist, item::general_journal::prov_bit);
    set_grid_field_available(window, form, GeneralJournalPage::printed_date, false);
}

void print_from_window(FormRecord* form, const business::SelectionFilter*)
{
    (void)print_general_journal(options_of(form));
}

} // namespace

bool is_final_update_allowed(bool reprint)
{
    return print_engine().forced || !reprint;
}

Result print_general_journal(const GeneralJournalOptions& options)
{
    bool reprint = false;
    if (options.final_print && !final_print_allowed(options, reprint)) {
        note_in_activity_journal(options, false, false);
        return -1;
    }
    JournalPrinted printed = run_journal(options, reprint);
    bool updated = wants_books_moved_on(options, printed);
    Result result = updated ? move_books_on(options, printed) : Result{0};
    if (failed(result))
        report_generic_error(result);
    note_in_activity_journal(options, updated && succeeded(result), printed.stopped);
    if (failed(printed.failure))
        return printed.failure;
    return printed.stopped ? print_stopped : result;
}

namespace {

// A record's id: its own, or a row's found by its place under its master.
template <class Record>
int32_t record_id(const Record& record)
{
    if constexpr (requires { record.header.id; })
        return record.header.id;
    else {
        std::vector<unsigned char> key = key_prefix(Record::by_master_id_row_number, record, 2);
        return VDXKey2RecID(Record::tag, 1, key.data(), static_cast<int32_t>(key.size()));
    }
}

// Every record of an archive linked to the entry by `key` loses its link; a
// failed write is logged, and the others are still unlinked. A failed read of
// the links is the answer, and nothing is unlinked.
template <class Record>
Result unlink_from_entry(const RecordKey<Record>& key, int32_t entry, int32_t error_code)
{
    // The records are gathered first: a write under an open scan of the key it changes would move the scan.
    std::vector<std::pair<int32_t, Record>> linked;
    TRY(db::each<Record>(key.number, db::key_bytes(entry), [&](const Record& record) {
        if (record.journal_entry_number != entry)
            return false;
        linked.emplace_back(0, record);
        return true;
    }));
    for (auto& [id, record] : linked) {
        id = record_id(record);
        record.journal_entry_number = 0;
        if (id <= 0 || failed(db::put(record, id)))
            (void)VDXAdd_Internal_Err(Record::tag, error_code, entry, nullptr);
    }
    return 0;
}

Result clear_entry_links(int32_t entry)
{
    TRY(unlink_from_entry(DeferredVat::by_journal_entry_number, entry, 19004));
    TRY(unlink_from_entry(DeferredVatRow::by_journal_entry_number, entry, 19005));
    TRY(unlink_from_entry(OpenItem::by_journal_entry_number, entry, 19000));
    return unlink_from_entry(OpenItemRow::by_journal_entry_number, entry, 19001);
}

} // namespace

Result update_journal_links(DayNumber from, DayNumber last_printed, int32_t entry_count)
{
    StatusBox* box = show_status_box(report_text(text::open_items_updating), entry_count);
    int32_t seen = 0;
    std::vector<int32_t> entries;
    auto scan = db::scan<JournalEntry>(JournalEntry::by_registration_date_id.number, entries_from(from));
    for (const JournalEntry& entry : scan.records()) {
        step_status_box(++seen);
        if (entry.registration_date > last_printed)
            break;
        if (entry.registration_date >= from)
            entries.push_back(entry.header.id);
    }
    Result result = scan.error();
    if (succeeded(result)) {
        db::Transaction transaction;
        for (int32_t entry : entries)
            if (result = clear_entry_links(entry); failed(result))
                break;
        if (succeeded(result))
            result = transaction.commit();
    }
    close_status_box(box);
    if (failed(result))
        return result;
    return update_status([&](SystemStatus& status) { status.open_items_unlinked_date = last_printed; });
}

void register_general_journal_window()
{
    register_accounting_print_window({.tag = general_journal_report,
                                      .member = general_journal_member,
                                      .window = window::general_journal,
                                      .close_after_print = true,
                                      .grid_check = check_period,
                                      .caret_field = GeneralJournalPage::to_date,
                                      .shown = general_journal_shown,
                                      .run = print_from_window});
}

} // namespace velto
