/*
 * Prints one stored stock movement: a heading, the article rows with their total, and the amounts
 * summed by account and VAT code, as far as the requested parts ask for them. print_stock_movement
 * reads the card and drives the other functions from the callback it gives to print_report. Names
 * are looked up through a Reads object: a record that is not there leaves its text out, while a
 * failed read shows in reads.error(), which is checked before the lines that depend on it are
 * printed. A print call that returns false ends the run with print_stopped.
 */
#include "app/warehouse/stock_movement_print.h"

#include "app/print/address_lines.h"
#include "app/print/print_run.h"
#include "app/shell/common_pool.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "business/amounts.h"
#include "business/order_fulfilment.h"
#include "database/db.h"
#include "records/article.h"
#include "records/customer_supplier.h"
#include "records/warehouse_causal.h"
#include "resources/warehouse/movement_prints.h"

#include <algorithm>

namespace velto {

namespace {

using Sections = StockMovementPrint::sections;
using Kind = StockMovement::Kind;
constexpr Tag movement_print{"LIMV"};

// The half of a pair in the currency the print shows.
Amount shown(const AmountPair& pair)
{
    return shown_currency_euro() ? pair.euro : pair.lire;
}

// The causal's code is printed even when its record is not found; only the description is then
// left out. A failed read is not reported here but stays in reads for the caller.
std::string title_of(const StockMovement& movement, Reads& reads)
{
    std::string title = "Movimento di magazzino n. " + std::to_string(movement.header.id) + " del " +
                        day_text(movement.date) + "   Causale " + trimmed(movement.causal_code.view());
    if (std::optional<WarehouseCausal> causal =
            reads.named(WarehouseCausal::by_code, movement.causal_code.view()))
        title += " " + trimmed(causal->description.view());
    return title;
}

// Names a document only when its number is not blank, so a movement with neither gives an empty
// line. The trailing spaces keep the delivery note apart from an invoice that follows.
std::string documents_of(const StockMovement& movement)
{
    std::string text;
    if (!trimmed(movement.delivery_note_number.view()).empty())
        text += "DdT n. " + trimmed(movement.delivery_note_number.view()) + " del " +
                day_text(movement.delivery_note_date) + "   ";
    if (!trimmed(movement.invoice_number.view()).empty())
        text += "Fattura n. " + trimmed(movement.invoice_number.view()) + " del " +
                day_text(movement.invoice_date);
    return text;
}

std::string warehouses_of(const StockMovement& movement)
{
    auto place = [](const FixedText<2>& warehouse, const FixedText<2>& title) {
        return "magazzino " + trimmed(warehouse.view()) + ", titolo " + trimmed(title.view());
    };
    // A load only enters and an unload only leaves. Another kind does both, so its text names the
    // exit first and then the entry.
    bool enters = movement.kind != Kind::unload, leaves = movement.kind != Kind::load;
    std::string text;
    if (leaves)
        text += "Uscita da " + place(movement.exit_warehouse_code, movement.exit_depot_code);
    if (leaves && enters)
        text += "   ";
    if (enters)
        text += "Entrata in " + place(movement.entry_warehouse_code, movement.entry_depot_code);
    return text;
}

std::string party_of(const StockMovement& movement, Reads& reads)
{
    std::string code = trimmed(movement.party_code.view());
    if (code.empty())
        return {};
    // A load names a supplier; the other kinds name a customer.
    std::string text = (movement.kind == Kind::load ? "Fornitore " : "Cliente ") + code;
    if (std::optional<CustomerSupplier> party = reads.named(CustomerSupplier::by_code, code))
        text += " " + trimmed(party->name.view());
    return text;
}

// Builds the printed line from the stored row and takes only the description from the article, so
// a row whose article is gone still prints, without that text. A movement that is neither load nor
// unload fills both quantity columns.
MovementPrintRow line_of(const business::CompanySettings& company, const StockMovement& movement,
                         const StockMovementRow& row, Reads& reads)
{
    MovementPrintRow line{};
    line.article_code.assign_cut(trimmed(row.article_code.view()));
    if (std::optional<Article> article = reads.named(Article::by_code, row.article_code.view()))
        line.description.assign_cut(trimmed(article->description.view()));
    line.unit.assign_cut(trimmed(row.unit.view()));
    if (movement.kind != Kind::unload)
        line.load_quantity = row.quantity;
    if (movement.kind != Kind::load)
        line.unload_quantity = row.quantity;
    // Where the company prints prices with VAT, the row's VAT-inclusive value stands for its value.
    const AmountPair& value =
        (program_config().print_prices_with_vat & 0x1) != 0 ? row.unit_price_with_vat : row.unit_price;
    line.unit_price = shown(value);
    // The pair is multiplied first and the currency picked afterwards, so the amount comes from
    // that currency's own half. A price of 2.50 and a quantity of 4 give 10.00.
    line.amount = shown(business::multiply_amount_pair_by_quantity(company, value, row.quantity));
    line.order_number = business::order_number_of_link(row.order_link);
    return line;
}

// Prints the rows in their stored order. A movement without rows gets the section for an empty one
// and no total.
Result print_rows(PrintRun& run, const business::CompanySettings& company, const StockMovement& movement,
                  std::span<const StockMovementRow> rows)
{
    if (rows.empty())
        return run.print(Sections::empty) ? Result{0} : print_stopped;
    Amount total;
    Reads reads;
    for (size_t n = 0; n < rows.size(); ++n) {
        run.step(static_cast<int32_t>(n));
        MovementPrintRow line = line_of(company, movement, rows[n], reads);
        TRY(reads.error()); // no line with an article that did not read
        // Adds up the amounts as printed, in the shown currency and with VAT where the lines have
        // it, so the total agrees with the column above it: 10.00 and 5.50 give 15.50.
        total = business::add_amount_to(company, total, line.amount);
        if (!run.print(Sections::row, line))
            return print_stopped;
    }
    return run.print(Sections::total, MovementPrintTotal{.total = total}) ? Result{0} : print_stopped;
}

Result print_counterparts(PrintRun& run, const std::vector<CounterpartGroup>& groups)
{
    // Also the case of a movement that is neither load nor unload, for which counterpart_groups
    // returns nothing; no heading is printed then.
    if (groups.empty())
        return 0;
    if (!run.print(Sections::counterpart_heading))
        return print_stopped;
    business::CompanySettings company = company_settings();
    CounterpartPrintTotal total{};
    for (const CounterpartGroup& group : groups) {
        if (!run.print(Sections::counterpart, CounterpartPrintLine{.account = group.account,
                                                                   .taxable = group.taxable,
                                                                   .vat_code = group.vat_code,
                                                                   .vat = group.vat}))
            return print_stopped;
        total.taxable = business::add_amount_to(company, total.taxable, group.taxable);
        total.vat = business::add_amount_to(company, total.vat, group.vat);
    }
    return run.print(Sections::counterpart_total, total) ? Result{0} : print_stopped;
}

} // namespace

// Sums the rows' values by account and VAT code, then works out the VAT of each sum. Rows of 100
// on account A, 50 on B and 30 on A, with one VAT code at 10 percent, give A 130 with VAT 13 and B
// 50 with VAT 5. A row whose article is not returned is skipped, be it missing or unreadable, so
// the caller has to check reads.error() before using the groups.
std::vector<CounterpartGroup> counterpart_groups(const business::CompanySettings& company,
                                                 const StockMovement& movement,
                                                 std::span<const StockMovementRow> rows, Reads& reads)
{
    struct Entry
    {
        FixedText<10> account;
        FixedText<4> vat_code;
        Amount amount;
        Percent rate;
    };
    if (movement.kind != Kind::load && movement.kind != Kind::unload)
        return {};
    std::vector<Entry> entries;
    for (const StockMovementRow& row : rows) {
        std::optional<Article> article = reads.named(Article::by_code, row.article_code.view());
        if (!article)
            continue;
        FixedText<10> account;
        // A load is booked on the article's purchase account, an unload on its sales account. Both
        // keys are trimmed so that padding cannot split a group.
        account.assign_cut(trimmed(
            (movement.kind == Kind::load ? article->purchase_account : article->sales_account).view()));
        FixedText<4> vat;
        vat.assign_cut(trimmed(row.vat_code.view()));
        entries.push_back(
            {account, vat,
             shown(business::multiply_amount_pair_by_quantity(company, row.unit_price, row.quantity)),
             row.vat_rate});
    }
    // Stable, so that a group's rate is that of its first row.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::pair(a.account.stored(), a.vat_code.stored()) <
               std::pair(b.account.stored(), b.vat_code.stored());
    });
    std::vector<CounterpartGroup> groups;
    std::vector<Percent> rates;
    for (const Entry& entry : entries) {
        // Compares with the last group only, which is enough because the sort has put equal keys
        // next to each other.
        if (groups.empty() || groups.back().account != entry.account ||
            groups.back().vat_code != entry.vat_code) {
            groups.push_back({entry.account, entry.vat_code, Amount(), Amount()});
            // rates runs parallel to groups, so the two have to grow together; the loop below
            // pairs them by position.
            rates.push_back(entry.rate);
        }
        groups.back().taxable = business::add_amount_to(company, groups.back().taxable, entry.amount);
    }
    for (size_t n = 0; n < groups.size(); ++n)
        groups[n].vat = business::compute_percent_of_amount(company, rates[n], groups[n].taxable);
    return groups;
}

