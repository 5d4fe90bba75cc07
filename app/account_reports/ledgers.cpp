#include "app/account_reports/ledgers.h"

#include "app/account_reports/carried_balances.h"
#include "app/account_reports/print_options.h"
#include "app/account_reports/read_once.h"
#include "app/account_reports/report_texts.h"
#include "app/accounts/balances.h"
#include "app/print/print_run.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/counters.h"
#include "app/shell/dictionary.h"
#include "app/shell/form_controls.h"
#include "app/shell/lookups.h"
#include "app/shell/settings.h"
#include "database/account_balances.h"
#include "database/db.h"
#include "records/accounting_causal.h"
#include "records/customer_supplier.h"
#include "records/journal_entry.h"
#include "records/ledger_account.h"
#include "resources/account_reports/ledgers.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace velto {

namespace {

constexpr Tag account_ledger_busy("PAFF");
constexpr int32_t rows_between_events = 64;

// The lines of a page by the ledgers' page-length setting; 0 the layout's own.
int32_t ledger_lines_per_page()
{
    constexpr std::array<int32_t, 8> lines{0, 0, 22, 24, 33, 36, 66, 72};
    uint16_t choice = program_config().ledger_page_length;
    return choice < lines.size() ? lines[choice] : 0;
}

// One account's ledger, gathered before it prints: an account without rows prints nothing.
struct AccountLedger
{
    FixedText<10> code;
    FixedText<40> description;
    LedgerRow opening{};
    std::vector<LedgerRow> rows;
    LedgerTotals totals{};
};

// A balance as the ledger shows it: its size at the company's decimals, and its side.
void show_balance(const Amount& balance, Amount& shown, FixedText<2>& side)
{
    shown = (balance.sign() < 0 ? -balance : balance)
                .with_scale(company_settings().working_amount_decimals(), Rounding::half_up);
    side.assign_cut(balance.sign() > 0 ? "D" : balance.sign() < 0 ? "A" : "");
}

// Codes compared blank-filled over the archive's code length, so that a
// summary code as the upper bound stops before its sub-accounts; a blank bound
// is open.
struct CodeRange
{
    std::string from, to;
    size_t length;

    CodeRange(const LedgerRangePageBuffer& range, size_t length)
        : from(range.from_code.view().substr(0, length)), to(range.to_code.view().substr(0, length)),
          length(length)
    {}
    bool past(std::string_view code) const { return !to.empty() && filled(code) > filled(to); }
    std::string filled(std::string_view code) const
    {
        std::string text(code.substr(0, length));
        text.resize(length, ' ');
        return text;
    }
};

class LedgerPrint
{
public:
    LedgerPrint(PrintRun& run, const LedgerOptions& options)
        : run_(run), options_(options), year_(company_state().previous_year ? 1 : 0),
          from_(options.range.from_date),
          to_(options.range.to_date.is_null() ? DayNumber(DayNumber::last) : options.range.to_date)
    {}

    // The ledgers of the sub-accounts, or of the customers and suppliers.
    template <class Record>
    Result print_ledger_archive();
    bool printed_any() const { return printed_any_; }

private:
    template <class Record>
    bool wanted(const Record& record) const;
    Result account(std::string_view code, std::string_view description, const BalanceLine* lines, bool party,
                   int master_type);
    Result open(AccountLedger& ledger, const BalanceLine* lines, bool party, int master_type);
    Result add_opening_balance(std::string_view code, BalanceLine& line);
    Result gather_rows(AccountLedger& ledger);
    Result read_entries();
    const JournalEntry* entry_of(const JournalRow& row) const;
    LedgerRow row_of(std::string_view account, const JournalRow& row, db::RowSide side,
                     const db::CarriedEntry& entry);
    std::string causal_description(const FixedText<4>& code);
    Result print_ledger_rows(AccountLedger& ledger);
    Result print_on_pages(const AccountLedger& ledger);
    Result print_continuous(const AccountLedger& ledger);
    template <class Record>
    bool print_record(Tag section, const Record& record);
    Result new_page();
    bool step();

