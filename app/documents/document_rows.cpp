/*
 * Converts document rows between the stored form and the working form, and derives prices, stock,
 * packages, categories and transport from them. Stored rows become work rows, which take their
 * article's data and are priced; on saving, the coded ones are priced again and renumbered. The
 * totals rest on the quantity in the article's base unit, so a row needs its article code, unit
 * and factor before it counts. Amounts come in lire and euro pairs, and the company settings
 * passed in govern the arithmetic.
 */
#include "app/documents/document_rows.h"

#include "app/warehouse/stock_movement_rows.h"
#include "business/amounts.h"
#include "business/prices.h"
#include "business/stock.h"
#include "resources/documents/documents.h"
#include "resources/shell/accounting_messages.h"
#include "resources/shell/messages.h"

#include <algorithm>
#include <string>

namespace velto {

namespace {

template <size_t N>
FixedText<N> text_of(std::string_view text)
{
    FixedText<N> out;
    out.assign_cut(text);
    return out;
}

// Goes through text so that the number carries the company's quantity decimals, like the
// quantities it is combined with.
Quantity quantity_of_int(int32_t value, const business::CompanySettings& company)
{
    return Quantity::from_text(std::to_string(value), company.decimals.quantities);
}

} // namespace

void clear_doc_work_row(DocWorkRow& row)
{
    row = DocWorkRow{};
    row.line.article_code.assign_cut("");
    row.line.description.assign_cut("");
    row.line.unit.assign_cut("");
    row.line.discount.assign_cut("");
    row.line.vat_code.assign_cut("");
    row.line.lots_mark.assign_cut("");
    row.stored.flags.set_bits(0xF); // description style 15: printed on every kind of document
    // Minus one means no article; document_row_stock looks only for ids above zero, so a cleared
    // row never matches one.
    row.stored.article_id = -1;
    row.loaded_article_id = -1;
}

DocWorkRow cleared_doc_work_row()
{
    DocWorkRow row;
    clear_doc_work_row(row);
    return row;
}

// Needs price, quantity, row discount and surcharge already in the row; the VAT rate plays no
// part. It overwrites the net unit price, so a caller that must keep a saved one has to put it
// back afterwards.
void compute_work_row(const business::CompanySettings& company, DocWorkRow& row,
                      std::string_view general_discount)
{
    // The row's net is before the general discount, its net unit price after it.
    business::RowPriceInput input{
        row.line.unit_price, row.line.quantity, row.line.discount.view(), row.stored.surcharge_percent, {}};
    business::RowPrices prices = business::compute_row_prices(company, business::RowKind::document, input);
    row.gross = prices.gross;
    row.discount = prices.discount;
    row.net = prices.net;
    if (!business::formula_text(general_discount).empty()) {
        // Only the net unit price is taken from this second pass. With price 10, quantity 2 and a
        // general discount of 10%, the row net stays 20 while the net unit price becomes 9;
        // copying the net as well would put the general discount into the row's total.
        input.document_formula = general_discount;
        prices = business::compute_row_prices(company, business::RowKind::document, input);
    }
    row.stored.net_unit_price = prices.net_unit_price;
}

// These rows get no article code, so is_article_row is false for them: package_totals,
// category_quantities and transport_charge would count nothing, and stored_rows_of would drop
// them. Use work_row_of where those are needed. The net unit price is worked out afresh here, not
// taken from the stored row.
std::vector<DocWorkRow> fill_doc_work_rows(const business::CompanySettings& company,
                                           std::span<const FiscalDocumentRow> stored,
                                           std::string_view general_discount)
{
    std::vector<DocWorkRow> rows;
    rows.reserve(stored.size());
    for (const FiscalDocumentRow& kept : stored) {
        DocWorkRow row = cleared_doc_work_row();
        row.flags = DocWorkRow::filled;
        row.line.vat_code = kept.vat_code;
        if (!is_blank(kept.vat_code))
            row.flags |= DocWorkRow::has_vat_code;
        row.stored.vat_rate = kept.vat_rate;
        row.stored.surcharge_percent = kept.surcharge_percent;
        row.line.unit_price = kept.unit_price;
        row.line.quantity = kept.quantity;
        row.line.discount = kept.discount;
        compute_work_row(company, row, general_discount);
        rows.push_back(row);
    }
    return rows;
}

// Replaces the category, product type and article id in the stored part too, so a reopened
// document takes the article's present ones over those it was saved with.
void take_article_data(const business::CompanySettings& company, DocWorkRow& row, const Article& article)
{
    row.base_unit.assign_cut(article.unit.view());
    row.second_unit.assign_cut(article.second_unit.view());
    row.unit_factor = article.unit_factor;
    row.unit_weight = article.weight;
    row.packages_per_unit = article.package_count;
    row.minimum_quantity = article.minimum_sale_quantity;
    row.unit_transport_cost = article.transport_cost;
    row.alternative_code.assign_cut(article.alternative_code.view());
    row.lot_kind = article.lot_management == YesNo::yes ? 2 : 0;
    row.stored.category_code = article.category_code;
    row.stored.product_type_code = article.product_type_code;
    row.stored.article_id = article.header.id;
    // Only the first stock entry is read, so the article must come in already read for the
    // document's warehouse.
    row.stock = business::compute_stock_quantity(company, article.stock[0]);
    row.ordered_by_customers = article.ordered_by_customers;
    row.ordered_from_suppliers = article.ordered_from_suppliers;
}

// Worked example for goods going out: stock read as 10, a row loaded with 4 and now showing 6
// gives 10 + 4 - 6 = 8. For goods coming back the signs turn: 10 + 6 - 4 = 12. A descriptive row,
// or one without a known article, gets all zeros.
DocumentRowStock document_row_stock(const business::CompanySettings& company,
                                    std::span<const DocWorkRow> rows, const DocWorkRow& row,
                                    bool goods_come_back)
{
    DocumentRowStock figures;
    int32_t article = row.stored.article_id;
    if (!is_article_row(row) || article <= 0)
        return figures;
    figures.stock = row.stock;
    figures.ordered_by_customers = row.ordered_by_customers;
    figures.ordered_from_suppliers = row.ordered_from_suppliers;
    // What a row takes now and what it took when loaded are matched to the article separately. A
    // row switched from article A to B thus gives its old quantity back to A and takes the new one
    // from B.
    auto count = [&](Quantity& figure, const DocWorkRow& other) {
        Quantity now =
            other.stored.article_id == article && is_article_row(other) ? other.line.quantity : Quantity{};
        Quantity then = other.loaded_article_id == article ? other.loaded_quantity : Quantity{};
        figure = goods_come_back ? business::subtract_quantity_from(
                                       company, business::add_quantity_to(company, figure, now), then)
                                 : business::subtract_quantity_from(
                                       company, business::add_quantity_to(company, figure, then), now);
    };
    for (const DocWorkRow& other : rows) {
        count(figures.stock, other);
        // A row that fulfils an order also lowers what customers still wait for: 5 ordered and 3
        // newly delivered leave 2.
        if (other.line.order_id != 0)
            count(figures.ordered_by_customers, other);
    }
    // Worked out only after the loop, since both figures change with each row counted.
    figures.available =
        business::subtract_quantity_from(company, figures.stock, figures.ordered_by_customers);
    figures.projected = business::add_quantity_to(company, figures.available, figures.ordered_from_suppliers);
    return figures;
}

DocWorkRow work_row_of(const business::CompanySettings& company, const FiscalDocumentRow& stored,
                       const std::optional<Article>& article, std::string_view general_discount)
{
    DocWorkRow row = cleared_doc_work_row();
    row.stored = stored;
    row.line.article_code = stored.article_code;
    row.line.description = stored.description;
    row.line.unit.assign_cut(stored.unit.view());
    row.line.quantity = stored.quantity;
    row.line.unit_price = stored.unit_price;
    row.line.discount = stored.discount;
    row.line.vat_code = stored.vat_code;
    row.line.order_id = stored.order_id;
    row.line.order_row = stored.order_row_number;
    row.line.lots_mark.assign_cut("- ");
    // Keeps the low four bits, the description style, and drops the rest: 0x2F becomes 0xF.
    row.stored.flags.set_bits(stored.flags.bits() & 0xF);
    compute_work_row(company, row, general_discount);
    // The amounts the document was saved with stay as they were.
    row.stored.net_unit_price = stored.net_unit_price;
    if (article) {
        take_article_data(company, row, *article);
        // Set only when the article was read; otherwise it stays -1 and the loaded quantity is
        // given back to no article.
        row.loaded_article_id = article->header.id;
    } else {
        row.lot_kind = 1;
        // Without an article there is no conversion to read, and a factor of one leaves figures as
        // they are.
        row.unit_factor = quantity_of_int(1, company);
    }
    row.loaded_quantity = stored.quantity;
    row.flags = DocWorkRow::filled;
    if (!is_blank(stored.vat_code))
        row.flags |= DocWorkRow::has_vat_code;
    return row;
}

std::vector<FiscalDocumentRow> stored_rows_of(const business::CompanySettings& company,
                                              std::span<const DocWorkRow> rows,
                                              std::string_view general_discount)
{
    std::vector<FiscalDocumentRow> stored;
    // Each row is copied, so the pricing below does not touch the caller's rows.
    for (DocWorkRow row : rows) {
        if (!row_has_code(row))
            continue;
        // Uses the general discount as it stands now and so replaces the saved net unit price that
        // work_row_of had kept.
        compute_work_row(company, row, general_discount);
        FiscalDocumentRow kept = row.stored;
        kept.master_id = 0;
        // Numbers follow the rows kept, not their place on the page: codes on rows 1, 3 and 4 are
        // stored as 1, 2 and 3.
        kept.row_number = static_cast<int16_t>(stored.size() + 1);
        kept.article_code = row.line.article_code;
        kept.description = row.line.description;
        kept.unit.assign_cut(row.line.unit.view());
        kept.quantity = row.line.quantity;
        kept.unit_price = row.line.unit_price;
        kept.discount = row.line.discount;
        kept.vat_code = row.line.vat_code;
        kept.order_id = row.line.order_id;
        kept.order_row_number = row.line.order_row;
        // A descriptive row or one without a unit has nothing to convert, so its quantity is
        // stored as typed.
        bool plain = is_descriptive_row(row) || is_blank(row.line.unit);
        kept.fiscal_quantity =
            plain ? row.line.quantity
                  : business::scale_quantity_to_unit(company, row.line.quantity, row.line.unit.view(),
                                                     row.unit_factor, row.base_unit.view());
        // A second unit equal to the base unit counts as the base, or its price would be divided
        // for nothing.
        bool in_second_unit = !is_blank(row.second_unit) && row.line.unit.view() == row.second_unit.view() &&
                              row.line.unit.view() != row.base_unit.view();
        // Brings the price to one base unit: a box at 24 with factor 12 gives 2. A zero factor
        // leaves the price undivided, since there is nothing to divide by.
        kept.fiscal_unit_price =
            in_second_unit && !row.unit_factor.is_zero()
                ? business::divide_price_pair_by_quantity(company, kept.net_unit_price, row.unit_factor)
                : kept.net_unit_price;
        // Starts from the price per unit of the row, not from the fiscal price: 9 at 22% is stored
        // as 10.98.
        kept.unit_price_with_vat = business::apply_percent_to_price_pair(
            company, kept.net_unit_price, kept.vat_rate, business::price_plus_percent);
        // A row turned descriptive may still carry the id of the article it held before.
        if (is_descriptive_row(row))
            kept.article_id = -1;
        stored.push_back(kept);
    }
    return stored;
}

namespace {

// A row's quantity in its article's base unit; zero for a row that holds no article.
Quantity fiscal_quantity_of(const business::CompanySettings& company, const DocWorkRow& row)
{
    // The zero returned here is what makes the callers pass over empty and descriptive rows
    // without a test of their own.
    if ((row.flags & DocWorkRow::filled) == 0 || !is_article_row(row))
        return {};
    return business::scale_quantity_to_unit(company, row.line.quantity, row.line.unit.view(), row.unit_factor,
                                            row.base_unit.view());
}

} // namespace

PackageTotals package_totals(const business::CompanySettings& company, std::span<const DocWorkRow> rows)
{
    PackageTotals totals;
    // Weight keeps four decimals whatever the company uses for quantities.
    totals.weight = Quantity::from_text("0", 4);
    Quantity packages = quantity_of_int(0, company);
    for (const DocWorkRow& row : rows) {
        Quantity fiscal = fiscal_quantity_of(company, row);
        if (fiscal.is_zero())
            continue;
        packages = business::add_quantity_to(
            company, packages,
            business::multiply_quantity_by(company, quantity_of_int(row.packages_per_unit, company), fiscal));
        totals.weight =
            add(totals.weight, multiply(row.unit_weight, fiscal, 4, Rounding::half_up), 4, Rounding::half_up);
    }
    // Rounded once, on the sum: rows of 1.4 and 1.4 packages make 2.8 and give 3, where rounding
    // row by row would give 2.
    totals.packages = std::stoi(packages.with_scale(0, Rounding::half_up).text());
    return totals;
}

void CategoryQuantities::add(const business::CompanySettings& company, const FixedText<6>& category,
                             const Quantity& quantity)
{
    // Turned away before the search, so a row with no quantity cannot use up one of the five
    // slots.
    if (quantity.is_zero() || is_blank(category))
        return;
    // Searched before the limit is tested, so a full list still adds to the categories it holds;
    // slots stay in the order first met.
    auto slot = std::ranges::find_if(slots_, [&](const Slot& s) { return s.category_code == category; });
    if (slot != slots_.end())
        slot->quantity = business::add_quantity_to(company, slot->quantity, quantity);
    else if (slots_.size() < most)
        slots_.push_back({category, quantity});
}

CategoryQuantities category_quantities(const business::CompanySettings& company,
                                       std::span<const DocWorkRow> rows)
{
    CategoryQuantities quantities;
    for (const DocWorkRow& row : rows)
        quantities.add(company, row.stored.category_code, fiscal_quantity_of(company, row));
    return quantities;
}

AmountPair transport_charge(const business::CompanySettings& company, std::span<const DocWorkRow> rows,
                            TransportCharging charging)
{
    AmountPair sum{};
    if (charging == TransportCharging::per_customer)
        return sum;
    for (const DocWorkRow& row : rows) {
        if ((row.flags & DocWorkRow::filled) == 0 || !is_article_row(row))
            continue;
        Quantity fiscal = business::scale_quantity_to_unit(company, row.line.quantity, row.line.unit.view(),
                                                           row.unit_factor, row.base_unit.view());
        // Holds for brackets too: a row without quantity adds nothing to the total, whatever its
        // net.
        if (fiscal.is_zero())
            continue;
        AmountPair part =
            charging == TransportCharging::per_article
                ? business::multiply_amount_pair_by_quantity(company, row.unit_transport_cost, fiscal)
                : row.net;
        sum = business::add_amount_pair_to(company, sum, part);
    }
    if (charging == TransportCharging::per_article)
        return sum;
    for (const business::TransportBracket& bracket : company.transport_brackets) {
        // The first bracket whose threshold reaches the total wins, so thresholds must rise
        // through the table. With 100 and 500, a total of 100 falls in the first and 100.01 in the
        // second. The euro half alone decides.
        if (bracket.threshold.euro < sum.euro)
            continue;
        if (business::is_amount_pair_nonzero(bracket.fixed_charge))
            return bracket.fixed_charge;
        return {business::compute_percent_lire(company, bracket.percentage, sum.lire),
                business::compute_percent_euro(company, bracket.percentage, sum.euro)};
    }
    // A total above the last threshold is charged nothing.
    return {};
}

AmountPair price_out_of_vat(const business::CompanySettings& company, const AmountPair& price,
                            const Percent& vat_rate)
{
    // Without a positive rate the price holds no VAT to take off. Otherwise each half loses its
    // own: 12.20 at 22% holds 2.20 and leaves 10.00.
    if (vat_rate <= Percent{})
        return price;
    AmountPair vat{business::compute_vat_from_gross(company, vat_rate, price.lire, false, true),
                   business::compute_vat_from_gross(company, vat_rate, price.euro, true, true)};
    return business::subtract_price_pair_from(company, price, vat);
}

// The first faulty row decides the message, and its quantity is tested before its price.
// Descriptive rows need neither, so a document made only of them passes.
Result check_document_rows(std::span<const DocWorkRow> rows, FiscalDocument::Kind kind)
{
    auto priced = [kind](const DocWorkRow& row) {
        return kind == FiscalDocument::Kind::delivery_note || !row.line.unit_price.euro.is_zero();
    };
    return check_article_rows(rows, priced, msg::entry_without_rows);
}

} // namespace velto
