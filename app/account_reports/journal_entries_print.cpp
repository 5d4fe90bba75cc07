/*
 * Prints journal entries, each as a header, a party line when it has a party, and one line for
 * each non-zero side of its rows. For a selection, a scan in number or date order passes entries
 * to a filter that answers print, skip or stop, and the wanted ones go to the entry block. A
 * single stored entry goes straight to the same block, and its cost-centre movement follows.
 * Lookups return blanks when a read fails and keep the failure aside, so the callers have to ask
 * for it. A section that does not print answers false, which travels up as print_stopped.
 */
#include "app/account_reports/journal_entries_print.h"

#include "app/account_reports/journal_flat_file.h"
#include "app/account_reports/print_options.h"
#include "app/account_reports/read_once.h"
#include "app/account_reports/report_texts.h"
#include "app/costs/entry_movements.h"
#include "app/print/print_run.h"
#include "app/shell/company.h"
#include "app/shell/counters.h"
#include "app/shell/form_controls.h"
#include "app/shell/lookups.h"
#include "app/shell/messages.h"
#include "database/db.h"
#include "records/ledger_account.h"
#include "records/record_support.h"
#include "resources/account_reports/journal_entries.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

namespace velto {

namespace {

constexpr Tag journal_entries_report("LIPN");

using Sections = JournalEntriesPrint::sections;
using EntryFlag = JournalEntry::Flags;
using RowFlag = JournalRow::Flags;

// One switch for the whole program run: the window's registration and lipn_special_switch() both
// hand it out, and the filter reads it again for each entry. The print of a single entry does not
// look at it.
bool special_switch = false;

std::optional<AccountingCausal> read_causal(std::string_view code, Result& failure)
{
    db::Found<AccountingCausal> found = find_by_code(AccountingCausal::by_code, code);
    failure = found.error;
    return found.record;
}

// The form of the code decides the archive: party accounts are looked up among customers and
// suppliers, the others in the ledger. An empty code gives an empty name without a read, and so
// leaves no failure behind.
std::string read_account_name(std::string_view code, Result& failure)
{
    if (code.empty())
        return {};
    if (business::is_party_account(business::classify_account_code(code))) {
        db::Found<CustomerSupplier> party = find_by_code(CustomerSupplier::by_code, code);
        failure = party.error;
        return party ? party->name.str() : "";
    }
    db::Found<LedgerAccount> account = find_by_code(LedgerAccount::by_code, code);
    failure = account.error;
    return account ? account->description.str() : "";
}

bool read_cost_or_revenue(std::string_view code, Result& failure)
{
    // One value carries either a failure or the master type, so the failure is put aside before
    // the value is used as a type.
    Result type = get_mastro_type(code);
    if (failed(type))
        failure = type;
    // A negative value is raised to 0 before the cast, so an error code is not taken for a master
    // type.
    auto master = static_cast<LedgerAccount::MasterType>(std::max<int32_t>(type, 0));
    return master == LedgerAccount::MasterType::costs || master == LedgerAccount::MasterType::revenues;
}

// What the print reads again and again: causals, and the names and masters of accounts.
class Lookups
{
public:
    const std::optional<AccountingCausal>& causal(const FixedText<4>& code)
    {
        return causals_.get(code.view(), read_causal);
    }
    const std::string& account_name(std::string_view code) { return names_.get(code, read_account_name); }
    bool cost_or_revenue(std::string_view code) { return cost_or_revenue_.get(code, read_cost_or_revenue); }
    // A causal, name or master that did not read was printed blank.
    Result error() const
    {
        // Of several failures the first in this order is given: causals, then names, then masters.
        for (Result read : {causals_.error(), names_.error(), cost_or_revenue_.error()})
            if (failed(read))
                return read;
        return 0;
    }

private:
    ReadOnce<std::optional<AccountingCausal>> causals_;
    ReadOnce<std::string> names_;
    ReadOnce<bool> cost_or_revenue_;
};

// One entry with its rows, as both the selection's print and the window's print it.
class EntryBlock
{
public:
    EntryBlock(PrintRun& run, Lookups& lookups, FlatFile* flat) : run_(run), lookups_(lookups), flat_(flat) {}

