/*
 * Prints the open order rows of one party or one article to the screen. CustomerOrders and
 * SupplierOrders give the templates their row type, keys, layouts and tags at compile time, and
 * the four public functions only pick a side and a list. Each list scans its key into memory,
 * looks up the names it needs and returns on any failure before print_report is called. Then
 * print_rows prints the heading, the rows and the totals, working out each row's figures as it
 * goes.
 */
#include "app/warehouse/order_situation_prints.h"

#include "app/print/print_run.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "business/amounts.h"
#include "business/order_fulfilment.h"
#include "database/db.h"
#include "records/article.h"
#include "records/customer_order_row.h"
#include "records/customer_supplier.h"
#include "records/supplier_order_row.h"
#include "resources/warehouse/order_situation_prints.h"

#include <map>
#include <string>
#include <vector>

namespace velto {

namespace {

// What tells the customer-order side from the supplier-order side.
struct CustomerOrders
{
    using Row = CustomerOrderRow;
    using PartyPrint = CustomerOrderSituation;
    using ArticlePrint = ArticleCustomerOrders;
    static constexpr Tag report{"SIOR"};
    static constexpr Tag article_busy{"SIAO"};
    // The key number and the key built by party_key have to belong to the same key, and likewise
    // by_article and article_key; the scan is given both.
    static constexpr int32_t by_party = Row::by_customer.number;
    static constexpr int32_t by_article = Row::by_article_code_customer_code_master_id_row_number.number;
    static const FixedText<6>& party(const Row& row) { return row.customer_code; }
    // A code longer than the field is cut. The rest of the key stays zeroed, and open_rows uses
    // only its first part.
    static auto party_key(std::string_view code)
    {
        Row::keys::by_customer key{};
        key.customer_code.assign_cut(code);
        return key;
    }
    static auto article_key(std::string_view code)
    {
        Row::keys::by_article_code_customer_code_master_id_row_number key{};
        key.article_code.assign_cut(code);
        return key;
    }
    // Read from the company status on each call, so nothing of the setting is kept between prints.
    static int recall() { return static_cast<int>(company_state().status.customer_order_recall); }
};

// Has the same member names as CustomerOrders, because the templates reach both through them; a
// member added to one side for a template is needed on the other.
struct SupplierOrders
{
    using Row = SupplierOrderRow;
    using PartyPrint = SupplierOrderSituation;
    using ArticlePrint = ArticleSupplierOrders;
    static constexpr Tag report{"SIAQ"};
    static constexpr Tag article_busy{"SIAA"};
    static constexpr int32_t by_party = Row::by_supplier.number;
    static constexpr int32_t by_article = Row::by_article_code_supplier_code_master_id_row_number.number;
    static const FixedText<6>& party(const Row& row) { return row.supplier_code; }
    static auto party_key(std::string_view code)
    {
        Row::keys::by_supplier key{};
        key.supplier_code.assign_cut(code);
        return key;
    }
    static auto article_key(std::string_view code)
    {
        Row::keys::by_article_code_supplier_code_master_id_row_number key{};
        key.article_code.assign_cut(code);
        return key;
    }
    static int recall() { return static_cast<int>(company_state().status.supplier_order_recall); }
};

// Shared by the customer and the supplier list of a party, whereas each side has its own tag for
// the article list.
constexpr Tag party_busy{"SIFF"};

// The order's number as the settings recall orders: the progressive or the internal one.
template <class Side>
int32_t order_number_of(const typename Side::Row& row)
{
    // With an internal number of 812 and a progressive one of 25, setting 2 prints 25 and any
    // other value prints 812.
    return Side::recall() == 2 ? row.order_number : row.master_id;
}

// One row's figures, worked out once and used both for the printed line and for the totals. The
// amounts keep both currency halves; the half to print is chosen later.
struct RowFigures
{
    Quantity ordered, fulfilled, remaining;
    AmountPair unit_price, remaining_value;
};

template <class Row>
RowFigures figures_of(const business::CompanySettings& company, const Row& row)
{
    // Added to nothing, every figure prints at the company's quantity decimals.
    RowFigures figures{.ordered = business::add_quantity_to(company, Quantity{}, row.quantity),
                       .fulfilled = business::add_quantity_to(company, Quantity{}, row.fulfilled_quantity),
                       .remaining = business::open_quantity(company, row),
                       .unit_price = row.net_unit_price};
    // Values what is still open and not what was ordered: with 6 left of 10 at 2.50 the value is
    // 15.00. The open quantity therefore has to be known first.
    figures.remaining_value =
        business::multiply_amount_pair_by_quantity(company, row.net_unit_price, figures.remaining);
    return figures;
}

void add_to(const business::CompanySettings& company, SituationTotals& totals, const RowFigures& figures)
{
    totals.ordered = business::add_quantity_to(company, totals.ordered, figures.ordered);
    totals.fulfilled = business::add_quantity_to(company, totals.fulfilled, figures.fulfilled);
    totals.remaining = business::add_quantity_to(company, totals.remaining, figures.remaining);
    // Adds the same half that fill_order_row prints, so the total is in the currency of the column
    // above it.
    totals.remaining_value =
        business::add_amount_to(company, totals.remaining_value, printed_half(figures.remaining_value));
    ++totals.rows;
}

// The row's order, its dates and its figures, which both lists print.
template <class Side, class Line>
void fill_order_row(Line& line, const typename Side::Row& row, const RowFigures& figures)
{
    line.order_number = order_number_of<Side>(row);
    line.order_date = row.order_date;
    line.delivery_date = row.delivery_date;
    line.ordered = figures.ordered;
    line.fulfilled = figures.fulfilled;
    line.remaining = figures.remaining;
    line.unit_price = printed_half(figures.unit_price);
    line.remaining_value = printed_half(figures.remaining_value);
}

// The open rows of one party or article: a scan of its key from `from` while `same` holds.
template <class Row, class Key, class Same>
Result open_rows(int32_t key, const Key& from, Same same, std::vector<Row>& rows)
{
    // Only the first part of the key is given, so the scan begins at the first row of the party or
    // article, whatever the parts after it hold.
    return db::each<Row>(key, from.first(1), [&](const Row& row) {
        // Tested before the open check: the first row of another party or article ends the scan,
        // while a closed row of the same one is only passed over.
        if (!same(row))
            return false;
        if (is_open_order_row(row))
            rows.push_back(row);
        return true;
    });
}

// The party's or article's heading, its rows, their totals and the count.
template <class Sections, class Row, class Heading, class LineOf>
Result print_rows(PrintRun& run, const std::vector<Row>& rows, Tag heading_section, const Heading& heading,
                  LineOf line_of)
{
    if (!run.print(heading_section, heading))
        return print_stopped;
    // Leaves before the totals, so an empty list has its heading and this line but no footer.
    if (rows.empty()) // a line that says so, rather than a blank page
        return run.print(Sections::empty) ? Result{0} : print_stopped;
    // Taken once for the whole print, so every row and the totals use the same decimals.
    business::CompanySettings company = company_settings();
    SituationTotals totals{};
    for (size_t n = 0; n < rows.size(); ++n) {
        run.step(static_cast<int32_t>(n));
        RowFigures figures = figures_of(company, rows[n]);
        if (!run.print(Sections::row, line_of(rows[n], figures)))
            return print_stopped;
        // Comes after the row is printed; a print stopped at a row returns without any totals.
        add_to(company, totals, figures);
    }
    // Both closing sections show the totals, so each is given them before either is printed. If
    // the footer is stopped, the final section is not tried.
    run.put(Sections::footer, totals);
    run.put(Sections::final, totals);
    return run.print(Sections::footer) && run.print(Sections::final) ? Result{0} : print_stopped;
}

// The first failure of the rows' scan and of the reads beside it, told: nothing is printed then.
Result told_failure(Result scanned, const Reads& reads)
{
    // The scan's failure comes first, as it concerns the rows themselves; a failed name lookup is
    // told only when the scan went well.
    Result failure = failed(scanned) ? scanned : reads.error();
    if (failed(failure))
        report_print_failure(failure);
    return failure;
}

// `Print` supplies both the layout and the sections, so heading_section has to be one of that same
// layout's sections. The other types follow from the arguments.
template <class Print, class Row, class Heading, class LineOf>
Result print_situation(Tag busy, Tag report, Tag currency_of, const std::vector<Row>& rows,
                       const Heading& heading, Tag heading_section, LineOf line_of)
{
    PrintRequest request{.busy = busy,
                         .report = report,
                         .layout = Print::id,
                         .count = static_cast<int32_t>(rows.size()),
                         .without_dialog = PrintDestination::screen,
                         .currency_of = currency_of};
    return print_report(request, Print::sections::heading, [&](PrintRun& run) {
        return print_rows<typename Print::sections>(run, rows, heading_section, heading, line_of);
    });
}

// One customer's or supplier's rows, by article.
template <class Side>
Result print_party_situation(std::string_view party_code)
{
    using Row = typename Side::Row;
    auto from = Side::party_key(party_code);
    SituationParty heading{};
    heading.code.assign_cut(party_code);
    std::vector<Row> rows;
    Reads reads;
    // Rows are compared with heading.code and not with party_code, because the heading's field
    // cuts a long code just as the key does.
    Result read = open_rows<Row>(
        Side::by_party, from, [&](const Row& row) { return Side::party(row) == heading.code; }, rows);
    // A party not on file is no failure: the list is printed with its code and a blank name and
    // town.
    if (std::optional<CustomerSupplier> party = reads.named(CustomerSupplier::by_code, party_code)) {
        heading.name = party->name;
        heading.town = party->town;
    }
    if (Result failure = told_failure(read, reads); failed(failure))
        return failure;
    auto line_of = [&](const Row& row, const RowFigures& figures) {
        SituationArticleRow line{};
        line.article_code = row.article_code;
        // The description is the one written on the order row, so no article has to be read for
        // the lines.
        line.description = row.description;
        fill_order_row<Side>(line, row, figures);
        return line;
    };
    using Print = typename Side::PartyPrint;
    return print_situation<Print>(party_busy, Side::report, CustomerSupplier::tag, rows, heading,
                                  Print::sections::party, line_of);
}

// One article's rows, by customer or supplier.
template <class Side>
Result print_article_situation(std::string_view article_code)
{
    using Row = typename Side::Row;
    auto from = Side::article_key(article_code);
    SituationArticle heading{};
    heading.code.assign_cut(article_code);
    std::vector<Row> rows;
    Reads reads;
    Result read = open_rows<Row>(
        Side::by_article, from, [&](const Row& row) { return row.article_code == heading.code; }, rows);
    // An article not on file leaves the description blank, and its rows are still listed.
    if (std::optional<Article> article = reads.named(Article::by_code, article_code))
        heading.description = article->description;
    // Each party's name, read once: the key keeps a party's rows together.
    std::map<std::string, FixedText<40>, std::less<>> names;
    for (const Row& row : rows) {
        std::string_view code = Side::party(row).view();
        // After a failed scan no names are read, as nothing will be printed. Otherwise 30 rows of
        // 3 parties cost 3 reads.
        if (succeeded(read) && !names.contains(code)) {
            std::optional<CustomerSupplier> party = reads.named(CustomerSupplier::by_code, code);
            // A party not on file gets an entry with a blank name, which keeps it from being read
            // again for its next row and gives the printed line something to find.
            names[std::string(code)] = party ? party->name : FixedText<40>{};
        }
    }
    if (Result failure = told_failure(read, reads); failed(failure))
        return failure;
    auto line_of = [&](const Row& row, const RowFigures& figures) {
        SituationPartyRow line{};
        line.party_code = Side::party(row);
        // The result of find is used without a test. That holds because the loop above made an
        // entry for every row's party, and a failed scan, which skips the loop's work, has already
        // returned.
        line.party_name = names.find(Side::party(row).view())->second;
        fill_order_row<Side>(line, row, figures);
        return line;
    };
    using Print = typename Side::ArticlePrint;
    return print_situation<Print>(Side::article_busy, Side::report, Article::tag, rows, heading,
                                  Print::sections::article, line_of);
}

} // namespace

Result print_cf_or_situation(std::string_view customer_code)
{
    return print_party_situation<CustomerOrders>(customer_code);
}

Result print_cf_aq_situation(std::string_view supplier_code)
{
    return print_party_situation<SupplierOrders>(supplier_code);
}

Result print_mg_or_situation(std::string_view article_code)
{
    return print_article_situation<CustomerOrders>(article_code);
}

Result print_mg_aq_situation(std::string_view article_code)
{
    return print_article_situation<SupplierOrders>(article_code);
}

} // namespace velto
