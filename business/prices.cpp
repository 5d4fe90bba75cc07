/*
 * Computes prices and amounts from discount formulas, percentages, quantities and steps, and picks
 * the condition that a discount class gives an article. The functions keep no state: settings,
 * discount table and rows come in as arguments. Row amounts follow one path, from price times
 * quantity through the formula's discount to the net, and the lire and euro halves are discounted
 * separately along it.
 */
#include "business/prices.h"

#include "business/exact.h"

#include <algorithm>

namespace velto::business {

namespace {

const Amount hundred{100, 0};

Currency currency_of(bool euro)
{
    return euro ? Currency::euro : Currency::lire;
}

std::string_view trimmed(std::string_view code)
{
    return formula_text(code);
}

// The price whose discount of `fraction` leaves the base.
Amount grossed_up(const CompanySettings& company, const Amount& base, const Amount& value, bool euro)
{
    int scale = euro ? 5 : 3;
    Amount price = at(base, scale);
    if (price.is_zero())
        return base;
    // The formula's value becomes a fraction of the base: 18.75 on 75 is 0.25, which leaves 0.75,
    // and 75 / 0.75 gives 100. At a fraction of 1 or more nothing positive is left to divide by,
    // so the base comes back.
    Amount fraction = over(at(value, scale), price, scale, Rounding::half_up);
    Amount left = Amount(1, 0) - fraction;
    if (left.sign() <= 0)
        return base;
    return divide_amount_by(company, price, left);
}

} // namespace

Amount compute_markup_price(const CompanySettings& company, const Amount& base, std::string_view formula,
                            const std::optional<Quantity>& quantity, const Amount& step, bool euro,
                            int options, const DiscountTable& table)
{
    // The price is a unit price in euro; lire prices keep the amounts' whole lire.
    DiscountFlags flags{.euro = euro, .unit_prices = euro};
    Amount value = compute_discount_value(company, formula, quantity, base, flags, table).value;
    Amount price;
    if (options & markup_adds_formula) {
        Currency currency = currency_of(euro);
        int decimals = euro ? company.price_decimals(currency) : company.amount_decimals(currency);
        price = at(base + value, decimals);
    } else {
        price = grossed_up(company, base, value, euro);
    }
    if (options & markup_round_to_step)
        price = round_amount_to_step(StepRounding::up, price, step);
    return price;
}

Amount apply_markup_formula(const CompanySettings& company, const Amount& cost, std::string_view formula,
                            const Amount& step, bool euro, const DiscountTable& table)
{
    int options = (company.markup_adds_formula ? markup_adds_formula : 0) |
                  (company.round_prices_to_steps ? markup_round_to_step : 0);
    return compute_markup_price(company, cost, formula, std::nullopt, step, euro, options, table);
}

std::optional<WidePercent> compute_markup_percent_exact(const Amount& price, const Amount& cost)
{
    if (price.is_zero() || cost.is_zero())
        return std::nullopt;
    // The difference over the cost, so that a price below the cost truncates as one above it does.
    Amount difference = price - cost;
    // Price 50 on cost 75 gives -2500 / 75 = -33.3333; truncating the ratio first, 66.6666 less
    // 100, would give -33.3334.
    return over(times(difference, hundred, difference.scale(), Rounding::toward_zero), cost, 4,
                Rounding::toward_zero);
}

AmountPair compute_unit_price(const CompanySettings& company, const Quantity& quantity,
                              const AmountPair& amount)
{
    return divide_price_pair_by_quantity(company, amount, quantity);
}

AmountPair compute_line_amount(const CompanySettings& company, const Quantity& quantity,
                               const AmountPair& prices)
{
    return multiply_amount_pair_by_quantity(company, prices, quantity);
}

namespace {

// The amounts less a formula's discount, each currency on its own.
AmountPair less_discount(const CompanySettings& company, const AmountPair& amounts, std::string_view formula,
                         const std::optional<Quantity>& quantity, const DiscountTable& table)
{
    AmountPair off{compute_discount_value_lire(company, formula, quantity, amounts, false, table).value,
                   compute_discount_value_euro(company, formula, quantity, amounts, false, table).value};
    return subtract_amount_pair_from(company, amounts, off);
}

} // namespace

AmountPair compute_discounted_amount(const CompanySettings& company, const AmountPair& prices,
                                     const Quantity& quantity, std::string_view formula,
                                     std::string_view second_formula, const DiscountTable& table)
{
    AmountPair net =
        less_discount(company, compute_line_amount(company, quantity, prices), formula, quantity, table);
    // The second formula sees the reduced net and no quantity, so two discounts of 10% take 100 to
    // 90 and then 81, not 80.
    if (!formula_text(second_formula).empty())
        net = less_discount(company, net, second_formula, std::nullopt, table);
    return net;
}

Quantity scale_quantity_to_unit(const CompanySettings& company, const Quantity& quantity,
                                std::string_view unit_code, const Quantity& unit_factor,
                                std::string_view base_unit_code)
{
    // With equal units the factor is not looked at and the quantity keeps its decimals unrounded.
    if (trimmed(unit_code) == trimmed(base_unit_code))
        return quantity;
    return times(quantity, unit_factor, company.decimals.quantities, Rounding::half_up);
}

namespace {

// Whole steps below the raised price; one more when asked and the price was between two.
Amount to_step(const CompanySettings& company, const Amount& raised, const Amount& step, bool step_up)
{
    // A zero step means no steps and must return here, before the division.
    if (step.is_zero())
        return raised;
    // 10.30 in steps of 0.25 holds 41 whole steps, 10.25, and step_up makes it 10.50. A price
    // already on a step, such as 10.25, equals its result and is not moved up.
    Amount steps = over(raised, step, 0, Rounding::toward_zero);
    Amount out = times(steps, step, company.working_amount_decimals(), Rounding::half_up);
    if (out != raised && step_up)
        out = add_amount_to(company, out, step);
    return out;
}

} // namespace

AmountPair raise_price_pair(const CompanySettings& company, const AmountPair& prices, const PriceRaise& raise,
                            const AmountPair& steps, bool step_up)
{
    AmountPair by = raise.amount;
    if (!raise.is_amount) {
        WidePercent percent = resize<8>(raise.percentage);
        by = {compute_percent_value(company, percent, prices.lire, {.unit_prices = true}),
              compute_percent_value(company, percent, prices.euro, {.euro = true, .unit_prices = true})};
    }
    AmountPair raised{prices.lire + by.lire, prices.euro + by.euro};
    return {to_step(company, raised.lire, steps.lire, step_up),
            to_step(company, raised.euro, steps.euro, step_up)};
}

Percent percent_of(const Amount& part, const Amount& whole)
{
    if (whole.is_zero())
        return Percent(0, 4);
    // Multiplying before dividing keeps the digits: 1 of 3 is 100 / 3 = 33.3333, where 0.3333 x
    // 100 would stop at 33.33.
    return resize<4>(over(times(part, hundred, 4, Rounding::half_up), whole, 4, Rounding::half_up));
}

int64_t int_power(int64_t a, int n)
{
    if (n < 0)
        return 0;
    // The result must fit 64 bits: for a = 10, n may reach 18.
    int64_t out = 1;
    while (n-- > 0)
        out *= a;
    return out;
}

RowPrices compute_row_prices(const CompanySettings& company, RowKind kind, const RowPriceInput& row,
                             const DiscountTable& table)
{
    RowPrices out;
    // The steps build on one another, so their order matters. 2 at 50 give a gross of 100; a 10%
    // formula leaves 90, a 5% surcharge makes it 94.50 and a 10% document formula 85.05.
    out.gross = compute_line_amount(company, row.quantity, row.unit_price);
    out.discount = {
        compute_discount_value_lire(company, row.formula, row.quantity, out.gross, false, table).value,
        compute_discount_value_euro(company, row.formula, row.quantity, out.gross, false, table).value};
    out.net = subtract_amount_pair_from(company, out.gross, out.discount);
    if (kind != RowKind::offer && !row.surcharge.is_zero()) {
        AmountPair extra{compute_percent_lire(company, row.surcharge, out.net.lire),
                         compute_percent_euro(company, row.surcharge, out.net.euro)};
        out.net = add_amount_pair_to(company, out.net, extra);
    }
    if (!formula_text(row.document_formula).empty())
        out.net = less_discount(company, out.net, row.document_formula, std::nullopt, table);
    // Comes last, so that the unit price reflects the surcharge and the document formula, whereas
    // out.discount holds the row formula's share alone.
    out.net_unit_price = compute_unit_price(company, row.quantity, out.net);
    return out;
}

int compare_code_prefix(std::string_view code, std::string_view other)
{
    // Against AB the code ABC1 compares equal, since only two characters count. Otherwise the
    // shorter code is filled with blanks, so missing trailing blanks make no difference.
    size_t length = trimmed(other).size() == 2 ? 2 : std::max(code.size(), other.size());
    std::string a(code.substr(0, std::min(length, code.size())));
    std::string b(other.substr(0, std::min(length, other.size())));
    a.resize(length, ' ');
    b.resize(length, ' ');
    int c = a.compare(b);
    return (c > 0) - (c < 0);
}

namespace {

// The order of the values is the order of preference, and candidate_kinds must stay last because
// it sizes the array that choose_class_condition walks.
enum Candidate
{
    category_and_producer,
    category_only,
    producer_only,
    category_group,
    candidate_kinds,
};

// Which of the candidate kinds a row without an article is, for this article.
std::optional<Candidate> candidate_of(const ClassRow& row, const ClassArticle& article)
{
    std::string_view category = trimmed(row.category), producer = trimmed(row.producer);
    // Blank fields never match by themselves: a row with both blank is no candidate, and a row
    // naming a producer other than the article's is none either, even when the category fits.
    bool same_category = !category.empty() && category == trimmed(article.category);
    bool same_producer = !producer.empty() && producer == trimmed(article.producer);
    if (same_category && same_producer)
        return category_and_producer;
    if (same_category && producer.empty())
        return category_only;
    if (category.empty() && same_producer)
        return producer_only;
    // A row for AB also takes articles of category ABC1; an article whose whole category is AB was
    // caught above.
    if (producer.empty() && category.size() == 2 && category == trimmed(article.category.substr(0, 2)))
        return category_group;
    return std::nullopt;
}

std::string blank_filled(std::string_view formula)
{
    // A longer formula is cut to twelve.
    std::string out(formula.substr(0, std::min<size_t>(formula.size(), 12)));
    out.resize(12, ' ');
    return out;
}

} // namespace

ClassAnswer choose_class_condition(std::span<const ClassRow> rows, const ClassArticle& article)
{
    const ClassRow* best[candidate_kinds] = {};
    for (const ClassRow& row : rows) {
        // A row for the article itself ends the search at once, whatever candidates were seen
        // before it. Its net price, when not zero, goes before its formula.
        if (!trimmed(row.article).empty()) {
            if (trimmed(row.article) != trimmed(article.code))
                continue;
            if (is_amount_pair_nonzero(row.net_price))
                return {ClassCondition::net_price, blank_filled({}), row.net_price};
            return {ClassCondition::formula, blank_filled(row.formula), {}};
        }
        // A later row of the same kind replaces an earlier one, so the last one counts, whereas
        // among rows for the article the first does.
        if (std::optional<Candidate> kind = candidate_of(row, article))
            best[*kind] = &row;
    }
    for (const ClassRow* row : best)
        if (row)
            return {ClassCondition::formula, blank_filled(row->formula), {}};
    return {ClassCondition::none, blank_filled({}), {}};
}

} // namespace velto::business
