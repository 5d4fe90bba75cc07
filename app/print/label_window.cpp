/*
 * Prints article labels for a range of articles, for one article of a fulfilled order and for the
 * rows of a stock movement. The three paths share a LabelJob, whose printer settings are there as
 * soon as it is built; with no printer chosen they return 0 before anything starts. Otherwise the
 * job is opened, articles are put on it one at a time for print_label_copies, and the job is
 * closed. The range and movement paths end in end_labels, which decides what is reported and
 * returned. The window code turns the form's controls into a LabelRequest for the range path.
 */
#include "app/print/label_window.h"

#include "app/print/extra_selections.h"
#include "app/print/print_window.h"
#include "app/shell/commands.h"
#include "app/shell/company_settings.h"
#include "app/shell/counters.h"
#include "app/shell/form_controls.h"
#include "app/shell/grid_fields.h"
#include "app/shell/lookups.h"
#include "app/shell/member_procs.h"
#include "app/shell/window_members.h"
#include "business/prices.h"
#include "business/stock.h"
#include "database/db.h"
#include "storage/layout/field_value.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"

namespace velto {

namespace {

namespace litem = item::article_labels;

constexpr Tag labels_report("ETIC");
constexpr size_t code_width = 16;

enum class Verdict
{
    print,
    skip,
    end,
};

// The code the chosen order runs by, for orders that run by a code.
std::string_view ordered_code(const Article& article, LabelOrder order)
{
    if (order == LabelOrder::alternative_code)
        return article.alternative_code.stored();
    if (order == LabelOrder::barcode)
        return article.barcode.stored();
    return article.code.stored();
}

// A blank limit bounds nothing. The comparison is strict, so a code equal to the limit is still
// within the range.
bool after(std::string_view code, const std::string& limit)
{
    return !without_blanks(limit).empty() && code > std::string_view(limit);
}

bool before(std::string_view code, const std::string& limit)
{
    return !without_blanks(limit).empty() && code < std::string_view(limit);
}

// active_supplier counts from 1 while the array counts from 0: 2 reads suppliers[1]. A value
// outside 1 to 3, such as 0, falls back to suppliers[0].
std::string_view main_supplier(const Article& article)
{
    int16_t active =
        article.active_supplier >= 1 && article.active_supplier <= 3 ? article.active_supplier : 1;
    return article.suppliers[static_cast<size_t>(active - 1)].supplier_code.stored();
}

struct LabelRange
{
    std::string from, to, supplier, category;
    LabelOrder order;

    explicit LabelRange(const LabelRequest& request)
        : from(key_text(request.range.from_code.view(), code_width)),
          to(key_text(request.range.to_code.view(), code_width)),
          supplier(request.range.supplier_code.stored()), category(request.range.category_code.stored()),
          order(request.order)
    {}

    bool other_category(const Article& article) const
    {
        return !without_blanks(category).empty() &&
               business::compare_code_prefix(article.category_code.stored(), category) != 0;
    }
    // Compares the active supplier alone; an article that lists the wanted supplier in another
    // position does not match.
    bool other_supplier(const Article& article) const
    {
        return !without_blanks(supplier).empty() && main_supplier(article) != std::string_view(supplier);
    }
    bool outside_codes(const Article& article) const
    {
        std::string_view code = article.code.stored();
        return before(code, from) || after(code, to);
    }

    // Ends the scan where the chosen key has passed the wanted range, and skips where a later
    // article may still match.
    Verdict judge(const Article& article) const
    {
        switch (order) {
        case LabelOrder::code:
        case LabelOrder::alternative_code:
        case LabelOrder::barcode:
            // The lower limit needs no test here because start() puts the scan at it. With M as
            // the upper limit, the first code above M ends the scan.
            if (after(ordered_code(article, order), to))
                return Verdict::end;
            return other_category(article) || other_supplier(article) ? Verdict::skip : Verdict::print;
        case LabelOrder::description:
            // Codes and categories come in no order along the descriptions, so a mismatch can only
            // skip.
            return outside_codes(article) || other_category(article) || other_supplier(article)
                       ? Verdict::skip
                       : Verdict::print;
        case LabelOrder::category_code:
        case LabelOrder::category_description:
            // start() puts the scan at the category, so the first article outside it ends the run.
            // With a blank category this never happens and the whole key is scanned.
            if (other_category(article))
                return Verdict::end;
            return outside_codes(article) || other_supplier(article) ? Verdict::skip : Verdict::print;
        }
        return Verdict::skip;
    }

