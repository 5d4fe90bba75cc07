/*
 * Gathers the records into memory first and only then calls print_report, whose callback fills the
 * heading and prints the lines and the totals from what was gathered. The count in the request is
 * the size of that gathered vector. One Reads object serves the lookups beside the main scan and
 * keeps their first failure, so its error has to be asked for after the lookups. A stopped print
 * comes back as print_stopped, while a failed scan is reported and returned before any printing
 * starts.
 */
#include "app/warehouse/lot_prints.h"

#include "app/print/print_run.h"
#include "app/shell/lookups.h"
#include "business/stock.h"
#include "database/db.h"
#include "records/article.h"
#include "records/customer_supplier.h"
#include "records/lot_movement_row.h"
#include "resources/warehouse/lot_prints.h"

#include <string>

namespace velto {

using namespace literals;

namespace {

constexpr Tag article_lots_print{"LILF"};
constexpr Tag lot_card_print{"SCLO"};

// Asked for from a card, both go to the preview without the dialog.
PrintRequest screen_request(Tag tag, int32_t layout, size_t rows)
{
    return {.busy = tag,
            .report = tag,
            .layout = layout,
            .count = static_cast<int32_t>(rows),
            .without_dialog = PrintDestination::screen};
}

// The code stands alone when no article is found; otherwise two spaces and the description follow,
// so code A1 with description Bolt gives "A1  Bolt". A failed read looks the same as a missing
// article here, so the caller has to look at reads.error() to tell them apart.
std::string article_line(std::string_view code, Reads& reads)
{
    std::string line(code);
    if (std::optional<Article> article = reads.named(Article::by_code, code))
        line += "  " + std::string(article->description.view());
    return line;
}

// Runs while the card is printing, so the party's name is read then and a failure of that read
// stays in `reads` until print_lot_card returns it at the end. The line starts zeroed, which
// leaves the name blank for a movement without a party or with one not on file.
LotCardLine card_line(const LotCardEntry& entry, Reads& reads)
{
    const LotMovement& movement = entry.movement;
    LotCardLine line{};
    line.movement_number = movement.header.id;
    line.date = movement.date;
    line.delivery_note_number = movement.delivery_note_number;
    line.delivery_note_date = movement.delivery_note_date;
    line.invoice_number = movement.invoice_number;
    line.party_code = movement.party_code;
    if (!movement.party_code.empty())
        if (std::optional<CustomerSupplier> party =
                reads.named(CustomerSupplier::by_code, movement.party_code.view()))
            line.party_name.assign_cut(party->name.view());
    line.quantity = entry.quantity;
    // The balance was worked out by lot_card_figures in scan order and is only copied, so lines
    // must not be regrouped or sorted without working it out again.
    line.balance = entry.balance;
    return line;
}

ArticleLotLine lot_line(const Lot& lot)
{
    return {.lot_code = lot.lot_code,
            .production_date = lot.production_date,
            .expiry_date = lot.expiry_date,
            .loaded = lot.loaded_quantity,
            .unloaded = lot.unloaded_quantity,
            .stock = lot.stock_quantity};
}

// Decides both the sign of a row in lot_card_figures and its section in print_lot_card. Whatever
// is not a load counts as an unload in both places.
bool is_load(const LotMovement& movement)
{
    return movement.kind == LotMovement::Kind::load;
}

} // namespace

// Starts the scan at the article's first lot with the in-stock mark and appends to `lots`, which
// is not emptied first. Comparisons use the key's own fields, so an article code too long for the
// field is cut the same way on both sides.
Result article_lots_in_stock(std::string_view article_code, std::vector<Lot>& lots)
{
    Lot::keys::by_article_code_stock_mark from;
    from.article_code.assign_cut(article_code);
    from.stock_mark.assign_cut(business::lot_in_stock_mark);
    return db::each<Lot>(Lot::by_article_code_stock_mark.number, from.bytes(), [&](const Lot& lot) {
        // Another article's lot ends the scan, as the key groups lots by article; without this the
        // scan would run on into the following articles.
        if (lot.article_code != from.article_code)
            return false;
        // A lot of the same article with another mark is passed over, and the scan goes on.
        if (lot.stock_mark == from.stock_mark)
            lots.push_back(lot);
        return true;
    });
}

Result print_article_lots(std::string_view article_code)
{
    std::vector<Lot> lots;
    Reads reads;
    std::string article = article_line(article_code, reads);
    Result read = article_lots_in_stock(article_code, lots);
    // Both results count: after a failed article read the heading would show the bare code as if
    // the article were not on file. The scan's failure is the one told when both fail.
    if (failed(read) || failed(reads.error())) {
        report_print_failure(failed(read) ? read : reads.error());
        return failed(read) ? read : reads.error();
    }
    using Sections = ArticleLots::sections;
    PrintRequest request = screen_request(article_lots_print, ArticleLots::id, lots.size());
    return print_report(request, Sections::heading, [&](PrintRun& run) -> Result {
        run.edit<ArticleLotsHeading>(
            Sections::heading, [&](ArticleLotsHeading& heading) { heading.article.assign_cut(article); });
        // The totals grow from the printed lots themselves: lots of 10 loaded, 4 unloaded, 6 in
        // stock and 5, 0, 5 give 15, 4 and 11.
        ArticleLotsTotals totals{};
        for (size_t n = 0; n < lots.size(); ++n) {
            run.step(static_cast<int32_t>(n));
            if (!run.print(Sections::row, lot_line(lots[n])))
                return print_stopped;
            totals.loaded += lots[n].loaded_quantity;
            totals.unloaded += lots[n].unloaded_quantity;
            totals.stock += lots[n].stock_quantity;
        }
        return run.print(Sections::totals, totals) ? Result{0} : print_stopped;
    });
}

// Walks the lot's rows in key order and keeps a running balance. Loads of 10, an unload of 4 and a
// load of 3 give balances 10, 6 and 9, with 13 loaded and 4 unloaded. Whatever `figures` held
// before is dropped.
Result lot_card_figures(int32_t lot_id, LotCardFigures& figures)
{
    figures = {};
    LotMovementRow::keys::by_lot_id_master_id_row_number from{lot_id};
    return db::each<LotMovementRow>(
        LotMovementRow::by_lot_id_master_id_row_number.number, from.first(1),
        [&](const LotMovementRow& row) -> Result {
            // The scan starts from the lot alone, the first part of the key, so the end of the
            // lot's rows has to be noticed here.
            if (row.lot_id != lot_id)
                return db::end_of_scan;
            db::Found<LotMovement> movement = db::find_by_id<LotMovement>(row.master_id);
            // A failed read leaves with its error before the test for a missing movement; in the
            // other order it would pass for a card that is merely cut short.
            TRY(movement.error);
            if (!movement) {
                figures.cut_short = true;
                return db::end_of_scan;
            }
            if (is_load(*movement)) {
                figures.balance += row.quantity;
                figures.loaded += row.quantity;
            } else {
                figures.balance -= row.quantity;
                figures.unloaded += row.quantity;
            }
            // The balance has to be changed before the entry is added, since the entry keeps the
            // balance after itself.
            figures.entries.push_back(
                {.movement = *movement, .quantity = row.quantity, .balance = figures.balance});
            return 0;
        });
}

Result print_lot_card(int32_t lot_id)
{
    db::Found<Lot> lot = db::find_by_id<Lot>(lot_id);
    LotCardFigures figures;
    Result read = lot.error;
    // The rows are read only when the lot's own read did not fail. A lot that is simply not on
    // file is no failure, and the card goes on without it.
    if (succeeded(read))
        read = lot_card_figures(lot_id, figures);
    if (failed(read)) {
        report_print_failure(read);
        return read;
    }
    Reads reads;
    std::string article = lot ? article_line(lot->article_code.view(), reads) : std::string();
    using Sections = LotCard::sections;
    PrintRequest request = screen_request(lot_card_print, LotCard::id, figures.entries.size());
    return print_report(request, Sections::heading, [&](PrintRun& run) -> Result {
        run.edit<LotCardHeading>(Sections::heading, [&](LotCardHeading& heading) {
            // Set before the return below, so the card of a lot not on file still shows which
            // number was asked for.
            heading.lot_number = lot_id;
            if (!lot)
                return;
            heading.lot_code.assign_cut(lot->lot_code.view());
            heading.article.assign_cut(article);
            heading.production_date = lot->production_date;
            heading.expiry_date = lot->expiry_date;
        });
        // The section for an empty card takes the place of the lines only; the totals still
        // follow, all at zero.
        if (figures.entries.empty() && !run.print(Sections::empty))
            return print_stopped;
        for (size_t n = 0; n < figures.entries.size(); ++n) {
            const LotCardEntry& entry = figures.entries[n];
            Tag section = is_load(entry.movement) ? Sections::load : Sections::unload;
            run.step(static_cast<int32_t>(n));
            if (!run.print(section, card_line(entry, reads)))
                return print_stopped;
        }
        if (!run.print(Sections::totals, LotCardTotals{.loaded = figures.loaded,
                                                       .unloaded = figures.unloaded,
                                                       .balance = figures.balance}))
            return print_stopped;
        // Party names are read line by line during the print, so only now is it known whether one
        // of those reads failed.
        return reads.error();
    });
}

} // namespace velto
