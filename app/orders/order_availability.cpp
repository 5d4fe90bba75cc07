/*
 * Asks a distributor about the articles of an order and prints the answers beside the ordered
 * quantities. The distributor link installs one process-wide query, which ask_distributor calls.
 * print_order_availability wraps it with a progress box and a stop check, then hands it to
 * order_availability, which pairs each usable answer with the article read from the archive. The
 * questions are finished before the report starts, so printing works from a complete list in
 * memory.
 */
#include "app/orders/order_availability.h"

#include "app/print/address_lines.h"
#include "app/print/print_run.h"
#include "app/shell/company.h"
#include "app/shell/dictionary.h"
#include "app/shell/progress.h"
#include "app/shell/prompts.h"
#include "app/warehouse/stock_movement_rows.h"
#include "records/article.h"
#include "resources/orders/order_availability.h"

namespace velto {

namespace {

using Sections = OrderAvailability::sections;
constexpr Tag availability_print{"DSOL"};

// Built on first use, so the query can be installed even while other static objects are still
// being initialised.
DistributorQuery& installed_query()
{
    static DistributorQuery query;
    return query;
}

// The platform knows the articles by the supplier's code when the company keeps it as the alternative code.
bool asks_by_alternative_code()
{
    return company_state().status.alternative_code_from_supplier == 1;
}

AvailabilityPrintRow print_row(const AvailabilityLine& line)
{
    AvailabilityPrintRow row{};
    row.article_code.assign_cut(line.code);
    row.alternative_code.assign_cut(line.alternative_code);
    row.description.assign_cut(line.description);
    row.unit.assign_cut(line.unit);
    row.quantity = line.quantity;
    row.available = line.available;
    row.price = line.price;
    row.answer.assign_cut(line.enough ? "ok" : "NON DISPONIBILE");
    return row;
}

// The questions take a while: a box says so, and Esc stops them.
class RunningBox
{
public:
    explicit RunningBox(size_t rows)
        : box_(open_status_box(nullptr, dictionary_text(text::availability_running).value_or(""),
                               static_cast<int32_t>(std::max<size_t>(rows, 1)), status_stoppable))
    {}
    ~RunningBox()
    {
        if (box_)
            close_status_box(box_);
    }
    // The destructor closes the box, so a copy would close the same box twice.
    RunningBox(const RunningBox&) = delete;
    RunningBox& operator=(const RunningBox&) = delete;
    bool step(size_t row)
    {
        step_status_box(box_, static_cast<int32_t>(row));
        // Without a box there is nothing to stop, and the questions go on.
        return !box_ || is_status_box_stopped(box_) == 0;
    }

private:
    StatusBox* box_;
};

} // namespace

void set_distributor_query(DistributorQuery query)
{
    installed_query() = std::move(query);
}

DistributorAnswer ask_distributor(std::string_view code)
{
    // Calling an empty std::function throws, so a query not yet installed becomes an ordinary
    // result here. Installing an empty one brings this state back.
    if (!installed_query())
        return {.result = msg::distributor_settings_missing};
    return installed_query()(code);
}

Availability order_availability(std::span<const OrderedArticle> rows, std::string_view warehouse,
                                const DistributorQuery& query)
{
    Availability availability;
    FixedText<2> entry;
    entry.assign_cut(warehouse);
    bool by_alternative = asks_by_alternative_code();
    for (const OrderedArticle& row : rows) {
        if (row.code.empty() || row.code.front() == '#')
            continue;
        db::Found<Article> article = find_article_in(row.code, entry);
        // Only a failed read ends the run; an article that is simply not found passes here and is
        // dropped after its question.
        if (failed(article.error)) {
            availability.result = article.error;
            return availability;
        }
        std::string alternative = article ? trimmed(article->alternative_code.view()) : std::string();
        DistributorAnswer answer = query(by_alternative ? alternative : row.code);
        // Tested before the general failure check, because a stop must end the loop rather than
        // skip one row. The result stays 0, so stopping at the fourth question still prints the
        // lines of the first three.
        if (answer.result == print_stopped)
            break;
        // Without its settings the platform answers no row: asking on is pointless.
        if (answer.result == msg::distributor_settings_missing) {
            availability.result = answer.result;
            return availability;
        }
        // Other refusals cost only their own row, which is left out of the lines.
        if (failed(answer.result) || !article)
            continue;
        // An exact match is enough: 10 ordered with 10 available gives "ok", with 9 "NON
        // DISPONIBILE".
        availability.lines.push_back({.code = row.code,
                                      .alternative_code = alternative,
                                      .description = trimmed(article->description.view()),
                                      .unit = trimmed(article->unit.view()),
                                      .quantity = row.quantity,
                                      .available = answer.available,
                                      .price = answer.price,
                                      .enough = !(answer.available < row.quantity)});
    }
    return availability;
}

Result print_order_availability(const OrderSituationTitle& order, std::span<const OrderedArticle> rows,
                                std::string_view warehouse)
{
    Availability availability;
    {
        // The inner scope closes the box before a message or the report appears.
        RunningBox box(rows.size());
        // Counts questions, not rows: with 5 rows, 2 of them descriptive, the box ends at 3 of 5.
        size_t asked = 0;
        DistributorQuery stepped = [&](std::string_view code) -> DistributorAnswer {
            if (!box.step(++asked))
                return {.result = print_stopped};
            return ask_distributor(code);
        };
        availability = order_availability(rows, warehouse, stepped);
    }
    // Lines gathered before the failure are not printed.
    if (failed(availability.result)) {
        show_message(availability.result);
        return availability.result;
    }
    PrintRequest request{.busy = availability_print,
                         .report = availability_print,
                         .layout = OrderAvailability::id,
                         .count = static_cast<int32_t>(availability.lines.size()),
                         .without_dialog = PrintDestination::screen};
    return print_report(request, Sections::heading, [&](PrintRun& run) -> Result {
        run.edit<OrderAvailabilityHeading>(Sections::heading, [&](OrderAvailabilityHeading& heading) {
            heading.title.assign_cut(order.title);
            heading.party.assign_cut(order.party);
        });
        // Also reached when the user stops before any row was answered.
        if (availability.lines.empty())
            return run.print(Sections::empty) ? Result{0} : print_stopped;
        int32_t position = 0;
        for (const AvailabilityLine& line : availability.lines) {
            run.step(++position);
            run.put(Sections::row, print_row(line));
            if (!run.print(Sections::row))
                return print_stopped;
        }
        return 0;
    });
}

} // namespace velto