    // Where the scan begins in its key.
    std::string start() const
    {
        switch (order) {
        case LabelOrder::code:
        case LabelOrder::alternative_code:
        case LabelOrder::barcode:
            return from;
        case LabelOrder::category_code:
        case LabelOrder::category_description:
            return std::string(without_blanks(category));
        case LabelOrder::description:
            return {};
        }
        return {};
    }
};

// Cuts the fraction off: 2.9 gives 2 and -0.5 gives 0, so part of a unit yields no label.
int32_t whole(const Quantity& quantity)
{
    return static_cast<int32_t>(std::stoll(quantity.with_scale(0, Rounding::toward_zero).text()));
}

// Labels of an article: those typed, or with the stock rule its stock when it keeps stock, else one.
int32_t copies_of(const Article& article, const LabelRequest& request)
{
    if (request.count == LabelCount::typed)
        return request.range.labels;
    if (article.kind != Article::Kind::standard)
        return 1;
    return whole(compute_stock_quantity(company_settings(), article.stock[0]));
}

// An article whose chosen barcode source is blank is left out before the extra selection is asked.
bool wanted(const Article& article, const LabelRequest& request, int16_t barcode_source)
{
    if (without_blanks(copy_label_barcode(article, barcode_source)).empty())
        return false;
    return business::passes_selections(article, request.filter);
}

// 0 once every label is out, print_stopped, or the failure that ended them; `any` says whether one was.
Result print_range(const LabelRequest& request, PrintRun& run, LabelJob& job, bool& any)
{
    LabelRange range(request);
    std::string start = range.start();
    auto from = db::key_bytes(start);
    int32_t position = 0;
    bool first = true;
    auto print_article = [&](const Article& article) -> Result {
        // Asked ahead of the verdict, so the user can stop the print even through a long stretch
        // of skipped articles.
        if (!run.next_row(position))
            return print_stopped;
        Verdict verdict = range.judge(article);
        if (verdict == Verdict::end)
            return db::end_of_scan;
        int32_t copies = copies_of(article, request);
        if (verdict == Verdict::skip || copies <= 0 || !wanted(article, request, job.settings.barcode_source))
            return 0;
        // Separates this article from the one before; print_label_copies puts the separators
        // between copies of the same article.
        if (!first)
            (void)run_label_op(LabelOp::separator, job);
        first = false;
        any = true;
        job.article = article;
        return print_label_copies(job, copies);
    };
    // The order's number is passed as the key number, so the values of LabelOrder must stay in
    // step with the keys of Article.
    return db::each<Article>(static_cast<int32_t>(request.order), from, print_article);
}

// The labels' end: a page printer that printed none would give out a blank
// sheet, and says why instead; a failure not told where it happened is told.
Result end_labels(PrintRun& run, LabelJob& job, Result printed, bool any)
{
    if (printed == 0 && !any && job.settings.printer == LabelPrinter::page)
        (void)run.print(ArticleLabels::sections::none);
    // A stop is the user's own doing, and a failure kept in output_failure was already shown where
    // it happened; neither is told again.
    if (failed(printed) && printed != print_stopped && succeeded(job.output_failure))
        report_generic_error(printed);
    // A failed print skips run.finish(). The finish and close operations below run in both cases,
    // so an open port is closed, and their results do not change what is returned.
    Result finished = failed(printed) ? printed : run.finish();
    (void)run_label_op(LabelOp::finish, job);
    (void)run_label_op(LabelOp::close, job);
    return finished;
}

// ---- The window

LabelRequest request_of(FormRecord* form)
{
    LabelRequest request;
    (void)read_grid(form, litem::fm01, request.range);
    uint32_t order = control_value(form, litem::sort);
    // A sort value outside 1 to 6 falls back to the code order: 5 gives alternative_code, 0 or 7
    // gives code.
    request.order = order >= 1 && order <= 6 ? static_cast<LabelOrder>(order) : LabelOrder::code;
    request.count =
        control_value(form, litem::nume) == litem::ngia_bit ? LabelCount::stock : LabelCount::typed;
    return request;
}

void load_label_window(WindowId window, FormRecord* form)
{
    LabelRangePageBuffer range;
    range.labels = 1;
    show_grid(form, litem::fm01, range);
    set_control_value(window, form, litem::sort, litem::sort_lsco);
    set_control_value(window, form, litem::nume, litem::nfix_bit);
    focus_grid_field(window, form, litem::fm01, LabelRangePage::from_code);
}

void print_labels(WindowId window, FormRecord* form)
{
    LabelRequest request = request_of(form);
    std::optional<business::SelectionFilter> extra;
    if (std::optional<std::vector<uint8_t>> stored = compile_extra_selection(labels_report))
        extra = business::read_selection_filter(*stored);
    // The request only points at the filter, so extra has to stay alive until print_article_labels
    // returns.
    request.filter = extra ? &*extra : nullptr;
    (void)print_article_labels(request);
    focus_grid_field(window, form, litem::fm01, LabelRangePage::from_code);
}

int32_t label_window_proc(WindowId window, FormRecord* form, FormItem*, Tag control, int32_t event, Param,
                          Param value)
{
    static constexpr PrintWindow labels{.report = labels_report,
                                        .member = article_labels_member,
                                        .buttons = litem::buts,
                                        .cancel_button = litem::annu_button,
                                        .print_button = litem::acce_button,
                                        .opened = load_label_window,
                                        .print = print_labels,
                                        .extra = true};
    return print_window_event(labels, window, form, control, event, value);
}

} // namespace

Result print_article_labels(const LabelRequest& request)
{
    LabelJob job;
    if (job.settings.printer == LabelPrinter::none)
        return 0;
    bool page = job.settings.printer == LabelPrinter::page;
    // Progress is measured over all articles on file, not over labels, since the number that match
    // is not known before the scan. A thermal printer takes no layout, hence 0.
    PrintRun run({.busy = labels_report,
                  .report = labels_report,
                  .layout = page ? ArticleLabels::id : 0,
                  .count = get_record_count(Article::tag)});
    if (!run)
        return run.result();
    // Must come before open: the page printer answers 0 to every operation while the job has no
    // run.
    job.run = &run;
    if (run_label_op(LabelOp::open, job) != 1)
        return -1;
    bool any = false;
    Result printed = print_range(request, run, job, any);
    return end_labels(run, job, printed, any);
}

Result print_article_label(const CustomerOrder& order, const Article& article, const Quantity& quantity)
{
    LabelJob job;
    job.order = order;
    job.article = article;
    job.quantity = quantity;
    // Has to be set before open, which reads the thermal template chosen by this flag.
    job.from_fulfilment = true;
    if (job.settings.printer == LabelPrinter::none)
        return 0;
    // Only the page printer needs a run here. A thermal printer goes without, so job.run stays
    // null and send_label has no stop to look for.
    std::optional<PrintRun> run;
    if (job.settings.printer == LabelPrinter::page) {
        run.emplace(PrintRequest{.busy = labels_report,
                                 .report = labels_report,
                                 .layout = ArticleLabels::id,
                                 .count = 1,
                                 .without_dialog = PrintDestination::printer});
        if (!*run)
            return run->result();
        job.run = &*run;
    }
    // A printer that does not open gives 0 here, where the range and movement prints give -1.
    if (run_label_op(LabelOp::open, job) != 1)
        return 0;
    Result printed = print_label_copies(job, 1);
    if (run)
        printed = run->finish();
    (void)run_label_op(LabelOp::close, job);
    return printed;
}

Result print_movement_labels(const StockMovement& movement, std::span<const MovementLabelRow> rows)
{
    LabelJob job;
    job.movement = movement;
    if (job.settings.printer == LabelPrinter::none)
        return 0;
    Quantity units;
    for (const MovementLabelRow& row : rows)
        units += row.quantity;
    // The limit is the whole part of the sum, not the sum of whole parts: rows of 1.5 and 1.5 give
    // 3, though each prints one label. Rows with negative quantities lower it.
    int32_t total = whole(units);
    bool page = job.settings.printer == LabelPrinter::page;
    PrintRun run({.busy = labels_report,
                  .report = labels_report,
                  .layout = page ? ArticleLabels::id : 0,
                  .count = std::max(total, 1)});
    if (!run)
        return run.result();
    job.run = &run;
    if (run_label_op(LabelOp::open, job) != 1)
        return -1;
    Result printed = 0;
    bool any = false;
    int32_t counted = 0;
    for (const MovementLabelRow& row : rows) {
        // Checked between rows, so a row once begun is not cut short by the limit. Rows of 5, -2
        // and 4 have the limit 7: counted is 5 after the first, the second adds 0, and the third
        // prints 4.
        if (counted >= total)
            break;
        if (run.stop_asked()) {
            printed = print_stopped;
            break;
        }
        run.step(counted);
        int32_t copies = whole(row.quantity);
        // Added before the article is looked up, so rows that print nothing still use up their
        // share of the limit.
        counted += std::max(copies, 0);
        db::Found<Article> article = find_by_code(Article::by_code, row.article_code);
        if (failed(article.error)) {
            printed = article.error;
            break;
        }
        // A code without an article is passed over like one that prints no labels, unlike a failed
        // lookup, which ends the run.
        if (!article || article->print_label != YesNo::yes || copies <= 0)
            continue;
        if (any)
            (void)run_label_op(LabelOp::separator, job);
        any = true;
        job.article = *article;
        // The label gets the row's full quantity, fraction included, while copies holds its whole
        // units.
        job.quantity = row.quantity;
        if (printed = print_label_copies(job, copies); failed(printed))
            break;
    }
    return end_labels(run, job, printed, any);
}

void register_label_window()
{
    set_form_proc(proc_slot::label_window, label_window_proc);
    register_command(labels_report, CommandGate::needs_right,
                     [] { return open_member_window(article_labels_member, window::article_labels); });
}

} // namespace velto
