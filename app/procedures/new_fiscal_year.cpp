/*
 * Moves the archives from one fiscal year to the next and later closes the year left behind. A
 * static list of rolls drives both phases: the creation runs each entry's roll, and the closing
 * asks the entries that have a left_open test whether previous-year records remain. One
 * transaction covers the rolls, then the company's year bounds, then the status record. The rolls
 * come before the bounds because the journal step still needs the old start of the year. Both
 * phases end by reloading the company state, whether they succeeded or not.
 */
#include "app/procedures/new_fiscal_year.h"

#include "app/procedures/procedure_support.h"
#include "app/shell/company.h"
#include "app/shell/help.h"
#include "app/shell/lookups.h"
#include "app/shell/menus.h"
#include "app/shell/message_boxes.h"
#include "app/shell/messages.h"
#include "app/shell/progress.h"
#include "app/shell/prompts.h"
#include "app/shell/window_members.h"
#include "database/db.h"
#include "platform/dates/dates.h"
#include "records/agent.h"
#include "records/article.h"
#include "records/company.h"
#include "records/customer_supplier.h"
#include "records/document_type.h"
#include "records/fiscal_document.h"
#include "records/journal_entry.h"
#include "records/journal_row.h"
#include "records/ledger_account.h"
#include "records/stock_movement.h"
#include "records/stock_movement_row.h"
#include "records/system_status.h"
#include "records/warehouse.h"
#include "resources/procedures/year_end.h"

#include <memory>
#include <utility>
#include <vector>

