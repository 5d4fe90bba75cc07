/*
 * Prints what the order verification finds amiss in customer and supplier orders and in article
 * quantities, and on a final run has it corrected. The procedure window enters through
 * run_order_verification, which hands the final or trial choice to verify_orders_print. There
 * db::verify_orders fills one result, print_findings turns each finding into a line, and the
 * findings that were printed move into a second result. Only that second result reaches
 * db::repair_orders, so the printing has to come before the correction.
 */
#include "app/procedures/order_checks.h"

#include "app/print/print_run.h"
#include "app/procedures/procedure_support.h"
#include "app/procedures/procedure_window.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "app/shell/page_image.h"
#include "app/shell/prompts.h"
#include "database/db.h"
#include "database/order_check.h"
#include "records/article.h"
#include "records/customer_order.h"
#include "records/supplier_order.h"
#include "resources/procedures/order_utilities.h"

#include <string>

namespace velto {

namespace {

using Report = OrderVerification;

constexpr Tag order_check("VERO");
constexpr int32_t order_check_member = 118;

// What a line of the print is about, as the bookkeeper reads it in its first column.
std::string_view kind_of(const db::OrderDifference& d)
{
    bool customer = d.tag == CustomerOrder::tag;
    if (d.orphan)
        return customer ? "MV C" : "MV F";
    return customer ? "CLI" : "FOR";
}

// The tests go from the broadest case to the narrowest: an orphan movement first, then row number
// 0, which stands for the order as a whole, then equal quantities, where only the row's state can
// differ. Differing quantities get no note, since the line shows both figures.
std::string note_of(const db::OrderDifference& d)
{
    if (d.orphan)
        return "Il movimento è collegato a una riga che l'ordine non ha";
    if (d.row_number == 0)
        return "Stato dell'ordine non conforme alle righe";
    if (d.stored == d.rebuilt)
        return "Stato della riga non conforme alla quantità evasa";
    return "";
}

Report::Rows row_line(const db::OrderDifference& d)
{
    Report::Rows line{};
    line.kind.assign_cut(kind_of(d));
    line.order_id = d.order_id;
    line.row_number = d.row_number;
    line.movement_id = d.movement_id;
    line.movement_row = d.movement_row;
    line.article_code.assign_cut(d.article_code.view());
    line.stored = d.stored;
    line.rebuilt = d.rebuilt;
    line.note.assign_cut(note_of(d));
    return line;
}

// The row column shows the row the movement goes to, and only the note names the old one: a link
// from row 3 to row 5 prints 5 in the column. The quantities and the article stay empty.
Report::Rows relink_line(const db::MovementRelink& r)
{
    Report::Rows line{};
    line.kind.assign_cut("RMRO");
    line.order_id = r.order_id;
    line.row_number = r.to_row;
    line.movement_id = r.movement_id;
    line.movement_row = r.movement_row;
    line.note.assign_cut("Movimento collegato alla riga " + std::to_string(r.from_row) +
                         " di altro articolo: va alla riga " + std::to_string(r.to_row));
    return line;
}

// An article that is not found still gets its line, with the code and both quantities but no
// description.
Report::Article article_line(const db::OnOrderDifference& d)
{
    Report::Article line{};
    line.kind.assign_cut(d.without_rows ? (d.from_suppliers ? "MG F" : "MG C")
                                        : (d.from_suppliers ? "FOR" : "CLI"));
    line.article_code.assign_cut(d.article_code.view());
    db::Found<Article> article =
        db::find<Article>(Article::by_code.number, db::key_bytes(d.article_code.stored()));
    if (article)
        line.description.assign_cut(article->description.view());
    line.stored = d.stored;
    line.rebuilt = d.rebuilt;
    return line;
}

// Prints each of `items` by `line` and moves those printed into `printed`:
// after a stop, a final run corrects only what the list shows.
template <class Item, class Line>
bool print_each(PrintRun& run, Tag section, std::vector<Item>& items, std::vector<Item>& printed, Line line)
{
    // Moving an item out empties the element but not the vector, so `items` keeps its size.
    // print_findings counts on this when it later asks whether `found` had anything to show.
    for (Item& item : items) {
        // The line is built before the item is moved, and the item whose print is refused stays
        // out of `printed`.
        if (!run.print(section, line(item)))
            return false;
        printed.push_back(std::move(item));
    }
    return true;
}

void print_findings(PrintRun& run, db::OrderCheckResult& found, db::OrderCheckResult& printed)
{
    using S = Report::sections;
    printed.orders_read = found.orders_read;
    if (!run.print(S::orders) || !print_each(run, S::rows, found.relinks, printed.relinks, relink_line) ||
        !print_each(run, S::rows, found.orders, printed.orders, row_line))
        return;
    // Relinks and order differences share one section, so the "none" line appears only when both
    // lists are empty. The test is on `found`, as `printed` would also be empty after a stop.
    if (found.relinks.empty() && found.orders.empty() && !run.print(S::none))
        return;
    if (!run.print(S::articles) ||
        !print_each(run, S::article, found.articles, printed.articles, article_line))
        return;
    if (found.articles.empty())
        (void)run.print(S::none);
}

Result run_order_verification(WindowId, FormRecord* form)
{
    return verify_orders_print(is_definitive(form));
}

} // namespace

Result verify_orders_print(bool definitive)
{
    business::CompanySettings company = company_settings();
    // The bar spans both archives: 300 customer and 200 supplier orders give a count of 500.
    int32_t count = archive_records(CustomerOrder::tag) + archive_records(SupplierOrder::tag);
    PrintRun run({.busy = order_check, .report = order_check, .layout = Report::id, .count = count});
    if (!run)
        return run.result();
    (void)edit_page<Report::Heading>(run.heading(Report::sections::heading), [&](Report::Heading& heading) {
        heading.title.assign_cut(
            dictionary_text(definitive ? text::definitive_run : text::provisional_run).value_or(""));
        return Result{0};
    });
    db::OrderCheckResult found;
    // The bar moves order by order; a trial run may be stopped between orders
    // and articles, a final one only in its print.
    Result result = db::verify_orders(company, found, [&](int32_t position) {
        if (position > 0)
            run.step(position);
        return definitive || !run.stop_asked();
    });
    // A stop is told apart before the general failure test, so that the user who asked for it gets
    // no error message. Each way out from here on closes the print run with finish().
    if (result == db::verification_stopped) {
        (void)run.finish();
        return result;
    }
    if (failed(result)) {
        report_generic_error(result);
        (void)run.finish();
        return result;
    }
    run.step(count);
    db::OrderCheckResult printed;
    print_findings(run, found, printed);
    int failures = 0;
    // The repair gets `printed`, never `found`. Single corrections that fail are counted in
    // `failures` and shown even when the call itself succeeds; only a failed result takes
    // precedence over that of the print.
    if (definitive)
        if (result = db::repair_orders(company, printed, failures); failed(result) || failures > 0)
            show_write_failure(failed(result) ? result : Result{-1}, order_check,
                               "Alcuni ordini o articoli non sono stati corretti.");
    Result finished = run.finish();
    return failed(result) ? result : finished;
}

void register_order_checks()
{
    add_procedure_window({.tag = order_check,
                          .member = order_check_member,
                          .window = window::order_verification,
                          .has_kind = true,
                          .run = run_order_verification});
}

} // namespace velto
