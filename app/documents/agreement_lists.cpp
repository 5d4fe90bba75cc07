/*
 * Prints the framework agreements chosen in a window, either in agreement code order, with or
 * without their rows, or grouped by article. The window's callbacks keep its choices consistent
 * and gather them into one set of options, which the public print function turns into a layout and
 * a printing routine. Both routines scan an index from the lower bound, stop at the upper one,
 * filter what lies between and report whether they printed anything, so that their common frame
 * can print the empty section instead. A stop by the user and a failed read both travel back as
 * the result, which the frame hands over when it closes the run.
 */
#include "app/documents/agreement_lists.h"

#include "app/account_reports/print_options.h"
#include "app/print/print_run.h"
#include "app/shell/counters.h"
#include "app/shell/form_controls.h"
#include "app/shell/grid_fields.h"
#include "app/shell/lookups.h"
#include "database/db.h"
#include "platform/text/strings.h"
#include "records/agreement_row.h"
#include "records/article.h"
#include "records/customer_supplier.h"
#include "records/framework_agreement.h"
#include "records/record_support.h"
#include "resources/documents/agreements.h"

#include <optional>

namespace velto {

namespace {

constexpr Tag archive_report("LIAC"), article_report("ANAR");
constexpr int32_t agreement_list_member = 93;

// An empty bound sets no limit. The comparison is by characters and the bound itself is included:
// with B2 as the last code, B2 is listed while B20 is already past it.
bool past(std::string_view code, const std::string& last)
{
    return !last.empty() && code > std::string_view(last);
}

bool before(std::string_view code, const std::string& first)
{
    return !first.empty() && code < std::string_view(first);
}

// The stored code without its padding, as the window's bounds are typed.
std::string_view code_of(const FixedText<16>& code)
{
    return trimmed_field(code.view());
}

// Holds the tests both lists share. The range of codes is left to the callers, because the archive
// gets it from its scan and the article list has to test it row by row.
bool agreement_selected(const AgreementListOptions& options, const FrameworkAgreement& agreement)
{
    return agreement_meets_period(agreement.valid_from, agreement.valid_to, options.from, options.to) &&
           business::passes_selections(agreement, options.extra);
}

AgreementListLine line_of(const FrameworkAgreement& agreement, Reads& reads)
{
    AgreementListLine line = cleared_record<AgreementListLine>();
    line.code.assign_cut(agreement.code.view());
    line.description = agreement.description;
    // The customer comes first, and the supplier stands as the party only when there is no
    // customer.
    const auto& party = agreement.customer_code.empty() ? agreement.supplier_code : agreement.customer_code;
    line.party_code.assign_cut(party.view());
    // A party not on file leaves the name blank. A failed read does the same here, so the caller
    // has to look at the error kept in the reads before it prints the line.
    if (std::optional<CustomerSupplier> named = reads.named(CustomerSupplier::by_code, party.view()))
        line.party_name.assign_cut(named->name.view());
    line.valid_from = agreement.valid_from;
    line.valid_to = agreement.valid_to;
    line.supplier_reference.assign_cut(agreement.supplier_reference.view());
    return line;
}

// A formula as it prints: rows imported or filled from older records may hold zeros for blanks.
std::string_view formula_of(const FixedText<12>& formula)
{
    std::string_view text = formula.view();
    // The text is cut at the first zero character. When there is none, the search gives the
    // largest position and the whole formula is kept; a zero in first place gives an empty one.
    return text.substr(0, text.find('\0'));
}

// Serves the row line of both lists, which name these fields alike. Only the euro side of the
// prices is printed.
template <class Line>
void fill_conditions(Line& line, const AgreementRow& row)
{
    line.quantity = row.quantity;
    line.purchase_price = row.purchase_price.euro;
    line.purchase_discount.assign_cut(formula_of(row.purchase_discount));
    line.sale_price = row.sale_price.euro;
    line.sale_discount.assign_cut(formula_of(row.sale_discount));
}

AgreementListRow row_line_of(const AgreementRow& row, Reads& reads)
{
    AgreementListRow line = cleared_record<AgreementListRow>();
    line.article_code.assign_cut(row.article_code.view());
    if (std::optional<Article> article = reads.named(Article::by_code, row.article_code.view()))
        line.description = article->description;
    fill_conditions(line, row);
    return line;
}

// Before a block after the first: its own page, or a blank line.
bool separate_block(PrintRun& run, const AgreementListOptions& options, bool printed_any, Tag gap)
{
    // Nothing is put before the first block, otherwise the list would open with an empty page or
    // line.
    if (!printed_any)
        return true;
    if (options.page_per_block)
        return succeeded(run.new_page());
    return run.print(gap);
}

// ---- The archive, in code order

template <class Layout>
Result print_agreements(PrintRun& run, const AgreementListOptions& options, bool& printed_any)
{
    using Sections = typename Layout::sections;
    // The scan starts at the lower bound, so the loop needs to test only the upper one.
    FrameworkAgreement::keys::by_code start{};
    start.code.assign_cut(options.from_code);
    int32_t position = 0;
    auto agreements = db::scan<FrameworkAgreement>(FrameworkAgreement::by_code.number, start.bytes());
    for (const FrameworkAgreement& agreement : agreements.records()) {
        if (!run.next_row(position))
            return print_stopped;
        // The records come in code order, so the first one past the bound ends the list; one that
        // only fails the selection is skipped instead.
        if (past(code_of(agreement.code), options.to_code))
            break;
        if (!agreement_selected(options, agreement))
            continue;
        bool detailed = options.detailed;
        // In the short list the agreements are single lines that follow each other without a gap,
        // unless each is to have its own page.
        if (!separate_block(run, options, printed_any && (detailed || options.page_per_block), Sections::gap))
            return print_stopped;
        Reads reads;
        run.put(Sections::agreement, line_of(agreement, reads));
        // Tested between filling and printing, so that a line whose party could not be read is not
        // printed with a blank name.
        TRY(reads.error());
        if (!run.print(Sections::agreement))
            return print_stopped;
        printed_any = true;
        // Decided when the template is compiled: a layout without a row section has no loop over
        // the rows at all, and the setting for detail is not asked here.
        if constexpr (requires { Sections::row; }) {
            bool headed = false;
            TRY(db::for_each_detail<AgreementRow>(agreement.header.id, [&](const AgreementRow& row) {
                // The column heads wait for the first row, so an agreement without rows prints
                // none.
                if (!headed && !run.print(Sections::row_heads))
                    return print_stopped;
                headed = true;
                run.put(Sections::row, row_line_of(row, reads));
                TRY(reads.error());
                return run.print(Sections::row) ? Result{0} : print_stopped;
            }));
        }
    }
    // The loop also ends when a read fails, and only this error tells that from the natural end of
    // the records.
    return agreements.error();
}

// ---- By article

class ArticleAnalysis
{
public:
    ArticleAnalysis(PrintRun& run, const AgreementListOptions& options) : run_(run), options_(options) {}