namespace velto {

namespace {

constexpr Tag creation_tag("PNES"), closing_tag("CHPR");
constexpr int32_t journal_start = 0x10000000, journal_end = 0x20000000;
constexpr int32_t journal_off = 0, journal_on = 1;
constexpr int32_t shares_numbering = -1;

// Every record of the archive changed and written back by the store.
template <class Record, class Change>
Result rewrite_all(const YearRollContext& context, Change change)
{
    return context.rewrite(Record::tag, db::typed_change<Record>([&](Record& record) -> Result {
                               change(record);
                               // An empty std::function throws when called, so a context without
                               // progress is allowed for here.
                               if (context.step)
                                   context.step();
                               return 0;
                           }));
}

// This year's totals and opening balances become the previous year's.
template <class Record>
void roll_balances(Record& record)
{
    // Slot 0 is this year and slot 1 the previous one, so the copies must come before the
    // clearing. With 500 in slot 0 and 300 in slot 1, the record ends with nothing in slot 0 and
    // 500 in slot 1; the 300 is gone. A second pass over the same record would wipe the 500 too,
    // which is why the rolls run inside one transaction.
    record.year_totals(1) = record.year_totals(0);
    record.year_start(1) = record.year_start(0);
    record.year_totals(0) = {};
    record.year_start(0) = {};
    record.year_balances[1] = record.year_balances[0];
    record.year_balances[0] = {};
}

Result roll_parties(const YearRollContext& context)
{
    return rewrite_all<CustomerSupplier>(context, roll_balances<CustomerSupplier>);
}

Result roll_accounts(const YearRollContext& context)
{
    return rewrite_all<LedgerAccount>(context, roll_balances<LedgerAccount>);
}

Result current_year_start(DayNumber& start)
{
    // Record ids start at 1 while the company index starts at 0.
    db::Found<Company> company = db::find_by_id<Company>(company_state().company_index + 1);
    if (!company)
        return company.error_or(db::no_record);
    start = company->current_year_start;
    return 0;
}

// The records dated before the year's start that the store's roll took two
// years back, written back into the previous year: found by date, as few as
// the previous year left, with no pass over the journal.
template <class Record>
Result keep_in_previous_year(const YearRollContext& context, const RecordKey<Record>& by_date,
                             DayNumber start, int16_t Record::*year, int16_t previous)
{
    std::vector<std::pair<int32_t, Record>> older;
    // This relies on a key in date order: the first record dated on or after the start ends the
    // walk, so the current year's records are not read through.
    TRY(db::each_with_id<Record>(by_date.number, {}, [&](int32_t id, const Record& record) {
        if (record.registration_date >= start)
            return false;
        // Records are only collected here and written after the walk, so that no write touches the
        // archive while it is being read by key.
        if (record.*year > previous)
            older.emplace_back(id, record);
        return true;
    }));
    for (auto& [id, record] : older) {
        record.*year = previous;
        TRY(context.put(Record::tag, id, &record, sizeof record));
    }
    return 0;
}

// This year's entries and rows become the previous year's as the store counts
// one more year; none of them is rewritten.
Result mark_journal(const YearRollContext& context)
{
    DayNumber start;
    // The start is read while the company record still holds the old bounds. Once move_year_bounds
    // has run, the same field would give the new year's start, and this year's entries would be
    // taken for older ones.
    TRY(current_year_start(start));
    TRY(db::roll_years());
    // The two archives number their years differently: the previous year is 2 in an entry's
    // fiscal_year but 1 in a row's year_selector.
    TRY(keep_in_previous_year(context, JournalEntry::by_registration_date_id, start,
                              &JournalEntry::fiscal_year, int16_t{2}));
    return keep_in_previous_year(context, JournalRow::by_registration_date, start, &JournalRow::year_selector,
                                 int16_t{1});
}

AmountPair sum(const AmountPair& a, const AmountPair& b)
{
    return {a.lire + b.lire, a.euro + b.euro};
}

Result roll_agents(const YearRollContext& context)
{
    return rewrite_all<Agent>(context, [](Agent& agent) {
        // The previous figures are taken before the current ones are cleared. Fixed and variable
        // commissions are kept as one sum: 100 and 40 become 140, and the split is not carried
        // over.
        agent.previous_net_sales = agent.net_sales;
        agent.previous_commissions = sum(agent.fixed_commissions, agent.variable_commissions);
        agent.net_sales = agent.fixed_commissions = agent.variable_commissions = {};
        agent.other_totals = {};
    });
}

// Kits and associated articles keep no stock of their own.
bool keeps_stock(const Article& article)
{
    return article.kind != Article::Kind::kit && article.kind != Article::Kind::associated;
}

void roll_stock(Article& article)
{
    // Stock has four slots, two for each year: 0 and 1 move to 2 and 3, then start again from
    // empty. Rotation and FIFO valuation have one slot a year.
    article.stock[2] = article.stock[0];
    article.stock[3] = article.stock[1];
    article.stock[0] = article.stock[1] = {};
    article.rotation[1] = article.rotation[0];
    article.rotation[0] = {};
    article.fifo_valuation[1] = article.fifo_valuation[0];
    article.fifo_valuation[0] = {};
}

Result warehouse_references(std::vector<uint16_t>& out)
{
    auto warehouses = db::scan<Warehouse>(1);
    for (const Warehouse& warehouse : warehouses.records())
        out.push_back(warehouse_reference(warehouse.code.stored()));
    TRY(warehouses.error());
    // With no warehouse on file, the company's own reference stands in, so that the articles are
    // still rolled once.
    if (out.empty())
        out.push_back(company_state().warehouse_ref);
    return 0;
}

// An article's stock is kept by warehouse: each warehouse's part is rolled on its own.
Result roll_articles(const YearRollContext& context)
{
    // The ids are gathered in one scan first, since each article is then read again under every
    // warehouse reference: 200 articles in 3 warehouses make 600 reads.
    std::vector<int32_t> ids;
    auto articles = db::scan<Article>(1);
    for (const Article& article : articles.records())
        ids.push_back(article.header.id);
    TRY(articles.error());
    if (ids.empty())
        return 0;
    std::vector<uint16_t> references;
    TRY(warehouse_references(references));
    for (uint16_t reference : references) {
        for (int32_t id : ids) {
            Article article{};
            TRY(VDXGetArchFromREFRecID(Article::tag, id, reference, &article, sizeof article));
            if (context.step)
                context.step();
            // The step comes before this test, so skipped articles count in the progress as well.
            if (!keeps_stock(article))
                continue;
            roll_stock(article);
            TRY(VDXPutArchFromREFRecID(Article::tag, id, reference, &article, sizeof article));
        }
    }
    return 0;
}

Result mark_movements(const YearRollContext& context)
{
    TRY(rewrite_all<StockMovement>(
        context, [](StockMovement& movement) { movement.flags.set(StockMovement::Flags::previous_year); }));
    // The rows are a separate archive from the movements and carry their own mark, so they need a
    // second pass.
    return rewrite_all<StockMovementRow>(context, [](StockMovementRow& row) {
        row.flags.set(StockMovementRow::Flags::previous_year);
        row.year_index = 1;
    });
}

Result mark_documents(const YearRollContext& context)
{
    return rewrite_all<FiscalDocument>(
        context, [](FiscalDocument& document) { document.flags.set(FiscalDocument::Flags::previous_year); });
}

// A document type that shares another's numbering keeps saying so.
Result roll_document_types(const YearRollContext& context)
{
    return rewrite_all<DocumentType>(context, [](DocumentType& type) {
        type.last_number[1] = type.last_number[0];
        // A last number of -1 is a marker and not a count, so it must survive the roll. A type
        // that reached 128 ends with 128 for the previous year and 0 for the new one; a sharing
        // type keeps -1 in both.
        if (type.last_number[0] != shares_numbering)
            type.last_number[0] = 0;
        type.last_date[1] = type.last_date[0];
        type.last_date[0] = DayNumber{};
    });
}

template <class Record>
Result any_of_previous_year()
{
    // Stops at the first marked record and returns 1. If none turns up, the scan's own result is
    // returned, so a read that broke off is not taken for an empty year.
    auto records = db::scan<Record>(1);
    for (const Record& record : records.records())
        if (record.flags.has(Record::Flags::previous_year))
            return 1;
    return records.error();
}

std::vector<YearRoll>& rolls()
{
    // Built on first use, so add_year_roll can be called during static initialisation. The order
    // is the order of the rolls. Entries without a left_open test never hold the previous year
    // open.
    static std::vector<YearRoll> list{
        {CustomerSupplier::tag, CustomerSupplier::caption, roll_parties},
        {LedgerAccount::tag, LedgerAccount::caption, roll_accounts},
        {JournalEntry::tag, JournalEntry::caption, mark_journal, any_of_previous_year<JournalEntry>},
        {Agent::tag, Agent::caption, roll_agents},
        {Article::tag, Article::caption, roll_articles},
        {StockMovement::tag, StockMovement::caption, mark_movements, any_of_previous_year<StockMovement>},
        {FiscalDocument::tag, FiscalDocument::caption, mark_documents, any_of_previous_year<FiscalDocument>},
        {DocumentType::tag, DocumentType::caption, roll_document_types},
    };
    return list;
}

int32_t records_to_roll()
{
    int32_t total = 0;
    for (const YearRoll& roll : rolls())
        if (roll.archive != JournalEntry::tag) // rolled by the store, with no record read
            total += archive_records(roll.archive);
    // Movement rows have no entry of their own in the list, but mark_movements rewrites them and
    // steps for each one.
    return total + archive_records(StockMovementRow::tag);
}

} // namespace

DayNumber one_year_on(DayNumber day)
{
    CalendarDate date = day.date();
    // The day is held to the length of the same month a year later: 29 February 2024 gives min(29,
    // 28), so 28 February 2025. A date that can't be built gives an empty day.
    int last = DTGetDaysInMonth(date.month, date.year + 1);
    return DayNumber::from_date(std::min(date.day, last), date.month, date.year + 1).value_or(DayNumber{});
}

namespace {

Result move_year_bounds(const RecordPut& put)
{
    int32_t id = company_state().company_index + 1;
    Company company{};
    TRY(VDXGetRecordFromRecID(Company::tag, id, &company, sizeof company));
    // The old end is the base for the new year. With a year that ended on 31 December 2024, the
    // new one runs from 1 January to 31 December 2025, even if the old one was shorter than twelve
    // months.
    DayNumber old_end = company.current_year_end;
    company.previous_year_start = company.current_year_start;
    company.previous_year_end = old_end;
    company.current_year_start = old_end.plus_days(1);
    company.current_year_end = one_year_on(old_end);
    return put(Company::tag, id, &company, sizeof company);
}

// The per-year values of the status record: this year's become the previous year's.
void open_two_years(SystemStatus& status)
{
    status.previous_last_registration_date = status.last_registration_date;
    status.previous_balance_carry_forward_date = status.balance_carry_forward_date;
    status.previous_last_movement_date = status.last_movement_date;
    status.previous_stock_carry_forward_date = status.stock_carry_forward_date;
    status.previous_year_currency = status.current_year_currency;
    // This flag is what close_previous_fiscal_year clears again.
    status.flags.set(SystemStatus::Flags::two_years_open);
}

// One run of the creation. It holds the two writers by reference, so they must outlive it, and it
// keeps failed_archive current before each stage so that the caller can name the place of a
// failure.
class Creation
{
public:
    Creation(const RecordPut& put, const RecordRewrite& rewrite) : put_(put), rewrite_(rewrite) {}

