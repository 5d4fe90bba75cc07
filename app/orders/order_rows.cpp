/*
 * Works out an order row's amounts, fills in the figures its article gives, and totals the order's
 * money. The two row functions write different fields of the caller's `OrderRowFigures` and leave
 * its flags and loaded values alone; the total reads summary rows built from those figures.
 */
#include "app/orders/order_rows.h"

#include "app/documents/document_totals_page.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "business/discount_formula.h"
#include "business/stock.h"

namespace velto {

void price_order_row(const business::CompanySettings& company, business::RowKind kind,
                     OrderRowFigures& figures, const AmountPair& unit_price, const Quantity& quantity,
                     std::string_view discount, const Percent& surcharge, std::string_view general_discount)
{
    business::RowPriceInput input{unit_price, quantity, discount, surcharge, {}};
    business::RowPrices prices = business::compute_row_prices(company, kind, input);
    // These three come from the pass with no document formula, so they leave out the general
    // discount, which `compute_order_money` receives separately.
    figures.gross = prices.gross;
    figures.discount = prices.discount;
    figures.net = prices.net;
    // With a blank general discount the first pass already holds the net unit price; otherwise the
    // second pass is read for that price alone.
    if (!business::formula_text(general_discount).empty()) {
        input.document_formula = general_discount;
        prices = business::compute_row_prices(company, kind, input);
    }
    figures.net_unit_price = prices.net_unit_price;
}

void take_order_article(const business::CompanySettings& company, OrderRowFigures& figures,
                        const Article& article, const Quantity& minimum, std::string_view deposit_title)
{
    figures.stock = business::compute_stock_quantity(company, article.stock[0]);
    // The title ends at its first blank or zero byte. The explicit length 2 keeps the zero byte in
    // the search set; a plain literal would end before it.
    std::string_view title = deposit_title.substr(0, deposit_title.find_first_of(std::string_view(" \0", 2)));
    // An empty title, or one with no slot, leaves the stock worked out above.
    if (!title.empty())
        if (std::optional<int> slot = business::get_deposit_title_slot(business::code2_of(title)))
            figures.stock = article.stock[0].depot_stock[static_cast<size_t>(*slot)];
    figures.ordered_by_customers = article.ordered_by_customers;
    figures.ordered_from_suppliers = article.ordered_from_suppliers;
    figures.minimum_quantity = minimum;
    figures.article_id = article.header.id;
    // An article written past the cards may hold zeros where a card puts blanks.
    std::string_view code = article.alternative_code.stored();
    figures.alternative_code.assign_cut(code.substr(0, code.find('\0')));
}

business::OrderMoney compute_order_money(std::span<const business::OrderSummaryRow> rows,
                                         std::string_view general_discount, const AmountPair& expenses)
{
    // Orders have no old expenses rate, and a code the expenses need takes the last free line.
    business::SummarySettings settings = summary_settings(false);
    settings.old_expenses_rate = false;
    settings.expenses_on_last_free_line = true;
    return business::compute_order_money(company_settings(), rows, general_discount, expenses, settings,
                                         get_vat_rate);
}

} // namespace velto
