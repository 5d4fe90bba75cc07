/*
 * Prints the stock movement rows linked to one order, under a heading with the order's title and
 * its party. The caller builds the two texts with `situation_title_of` and passes them to
 * `print_order_situation`, which turns the order into a link and starts the print. `print_rows`
 * then walks the rows of that link and has `line_of` fill each printed line. Errors and a stop by
 * the user travel back as the `Result`.
 */
#include "app/orders/order_situation.h"

#include "app/print/address_lines.h"
#include "app/print/print_run.h"
#include "app/shell/lookups.h"
#include "business/order_fulfilment.h"
#include "database/db.h"
#include "platform/graphics/cursors.h"
#include "platform/host/desktop.h"
#include "records/article.h"
#include "records/customer_supplier.h"
#include "records/stock_movement.h"
#include "records/stock_movement_row.h"
#include "resources/orders/order_situation.h"

#include <optional>

namespace velto {

namespace {

using Sections = OrderSituation::sections;
constexpr Tag situation_print{"SITU"};

// The line of a row; an article that could not be read is the answer, and prints no line without its name.
Result line_of(const StockMovementRow& row, const std::optional<StockMovement>& movement,
               OrderSituationRow& line)
{
    // Clearing first means that a missing article or movement leaves its fields blank rather than
    // stale.
    line = {};
    line.movement_number = row.master_id;
    line.date = row.date;
    line.order_row_number = row.order_row_number;
    line.article_code.assign_cut(trimmed(row.article_code.view()));
    db::Found<Article> article = find_by_code(Article::by_code, row.article_code.view());
    TRY(article.error);
    // An article that is not found is no error: the row still prints, with its code and no
    // description.
    if (article)
        line.description.assign_cut(trimmed(article->description.view()));
    line.quantity = row.quantity;
    if (movement) {
        line.causal_code.assign_cut(trimmed(movement->causal_code.view()));
        std::string note = trimmed(movement->delivery_note_number.view());
        // The date is added only to a note that has a number, so a date alone prints nothing.
        if (!note.empty() && !movement->delivery_note_date.is_null())
            note += " del " + day_text(movement->delivery_note_date);
        line.delivery_note.assign_cut(note);
    }
    return 0;
}

Result print_rows(PrintRun& run, int32_t link)
{
    // The scan starts at the order's link with row number 0, so the order's rows come by ascending
    // row number.
    StockMovementRow::keys::by_order_link_order_row_number start{};
    start.order_link = link;
    start.order_row_number = 0;
    int32_t printed = 0;
    std::optional<StockMovement> movement;
    TRY(db::each<StockMovementRow>(StockMovementRow::by_order_link_order_row_number.number, start.bytes(),
                                   [&](const StockMovementRow& row) {
                                       // The index runs on into other orders' rows; the first
                                       // different link ends the walk.
                                       if (row.order_link != link)
                                           return db::end_of_scan;
                                       if (run.stop_asked())
                                           return print_stopped;
                                       run.step(++printed);
                                       // Rows of one movement follow each other: it is read once for them.
                                       if (!movement || movement->header.id != row.master_id) {
                                           // A failed read ends the print, while a movement that
                                           // is not found leaves `movement` empty: the row prints
                                           // without causal code and delivery note, and the next
                                           // row looks again.
                                           db::Found<StockMovement> found =
                                               db::find_by_id<StockMovement>(row.master_id);
                                           if (found.error)
                                               return found.error;
                                           movement =
                                               found ? std::optional<StockMovement>(*found) : std::nullopt;
                                       }
                                       OrderSituationRow line;
                                       TRY(line_of(row, movement, line));
                                       run.put(Sections::row, line);
                                       return run.print(Sections::row) ? Result{0} : print_stopped;
                                   }));
    // An order with no movement rows prints the section for that case. Errors and stops have
    // already returned above, so zero here means that the scan found nothing.
    if (printed == 0 && !run.print(Sections::empty))
        return print_stopped;
    return 0;
}

} // namespace

OrderSituationTitle situation_title_of(bool supplier_order, int32_t order_id, int32_t number, DayNumber date,
                                       std::string_view party_code, std::string_view party_name)
{
    std::string title = std::string(supplier_order ? "Ordine a fornitore n. " : "Ordine da cliente n. ") +
                        std::to_string(order_id);
    // A number of zero or less and a null date are left out: customer order 7 with neither gives
    // "Ordine da cliente n. 7".
    if (number > 0)
        title += ", progressivo " + std::to_string(number);
    if (!date.is_null()) {
        title += " del " + day_text(date);
    }
    std::string code = trimmed(party_code);
    std::string name = trimmed(party_name);
    // The card is looked up only when the caller gives no name; if none is found, the text stops
    // at the code.
    if (name.empty())
        if (std::optional<CustomerSupplier> party = shown_record(CustomerSupplier::by_code, party_code))
            name = trimmed(party->name.view());
    std::string party = (supplier_order ? "Fornitore " : "Cliente ") + code;
    if (!name.empty())
        party += " " + name;
    return {.supplier_order = supplier_order, .order_id = order_id, .title = title, .party = party};
}

Result print_order_situation(const OrderSituationTitle& order)
{
    // The link is made from the order's kind as well as its id, and must match what the movement
    // rows hold in `order_link`.
    int32_t link = business::order_link_of(order.supplier_order, order.order_id);
    // Without a desktop there is no key state to read, and the print goes to the screen.
    bool ask = host::desktop() && (host::desktop()->modifier_word() & modifier_ctrl) != 0;
    PrintRequest request{.busy = situation_print, .report = situation_print, .layout = OrderSituation::id};
    if (!ask)
        request.without_dialog = PrintDestination::screen;
    return print_report(request, Sections::heading, [&](PrintRun& run) -> Result {
        // The heading is filled before any row is printed; texts longer than its fields are cut.
        run.edit<OrderSituationHeading>(Sections::heading, [&](OrderSituationHeading& heading) {
            heading.title.assign_cut(order.title);
            heading.party.assign_cut(order.party);
        });
        return print_rows(run, link);
    });
}

} // namespace velto