    // 0, or the failure; `failed_archive` names where it happened.
    Result run()
    {
        db::Transaction transaction;
        TRY(transaction.status());
        (void)VDXSetJournalMode(journal_off);
        // The result is held back and not returned at once, because the journal mode has to be
        // switched on again even when a roll fails.
        Result rolled = roll_every_archive();
        (void)VDXSetJournalMode(journal_on);
        TRY(rolled);
        failed_archive = Company::caption;
        TRY(move_year_bounds(put_));
        refresh_local_status();
        // The status record is written whole, so the copy is taken after the refresh and only the
        // per-year fields are changed in it.
        SystemStatus status = company_state().status;
        open_two_years(status);
        failed_archive = SystemStatus::caption;
        TRY(VDXWrite_Systatus(&status, sizeof status));
        // Cleared before the commit, so a failure there names no archive.
        failed_archive = {};
        return transaction.commit();
    }

    std::string_view failed_archive;

private:
    Result roll_every_archive()
    {
        // One counter runs through all the archives, to match the single total given to the status
        // box.
        YearRollContext context{put_, rewrite_, [this] { step_status_box(++position_); }};
        for (const YearRoll& roll : rolls()) {
            failed_archive = roll.name;
            TRY(roll.roll(context));
        }
        failed_archive = {};
        return 0;
    }

