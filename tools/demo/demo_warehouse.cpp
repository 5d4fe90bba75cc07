/*
 * Builds the goods side of the demo archive and writes it as cards, list prices and lot movements.
 * One fixed list made in memory by hardware_articles feeds the article cards, the resellers'
 * prices, the articles offered for sale and the stock year, so their codes and prices agree. Kits,
 * agreements and movements name articles by code, so the articles belong in the archive first. In
 * the stock year each purchase takes the same path: rows worth its invoice, the supplier's order,
 * the load linked to that order, then the lots. Random choices come from fixed seeds, so the same
 * input gives the same year.
 */
#include "tools/demo/demo_warehouse.h"

#include "business/order_fulfilment.h"
#include "database/cards.h"
#include "database/db.h"
#include "database/lots.h"
#include "records/agreement_row.h"
#include "records/article.h"
#include "records/asset_category.h"
#include "records/customer_supplier.h"
#include "records/fixed_asset.h"
#include "records/fixed_asset_row.h"
#include "records/framework_agreement.h"
#include "records/kit_component.h"
#include "records/list_price.h"
#include "records/lot.h"
#include "records/lot_movement.h"
#include "records/lot_movement_row.h"
#include "records/price_list.h"
#include "records/record_support.h"
#include "records/stock_movement.h"
#include "records/stock_movement_row.h"
#include "records/supplier_order.h"
#include "records/supplier_order_row.h"