Result print_stock_movement(int32_t record_id, MovementPrintParts parts)
{
    db::FoundCard<StockMovement, StockMovementRow> stored =
        db::read_card<StockMovement, StockMovementRow>(record_id);
    if (!stored) {
        // A card that is not found may carry no error of its own; no_record then stands in, so
        // that the caller does not get a zero that reads as success.
        Result failure = stored.error ? stored.error : db::no_record;
        report_print_failure(failure);
        return failure;
    }
    const StockMovement& movement = stored.card->master;
    const std::vector<StockMovementRow>& rows = stored.card->rows;
    business::CompanySettings company = company_settings();
    PrintRequest request{.busy = movement_print,
                         .report = movement_print,
                         .layout = StockMovementPrint::id,
                         .count = static_cast<int32_t>(rows.size()),
                         .currency_of = StockMovement::tag};
    // The callback refers to the locals above, so they have to live until print_report returns.
    return print_report(request, Sections::heading, [&](PrintRun& run) -> Result {
        Reads reads;
        run.edit<StockMovementPrintHeading>(Sections::heading, [&](StockMovementPrintHeading& heading) {
            heading.title.assign_cut(title_of(movement, reads));
            heading.documents.assign_cut(documents_of(movement));
            heading.warehouses.assign_cut(warehouses_of(movement));
            heading.party.assign_cut(party_of(movement, reads));
        });
        // Stops before the rows if the causal or the party could not be read.
        TRY(reads.error());
        // The movement part ends after the rows, counterparts_only skips them, and another value
        // prints both blocks, rows first.
        if (parts != MovementPrintParts::counterparts_only)
            TRY(print_rows(run, company, movement, rows));
        if (parts == MovementPrintParts::movement)
            return Result{0};
        std::vector<CounterpartGroup> groups = counterpart_groups(company, movement, rows, reads);
        TRY(reads.error()); // no counterpart short of an article that did not read
        return print_counterparts(run, groups);
    });
}

} // namespace velto