    PrintRun& run_;
    const LedgerOptions& options_;
    db::AccountRows rows_;
    int16_t year_;
    DayNumber from_, to_;
    int32_t position_ = 0;
    int32_t rows_read_ = 0; // a long walk lets the window answer now and then
    bool printed_any_ = false;
    ReadOnce<std::string> causals_;
    // The account's rows as key 2 lists them, with what they carry of their entry.
    struct ListedRow
    {
        JournalRow row;
        db::RowSide side;
        std::optional<db::CarriedEntry> entry; // none: listed before the key carried it
    };
    std::vector<ListedRow> listed_;
    // The entries of the account's rows, by id, for a selection on them or a
    // row whose entry the key does not carry.
    std::vector<int32_t> entry_ids_;
    std::vector<std::optional<JournalEntry>> entries_;
};

// An extra selection on the entries needs the whole of each: the key carries only what prints.
bool selects_entries(const business::SelectionFilter* extra)
{
    return extra && std::ranges::any_of(extra->archives, [](const business::ArchiveConditions& archive) {
               return archive.archive == JournalEntry::tag && !archive.conditions.empty();
           });
}

db::CarriedEntry carried_of(const JournalEntry& entry)
{
    return {.id = entry.header.id,
            .causal_code = entry.causal_code,
            .document_number = entry.document_number,
            .party_code = entry.party_code};
}

bool LedgerPrint::step()
{
    if (!run_.next_row(position_))
        return false;
    return true;
}

template <class Record>
bool LedgerPrint::wanted(const Record& record) const
{
    return business::passes_selections(record, options_.extra);
}

template <>
Result LedgerPrint::print_ledger_archive<LedgerAccount>()
{
    CodeRange range(options_.range, 10);
    auto from = db::key_bytes(range.from);
    auto accounts = db::scan<LedgerAccount>(LedgerAccount::by_code.number, from);
    for (const LedgerAccount& account : accounts.records()) {
        if (!step())
            return print_stopped;
        if (range.past(account.code.stored()))
            break;
        if (account.level != LedgerAccount::Level::sub_account ||
            find_cf_summary_account(account.code.view()) != 0 || !wanted(account))
            continue;
        Result master = get_mastro_type(account.code.view());
        TRY(master);
        TRY(this->account(account.code.view(), account.description.view(), account.balances.data(), false,
                          master));
    }
    return accounts.error();
}

template <>
Result LedgerPrint::print_ledger_archive<CustomerSupplier>()
{
    CodeRange range(options_.range, 6);
    auto from = db::key_bytes(range.from);
    auto parties = db::scan<CustomerSupplier>(CustomerSupplier::by_code.number, from);
    for (const CustomerSupplier& party : parties.records()) {
        if (!step())
            return print_stopped;
        if (range.past(party.code.stored()))
            break;
        if (!wanted(party))
            continue;
        TRY(account(party.code.view(), party.name.view(), party.balances.data(), true, 0));
    }
    return parties.error();
}

Result LedgerPrint::account(std::string_view code, std::string_view description, const BalanceLine* lines,
                            bool party, int master_type)
{
    AccountLedger ledger;
    ledger.code.assign_cut(code);
    ledger.description.assign_cut(description);
    if (Result gathered = gather_rows(ledger);
        failed(gathered) || (ledger.rows.empty() && !options_.with_empty))
        return gathered;
    TRY(open(ledger, lines, party, master_type));
    TRY(print_ledger_rows(ledger));
    return causals_.error();
}

// The balance brought forward: the year's starting balance and the rows
// before the period, with the previous year's balance where the company adds it.
Result LedgerPrint::open(AccountLedger& ledger, const BalanceLine* lines, bool party, int master_type)
{
    BalanceLine line = lines[LedgerAccount::year_start_slot(year_)];
    if (!from_.is_null())
        TRY(add_opening_balance(ledger.code.view(), line));
    if (party || carried_over(master_type))
        if (std::optional<Amount> previous =
                added_previous_balance(lines[LedgerAccount::year_totals_slot(1)]))
            add_signed(line, *previous);
    ledger.opening.registration_date = line.last_date;
    if (line.last_date.is_null()) {
        YearDates dates;
        TRY(get_year_dates(year_ == 1, dates));
        ledger.opening.registration_date = dates.start;
    }
    ledger.opening.debit = line.debit;
    ledger.opening.credit = line.credit;
    Amount balance = line.debit - line.credit;
    show_balance(balance, ledger.opening.balance, ledger.opening.side);
    for (LedgerRow& row : ledger.rows) {
        balance += row.debit - row.credit;
        show_balance(balance, row.balance, row.side);
        ledger.totals.debit += row.debit;
        ledger.totals.credit += row.credit;
    }
    show_balance(balance, ledger.totals.balance, ledger.totals.side);
    return 0;
}

// The rows dated before the period onto the year's starting balance; a row
// that cannot be read leaves a balance that is not to be printed.
Result LedgerPrint::add_opening_balance(std::string_view code, BalanceLine& line)
{
    (void)rows_.add_account_balance({.code = code,
                                     .totals = &line,
                                     .to = from_.plus_days(-1),
                                     .year = year_,
                                     .skip_special_rows = bilv_special_switch()});
    return rows_.error();
}

// The account's rows come in order with the key that lists them, each with
// what the ledger prints of its entry: one ranged walk, and no look-up. The
// entries are read, in one go by id, only for a selection on them or for rows
// listed before the key carried their entry.
Result LedgerPrint::gather_rows(AccountLedger& ledger)
{
    listed_.clear();
    bool look_up = selects_entries(options_.extra);
    Result failure = 0;
    Result walked =
        rows_.walk(ledger.code.view(), year_, from_, to_,
                   [&](const JournalRow& row, db::RowSide side, const db::CarriedEntry* entry) {
                       if (++rows_read_ % rows_between_events == 0)
                           run_.step(position_);
                       if (run_.stop_asked()) {
                           failure = print_stopped;
                           return false;
                       }
                       listed_.push_back({row, side, entry ? std::optional(*entry) : std::nullopt});
                       look_up = look_up || !entry;
                       return true;
                   });
    TRY(failed(failure) ? failure : walked);
    // One whose entry cannot be read ends the ledger.
    if (look_up)
        TRY(read_entries());
    for (ListedRow& listed : listed_) {
        if (look_up) {
            const JournalEntry* entry = entry_of(listed.row);
            if (!entry || !wanted(*entry))
                continue;
            listed.entry = carried_of(*entry);
        }
        if (listed.entry->id != 0) // a row without its entry is left out
            ledger.rows.push_back(row_of(ledger.code.view(), listed.row, listed.side, *listed.entry));
    }
    return 0;
}

Result LedgerPrint::read_entries()
{
    entry_ids_.clear();
    for (const ListedRow& listed : listed_)
        entry_ids_.push_back(listed.row.master_id);
    std::sort(entry_ids_.begin(), entry_ids_.end());
    entry_ids_.erase(std::unique(entry_ids_.begin(), entry_ids_.end()), entry_ids_.end());
    return db::find_each_by_id<JournalEntry>(entry_ids_, entries_);
}

const JournalEntry* LedgerPrint::entry_of(const JournalRow& row) const
{
    auto found = std::lower_bound(entry_ids_.begin(), entry_ids_.end(), row.master_id);
    if (found == entry_ids_.end() || *found != row.master_id)
        return nullptr;
    const std::optional<JournalEntry>& entry = entries_[static_cast<size_t>(found - entry_ids_.begin())];
    return entry ? &*entry : nullptr;
}

LedgerRow LedgerPrint::row_of(std::string_view account, const JournalRow& row, db::RowSide side,
                              const db::CarriedEntry& entry)
{
    LedgerRow out{};
    out.registration_date = row.registration_date;
    out.entry_number = entry.id;
    out.causal_code.assign_cut(entry.causal_code.view());
    out.document_number.assign_cut(entry.document_number.view());
    out.description.assign_cut(row.description.empty() ? causal_description(entry.causal_code)
                                                       : std::string(row.description.view()));
    bool credit = side == db::RowSide::credit;
    std::string_view counter = credit ? row.debit_account.view() : row.credit_account.view();
    // A row whose other side is empty (a VAT document's) stands against the
    // entry's customer or supplier; the party's own row against no account.
    if (counter.starts_with('#'))
        counter = entry.party_code.view() == account ? std::string_view() : entry.party_code.view();
    out.counter_account.assign_cut(counter);
    (credit ? out.credit : out.debit) = credit ? row.credit_amount : row.debit_amount;
    return out;
}

// Rows without a description of their own show their causal's.
std::string LedgerPrint::causal_description(const FixedText<4>& code)
{
    return causals_.get(code.view(), read_causal_description);
}

template <class Record>
bool LedgerPrint::print_record(Tag section, const Record& record)
{
    return run_.print(section, record);
}

Result LedgerPrint::new_page()
{
    return run_.new_page();
}

Result LedgerPrint::print_ledger_rows(AccountLedger& ledger)
{
    Result printed = options_.continuous ? print_continuous(ledger) : print_on_pages(ledger);
    printed_any_ = true;
    return printed;
}

LedgerAccountLine account_line(const AccountLedger& ledger)
{
    LedgerAccountLine line{};
    line.account_code = ledger.code;
    line.description = ledger.description;
    return line;
}

// One account a page: the heading names it, on every page it takes.
Result LedgerPrint::print_on_pages(const AccountLedger& ledger)
{
    using sections = LedgerPages::sections;
    if (printed_any_)
        TRY(new_page());
    run_.edit<LedgerPagesHeading>(sections::heading, [&](LedgerPagesHeading& heading) {
        heading.account_code = ledger.code;
        heading.description = ledger.description;
    });
    if (run_.exports_data() && !print_record(sections::account, account_line(ledger)))
        return print_stopped;
    if (!print_record(sections::opening, ledger.opening))
        return print_stopped;
    for (const LedgerRow& row : ledger.rows)
        if (!print_record(sections::rows, row))
            return print_stopped;
    return print_record(sections::totals, ledger.totals) ? Result{0} : print_stopped;
}

// All accounts one after the other, each headed in line; an account that
// continues on a new page is headed again there.
Result LedgerPrint::print_continuous(const AccountLedger& ledger)
{
    using sections = LedgerContinuous::sections;
    LedgerAccountLine head = account_line(ledger);
    if (!run_.fits({sections::account, sections::opening, sections::rows, sections::totals}))
        TRY(new_page());
    if (!print_record(sections::account, head) || !print_record(sections::opening, ledger.opening))
        return print_stopped;
    for (const LedgerRow& row : ledger.rows) {
        if (!run_.fits({sections::rows, sections::totals})) {
            TRY(new_page());
            if (!print_record(sections::account, head))
                return print_stopped;
        }
        if (!print_record(sections::rows, row))
            return print_stopped;
    }
    return print_record(sections::totals, ledger.totals) ? Result{0} : print_stopped;
}

// "Da data 01/01/2026 a data 31/03/2026", each bound only when given.
FixedText<40> period_text(DayNumber from, DayNumber to)
{
    std::string text(40, ' ');
    auto place = [&](size_t at, std::string_view part) { text.replace(at, part.size(), part); };
    if (!from.is_null()) {
        place(0, report_text(text::from_date_word));
        place(8, format_report_date(from));
    }
    if (!to.is_null()) {
        place(19, report_text(text::to_date_word));
        place(26, format_report_date(to));
    }
    FixedText<40> out;
    out.assign_cut(text);
    return out;
}

template <class Heading>
void fill_ledger_heading(PrintRun& run, Tag section, const LedgerOptions& options)
{
    (void)run.heading(section);
    run.edit<Heading>(section, [&](Heading& heading) {
        heading.period = period_text(options.range.from_date, options.range.to_date);
        heading.kind_text.assign_cut(options.final_print ? "" : report_text(text::provisional_print));
    });
}

LedgerOptions options_of(FormRecord* form, const business::SelectionFilter* extra)
{
    LedgerOptions options;
    (void)read_grid(form, item::ledgers::fm01, options.range);
    options.final_print = control_value(form, item::ledgers::tipo) == item::ledgers::defi_bit;
    options.continuous = (control_value(form, item::ledgers::sapa) & item::ledgers::sapa_bit) != 0;
    options.extra = extra;
    return options;
}

void ledgers_shown(WindowId window, FormRecord* form)
{
    set_control_value(window, form, item::ledgers::tipo, item::ledgers::prov_bit);
}

Result run_ledgers(const LedgerOptions& options, Tag busy, std::optional<PrintDestination> without_dialog)
{
    int32_t layout = options.continuous ? LedgerContinuous::id : LedgerPages::id;
    PrintRun run({.busy = busy,
                  .report = ledgers_report,
                  .layout = layout,
                  .count = get_record_count(LedgerAccount::tag) + get_record_count(CustomerSupplier::tag),
                  .lines_per_page = ledger_lines_per_page(),
                  .without_dialog = without_dialog,
                  .currency_of = CustomerSupplier::tag});
    if (!run)
        return run.result();
    if (options.continuous)
        fill_ledger_heading<LedgerContinuousHeading>(run, LedgerContinuous::sections::heading, options);
    else
        fill_ledger_heading<LedgerPagesHeading>(run, LedgerPages::sections::heading, options);
    LedgerPrint ledgers(run, options);
    Result printed = ledgers.print_ledger_archive<LedgerAccount>();
    if (succeeded(printed))
        printed = ledgers.print_ledger_archive<CustomerSupplier>();
    if (succeeded(printed) && !ledgers.printed_any())
        (void)run.print(options.continuous ? LedgerContinuous::sections::empty
                                           : LedgerPages::sections::empty);
    // A stop or a device's failure the user has seen; a failed read is told here.
    return run.finish_telling(printed);
}

void print_ledgers_from_window(FormRecord* form, const business::SelectionFilter* extra)
{
    (void)print_ledgers(options_of(form, extra));
}

} // namespace

Result print_ledgers(const LedgerOptions& options)
{
    return run_ledgers(options, ledgers_report, std::nullopt);
}

Result print_account_ledger(std::string_view code)
{
    LedgerOptions options;
    options.range.from_code.assign_cut(code);
    options.range.to_code.assign_cut(code);
    options.final_print = true;
    options.with_empty = true;
    return run_ledgers(options, account_ledger_busy, PrintDestination::screen);
}

void register_ledgers_window()
{
    register_accounting_print_window({.tag = ledgers_report,
                                      .member = ledgers_member,
                                      .window = window::ledgers,
                                      .extra = true,
                                      .shown = ledgers_shown,
                                      .run = print_ledgers_from_window});
}

} // namespace velto
