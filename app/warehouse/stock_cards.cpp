/*
 * Builds and prints two stock reports: the running card of one article and the list of one party's
 * movements. For the card, stock_card_figures walks the article's rows of the working year, asks
 * stock_card_sides which columns a row fills, and carries stock and totals forward;
 * print_article_stock_card then prints the finished figures. For the party, the movements are
 * collected first and their rows are read while printing. Names and descriptions come through a
 * Reads object that lives for the whole call, and its error is the result of a completed run, so a
 * look-up that fails midway still reaches the caller.
 */
#include "app/warehouse/stock_cards.h"

#include "app/print/print_run.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "business/amounts.h"
#include "database/cards.h"
#include "database/db.h"
#include "records/customer_supplier.h"
#include "resources/warehouse/stock_card_prints.h"

#include <cstdio>
#include <map>
#include <string>

namespace velto {

using namespace literals;

namespace {

using Kind = StockMovement::Kind;

constexpr Tag stock_card_busy{"SCFF"}, stock_card_report{"SCHE"}, party_movements_print{"LISC"};

// 0 is the current year, 1 the previous one. The same value keys the movement rows and picks the
// opening date and stock, so all three speak of one year.
int16_t working_year_index()
{
    return company_state().previous_year ? 1 : 0;
}

// The row's flag decides which of the two switches counts for it. With the defaults, own goods on
// and others' off, a row flagged as third-party goods is left out.
bool wanted_goods(const StockCardSelection& selection, const StockMovementRow& row)
{
    bool others = row.flags.has(StockMovementRow::Flags::third_party_goods);
    return others ? selection.others_goods : selection.own_goods;
}

// Without a warehouse every movement passes. Otherwise a match at either end is enough: a transfer
// from A to B belongs on the cards of both A and B, and stock_card_sides then decides the column.
bool in_warehouse(const StockMovement& movement, std::optional<business::Code2> warehouse)
{
    return !warehouse || business::code2_of(movement.exit_warehouse_code.stored()) == *warehouse ||
           business::code2_of(movement.entry_warehouse_code.stored()) == *warehouse;
}

std::string code_and_name(std::string_view code, std::string_view name)
{
    std::string line(code);
    if (!name.empty())
        line += "  " + std::string(name);
    return line;
}

} // namespace

// The kind alone settles the columns, except for a transfer between warehouses, where the
// warehouse of the card matters too.
StockCardSides stock_card_sides(const StockMovement& movement, std::optional<business::Code2> warehouse)
{
    switch (movement.kind) {
    case Kind::load:
        return {.load = true};
    case Kind::unload:
        return {.unload = true};
    case Kind::between_titles:
        return {.load = true, .unload = true, .values = false};
    case Kind::between_warehouses:
        // Over all warehouses a transfer both leaves and enters, so the stock after it is
        // unchanged.
        if (!warehouse)
            return {.load = true, .unload = true};
        // For a transfer from A to B, the card of B shows a load and the card of A an unload. If
        // both codes are the same warehouse, both sides are shown.
        return {.load = business::code2_of(movement.entry_warehouse_code.stored()) == *warehouse,
                .unload = business::code2_of(movement.exit_warehouse_code.stored()) == *warehouse};
    }
    // Reached when the stored kind is none of the four cases: the row then counts on both sides
    // and does not move the stock.
    return {.load = true, .unload = true};
}

// Fills the figures in one pass over the rows. They are reset first, and after a failure they hold
// just the rows read up to then, so the result must be checked before they are used.
Result stock_card_figures(const Article& article, const StockCardSelection& selection,
                          StockCardFigures& figures)
{
    figures = {};
    business::CompanySettings company = company_settings();
    int16_t year = working_year_index();
    const SystemStatus& status = company_state().status;
    figures.opening_date =
        year == 0 ? status.stock_carry_forward_date : status.previous_stock_carry_forward_date;
    figures.opening_stock = business::compute_stock_quantity(company, article.stock[year == 0 ? 1 : 3]);
    // The running stock starts from the opening one, so the first entry already includes what was
    // carried forward.
    figures.stock = figures.opening_stock;

    // Only the first two fields of the key, article and year, are given. The rows then follow by
    // date and movement, the order that the running stock depends on.
    StockMovementRow::keys::by_article_code_year_index_date_master_id from{article.code, year};
    db::Found<StockMovement> movement;
    return db::each<StockMovementRow>(
        StockMovementRow::by_article_code_year_index_date_master_id.number, from.first(2),
        [&](const StockMovementRow& row) -> Result {
            // The prefix sets where the scan starts, not where it ends: the first row of another
            // article or year has to stop it.
            if (row.article_code != article.code || row.year_index != year)
                return db::end_of_scan;
            // Rows of one movement on the same date are neighbours in this key, so the movement is
            // kept and read again only when the id changes. If it was not found, the next row
            // looks for it again.
            if (!movement || movement->header.id != row.master_id) {
                movement = db::find_by_id<StockMovement>(row.master_id);
                TRY(movement.error);
            }
            if (!movement || !wanted_goods(selection, row) || !in_warehouse(*movement, selection.warehouse))
                return 0; // a row whose movement is gone is left out
            StockCardSides sides = stock_card_sides(*movement, selection.warehouse);
            StockCardEntry entry{.movement = *movement, .row = row};
            // For a move between titles the line value keeps its initial state, and so do the load
            // and unload values copied from it: such a row changes quantities only.
            if (sides.values)
                entry.line_value = business::multiply_amount_pair_by_quantity(company, row.fiscal_unit_price,
                                                                              row.fiscal_quantity);
            if (sides.load) {
                entry.load = row.fiscal_quantity;
                entry.load_value = entry.line_value;
            }
            if (sides.unload) {
                entry.unload = row.fiscal_quantity;
                entry.unload_value = entry.line_value;
            }
            // A side that does not apply keeps its initial quantity, so one formula serves every
            // kind. From 10, a load of 5 gives 15, an unload of 3 then gives 12, and a two-sided
            // row of 4 gives 12 + 4 - 4 = 12.
            figures.stock = business::subtract_quantity_from(
                company, business::add_quantity_to(company, figures.stock, entry.load), entry.unload);
            entry.stock = figures.stock;
            // The totals are gross: that two-sided row of 4 adds 4 to both loaded and unloaded.
            // Opening stock plus loaded less unloaded therefore agrees with the closing stock.
            figures.loaded = business::add_quantity_to(company, figures.loaded, entry.load);
            figures.unloaded = business::add_quantity_to(company, figures.unloaded, entry.unload);
            figures.load_value = business::add_amount_pair_to(company, figures.load_value, entry.load_value);
            figures.unload_value =
                business::add_amount_pair_to(company, figures.unload_value, entry.unload_value);
            figures.entries.push_back(entry);
            return 0;
        });
}

namespace {

// Turns one entry into a printed line. The caller keeps `names` for the whole run, so a party that
// recurs on many rows is looked up once.
StockCardLine card_line(const StockCardEntry& entry, Reads& reads,
                        std::map<std::string, FixedText<40>, std::less<>>& names)
{
    const StockMovement& movement = entry.movement;
    StockCardLine line{.movement_date = entry.row.date,
                       .movement_number = movement.header.id,
                       .delivery_note = movement.delivery_note_number,
                       .party_code = movement.party_code,
                       .load_quantity = entry.load,
                       .unload_quantity = entry.unload,
                       .line_value = printed_half(entry.line_value),
                       .load_value = printed_half(entry.load_value),
                       .unload_value = printed_half(entry.unload_value),
                       .stock = entry.stock};
    line.causal_code.assign_cut(movement.causal_code.view());
    std::string_view party = movement.party_code.view();
    if (!party.empty()) {
        auto known = names.find(party);
        if (known == names.end()) {
            std::optional<CustomerSupplier> found = reads.named(CustomerSupplier::by_code, party);
            // A party that is not found is remembered with an empty name, which saves a new
            // look-up on its next rows; the line still carries its code.
            known = names.emplace(std::string(party), found ? found->name : FixedText<40>{}).first;
        }
        line.party_name = known->second;
    }
    return line;
}

std::string opening_label(DayNumber date)
{
    // With no carry-forward date the label leaves the date out instead of printing a null one.
    if (date.is_null())
        return "Giacenza iniziale";
    CalendarDate day = date.date();
    char text[48];
    // The remainders bound the width of the numbers. A normal date makes 31 characters and the
    // terminator, well within the 48.
    std::snprintf(text, sizeof text, "Giacenza iniziale al %02d/%02d/%04d", day.day % 100, day.month % 100,
                  day.year % 10000);
    return text;
}

// The article and its stock at the start, under the company's heading.
void fill_stock_card_heading(PrintRun& run, const Article& article, const StockCardFigures& figures)
{
    run.edit<ArticleStockCardHeading>(
        ArticleStockCard::sections::heading, [&](ArticleStockCardHeading& heading) {
            heading.article.assign_cut(code_and_name(article.code.view(), article.description.view()));
            heading.opening.assign_cut(opening_label(figures.opening_date));
            heading.opening_stock = figures.opening_stock;
        });
}

// What the two reports have in common. `rows` counts the entries of the article card but the
// movements of the party list, in step with the index each loop passes to run.step.
PrintRequest screen_request(Tag busy, Tag report, int32_t layout, size_t rows, Tag currency_of)
{
    return {.busy = busy,
            .report = report,
            .layout = layout,
            .count = static_cast<int32_t>(rows),
            .without_dialog = PrintDestination::screen,
            .currency_of = currency_of};
}

} // namespace

// All the figures are ready before the report starts, so a failed read is reported without any
// page begun. During the run only the party names are still read.
Result print_article_stock_card(std::string_view article_code)
{
    Reads reads;
    std::optional<Article> article = reads.named(Article::by_code, article_code);
    StockCardFigures figures;
    Result read = reads.error();
    // An article that is missing without a read error would otherwise pass as a success; it is
    // turned into an error here so that the pointer below is never used empty.
    if (succeeded(read) && !article)
        read = db::no_record;
    // Only the warehouse is given, so the selection's defaults hold: own goods are listed, others'
    // goods are not.
    if (succeeded(read))
        read = stock_card_figures(*article, {.warehouse = company_state().warehouse_ref}, figures);
    if (failed(read)) {
        report_print_failure(read);
        return read;
    }
    using Sections = ArticleStockCard::sections;
    PrintRequest request = screen_request(stock_card_busy, stock_card_report, ArticleStockCard::id,
                                          figures.entries.size(), Article::tag);
    return print_report(request, Sections::heading, [&](PrintRun& run) -> Result {
        fill_stock_card_heading(run, *article, figures);
        // With no entries, the empty section takes the place of both the rows and the totals.
        if (figures.entries.empty())
            return run.print(Sections::empty) ? Result{0} : print_stopped;
        std::map<std::string, FixedText<40>, std::less<>> names;
        for (size_t n = 0; n < figures.entries.size(); ++n) {
            run.step(static_cast<int32_t>(n));
            if (!run.print(Sections::row, card_line(figures.entries[n], reads, names)))
                return print_stopped;
        }
        if (!run.print(Sections::totals, StockCardTotals{.load_quantity = figures.loaded,
                                                         .unload_quantity = figures.unloaded,
                                                         .load_value = printed_half(figures.load_value),
                                                         .unload_value = printed_half(figures.unload_value),
                                                         .stock = figures.stock}))
            return print_stopped;
        // The party names were read while printing. A failure there leaves a blank name on the
        // line, and this is where it comes out.
        return reads.error();
    });
}

namespace {

std::string_view kind_label(Kind kind)
{
    switch (kind) {
    case Kind::load:
        return "Carico";
    case Kind::unload:
        return "Scarico";
    case Kind::between_titles:
        return "Intramag.";
    case Kind::between_warehouses:
        return "Trasferim.";
    }
    // A stored kind outside the four prints an empty label.
    return {};
}

// Each article's description, read once.
class ArticleDescriptions
{
public:
    // Keeps a reference, so the Reads object has to outlive this one.
    explicit ArticleDescriptions(Reads& reads) : reads_(reads) {}
    // The view returned points into the map. Adding other articles does not move its entries, so
    // the view stays good as long as this object lives.
    std::string_view of(std::string_view code)
    {
        auto known = descriptions_.find(code);
        if (known == descriptions_.end()) {
            std::optional<Article> article = reads_.named(Article::by_code, code);
            // An article that is not found is kept as an empty description and is not looked up
            // again.
            known = descriptions_.emplace(std::string(code), article ? article->description.str() : "").first;
        }
        return known->second;
    }

private:
    Reads& reads_;
    std::map<std::string, std::string, std::less<>> descriptions_;
};

// The party's movements of the working year, each with its rows, in the order of the party's key.
Result party_movements(std::string_view party_code, std::vector<StockMovement>& movements)
{
    StockMovement::keys::by_party_code from{};
    from.party_code.assign_cut(party_code);
    bool previous = company_state().previous_year;
    return db::each<StockMovement>(StockMovement::by_party_code.number, from.bytes(),
                                   [&](const StockMovement& m) {
                                       // The scan runs on past the party in key order, so the
                                       // first movement of another party ends it.
                                       if (m.party_code != from.party_code)
                                           return false;
                                       // The flag must match the year worked in: unflagged
                                       // movements for the current year, flagged ones for the
                                       // previous.
                                       if (m.flags.has(StockMovement::Flags::previous_year) == previous)
                                           movements.push_back(m);
                                       return true;
                                   });
}

} // namespace

// The movements are gathered before the report because their number goes into the request. Their
// rows are read one card at a time during the run, which keeps a single card in memory.
Result print_customer_stock_movements(std::string_view party_code)
{
    Reads reads;
    std::vector<StockMovement> movements;
    Result read = party_movements(party_code, movements);
    std::optional<CustomerSupplier> party = reads.named(CustomerSupplier::by_code, party_code);
    // An error from the movements takes precedence; the party's own is looked at only if they were
    // read.
    if (succeeded(read))
        read = reads.error();
    if (failed(read)) {
        report_print_failure(read);
        return read;
    }
    business::CompanySettings company = company_settings();
    using Sections = PartyStockMovements::sections;
    PrintRequest request = screen_request(party_movements_print, party_movements_print,
                                          PartyStockMovements::id, movements.size(), CustomerSupplier::tag);
    return print_report(request, Sections::heading, [&](PrintRun& run) -> Result {
        run.edit<PartyStockMovementsHeading>(Sections::heading, [&](PartyStockMovementsHeading& heading) {
            // A party that is not on file does not stop the report: the heading then shows its
            // code alone.
            heading.party.assign_cut(
                code_and_name(party_code, party ? party->name.view() : std::string_view()));
        });
        // Shares `reads` with the party look-up, so an article read that fails also ends up in the
        // result at the bottom.
        ArticleDescriptions descriptions(reads);
        size_t printed = 0;
        for (size_t n = 0; n < movements.size(); ++n) {
            run.step(static_cast<int32_t>(n));
            db::FoundCard<StockMovement, StockMovementRow> card =
                db::read_card<StockMovement, StockMovementRow>(movements[n].header.id);
            TRY(card.error);
            if (!card)
                continue; // removed meanwhile
            const StockMovement& movement = card.card->master;
            for (const StockMovementRow& row : card.card->rows) {
                PartyMovementLine line{.movement_date = movement.date,
                                       .movement_number = movement.header.id,
                                       .delivery_note = movement.delivery_note_number,
                                       .article_code = row.article_code,
                                       .quantity = row.quantity,
                                       .unit_price = printed_half(row.unit_price)};
                line.causal_code.assign_cut(movement.causal_code.view());
                line.description.assign_cut(descriptions.of(row.article_code.view()));
                // The amount comes from the row's unit price and quantity, while the article's
                // card multiplies the fiscal price by the fiscal quantity. The two reports can
                // therefore value the same row differently.
                line.amount = printed_half(
                    business::multiply_amount_pair_by_quantity(company, row.unit_price, row.quantity));
                line.kind.assign_cut(kind_label(movement.kind));
                if (!run.print(Sections::row, line))
                    return print_stopped;
                ++printed;
            }
        }
        // Lines are counted, not movements: if the movements found have no rows, or were all
        // removed in the meantime, the empty section is still printed.
        if (printed == 0 && !run.print(Sections::empty))
            return print_stopped;
        return reads.error();
    });
}

} // namespace velto