    const RecordPut& put_;
    const RecordRewrite& rewrite_;
    int32_t position_ = 0;
};

void show_new_year_state()
{
    (void)reload_company_state(true);
    update_archive_menu_items(menu_state_open);
    show_fiscal_year_fields();
}

} // namespace

void add_year_roll(const YearRoll& roll)
{
    // A roll for an archive already in the list replaces the earlier one and goes to the end, so
    // no archive is rolled twice, which would lose its previous year.
    std::erase_if(rolls(), [&](const YearRoll& r) { return r.archive == roll.archive; });
    rolls().push_back(roll);
}

Result create_new_fiscal_year(const RecordPut& put, const RecordRewrite& rewrite)
{
    (void)VDXAdd2Journal(creation_tag, journal_start, 0, 0, 0, nullptr);
    StatusBox* box = show_status_box(procedure_text(text::new_year_running), records_to_roll());
    Creation creation(put, rewrite);
    Result result = creation.run();
    // The box is closed before a failure is shown.
    close_status_box(box);
    if (failed(result)) {
        std::string archive(creation.failed_archive);
        (void)ask_text(procedure_text(text::new_year_failed, archive.c_str()), buttons::ok);
    }
    (void)VDXAdd2Journal(creation_tag, journal_end, 0, 0, result, nullptr);
    show_new_year_state();
    // A result that is not a failure is brought down to plain 0 for the caller.
    return failed(result) ? result : Result{0};
}

Result close_previous_fiscal_year()
{
    (void)VDXAdd2Journal(closing_tag, journal_start, 0, 0, 0, nullptr);
    std::string left;
    Result result = 0;
    for (const YearRoll& roll : rolls()) {
        // An archive without a test counts as having nothing left. The loop goes on after the
        // first open archive, so that the message can name them all.
        Result open = roll.left_open ? roll.left_open() : Result{0};
        if (open == 0)
            continue;
        result = failed(open) ? open : msg::previous_year_not_empty;
        left += (left.empty() ? "" : ", ") + std::string(roll.name);
    }
    // The year is closed only when no archive reported a leftover or a failed read; otherwise the
    // flag stays set.
    if (result == 0) {
        refresh_local_status();
        SystemStatus status = company_state().status;
        status.flags.set(SystemStatus::Flags::two_years_open, false);
        result = VDXWrite_Systatus(&status, sizeof status);
    }
    if (failed(result))
        (void)ask_text(procedure_text(text::year_not_closed, left.c_str()), buttons::ok);
    (void)VDXAdd2Journal(closing_tag, journal_end, 0, 0, result, nullptr);
    show_new_year_state();
    return result;
}

Result start_new_fiscal_year_command()
{
    TRY(require_single_client());
    // If the windows were not all closed, the command ends quietly with 0 and opens nothing.
    if (auto& close_windows = archive_open_steps().close_windows; close_windows && close_windows() != 0)
        return 0;
    return open_member_window(new_year_member, window::new_fiscal_year);
}

} // namespace velto