#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace velto::demo {
namespace {

// ---- The fixed assets: shelving and a forklift in the warehouse, the office's
// computers and the delivery van, depreciated every year since bought, as the
// opening entry's accounts and funds say.

struct AssetLine
{
    // Stored as it stands, without windows_text, so it has to stay plain ASCII.
    const char* description;
    const char* category;
    // Also the number of depreciation rows the asset gets, one for each full year before the
    // demo's.
    int years_held; // bought this many years before the demo's
    int64_t cost_cents;
    // A whole percentage: it is read by Percent::from_text and also by std::stoi, which would drop
    // decimals from the yearly amount.
    const char* rate;
};

// The shelving loses 1'200'000 * 15 / 100 = 180'000 cents a year, 540'000 in three years. By
// category the funds come to 720'000 for 02, 72'000 for 04 and 960'000 for 05; a change of cost,
// rate or years moves these totals, which the opening entry has to match.
const AssetLine asset_lines[] = {
    {"Scaffalature metalliche magazzino", "02", 3, 1'200'000, "15"},
    {"Carrello elevatore elettrico", "02", 2, 600'000, "15"},
    {"Computer e stampante ufficio", "04", 1, 360'000, "20"},
    {"Furgone Fiat Ducato", "05", 2, 2'400'000, "20"},
};

struct CategoryLine
{
    const char* code;
    const char* description;
    const char* rate;
    const char* fund;
};

// Each category used in asset_lines needs its line here. The rates are repeated there and not read
// from here, so a change has to be made in both tables.
const CategoryLine category_lines[] = {
    {"02", "Attrezzature industriali e commerciali", "15", "06.01.002"},
    {"04", "Macchine d'ufficio elettroniche", "20", "06.01.004"},
    {"05", "Automezzi", "20", "06.01.005"},
};

// ---- The warehouse: screws and bolts by size, tools, paints by colour and
// tin (kept by lot), and boxed assortments sold as kits. A description fits
// the thirty characters a printed document gives it.

struct ArticleLine
{
    std::string code, description;
    int64_t list_cents;
    // Setting this also makes the article a tool for is_tool, and moves it from the ordinary goods
    // to the paints in stock_articles.
    bool lots = false;
    const char* sales_account = "08.01.001"; // goods sold
    // False keeps the article out of stock_articles, so it gets no opening stock, loads, orders or
    // transfers.
    bool stocked = true;
    const char* unit = "PZ";
};

// Tools and paints come from the tools' supplier; screws, bolts and plugs from the other.
bool is_tool(const ArticleLine& line)
{
    // The hammers have no hyphen in their codes, hence the test on their prefix. A new screw or
    // plug with a hyphen in its code would pass to the tools' supplier.
    return line.lots || line.code.starts_with("MART") || line.code.find('-') != std::string::npos;
}

// The order of the lines matters as well as their content: the stock year draws articles by
// position, so inserting, removing or moving a line changes which goods the later draws pick.
std::vector<ArticleLine> hardware_articles()
{
    std::vector<ArticleLine> lines;
    const char* threads[] = {"M3", "M4", "M5", "M6", "M8", "M10", "M12"};
    const int lengths[] = {10, 16, 20, 25, 30, 40, 50, 60};
    int n = 0;
    for (const char* thread : threads)
        for (int length : lengths) {
            std::string size = std::string(thread) + "X" + std::to_string(length);
            // The counter goes up before the remainder is taken, so the base runs from 4 to 12.
            // M3X10 has n = 1 and base 5: 500 cents for VT, 1150 for VI, 900 for BU. The ninth
            // size, M4X10, falls back to base 4.
            int64_t base = 4 + ++n % 9;
            lines.push_back({"VT" + size, "Vite TE zincata " + size + " 100pz", base * 100});
            lines.push_back({"VI" + size, "Vite inox A2 " + size + " 100pz", base * 230});
            lines.push_back({"BU" + size, "Bullone c/dado " + size + " 50pz", base * 180});
        }
    const int plugs[] = {5, 6, 8, 10, 12, 14};
    for (int plug : plugs) {
        // Sizes 6, 8 and 10 of both TA and DA are the components of the kits, so they cannot be
        // dropped here alone. Size 6 costs 300 + 6 * 40 = 540 cents as a plug and 250 + 6 * 35 =
        // 460 as a nut.
        lines.push_back({"TA" + std::to_string(plug), "Tassello nylon " + std::to_string(plug) + " mm 100pz",
                         300 + plug * 40});
        lines.push_back({"DA" + std::to_string(plug), "Dado esagonale M" + std::to_string(plug) + " 100pz",
                         250 + plug * 35});
    }
    const std::pair<const char*, const char*> tools[] = {
        {"MART300", "Martello da carpentiere 300 g"},
        {"MART500", "Martello da carpentiere 500 g"},
        {"CACC-PZ1", "Cacciavite Pozidriv PZ1"},
        {"CACC-PZ2", "Cacciavite Pozidriv PZ2"},
        {"CACC-T6", "Cacciavite a taglio 6 mm"},
        {"CHIA-SET8", "Serie chiavi combinate 8 pezzi"},
        {"CHIA-REG", "Chiave regolabile 250 mm"},
        {"PINZ-UNI", "Pinza universale 180 mm"},
        {"TRAP-18", "Trapano avvitatore 18 V"},
        {"SEGH-LEGNO", "Sega per legno 500 mm"},
        {"METRO-5", "Flessometro 5 m"},
        {"LIVEL-60", "Livella in alluminio 60 cm"},
    };
    // Raised before each use, so the first tool costs 1100 cents and the twelfth 690 + 12 * 410 =
    // 5610.
    int64_t tool_cents = 690;
    for (const auto& [code, description] : tools)
        lines.push_back({code, description, tool_cents += 410});
    const char* colours[] = {"Bianco", "Nero", "Grigio", "Rosso", "Verde", "Blu", "Giallo", "Avorio"};
    const std::pair<const char*, int64_t> tins[] = {{"0,75", 1190}, {"2,5", 3290}, {"5", 5890}};
    for (const char* colour : colours)
        for (const auto& [litres, cents] : tins) {
            // White in the 0,75 tin becomes SMBia0. Codes stay distinct only while no two colours
            // share their first three letters and no two tins their first character. The longest
            // descriptions, with a six-letter colour and 0,75, are exactly thirty characters.
            std::string code = "SM" + std::string(colour).substr(0, 3) + std::string(litres).substr(0, 1);
            lines.push_back(
                {code, std::string("Smalto all'acqua ") + colour + " " + litres + " l", cents, true});
        }
    // The fitters' hours, sold beside the goods and kept out of the stock.
    lines.push_back({std::string(fitting_article), "Manodopera per posa in opera", 3500, false, "08.01.002",
                     false, "ORE"});
    return lines;
}

// On success `id` holds the new card's number and the result is plain 0. On failure `id` has been
// given the failed result too, so it must not be used.
Result add_article(const ArticleLine& line, int32_t& id)
{
    db::CardOf<Article> card;
    Article& article = card.master;
    article.apply_defaults();
    article.code.assign_cut(line.code);
    article.description.assign_cut(windows_text(line.description.c_str()));
    // Taken from the converted text, where each character is one byte, so the cut at twelve cannot
    // split an accented letter.
    article.receipt_description.assign_cut(article.description.view().substr(0, 12));
    article.kind = Article::Kind::standard;
    article.vat_code.assign_cut("22");
    article.unit.assign_cut(line.unit);
    article.unit_factor = Quantity(1, 0);
    article.list_price.euro = Amount(line.list_cents, 2);
    // Sixty per cent of the list price, by the same sum as in stock_articles; the two have to
    // change together, or the loads would be valued apart from the cards.
    article.suppliers[0].purchase_price.euro = Amount(line.list_cents * 6 / 10, 2);
    article.suppliers[0].discount.assign_cut("40");
    article.active_supplier = 1;
    article.sale_price.euro = Amount(line.list_cents, 2);
    // Multiplied before dividing, with any fraction of a cent dropped: 1190 gives 1451. The 122
    // goes with the VAT code 22 set above.
    article.sale_price_with_vat.euro = Amount(line.list_cents * 122 / 100, 2);
    article.lot_management = line.lots ? YesNo::yes : YesNo::no;
    article.sales_account.assign_cut(line.sales_account);
    article.stock_management = line.stocked ? YesNo::yes : YesNo::no;
    Result added = db::add_card(card);
    id = added;
    return failed(added) ? added : Result{0};
}

// A box of screws and plugs of one size, priced as its components.
Result add_kit(const std::string& code, const std::string& description,
               const std::vector<std::pair<std::string, int>>& components)
{
    db::CardOf<Article, KitComponent> card;
    card.master.apply_defaults();
    card.master.code.assign_cut(code);
    card.master.description.assign_cut(windows_text(description.c_str()));
    card.master.kind = Article::Kind::kit;
    for (const auto& [component, quantity] : components) {
        KitComponent row{};
        row.article_code.assign_cut(component);
        row.quantity = Quantity(quantity, 0);
        row.unit_price.euro = Amount(-1, 0);
        card.rows.push_back(row);
    }
    Result added = db::add_card(card);
    return failed(added) ? added : Result{0};
}

// ---- A year of the warehouse: the opening stock and a load for each
// purchase of goods, worth what its invoice says; and every month some goods
// go to the shop's warehouse. The paints are kept by lot: each tin bought is
// of a new lot. They are never moved to the shop.

using MovementCard = db::CardOf<StockMovement, StockMovementRow>;

// What the movements need of an article. Lists of these are built once and then pointed into, so a
// vector of them must not grow while pointers to its elements are in use.
struct StockArticle
{
    std::string code;
    int64_t purchase_cents, sale_cents;
    // Used as an index into the two lists of add_stock_year, so no other value will do.
    int supplier; // 0 tools, 1 screws, bolts and plugs
};

// Either the paints or all the other stocked goods, never both together, in the order of
// hardware_articles. The fitters' hours are in neither list.
std::vector<StockArticle> stock_articles(bool lots)
{
    std::vector<StockArticle> articles;
    for (const ArticleLine& line : hardware_articles())
        if (line.lots == lots && line.stocked) {
            articles.push_back({line.code, line.list_cents * 6 / 10, line.list_cents, is_tool(line) ? 0 : 1});
        }
    return articles;
}

// The fiscal quantity and price repeat the real ones, so both valuations of a movement agree.
void add_row(MovementCard& card, const std::string& article, int64_t quantity, int64_t unit_cents)
{
    StockMovementRow row{};
    row.article_code.assign_cut(article);
    row.quantity = Quantity(quantity, 0);
    row.fiscal_quantity = row.quantity;
    row.unit_price.euro = Amount(unit_cents, 2);
    row.fiscal_unit_price = row.unit_price;
    card.rows.push_back(row);
}

// Rows of three articles worth `cents` together: whole quantities at the
// article's price, the last row taking what is left over.
void add_rows_worth(MovementCard& card, const std::vector<const StockArticle*>& chosen, bool purchase,
                    int64_t cents)
{
    int64_t left = cents;
    for (size_t n = 0; n < chosen.size(); ++n) {
        // For 10000 cents at prices 300, 690 and 540: a third is 3333, so 11 pieces make 3300 and
        // 4 make 2760. Of the 3940 left the last article takes 7 for 3780, and one more piece
        // priced 160 closes the sum at exactly 10000.
        int64_t price = purchase ? chosen[n]->purchase_cents : chosen[n]->sale_cents;
        bool last = n + 1 == chosen.size();
        // At least one piece, even when the price is above the share; the checks below drop the
        // row if that is more than what is left.
        int64_t quantity = std::max<int64_t>(1, (last ? left : cents / 3) / price);
        if (last) {
            int64_t whole = quantity * price;
            // Not even one piece fits, so the whole remainder becomes a single piece at a reduced
            // price in the row below.
            if (whole > left)
                quantity = 0;
            if (quantity > 0)
                add_row(card, chosen[n]->code, quantity, price), left -= quantity * price;
            // The last article can therefore fill two rows, at two prices. A total of zero reaches
            // neither branch and leaves the card without rows.
            if (left > 0)
                add_row(card, chosen[n]->code, 1, left);
            return;
        }
        // An article too dear for what is left is passed over, and its share falls to the ones
        // after it.
        if (quantity * price > left)
            continue;
        add_row(card, chosen[n]->code, quantity, price);
        left -= quantity * price;
    }
}

// Only the head of the movement, in memory: the caller adds the rows and writes the card. The
// opening stock and the transfers pass an empty party.
MovementCard stock_movement(const char* causal, DayNumber date, std::string_view party)
{
    MovementCard card;
    card.master.apply_defaults();
    card.master.causal_code.assign_cut(causal);
    card.master.date = date;
    card.master.party_code.assign_cut(party);
    return card;
}

// The whole units of a quantity: the demo's quantities have no fraction.
int64_t whole_units(const Quantity& quantity)
{
    std::string text = quantity.text();
    // The decimals follow a comma. Without one, find gives npos and the whole text is read.
    return std::stoll(text.substr(0, text.find(',')));
}

// The paints' lots: what each lot still holds, oldest first, by article.
class PaintLots
{
public:
    // A new lot for each paint row of a load, or tins taken oldest lot first
    // for each of an unload; written as the movement's lot movement.
    Result follow(const MovementCard& card, int32_t movement, bool load)
    {
        // Needs the movement already written, since each lot row carries its number. Lots stay
        // oldest first only if loads are passed in date order, as new ones are put at the back.
        db::LotMovementCard lots;
        lots.master.kind = load ? LotMovement::Kind::load : LotMovement::Kind::unload;
        lots.master.date = card.master.date;
        lots.master.delivery_note_number = card.master.delivery_note_number;
        lots.master.delivery_note_date = card.master.delivery_note_date;
        lots.master.invoice_number = card.master.invoice_number;
        lots.master.invoice_date = card.master.invoice_date;
        lots.master.party_code = card.master.party_code;
        for (size_t n = 0; n < card.rows.size(); ++n) {
            const StockMovementRow& row = card.rows[n];
            auto kept = held_.find(std::string(row.article_code.view()));
            // Articles never passed to keep() are skipped, which is how screws and tools in a
            // mixed load get no lots.
            if (kept == held_.end())
                continue;
            int64_t tins = whole_units(row.quantity);
            auto add_row = [&](int32_t lot, int64_t quantity) {
                lots.rows.push_back({.lot_id = lot,
                                     .quantity = Quantity(quantity, 0),
                                     .movement_id = movement,
                                     .movement_row_number = static_cast<int16_t>(n + 1)});
            };
            if (load) {
                // Rows of one paint in one load are lots made six weeks apart, the last row's the newest.
                int later = 0;
                for (size_t next = n + 1; next < card.rows.size(); ++next)
                    later += card.rows[next].article_code == row.article_code;
                int32_t lot = 0;
                TRY(new_lot(row.article_code.view(), card.master.date.plus_days(-42 * later), lot));
                kept->second.push_back({lot, tins});
                add_row(lot, tins);
                continue;
            }
            for (auto& held = kept->second; tins > 0 && !held.empty();) {
                // Taking 25 tins from lots of 20 and 40 gives two rows, 20 and 5, and leaves 35 in
                // the second lot. If the lots run out first the loop ends, and the tins still
                // missing get no row.
                int64_t taken = std::min(tins, held.front().tins);
                add_row(held.front().lot, taken);
                tins -= taken;
                // An emptied lot leaves at once, so the front one always has tins to give.
                if ((held.front().tins -= taken) == 0)
                    held.pop_front();
            }
        }
        // Reached for movements without paint too, with no lot rows in the card.
        Result saved = db::save_lot_movement(lots, 0);
        return failed(saved) ? saved : Result{0};
    }

    // Creates an empty list of lots for the article, or leaves an existing one alone. It has to
    // come before the first follow() that should see the article.
    void keep(const std::string& article) { held_[article]; }
    bool kept(std::string_view article) const { return held_.count(std::string(article)) > 0; }

private:
    struct Held
    {
        int32_t lot;
        // Tins still in the lot, lowered by each unload.
        int64_t tins;
    };

    // Lots are named by the article and the day the tins were made, a week before they came.
    Result new_lot(std::string_view article, DayNumber came, int32_t& id)
    {
        DayNumber made = came.plus_days(-7);
        Lot lot{};
        lot.article_code.assign_cut(article);
        CalendarDate day = made.date();
        char named[16];
        // A lot of SMBia0 that came on 1 January 2026 was made on 25 December and is named
        // SMBia0-251225.
        std::snprintf(named, sizeof named, "%02d%02d%02d", day.year % 100, day.month, day.day);
        lot.lot_code.assign_cut(std::string(article) + "-" + named);
        lot.production_date = made;
        // Three times 365 days, so a leap day in between brings the date one day forward.
        lot.expiry_date = made.plus_days(3 * 365);
        Result added = db::put(lot, 0);
        id = added;
        return failed(added) ? added : Result{0};
    }

    std::map<std::string, std::deque<Held>> held_;
};

// ---- The suppliers' orders: each purchase of goods was ordered a week before
// it came, and its load names the order's rows. Every third order asked for
// half as much again as came; the last two orders of the year have not come
// at all.

using OrderCard = db::CardOf<SupplierOrder, SupplierOrderRow>;

// Works backwards from the load: ordered seven days before its date, due on that date, with one
// row for each of its rows in the same order. A load of the first week of January therefore has an
// order dated in the year before. Nothing is written here.
OrderCard supplier_order(const MovementCard& load, int32_t number)
{
    OrderCard order;
    order.master.apply_defaults();
    order.master.type_code.assign_cut("10");
    order.master.number = number;
    order.master.date = load.master.date.plus_days(-7);
    order.master.delivery_date = load.master.date;
    order.master.supplier_code = load.master.party_code;
    // Named as the card names it once the supplier's code is typed, for the list and the print.
    db::Found<CustomerSupplier> party = db::find<CustomerSupplier>(
        CustomerSupplier::by_code.number, db::key_bytes(load.master.party_code.stored()));
    // A supplier that is not found is no failure: the order keeps its code and goes on without
    // name and address.
    if (party) {
        SupplierOrder& o = order.master;
        o.party_name = party->name, o.party_name_2 = party->name_2, o.party_address = party->address;
        o.party_town = party->town, o.party_postcode = party->postcode, o.party_province = party->province;
        o.party_vat_number = party->vat_number;
    }
    order.master.warehouse_causal_code.assign_cut("CAF");
    order.master.entry_warehouse_code.assign_cut("01");
    order.master.entry_depot_code.assign_cut("01");
    order.master.flags.set(SupplierOrder::Flags::confirmed);
    for (const StockMovementRow& moved : load.rows) {
        SupplierOrderRow row{};
        row.apply_defaults();
        row.article_code = moved.article_code;
        // Right for all the stocked goods; the only article in another unit is the fitters' hours,
        // which no load contains.
        row.unit.assign_cut("PZ");
        row.quantity = moved.quantity;
        row.unit_price = row.net_unit_price = row.fiscal_unit_price = moved.unit_price;
        row.fiscal_quantity = row.quantity;
        row.delivery_date = load.master.date;
        order.rows.push_back(row);
    }
    return order;
}

// The order written through the archive's rules, and the load's rows naming its rows.
Result order_goods(MovementCard& load, int32_t number, bool more_than_came)
{
    // The order goes in first because the load's rows need its number. The links are set on the
    // card in memory only, so the caller has to write the load afterwards.
    OrderCard order = supplier_order(load, number);
    if (more_than_came)
        for (SupplierOrderRow& row : order.rows) {
            int64_t came = whole_units(row.quantity);
            // The half is rounded up, so even one piece leaves something to come: 1 becomes 2, 4
            // becomes 6, 5 becomes 8.
            row.quantity = row.fiscal_quantity = Quantity(came + (came + 1) / 2, 0);
        }
    Result id = db::add_card(order);
    if (failed(id))
        return id;
    for (size_t n = 0; n < load.rows.size(); ++n) {
        load.rows[n].order_link = business::order_link_of(true, static_cast<int32_t>(id));
        // Holds because supplier_order copies the rows one for one; skipping or sorting rows there
        // would link the load to the wrong ones.
        load.rows[n].order_row_number = static_cast<int16_t>(n + 1);
    }
    return 0;
}

} // namespace

// Includes the fitters' hours, marked as not stocked, but not the kits, which are outside
// hardware_articles.
std::vector<SoldArticle> sold_articles()
{
    std::vector<SoldArticle> sold;
    for (const ArticleLine& line : hardware_articles())
        sold.push_back({line.code, line.list_cents, line.lots, line.stocked, is_tool(line)});
    return sold;
}

// Categories are written before the assets that name them. Every asset gets its past years only;
// the demo's own year is left without a depreciation row.
Result add_fixed_assets(int year)
{
    for (const CategoryLine& line : category_lines) {
        db::CardOf<AssetCategory> card;
        AssetCategory& c = card.master;
        c.code.assign_cut(line.code);
        c.description.assign_cut(windows_text(line.description));
        c.normal_rate = Percent::from_text(line.rate, 2);
        for (FixedText<10>* expense :
             {&c.normal_debit_account, &c.anticipated_debit_account, &c.accelerated_debit_account})
            expense->assign_cut("07.04.001");
        for (FixedText<10>* fund :
             {&c.normal_credit_account, &c.anticipated_credit_account, &c.accelerated_credit_account})
            fund->assign_cut(line.fund);
        TRY(db::add_card(card));
    }
    // For a demo of 2026 the forklift and the van, both of 2024, become 1240001 and 1240002, while
    // the shelving of 2023 becomes 1230001.
    std::map<int, int32_t> bought_in; // assets numbered by year of purchase
    for (const AssetLine& line : asset_lines) {
        db::CardOf<FixedAsset, FixedAssetRow> card;
        FixedAsset& a = card.master;
        int bought = year - line.years_held;
        a.description.assign_cut(line.description);
        a.category_code.assign_cut(line.category);
        a.state = FixedAsset::State::active;
        a.purchase_date = DayNumber::from_date(15, 3, bought).value();
        a.total_value = a.depreciable_value = a.updated_value = {Amount{}, euros(line.cost_cents)};
        a.fiscal_rate = a.normal_rate = Percent::from_text(line.rate, 2);
        a.first_year = static_cast<int16_t>(bought);
        int64_t yearly = line.cost_cents * std::stoi(line.rate) / 100;
        // Stops before `year`, so there are years_held rows and their sum equals the depreciated
        // value set below.
        for (int held = bought; held < year; ++held) {
            FixedAssetRow row{};
            row.date = DayNumber::from_date(31, 12, held).value();
            row.kind = FixedAssetRow::Kind::depreciation;
            row.normal_rate = a.normal_rate;
            row.amount = {Amount{}, euros(yearly)};
            row.description.assign_cut("Anno " + std::to_string(held));
            card.rows.push_back(row);
        }
        a.depreciated_value = {Amount{}, euros(yearly * line.years_held)};
        TRY(db::add_card(card, (bought - 1900) * 10000 + ++bought_in[bought]));
    }
    return 0;
}

Result add_warehouse_articles()
{
    // The numbers the archive gave the articles, kept because the list prices refer to articles by
    // number and not by code.
    std::vector<std::pair<int32_t, int64_t>> priced;
    for (const ArticleLine& line : hardware_articles()) {
        int32_t id = 0;
        TRY(add_article(line, id));
        priced.emplace_back(id, line.list_cents);
    }
    // Kits come after the articles, whose codes their rows name. Each box holds two packs of plugs
    // and one of nuts of its size.
    const char* kit_sizes[] = {"6", "8", "10"};
    for (const char* size : kit_sizes)
        TRY(add_kit(std::string("KIT-TA") + size, std::string("Assortimento fissaggio ") + size + " mm",
                    {{std::string("TA") + size, 2}, {std::string("DA") + size, 1}}));
    // The resellers' list: the catalogue price less 10%.
    db::CardOf<PriceList> list;
    // The same number 1 opens every ListPrice below; the two have to stay equal.
    list.master.number = 1;
    list.master.short_description.assign_cut("Rivendita");
    list.master.description.assign_cut("Listino rivenditori");
    TRY(db::add_card(list));
    // All the prices go in with one commit. A failed put returns before it is reached.
    db::Transaction transaction;
    TRY(transaction.status());
    for (const auto& [id, cents] : priced) {
        ListPrice price{1, id, {}, {}};
        // Fractions of a cent are dropped: DA5 at 425 goes to 382.
        price.price.euro = Amount(cents * 9 / 10, 2);
        TRY(db::put(price, 0));
    }
    return transaction.commit();
}

namespace {

// One line of an agreement. The price of the side the agreement does not concern is left at zero:
// purchase for the customer's, sale for the supplier's.
struct AgreedArticle
{
    const char* code;
    int64_t quantity;
    int64_t purchase_cents, sale_cents;
    const char* sale_discount;
};

Result add_agreement(const char* code, const char* description, const char* customer, const char* supplier,
                     int year, std::initializer_list<AgreedArticle> articles)
{
    db::CardOf<FrameworkAgreement, AgreementRow> card{cleared_record<FrameworkAgreement>(), {}};
    FrameworkAgreement& agreement = card.master;
    agreement.code.assign_cut(code);
    agreement.description.assign_cut(windows_text(description));
    agreement.customer_code.assign_cut(customer);
    agreement.supplier_code.assign_cut(supplier);
    agreement.valid_from = DayNumber::from_date(1, 1, year).value();
    agreement.valid_to = DayNumber::from_date(31, 12, year).value();
    for (const AgreedArticle& agreed : articles) {
        AgreementRow row = cleared_record<AgreementRow>();
        row.article_code.assign_cut(agreed.code);
        // Whole pieces given two decimals: 400 is stored as 40000 hundredths, that is 400,00.
        row.quantity = Quantity(agreed.quantity * 100, 2);
        row.purchase_price.euro = euros(agreed.purchase_cents);
        row.sale_price.euro = euros(agreed.sale_cents);
        row.sale_discount.assign_cut(agreed.sale_discount);
        card.rows.push_back(row);
    }
    Result added = db::add_card(card);
    return failed(added) ? added : Result{0};
}

} // namespace

// The article codes, one kit among them, are those add_warehouse_articles writes; renaming a size
// there means changing it here.
Result add_framework_agreements(int year)
{
    std::string builder = "AQ-EDILNORD-" + std::to_string(year);
    TRY(add_agreement(builder.c_str(), "Fornitura annuale viteria e tasselli", "C00001", "", year,
                      {{"VTM6X30", 400, 0, 620, ""},
                       {"VTM8X40", 300, 0, 780, ""},
                       {"TA8", 200, 0, 610, "5"},
                       {"KIT-TA8", 50, 0, 1450, ""}}));
    std::string screws = "AQ-VITERIE-" + std::to_string(year);
    return add_agreement(screws.c_str(), "Condizioni d'acquisto viteria inox", "", "F00002", year,
                         {{"VIM6X30", 1000, 1350, 0, ""}, {"VIM8X40", 800, 1720, 0, ""}});
}

Result add_stock_year(const std::vector<GoodsDocument>& goods, int year, DayNumber until)
{
    std::vector<StockArticle> articles = stock_articles(false), paints = stock_articles(true);
    // Each draw moves the sequence on, so adding, removing or reordering a pick changes all the
    // goods chosen after it.
    std::mt19937 random{20260102};       // apart from the books' own draws, which stay as they were
    std::mt19937 paint_random{20261231}; // apart again, so the other goods stay as they were
    auto pick = [&](const std::vector<const StockArticle*>& from) { return from[random() % from.size()]; };
    // These point into `articles`, which must not be changed from here on.
    std::vector<const StockArticle*> of_supplier[2], all;
    for (const StockArticle& article : articles) {
        of_supplier[article.supplier].push_back(&article);
        all.push_back(&article);
    }
    DayNumber first = DayNumber::from_date(1, 1, year).value();
    MovementCard opening = stock_movement("CGI", first, "");
    for (const StockArticle& article : articles)
        add_row(opening, article.code, 60, article.purchase_cents);
    TRY(db::add_card(opening));
    PaintLots lots;
    MovementCard paints_opening = stock_movement("CGI", first, "");
    for (const StockArticle& paint : paints) {
        lots.keep(paint.code);
        // Two rows of one paint make two lots of different age, 60 tins in all, as many as the
        // pieces of each other article.
        add_row(paints_opening, paint.code, 20, paint.purchase_cents);
        add_row(paints_opening, paint.code, 40, paint.purchase_cents);
    }
    Result paints_opened = db::add_card(paints_opening);
    TRY(paints_opened);
    TRY(lots.follow(paints_opening, paints_opened, true));
    int32_t orders = 0;
    for (const GoodsDocument& document : goods) {
        if (!document.purchase)
            continue; // the sales move their goods through their documents
        const char* causal = "CAF";
        // A supplier number outside 0 and 1 is brought to the nearer one, so the index stays
        // inside the array.
        const auto& from = of_supplier[std::clamp(document.supplier, 0, 1)];
        MovementCard card = stock_movement(causal, document.date, document.party);
        card.master.delivery_note_number.assign_cut(document.number);
        card.master.delivery_note_date = document.date;
        card.master.invoice_number.assign_cut(document.number);
        card.master.invoice_date = document.date;
        // Braces evaluate from left to right, so the three draws have a fixed order. They may
        // repeat an article, which then simply has more than one row.
        std::vector<const StockArticle*> chosen{pick(from), pick(from), pick(from)};
        // Paint comes from the tools' supplier, and goes out only while its lots hold the tins.
        bool paint = document.supplier == 0 && paint_random() % 3 == 0;
        // Drawn for every purchase, even one without paint, while the draw above is made only for
        // the tools' supplier. Moving either shifts the paints of later loads.
        const StockArticle* tin = &paints[paint_random() % paints.size()];
        if (paint) {
            // The tin stands first because only the last article can be split over two rows; so a
            // load brings at most one new lot of paint. If one tin costs more than the invoice, it
            // is passed over.
            std::vector<const StockArticle*> with_paint{tin, chosen[1], chosen[2]};
            add_rows_worth(card, with_paint, true, document.cents);
        }
        // Without paint the card is still empty here; otherwise its rows already make up the
        // invoice.
        if (card.rows.empty())
            add_rows_worth(card, chosen, true, document.cents);
        ++orders;
        // Before the load is written, so that its rows are stored with their links. The count is
        // also the order's number: orders 3, 6, 9 and so on ask for more than came.
        TRY(order_goods(card, orders, orders % 3 == 0));
        Result added = db::add_card(card);
        TRY(added);
        TRY(lots.follow(card, added, true));
    }
    for (int month = 1; month <= 12; ++month) {
        DayNumber date = DayNumber::from_date(5, month, year).value();
        if (date > until)
            break;
        MovementCard card = stock_movement("TRM", date, "");
        card.master.delivery_note_number.assign_cut("T" + std::to_string(month));
        card.master.delivery_note_date = date;
        card.master.exit_warehouse_code.assign_cut("01");
        card.master.entry_warehouse_code.assign_cut("02");
        for (int n = 0; n < 4; ++n) {
            // Drawn from the goods without lots, which is what keeps the paints out of the
            // transfers.
            const StockArticle* article = pick(all);
            add_row(card, article->code, 5, article->purchase_cents);
        }
        TRY(db::add_card(card));
    }
    // Ordered since the last load, not yet come.
    for (const StockArticle* waited : {pick(of_supplier[0]), pick(of_supplier[1])}) {
        // The load is dated a week later only because supplier_order goes back a week: the order
        // ends up on this very date, never after `until`. The load itself is not written, so the
        // order stays open.
        DayNumber date = std::min(until, DayNumber::from_date(20, 12, year).value());
        MovementCard coming =
            stock_movement("CAF", date.plus_days(7), waited->supplier == 0 ? "F00001" : "F00002");
        add_row(coming, waited->code, 24, waited->purchase_cents);
        OrderCard order = supplier_order(coming, ++orders);
        TRY(db::add_card(order));
    }
    return 0;
}

} // namespace velto::demo
