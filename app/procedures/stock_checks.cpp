/*
 * Checks stored stock and lot figures against figures rebuilt from the archives, prints the
 * differences and, in a definitive run, repairs them. The order is the same for both: find without
 * writing, print, then repair only what was printed, so a user who stops the list also limits the
 * corrections. The check of all articles and that of a single one share print_stock_check and
 * differ in the search they pass to it; lots have a routine of their own. Records that cannot be
 * read are listed or counted apart from the true differences.
 */
#include "app/procedures/stock_checks.h"

#include "app/print/print_run.h"
#include "app/procedures/procedure_support.h"
#include "app/procedures/procedure_window.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "app/shell/prompts.h"
#include "database/db.h"
#include "database/stock_check.h"
#include "records/warehouse.h"
#include "resources/procedures/stock_checks.h"

#include <algorithm>

namespace velto {

namespace {

constexpr Tag stock_check("VERG"), lot_check("VERL");
// Flags for the journal entries of the full stock check; the definitive flag is added to both the
// start and the end.
constexpr int32_t journal_start = 0x10000000, journal_definitive = 0x8000000, journal_end = 0x20000000;
constexpr int32_t stock_check_member = 117, lot_check_member = 238;

// The number packs two characters, the high byte first: 0x3031 becomes "01".
std::string warehouse_code(uint16_t number)
{
    return {static_cast<char>(number >> 8), static_cast<char>(number & 0xFF)};
}

// Blanks or zeros: an article written without a description, or a cleared one.
bool blank(std::string_view text)
{
    // The length is given because the set contains a zero byte, at which a plain literal would be
    // cut short. Empty text finds nothing either and so counts as blank.
    return text.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos;
}

// Turns one difference into a printed row. Element 0 of the stock figures fills the current
// columns and element 2 the previous ones.
StockVerification::Rows stock_row(const business::CompanySettings& company, const db::StockDifference& d)
{
    StockVerification::Rows row{};
    row.code.assign_cut(d.article.code.view());
    row.warehouse.assign_cut(warehouse_code(d.warehouse));
    // An unreadable article shows only its code, its warehouse and a notice. It returns before the
    // figures, which would not be real ones.
    if (failed(d.unreadable)) {
        row.description.assign_cut(procedure_text(text::article_unreadable));
        return row;
    }
    // A blank description would leave the code alone on its line, as if cut off.
    row.description.assign_cut(blank(d.article.description.stored()) ? procedure_text(text::description_blank)
                                                                     : d.article.description.view());
    row.category.assign_cut(d.article.category_code.view());
    row.mark.assign_cut(d.current_stock_differs ? "<DIFFGIAC>" : "");
    // A separate notice, since the depots can differ even when the totals printed below agree.
    if (d.depot_stock_differs)
        row.message.assign_cut(procedure_text(text::depot_stock_differs));
    row.stored_current = business::compute_stock_quantity(company, d.article.stock[0]);
    row.counted_current = business::compute_stock_quantity(company, d.rebuilt[0]);
    row.stored_previous = business::compute_stock_quantity(company, d.article.stock[2]);
    row.counted_previous = business::compute_stock_quantity(company, d.rebuilt[2]);
    return row;
}

// An article that did not read is told, but is not one found to differ.
int32_t differing(const std::vector<db::StockDifference>& printed)
{
    return static_cast<int32_t>(std::count_if(
        printed.begin(), printed.end(), [](const db::StockDifference& d) { return !failed(d.unreadable); }));
}

// The differences printed before the user stopped, if he did.
std::vector<db::StockDifference> print_stock_rows(PrintRun& run, const business::CompanySettings& company,
                                                  const std::vector<db::StockDifference>& found)
{
    using Report = StockVerification;
    // Holds the rows that really came out; the caller repairs from this list and not from
    // everything found.
    std::vector<db::StockDifference> printed;
    for (const db::StockDifference& d : found) {
        if (!run.print(Report::sections::rows, stock_row(company, d)))
            break;
        printed.push_back(d);
    }
    // After a stop no totals are printed, as they would pass for those of the whole list.
    if (run.stopped())
        return printed;
    // The unreadable articles are what remains: 5 rows printed with 1 unreadable give totals of 4
    // and 1.
    int32_t told = differing(printed);
    Report::Totals totals{told, static_cast<int32_t>(printed.size()) - told};
    (void)run.print(found.empty() ? Report::sections::none : Report::sections::totals, totals);
    return printed;
}

int32_t warehouse_count()
{
    // At least 1, because the count multiplies the articles: with 0 the progress would have no
    // length.
    return std::max(archive_records(Warehouse::tag), 1);
}

// The common course of both stock checks. `find` fills in the differences and may drive the
// progress through the run; `count` is the length of that progress; `journal` says whether the
// start and the end are recorded.
Result print_stock_check(bool definitive, const std::function<Result(db::StockCheckResult&, PrintRun&)>& find,
                         int32_t count, bool journal)
{
    business::CompanySettings company = company_settings();
    PrintRun run(
        {.busy = stock_check, .report = stock_check, .layout = StockVerification::id, .count = count});
    if (!run)
        return run.result();
    if (journal)
        (void)VDXAdd2Journal(stock_check, journal_start | (definitive ? journal_definitive : 0), -1, 0, 0,
                             nullptr);
    (void)run.heading(StockVerification::sections::heading);
    db::StockCheckResult found;
    // Called after the heading and before the first row, so printing starts only once the whole
    // search is over.
    Result result = find(found, run);
    std::vector<db::StockDifference> printed;
    // After a failed search `printed` stays empty, and that alone keeps the repair below from
    // running.
    if (failed(result))
        report_generic_error(result);
    else
        printed = print_stock_rows(run, company, found.differences);
    for (const db::StockDifference& d : found.differences)
        if (failed(d.unreadable)) {
            // One message is enough for the first unreadable article; the others are told by their
            // own rows.
            report_read_failure(d.unreadable, Article::tag);
            break;
        }
    int failures = 0;
    // Writing waits until the rows are out, and covers only those the user let through.
    if (definitive && !printed.empty())
        if (result = db::repair_stocks(printed, failures); failed(result) || failures > 0)
            show_write_failure(failed(result) ? result : Result{-1}, stock_check,
                               "Alcune giacenze non sono state corrette.");
    Result finished = run.finish();
    // The count entered is that of the printed differences, without the unreadable articles.
    if (journal)
        (void)VDXAdd2Journal(stock_check, journal_end | (definitive ? journal_definitive : 0), -1,
                             differing(printed), failed(result) ? result : finished, nullptr);
    return failed(result) ? result : finished;
}

// `unread` keeps the first article that did not read.
LotVerification::Rows lot_row(const db::LotDifference& d, Result& unread)
{
    LotVerification::Rows row{};
    row.article_code.assign_cut(d.lot.article_code.view());
    // The article is looked up only for its description. Not found leaves it empty; a failed read
    // puts a notice there instead.
    db::Found<Article> article = find_by_code(Article::by_code, d.lot.article_code.view());
    if (article)
        row.description.assign_cut(article->description.view());
    else if (failed(article.error)) {
        row.description.assign_cut(procedure_text(text::lot_article_unreadable));
        // An error already held is kept, so the caller reports a single failure however many rows
        // met one.
        unread = failed(unread) ? unread : article.error;
    }
    row.lot_code.assign_cut(d.lot.lot_code.view());
    row.stored_loaded = d.lot.loaded_quantity;
    row.stored_unloaded = d.lot.unloaded_quantity;
    row.stored_stock = d.lot.stock_quantity;
    row.counted_loaded = d.rebuilt.loaded;
    row.counted_unloaded = d.rebuilt.unloaded;
    row.counted_stock = d.rebuilt.stock;
    return row;
}

Result run_stock_verification(WindowId, FormRecord* form)
{
    return verify_stocks_print(is_definitive(form));
}

Result run_lot_verification(WindowId, FormRecord* form)
{
    return verify_lots_print(is_definitive(form));
}

} // namespace

// The full check of all articles. It is recorded in the journal, and the user can stop it during
// the search as well as during the printing.
Result verify_stocks_print(bool definitive)
{
    int32_t warehouses = warehouse_count();
    // Progress is measured in articles times warehouses: 200 articles in 3 warehouses make 600
    // steps.
    int32_t count = archive_records(Article::tag) * warehouses;
    return print_stock_check(
        definitive,
        [&](db::StockCheckResult& found, PrintRun& run) {
            // The rows are printed before anything is written, so the run itself only finds.
            // A stop ends it after the article being checked, with nothing printed or written.
            auto progress = [&](int articles) {
                // Scaled in the same way as the total, so after 50 articles in 3 warehouses it
                // stands at 150 of 600.
                run.step(articles * warehouses);
                // False tells the search to end.
                return !run.stop_asked();
            };
            return db::verify_stocks({company_settings(), false, progress}, found);
        },
        count, true);
}

// Checks one article in the current warehouse. It is always definitive, so a difference that is
// found and printed is also repaired, and it leaves no trace in the journal.
Result verify_article_stock_print(int32_t article_id)
{
    uint16_t warehouse = company_state().warehouse_ref;
    return print_stock_check(
        true,
        [&](db::StockCheckResult& found, PrintRun&) {
            return db::verify_article_stock(company_settings(), article_id, warehouse, found);
        },
        1, false);
}

// The same course as for stock, but with unreadable movements counted by the search and unreadable
// articles noted while the rows are made.
Result verify_lots_print(bool definitive)
{
    using Report = LotVerification;
    PrintRun run(
        {.busy = lot_check, .report = lot_check, .layout = Report::id, .count = archive_records(Lot::tag)});
    if (!run)
        return run.result();
    (void)run.heading(Report::sections::heading);
    db::LotCheckResult found;
    // The flag is false so that the search leaves the lots as they are; repair_lots writes after
    // the printing.
    Result result = db::verify_lots(false, found);
    if (failed(result)) {
        report_generic_error(result);
        return run.finish();
    }
    std::vector<db::LotDifference> printed;
    Result unread = 0;
    for (const db::LotDifference& d : found.differences) {
        // The position is that of the row about to be printed, so the first one shows as 1.
        run.step(static_cast<int32_t>(printed.size()) + 1);
        if (!run.print(Report::sections::rows, lot_row(d, unread)))
            break;
        // Added only once its row is out, which keeps lots after a stop from being repaired.
        printed.push_back(d);
    }
    if (!run.stopped()) {
        // Unreadable movements alone are enough to print the totals, so that the list does not say
        // all is well when some movements were not counted.
        bool none = found.differences.empty() && found.unreadable_movements == 0;
        Report::Totals totals{static_cast<int32_t>(printed.size()), found.unreadable_movements};
        (void)run.print(none ? Report::sections::none : Report::sections::totals, totals);
    }
    // The row says its article did not read; the lots' figures do not depend on it.
    if (failed(unread))
        report_read_failure(unread, Article::tag);
    int failures = 0;
    // A provisional run ends with the list. A definitive one corrects the printed lots, and a
    // partly failed repair is shown with -1 when there is no error code.
    if (definitive && !printed.empty())
        if (result = db::repair_lots(printed, failures); failed(result) || failures > 0)
            show_write_failure(failed(result) ? result : Result{-1}, lot_check,
                               "Alcuni lotti non sono stati corretti.");
    Result finished = run.finish();
    // An error from the repair is returned ahead of the printing's own result.
    return failed(result) ? result : finished;
}

// Both windows offer the choice of kind, which their run functions read through is_definitive.
void register_stock_checks()
{
    add_procedure_window({.tag = stock_check,
                          .member = stock_check_member,
                          .window = window::stock_verification,
                          .has_kind = true,
                          .run = run_stock_verification});
    add_procedure_window({.tag = lot_check,
                          .member = lot_check_member,
                          .window = window::lot_verification,
                          .has_kind = true,
                          .run = run_lot_verification});
}

} // namespace velto