    Result rows();
    bool printed_any() const { return printed_any_; }

private:
    using Sections = AgreementArticleList::sections;
    bool selected(const FrameworkAgreement& agreement, const std::optional<Article>& article) const;
    Result heading();
    Result row(const AgreementRow& row, const FrameworkAgreement& agreement);

    PrintRun& run_;
    const AgreementListOptions& options_;
    // Starts empty, so leading rows without an article code match it and cause neither a look-up
    // nor a heading.
    std::string last_code_;
    std::optional<Article> article_;
    // Set when the article changes and cleared once its heading is printed; in between, rows may
    // be skipped.
    bool heading_pending_ = false;
    bool printed_any_ = false;
};

bool ArticleAnalysis::selected(const FrameworkAgreement& agreement,
                               const std::optional<Article>& article) const
{
    std::string_view code = code_of(agreement.code);
    // The rows come in article order, so agreement codes turn up in no useful order. Both bounds
    // are tested for each row, and one past the upper bound can't end the scan.
    if (before(code, options_.from_code) || past(code, options_.to_code) ||
        !agreement_selected(options_, agreement))
        return false;
    // A row whose article is missing is tested as an article without data.
    return business::passes_selections(article.value_or(cleared_record<Article>()), options_.extra);
}

Result ArticleAnalysis::heading()
{
    // The gap is settled here and not when the article changes, so an article with nothing to list
    // takes no page or blank line.
    if (!separate_block(run_, options_, printed_any_, Sections::gap))
        return print_stopped;
    AgreementArticleHeading line = cleared_record<AgreementArticleHeading>();
    line.article_code.assign_cut(last_code_);
    if (article_)
        line.description = article_->description;
    run_.put(Sections::article, line);
    heading_pending_ = false;
    printed_any_ = true;
    return run_.print(Sections::article) ? Result{0} : print_stopped;
}

Result ArticleAnalysis::row(const AgreementRow& row, const FrameworkAgreement& agreement)
{
    AgreementArticleLine line = cleared_record<AgreementArticleLine>();
    line.code.assign_cut(agreement.code.view());
    line.description = agreement.description;
    const auto& party = agreement.customer_code.empty() ? agreement.supplier_code : agreement.customer_code;
    line.party_code.assign_cut(party.view());
    line.valid_from = agreement.valid_from;
    line.valid_to = agreement.valid_to;
    fill_conditions(line, row);
    run_.put(Sections::agreement, line);
    // Rows without an article code are listed with no heading, so the row has to record the
    // printing itself; a heading after them is then set apart.
    printed_any_ = true;
    return run_.print(Sections::agreement) ? Result{0} : print_stopped;
}

// Walks the rows by article, and within an article by agreement number, reading the agreement of
// each row to filter it.
Result ArticleAnalysis::rows()
{
    AgreementRow::keys::by_article_code_master_id start{};
    start.article_code.assign_cut(options_.from_article);
    int32_t position = 0;
    auto rows = db::scan<AgreementRow>(AgreementRow::by_article_code_master_id.number, start.bytes());
    for (const AgreementRow& row : rows.records()) {
        if (!run_.next_row(position))
            return print_stopped;
        std::string_view article_code = code_of(row.article_code);
        if (past(article_code, options_.to_article))
            break;
        // Each article gets its heading before its first row listed; rows without an article code get none.
        if (article_code != last_code_) {
            last_code_ = std::string(article_code);
            db::Found<Article> article = record_named(Article::by_code, row.article_code.view());
            // A missing article is no error: its heading prints the code without a description.
            // Only a failed read ends the list.
            TRY(article.error);
            article_ = article.record;
            heading_pending_ = !last_code_.empty();
        }
        db::Found<FrameworkAgreement> agreement = db::find_by_id<FrameworkAgreement>(row.master_id);
        TRY(agreement.error);
        // A row whose agreement is not on file is passed over, like one that is not selected.
        if (!agreement || !selected(*agreement, article_))
            continue;
        // The heading waits until a row has passed the filters, so an article whose agreements are
        // all left out does not appear.
        if (heading_pending_)
            TRY(heading());
        TRY(this->row(row, *agreement));
    }
    return rows.error();
}

// The frame of every list here: opens the run, lets the given function print and closes the run
// with its result.
template <class Print>
Result run_list(const PrintRequest& request, Tag empty, Print print)
{
    PrintRun run(request);
    if (!run)
        return run.result();
    (void)run.heading(-2);
    bool printed_any = false;
    Result printed = print(run, printed_any);
    // The empty section is for a list that ended well with nothing to show; a stopped or failed
    // one must not claim there was nothing.
    if (succeeded(printed) && !printed_any)
        (void)run.print(empty);
    return run.finish_telling(printed);
}

// ---- The window

namespace litem = item::agreement_lists;

void enable_choices(WindowId window, FormRecord* form)
{
    // The range of articles matters only to the list by article, and the choice of detail only to
    // the archive, so one is open while the other is closed.
    bool by_article = control_value(form, litem::tsit) == litem::tsit_anar;
    set_grid_field_available(window, form, AgreementListPage::from_article, by_article);
    set_grid_field_available(window, form, AgreementListPage::to_article, by_article);
    enable_item(window, form, litem::ride, !by_article);
}

void lists_shown(WindowId window, FormRecord* form)
{
    set_control_value(window, form, litem::tsit, litem::tsit_arch);
    set_control_value(window, form, litem::ride, litem::ride_riep);
    set_control_value(window, form, litem::sapa, litem::sapa_bit);
    // Comes after the values are set, because it reads the kind of list from its control.
    enable_choices(window, form);
}

void lists_changed(WindowId window, FormRecord* form, Tag control)
{
    if (control == litem::tsit)
        enable_choices(window, form);
}

// The first article typed is proposed as the last one too.
Result check_page(FieldGrid* grid, uint8_t* record, Tag, int32_t operation, Param, int32_t)
{
    if (operation != AgreementListPage::from_article)
        return 0;
    RecordImage image = cell_page(grid, record);
    std::optional<AgreementListPageBuffer> page = read_page<AgreementListPageBuffer>(image);
    if (!page)
        return short_page_refused;
    // The last article is replaced each time the first one is checked, even if another had been
    // typed there. To list a range, the last one is entered after the first.
    page->to_article = page->from_article;
    (void)write_page(image, *page);
    GRUpdateField(grid, AgreementListPage::to_article);
    return 0;
}

std::string typed_code(const FixedText<16>& code)
{
    return std::string(trimmed_field(code.view()));
}

void print_from_window(FormRecord* form, const business::SelectionFilter* extra)
{
    AgreementListPageBuffer page;
    (void)read_grid(form, litem::fm01, page);
    AgreementListOptions options;
    options.kind = control_value(form, litem::tsit) == litem::tsit_anar
                       ? AgreementListOptions::Kind::by_article
                       : AgreementListOptions::Kind::archive;
    options.detailed = control_value(form, litem::ride) == litem::ride_dett;
    // The bit works in reverse: set, as it is when the window opens, it keeps the blocks on the
    // same page.
    options.page_per_block = (control_value(form, litem::sapa) & litem::sapa_bit) == 0;
    options.from_article = typed_code(page.from_article);
    options.to_article = typed_code(page.to_article);
    options.from_code = typed_code(page.from_code);
    options.to_code = typed_code(page.to_code);
    options.from = page.from_date;
    options.to = page.to_date;
    options.extra = extra;
    (void)print_agreement_list(options);
}

} // namespace

bool agreement_meets_period(DayNumber start, DayNumber end, DayNumber from, DayNumber to)
{
    // Two periods meet when each starts no later than the other ends. An agreement valid from day
    // 10 to 20 meets a window from 15 to 30, as 10 is within 30 and 20 reaches 15, but not one
    // from 21 to 30. A null end of the window becomes the last day there is, so it sets no limit.
    uint16_t last = to.is_null() ? DayNumber::last : to.count();
    return start.count() <= last && end.count() >= from.count();
}

Result print_agreement_list(const AgreementListOptions& options)
{
    // This list walks the agreements' rows, so its record count is that of the rows and not of the
    // agreements. The setting for detail is not looked at.
    if (options.kind == AgreementListOptions::Kind::by_article)
        return run_list({.busy = article_report,
                         .report = archive_report,
                         .layout = AgreementArticleList::id,
                         .count = get_record_count(AgreementRow::tag)},
                        AgreementArticleList::sections::empty, [&](PrintRun& run, bool& printed_any) {
                            ArticleAnalysis analysis(run, options);
                            Result printed = analysis.rows();
                            // Copied whatever the result, since the analysis lives only inside
                            // this call and the frame needs the answer after it.
                            printed_any = analysis.printed_any();
                            return printed;
                        });
    PrintRequest request{.busy = archive_report,
                         .report = archive_report,
                         .layout = options.detailed ? AgreementDetailList::id : AgreementList::id,
                         .count = get_record_count(FrameworkAgreement::tag)};
    // The template argument has to agree with the layout chosen in the request above: the sections
    // printed are those of the argument, while the run is opened with the request's layout.
    if (options.detailed)
        return run_list(request, AgreementDetailList::sections::empty, [&](PrintRun& run, bool& printed_any) {
            return print_agreements<AgreementDetailList>(run, options, printed_any);
        });
    return run_list(request, AgreementList::sections::empty, [&](PrintRun& run, bool& printed_any) {
        return print_agreements<AgreementList>(run, options, printed_any);
    });
}

void register_agreement_lists_window()
{
    // The window's functions are reached through this entry, so the window must be registered
    // before it can be opened and print.
    register_accounting_print_window({.tag = archive_report,
                                      .member = agreement_list_member,
                                      .window = window::agreement_lists,
                                      .extra = true,
                                      .grid_check = check_page,
                                      .shown = lists_shown,
                                      .changed = lists_changed,
                                      .run = print_from_window});
}

} // namespace velto