    // 0, print_stopped, or the failure of a row that could not be read.
    Result print_entry_block(const JournalEntry& entry);

private:
    bool header(const JournalEntry& entry);
    bool row(const JournalEntry& entry, const JournalRow& row);
    EntryPrintSide side_of(const JournalRow& row, bool credit);
    void add_to_totals(const JournalRow& row);

    // The block only borrows the run, the lookups and the flat file, so all three have to outlive
    // it.
    PrintRun& run_;
    Lookups& lookups_;
    // Null when no flat file is written; row() then builds no records at all.
    FlatFile* flat_;
    // Never cleared: the foot of each page shows every row printed so far.
    EntryPrintTotals totals_{};
};

// The date depends on the number: an entry with a document date but no document number shows
// neither.
std::string document_text(const JournalEntry& entry)
{
    if (entry.document_number.empty())
        return "";
    std::string text = report_text(text::entries_document) + " " + entry.document_number.str();
    if (!entry.document_date.is_null())
        text +=
            " " + report_text(text::entries_document_date) + " " + format_report_date(entry.document_date);
    return text;
}

// Either half is enough to print the text. Register A with protocol 12 gives "A/12", protocol 12
// without a register gives "/12", and register A without a protocol gives "A/0".
std::string protocol_text(const JournalEntry& entry)
{
    if (entry.vat_protocol == 0 && entry.vat_register_code.empty())
        return "";
    return report_text(text::entries_protocol) + " " + entry.vat_register_code.str() + "/" +
           std::to_string(entry.vat_protocol);
}

// False as soon as a section does not print. An entry without a party is complete after its first
// section and answers true.
bool EntryBlock::header(const JournalEntry& entry)
{
    EntryPrintHeader shown{};
    shown.entry_number = entry.header.id;
    shown.registration_date = entry.registration_date;
    shown.causal_code = entry.causal_code;
    // A causal that is not found leaves the description blank, and the code is still printed.
    if (const auto& causal = lookups_.causal(entry.causal_code))
        shown.causal_description.assign_cut(causal->description.view());
    shown.document_text.assign_cut(document_text(entry));
    shown.protocol_text.assign_cut(protocol_text(entry));
    if (entry.variation_note == YesNo::yes)
        shown.marks.assign_cut(report_text(text::entries_variation));
    if (!run_.print(Sections::entry, shown))
        return false;
    if (entry.party_code.empty())
        return true;
    EntryPrintParty party{};
    party.party_code = entry.party_code;
    party.party_name.assign_cut(lookups_.account_name(entry.party_code.view()));
    return run_.print(Sections::party, party);
}

// A description the row keeps for itself is left out, and the taxable and VAT show on VAT rows only.
EntryPrintSide EntryBlock::side_of(const JournalRow& row, bool credit)
{
    EntryPrintSide side{};
    const auto& account = credit ? row.credit_account : row.debit_account;
    side.account_code = account;
    side.account_name.assign_cut(lookups_.account_name(account.view()));
    bool vat_row = row.flags.has(RowFlag::vat_row);
    // The flag that hides a description has no effect on a VAT row, which shows it in any case.
    if (vat_row || !row.flags.has(RowFlag::description_not_printed))
        side.description = row.description;
    side.vat_code.assign_cut(row.vat_code.view());
    // A VAT row marked as not in the register still prints its amount and VAT code, but its
    // taxable and VAT stay at zero.
    if (vat_row && !row.flags.has(RowFlag::not_in_register)) {
        side.taxable = row.taxable;
        side.vat = row.vat;
    }
    (credit ? side.credit : side.debit) = credit ? row.credit_amount : row.debit_amount;
    return side;
}

// Called once both sides of a row are out, so a foot printed while the row is still being printed
// does not yet count it. The foot gets a full copy of the totals each time, not an increment.
void EntryBlock::add_to_totals(const JournalRow& row)
{
    totals_.debit += row.debit_amount;
    totals_.credit += row.credit_amount;
    run_.edit<EntryPrintTotals>(Sections::foot, [&](EntryPrintTotals& foot) { foot = totals_; });
}

// Prints the debit before the credit and writes the flat file's line for a side only after that
// side has printed. If the print stops at the credit, the file already holds the debit line.
bool EntryBlock::row(const JournalEntry& entry, const JournalRow& row)
{
    std::vector<FlatFileRecord> records;
    if (flat_)
        records = flat_file_records(entry, row,
                                    [&](std::string_view code) { return lookups_.cost_or_revenue(code); });
    // Counts the records used, not the sides seen. flat_file_records() leaves out zero sides just
    // as the loop below does, and in the same order: a row with only a credit has one record, and
    // records[0] is then the credit. Both places have to keep the same order and the same zero
    // test.
    size_t written = 0;
    for (bool credit : {false, true}) {
        if ((credit ? row.credit_amount : row.debit_amount).is_zero())
            continue;
        if (!run_.print(credit ? Sections::credit_side : Sections::debit_side, side_of(row, credit)))
            return false;
        if (flat_ && written < records.size())
            flat_->write_flat_file_record(records[written++]);
    }
    add_to_totals(row);
    return true;
}

Result EntryBlock::print_entry_block(const JournalEntry& entry)
{
    if (!header(entry))
        return print_stopped;
    // A false from row() becomes print_stopped, which as a failing result ends the walk over the
    // rows.
    return db::for_each_detail<JournalRow>(entry.header.id, [&](const JournalRow& row) {
        // The parameter hides the method of the same name, hence the explicit this.
        return this->row(entry, row) ? Result{0} : print_stopped;
    });
}

// ---- The selection

// The typed causal without its trailing blanks.
std::string typed_causal(std::string_view typed)
{
    // For a blank or empty text find_last_not_of() gives npos, and adding 1 wraps it round to 0,
    // so the result is an empty string. "FV  " gives "FV".
    return std::string(typed.substr(0, typed.find_last_not_of(' ') + 1));
}

// Skip passes over one entry and lets the scan go on; stop ends the scan, and is right only when
// no later entry can be wanted.
enum class Verdict
{
    print,
    skip,
    stop,
};

class EntryFilter
{
public:
    // An open end date becomes the last possible day, so the date comparisons need no case for it.
    // The selection is kept by reference and has to outlive the filter.
    EntryFilter(const JournalEntrySelection& selection, Lookups& lookups)
        : selection_(selection), lookups_(lookups), causal_(causal_filter(selection.causal)),
          to_date_(selection.to_date.is_null() ? DayNumber(DayNumber::last) : selection.to_date)
    {}

