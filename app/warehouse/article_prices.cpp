/*
 * Works out article and kit prices from the values passed in, reading no records and showing no
 * messages. The price chain runs from list to purchase to sale price, then to the price with VAT
 * and the net price, and a zero price stops the steps that start from it. Kit prices build on one
 * line amount: the total adds the lines up, and the spreading measures the total before and after
 * it changes them. Amounts come in euro and lire halves, and the spreading works in the half of
 * the company's currency and derives the other at the end.
 */
#include "app/warehouse/article_prices.h"

#include "business/amounts.h"
#include "business/prices.h"

namespace velto {

namespace {

bool is_zero(const AmountPair& pair)
{
    // Both halves must be zero: a pair with an amount in just one currency still counts as a
    // price.
    return pair.euro.is_zero() && pair.lire.is_zero();
}

AmountPair less_discount(const business::CompanySettings& company, const AmountPair& price,
                         std::string_view formula, const business::DiscountTable& table)
{
    // Quantity 1 makes the discounted amount a unit price, and the second formula is left empty
    // because only one discount applies here.
    return business::compute_discounted_amount(company, price, Quantity(1, 0), formula, "", table);
}

} // namespace

AmountPair supplier_purchase_price(const business::CompanySettings& company, const AmountPair& list_price,
                                   std::string_view formula, const business::DiscountTable& table)
{
    return less_discount(company, list_price, formula, table);
}

AmountPair net_sale_price(const business::CompanySettings& company, const AmountPair& sale_price,
                          std::string_view promotional_discount, const business::DiscountTable& table)
{
    return less_discount(company, sale_price, promotional_discount, table);
}

void update_price_chain(const business::CompanySettings& company, const PriceChainInput& input,
                        ArticlePrices& prices, const business::DiscountTable& table)
{
    // With purchase_step false, or with no list price, the purchase price passed in stands and is
    // the base of the markup below.
    if (input.purchase_step && !is_zero(prices.list_price))
        prices.purchase_price = less_discount(company, prices.list_price, input.supplier_discount, table);
    if (!is_zero(prices.purchase_price) && !business::formula_text(input.markup_formula).empty()) {
        // Each half is marked up from its own purchase price with its own price step, so the lire
        // price is not converted from the euro one.
        prices.sale_price.euro = business::apply_markup_formula(
            company, prices.purchase_price.euro, input.markup_formula, company.price_steps.euro, true, table);
        prices.sale_price.lire =
            business::apply_markup_formula(company, prices.purchase_price.lire, input.markup_formula,
                                           company.price_steps.lire, false, table);
    } else if (!is_zero(prices.list_price)) {
        // The empty percentage adds nothing. The call is made only to bring the list price to the
        // company's steps.
        prices.sale_price = company.round_prices_to_steps
                                ? business::compute_price_pair_percent(company, prices.list_price, Percent{},
                                                                       business::price_plus_percent |
                                                                           business::price_to_steps,
                                                                       company.price_steps)
                                : prices.list_price;
    }
    // Without a sale price, the price with VAT and the net price keep the values they came in
    // with.
    if (!is_zero(prices.sale_price)) {
        prices.sale_price_with_vat = business::apply_percent_to_price_pair(
            company, prices.sale_price, input.vat_rate, business::price_plus_percent);
        prices.net_price = net_sale_price(company, prices.sale_price, input.promotional_discount, table);
    }
}

AmountPair price_without_vat(const business::CompanySettings& company, const AmountPair& price,
                             const Percent& rate)
{
    if (rate <= Percent{})
        return price;
    AmountPair net = price;
    // The VAT is taken out of the gross price, not reckoned on top of it: at 22 percent, 122 holds
    // 22 and leaves 100.
    net.lire = price.lire - business::compute_vat_from_gross(company, rate, price.lire, false, true);
    net.euro = price.euro - business::compute_vat_from_gross(company, rate, price.euro, true, true);
    return net;
}

std::optional<AmountPair> list_price_by_size(const business::CompanySettings& company, const ArticleSize& own,
                                             const ArticleSize& head, const AmountPair& head_list_price)
{
    if (head.height.is_zero() || head.width.is_zero())
        return std::nullopt;
    constexpr int product_scale = 4;
    Quantity own_measure = multiply(own.height, own.width, product_scale, Rounding::half_up);
    Quantity head_measure = multiply(head.height, head.width, product_scale, Rounding::half_up);
    // The head alone decides between area and volume. If it has a depth and the article has none,
    // the article's measure, and so its price, becomes zero.
    if (!head.depth.is_zero()) {
        own_measure = multiply(own_measure, own.depth, product_scale, Rounding::half_up);
        head_measure = multiply(head_measure, head.depth, product_scale, Rounding::half_up);
    }
    // The ratio is rounded to four decimals before it meets the price: 1 x 1 against a head of 3 x
    // 1 gives 0.3333, so a list price of 300 becomes 99.99.
    Quantity ratio = divide(own_measure, head_measure, 4, Rounding::half_up);
    return business::multiply_amount_pair_by_quantity(company, head_list_price, ratio);
}

AmountPair kit_line_amount(const business::CompanySettings& company, const KitLine& line,
                           const business::DiscountTable& table)
{
    if (!line.has_article)
        return {};
    return business::compute_discounted_amount(company, line.unit_price, line.quantity, line.discount, "",
                                               table);
}

AmountPair kit_total(const business::CompanySettings& company, std::span<const KitLine> lines,
                     const business::DiscountTable& table)
{
    AmountPair total;
    for (const KitLine& line : lines)
        total = business::add_amount_pair_to(company, total, kit_line_amount(company, line, table));
    return total;
}

void spread_kit_total(const business::CompanySettings& company, std::span<KitLine> lines,
                      const Amount& wanted, const business::DiscountTable& table)
{
    bool euro = company.get_working_currency() == business::Currency::euro;
    auto half = [euro](AmountPair& pair) -> Amount& { return euro ? pair.euro : pair.lire; };
    AmountPair before = kit_total(company, lines, table);
    Amount total = half(before);
    // The total is the divisor of each share below, so a kit that comes to zero cannot be spread
    // and keeps its prices.
    if (total.is_zero())
        return;
    // A line of zero quantity adds nothing to the total whatever its price, and its quantity could
    // not divide the residue further down.
    auto shares = [](const KitLine& line) { return line.has_article && !line.quantity.is_zero(); };
    Amount difference = business::subtract_amount_from(company, wanted, total);
    for (KitLine& line : lines)
        if (shares(line)) {
            Amount& price = half(line.unit_price);
            // Each price changes in proportion to itself. Two pieces at 10 and one at 30 total 50;
            // for a wanted 60 they gain 10 * 10 / 50 = 2 and 10 * 30 / 50 = 6, and 2 * 12 + 36 =
            // 60.
            Amount change = business::divide_amount_by(
                company, business::multiply_amount_by(company, difference, price), total);
            price = business::add_amount_to(company, price, change);
        }
    // What rounding left is spread from the first line on, a unit price at a time.
    AmountPair after = kit_total(company, lines, table);
    Amount residue = business::subtract_amount_from(company, wanted, half(after));
    KitLine* last = nullptr;
    for (KitLine& line : lines) {
        if (residue.is_zero())
            break;
        if (!shares(line))
            continue;
        last = &line;
        AmountPair residue_pair;
        half(residue_pair) = residue;
        AmountPair step = business::divide_price_pair_by_quantity(company, residue_pair, line.quantity);
        Amount& price = half(line.unit_price);
        price = business::add_amount_to(company, price, half(step));
        // Only what the step really moves, once multiplied back by the quantity, leaves the
        // residue. A step rounded to zero therefore passes it whole to the next line.
        AmountPair moved = business::multiply_amount_pair_by_quantity(company, step, line.quantity);
        residue = business::subtract_amount_from(company, residue, half(moved));
    }
    if (last && !residue.is_zero()) {
        Amount& price = half(last->unit_price);
        price = business::add_amount_to(company, price, residue);
    }
    // So far only the working currency's half has changed. The pair is rebuilt from it here, or
    // the other half would still hold the old price.
    for (KitLine& line : lines)
        if (shares(line))
            line.unit_price = business::set_amount_pair(company, half(line.unit_price));
}

} // namespace velto
