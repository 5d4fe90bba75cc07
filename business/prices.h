#pragma once
// Prices from formulas: net amounts of rows, selling prices from a cost, price
// raises brought to steps, and the special condition a discount class gives an
// article.

#include "business/discount_formula.h"

#include <span>

namespace velto::business {

enum MarkupOptions : int
{
    markup_adds_formula = 8,     // price + the formula's value, not grossed up
    markup_round_to_step = 0x10, // the price rounded up to the step
};

// The selling price whose formula discount leaves the base price (25% on 75 gives 100),
// or the base price plus the formula's value. A formula of 100% or more, or a base of
// zero, leaves the base price.
Amount compute_markup_price(const CompanySettings& company, const Amount& base, std::string_view formula,
                            const std::optional<Quantity>& quantity, const Amount& step, bool euro,
                            int options, const DiscountTable& table = {});
// The same with the company's options for prices made from a cost.
Amount apply_markup_formula(const CompanySettings& company, const Amount& cost, std::string_view formula,
                            const Amount& step, bool euro, const DiscountTable& table = {});

// (price / cost - 1) x 100, four decimals, truncated; nothing when either is zero.
std::optional<WidePercent> compute_markup_percent_exact(const Amount& price, const Amount& cost);
// Zero for a zero quantity.
AmountPair compute_unit_price(const CompanySettings& company, const Quantity& quantity,
                              const AmountPair& amount);
AmountPair compute_line_amount(const CompanySettings& company, const Quantity& quantity,
                               const AmountPair& prices);
// Price x quantity, less the first formula (per unit), less the second on what is left.
AmountPair compute_discounted_amount(const CompanySettings& company, const AmountPair& prices,
                                     const Quantity& quantity, std::string_view formula,
                                     std::string_view second_formula, const DiscountTable& table = {});
// The quantity in the article's base unit.
Quantity scale_quantity_to_unit(const CompanySettings& company, const Quantity& quantity,
                                std::string_view unit_code, const Quantity& unit_factor,
                                std::string_view base_unit_code);

struct PriceRaise
{
    bool is_amount = false; // the pair below, else the percentage
    AmountPair amount;
    Percent percentage;
};
// The raised price, brought to a multiple of its step (one step more when asked and needed).
AmountPair raise_price_pair(const CompanySettings& company, const AmountPair& prices, const PriceRaise& raise,
                            const AmountPair& steps, bool step_up);

// part x 100 / whole, four decimals; 0 when the whole is zero.
Percent percent_of(const Amount& part, const Amount& whole);
// a to the n; 1 for n = 0 and 0 for a negative n.
int64_t int_power(int64_t a, int n);

enum class RowKind
{
    document,
    customer_order,
    offer, // offers apply no surcharge
    supplier_order,
};

struct RowPriceInput
{
    AmountPair unit_price;
    Quantity quantity;
    std::string_view formula;
    Percent surcharge;                 // the article's "% di maggiorazione"
    std::string_view document_formula; // blank when the document has none
};

struct RowPrices
{
    AmountPair gross;
    AmountPair discount;
    AmountPair net;
    AmountPair net_unit_price;
};

RowPrices compute_row_prices(const CompanySettings& company, RowKind kind, const RowPriceInput& row,
                             const DiscountTable& table = {});

// Compares over the whole length, or over two characters when the other code has exactly two.
int compare_code_prefix(std::string_view code, std::string_view other);

// What a discount class knows of an article, and one of its rows.
struct ClassArticle
{
    std::string_view code;
    std::string_view category;
    std::string_view producer;
};

struct ClassRow
{
    std::string_view category;
    std::string_view article;
    std::string_view formula;
    std::string_view producer;
    AmountPair net_price;
};

enum class ClassCondition : int32_t
{
    none = 0,
    formula = 1,
    net_price = 2,
};

struct ClassAnswer
{
    ClassCondition found = ClassCondition::none;
    std::string formula; // blank-filled to twelve characters
    AmountPair net_price;
};

// The special condition of an article among a class's rows, read in order: a row for the
// article itself, else category and producer, category, producer, two-letter category.
ClassAnswer choose_class_condition(std::span<const ClassRow> rows, const ClassArticle& article);

} // namespace velto::business