    Verdict judge(const JournalEntry& entry) const;

private:
    static std::string causal_filter(std::string_view typed);
    bool in_range(const JournalEntry& entry, bool& past_end) const;
    bool wanted_kind(const JournalEntry& entry) const;

    const JournalEntrySelection& selection_;
    Lookups& lookups_;
    std::string causal_;
    DayNumber to_date_;
};

// The flat file's switch selects every causal.
std::string EntryFilter::causal_filter(std::string_view typed)
{
    std::string causal = typed_causal(typed);
    // Left in place, the switch would be compared with the causal codes as if it were the
    // beginning of one. An empty text turns that test off in judge().
    return causal == flat_file_switch ? "" : causal;
}

// The scan's own order ends the walk at its far bound; the other bound only skips.
bool EntryFilter::in_range(const JournalEntry& entry, bool& past_end) const
{
    int32_t number = entry.header.id;
    bool number_in =
        number >= selection_.from_number && (selection_.to_number == 0 || number <= selection_.to_number);
    bool date_in = entry.registration_date >= selection_.from_date && entry.registration_date <= to_date_;
    // With no upper number a scan by number has no early end and runs to the last entry, even when
    // an end date is given.
    if (selection_.order == JournalEntrySelection::Order::by_number)
        past_end = selection_.to_number != 0 && number > selection_.to_number;
    else
        past_end = entry.registration_date > to_date_;
    return number_in && date_in;
}

// An entry whose causal is not found has kind 0, which no choice of kinds selects.
bool EntryFilter::wanted_kind(const JournalEntry& entry) const
{
    const auto& causal = lookups_.causal(entry.causal_code);
    int kind = causal ? static_cast<int>(causal->kind) : 0;
    // The range test has to come before the shift, because kind 0 would shift by -1 and a kind
    // above 32 would go past the mask's width.
    return kind >= 1 && kind <= 32 && (selection_.causal_kinds >> (kind - 1) & 1) != 0;
}

// The end of the scan is tested before anything else, so that an entry the other tests would skip
// can still stop the walk. The tests on the entry's own fields come before the one that needs its
// causal read.
Verdict EntryFilter::judge(const JournalEntry& entry) const
{
    bool past_end = false;
    bool in_range = this->in_range(entry, past_end);
    if (past_end)
        return Verdict::stop;
    if (special_switch && !entry.flags.has(EntryFlag::special_mark))
        return Verdict::skip;
    // The causal code is compared over the typed characters, never beyond its own four.
    if (!causal_.empty() && !entry.causal_code.stored().starts_with(causal_))
        return Verdict::skip;
    // The entry's flag has to equal the company's state, so one print shows entries of the
    // previous year or entries of the current one, not a mixture.
    if (!in_range || entry.flags.has(EntryFlag::previous_year) != company_state().previous_year)
        return Verdict::skip;
    if (!wanted_kind(entry))
        return Verdict::skip;
    if (!business::passes_selections(entry, selection_.extra))
        return Verdict::skip;
    return Verdict::print;
}

// Where the scan starts: at the first number or the first date, when given.
std::vector<unsigned char> scan_start(const JournalEntrySelection& selection)
{
    JournalEntry probe{};
    probe.header.id = selection.from_number;
    probe.registration_date = selection.from_date;
    if (selection.order == JournalEntrySelection::Order::by_number)
        return selection.from_number == 0 ? std::vector<unsigned char>{}
                                          : key_prefix(JournalEntry::by_id, probe, 1);
    return selection.from_date.is_null() ? std::vector<unsigned char>{}
                                         : key_prefix(JournalEntry::by_registration_date_id, probe, 1);
}

// Has to choose by the same order as scan_start() and in_range(). A start key built for another
// index, or a stop judged on the wrong field, would lose entries.
int32_t scan_key(const JournalEntrySelection& selection)
{
    return selection.order == JournalEntrySelection::Order::by_number
               ? JournalEntry::by_id.number
               : JournalEntry::by_registration_date_id.number;
}

// "dal n. 1  al n. 20  dal 01/01/2026  al 31/03/2026  causale FV", each only when given.
std::string selection_text(const JournalEntrySelection& selection)
{
    std::string text;
    auto add = [&](TextKey word, const std::string& value) {
        text += (text.empty() ? "" : "  ") + report_text(word) + " " + value;
    };
    if (selection.from_number != 0)
        add(text::entries_from_number, std::to_string(selection.from_number));
    if (selection.to_number != 0)
        add(text::entries_to_number, std::to_string(selection.to_number));
    if (!selection.from_date.is_null())
        add(text::entries_from_date, format_report_date(selection.from_date));
    if (!selection.to_date.is_null())
        add(text::entries_to_date, format_report_date(selection.to_date));
    // The flat file's switch is no causal, so the heading does not show it as one.
    if (std::string causal = typed_causal(selection.causal); !causal.empty() && causal != flat_file_switch)
        add(text::entries_causal, causal);
    return text;
}

void fill_heading(PrintRun& run, std::string_view selection)
{
    (void)run.heading(Sections::heading);
    run.edit<JournalEntriesPrintHeading>(Sections::heading, [&](JournalEntriesPrintHeading& heading) {
        // The buffer starts zeroed and its length is taken with a limit, so a name that fills it
        // without a terminator is not read past its end.
        char name[sizeof heading.archive_name]{};
        copy_archive_name(name, sizeof name);
        heading.archive_name.assign_cut(std::string_view(name, strnlen(name, sizeof name)));
        heading.selection.assign_cut(selection);
    });
}

// One Lookups serves both the filter and the block, so a causal read to judge an entry can serve
// again for its header.
Result print_selected(PrintRun& run, const JournalEntrySelection& selection, FlatFile* flat)
{
    Lookups lookups;
    EntryFilter filter(selection, lookups);
    EntryBlock block(run, lookups, flat);
    int32_t position = 0;
    bool printed_any = false;
    auto scan = db::scan<JournalEntry>(scan_key(selection), scan_start(selection));
    for (const JournalEntry& entry : scan.records()) {
        // Comes before the filter, so skipped entries move the position on too. This matches the
        // run's count, which is of all the journal entries and not of those selected.
        if (!run.next_row(position))
            return print_stopped;
        Verdict verdict = filter.judge(entry);
        // Asked before the verdict is used: a causal that failed to read looks the same as one not
        // found, and the entry would be skipped without a word.
        TRY(lookups.error());
        if (verdict == Verdict::stop)
            break;
        if (verdict == Verdict::skip)
            continue;
        TRY(block.print_entry_block(entry));
        // Asked again because names are read while the entry prints. An entry with a name left
        // blank by a failed read is already on paper, but the print goes no further.
        TRY(lookups.error());
        printed_any = true;
    }
    // The line for an empty selection needs a scan that ended without error; after a failed read,
    // "nothing found" would be untrue.
    if (succeeded(scan.error()) && !printed_any)
        (void)run.print(Sections::empty);
    return scan.error();
}

// ---- The entry's cost-centre movement

std::string movement_text(const CostCentreMovement& movement)
{
    std::string text = report_text(text::entries_movement) + " " + std::to_string(movement.header.id) + " " +
                       report_text(text::entries_document_date) + " " +
                       format_report_date(movement.registration_date);
    for (std::string_view part :
         {movement.causal_code.view(), movement.document_number.view(), movement.party_code.view()})
        if (!part.empty())
            text += "  " + std::string(part);
    return text;
}

// The total is added up while the rows print and comes out only after the whole walk. A stop or a
// failed read returns before it, so no partial total is printed.
Result print_movement_rows(PrintRun& run, Lookups& lookups, int32_t number)
{
    CostPrintTotal total{};
    TRY(db::for_each_detail<CostCentreMovementRow>(number, [&](const CostCentreMovementRow& row) -> Result {
        CostPrintLine line{};
        line.cost_centre_code.assign_cut(row.cost_centre_code.view());
        line.account_code.assign_cut(row.account_code.view());
        line.account_name.assign_cut(lookups.account_name(row.account_code.view()));
        line.description = row.description;
        line.amount = row.amount;
        total.amount += row.amount;
        return run.print(Sections::cost_line, line) ? Result{0} : print_stopped;
    }));
    return run.print(Sections::cost_total, total) ? Result{0} : print_stopped;
}

// The entry's movement under it; one that could not be read, or a row of it, is the answer.
Result print_cost_movement(PrintRun& run, Lookups& lookups, int32_t entry_number)
{
    // The result is a failure, 0 for no movement, or the movement's number. Where cost centres are
    // not managed it is 0, and nothing is printed under the entry.
    Result number = cost_centres_managed() ? movement_of_entry(entry_number) : Result{0};
    TRY(number);
    db::Found<CostCentreMovement> movement =
        number > 0 ? db::find_by_id<CostCentreMovement>(number) : db::Found<CostCentreMovement>{};
    TRY(movement.error);
    if (!movement)
        return 0;
    if (!run.print(Sections::cost_heading))
        return print_stopped;
    // The section is filled before it is printed, as the print takes what the section holds at
    // that moment.
    run.edit<JournalEntriesPrintCostMovement>(Sections::cost_movement,
                                              [&](JournalEntriesPrintCostMovement& shown) {
                                                  shown.movement_text.assign_cut(movement_text(*movement));
                                              });
    if (!run.print(Sections::cost_movement))
        return print_stopped;
    TRY(print_movement_rows(run, lookups, number));
    // Account names that could not be read were printed blank in the rows above; their failure
    // comes out here.
    return lookups.error();
}

// ---- The window

JournalEntrySelection selection_of(FormRecord* form, const business::SelectionFilter* extra)
{
    JournalEntriesRangePageBuffer page{};
    (void)read_grid(form, item::journal_entries::fm01, page);
    JournalEntrySelection selection;
    // Only the date button's value selects date order; whatever else the control holds means order
    // by number.
    selection.order = control_value(form, item::journal_entries::sort) == item::journal_entries::data_bit
                          ? JournalEntrySelection::Order::by_date
                          : JournalEntrySelection::Order::by_number;
    selection.causal_kinds = control_value(form, item::journal_entries::tire);
    selection.from_number = page.from_number;
    selection.to_number = page.to_number;
    selection.from_date = page.from_date;
    selection.to_date = page.to_date;
    selection.causal = page.causal.str();
    selection.extra = extra;
    return selection;
}

// Sets the same order and kinds that a JournalEntrySelection starts with, so an untouched window
// asks for the default print.
void journal_entries_shown(WindowId window, FormRecord* form)
{
    set_control_value(window, form, item::journal_entries::sort, item::journal_entries::nume_bit);
    set_control_value(window, form, item::journal_entries::tire, all_causal_kinds);
}

void print_from_window(FormRecord* form, const business::SelectionFilter* extra)
{
    (void)print_journal_entries(selection_of(form, extra));
}

} // namespace

Result print_journal_entries(const JournalEntrySelection& selection)
{
    PrintRun run({.busy = journal_entries_report,
                  .report = journal_entries_report,
                  .layout = JournalEntriesPrint::id,
                  .count = get_record_count(JournalEntry::tag)});
    if (!run)
        return run.result();
    // Created only once the run has started, so a run that does not start leaves the file alone.
    // Its destructor closes the file on each way out of the function.
    std::optional<FlatFile> flat;
    if (typed_causal(selection.causal) == flat_file_switch)
        flat.emplace();
    fill_heading(run, selection_text(selection));
    Result printed = print_selected(run, selection, flat ? &*flat : nullptr);
    // A stop is no error to report: it goes on to finish() like a complete print, and
    // print_stopped is still what the caller gets.
    if (failed(printed) && printed != print_stopped) {
        report_generic_error(printed);
        return printed;
    }
    Result finished = run.finish();
    return failed(printed) ? printed : finished;
}

Result print_journal_entry(int32_t record_id)
{
    // A number of 0 or less is not looked up and falls into the case of an entry not yet stored.
    db::Found<JournalEntry> entry =
        record_id > 0 ? db::find_by_id<JournalEntry>(record_id) : db::Found<JournalEntry>{};
    if (failed(entry.error)) {
        report_generic_error(entry.error);
        return entry.error;
    }
    if (!entry) { // a new entry, not yet written
        (void)show_numbered_message(msg::entry_not_stored);
        return msg::entry_not_stored;
    }
    PrintRun run({.busy = journal_entries_report,
                  .report = journal_entries_report,
                  .layout = JournalEntriesPrint::id,
                  .count = 1,
                  .without_dialog = PrintDestination::screen,
                  .currency_of = JournalEntry::tag});
    if (!run)
        return run.result();
    fill_heading(run, "");
    Lookups lookups;
    // Without a flat file here: only the selection's print writes one.
    EntryBlock block(run, lookups, nullptr);
    Result printed = block.print_entry_block(*entry);
    if (succeeded(printed))
        printed = print_cost_movement(run, lookups, entry->header.id);
    if (failed(printed) && printed != print_stopped)
        report_generic_error(printed);
    Result finished = run.finish();
    return failed(printed) && printed != print_stopped ? printed : finished;
}

// Gives a reference to the switch itself, so a change made through it counts from the next entry
// judged.
bool& lipn_special_switch()
{
    return special_switch;
}

void register_journal_entries_window()
{
    // The switch is passed by address, so the window and lipn_special_switch() work on the same
    // value.
    register_accounting_print_window({.tag = journal_entries_report,
                                      .member = journal_entries_member,
                                      .window = window::journal_entries,
                                      .extra = true,
                                      .special_switch = &special_switch,
                                      .shown = journal_entries_shown,
                                      .run = print_from_window});
}

} // namespace velto
