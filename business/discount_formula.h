#pragma once
// Discount formulas: twelve characters that every price and discount is
// written in. "10+5" is a chain of discounts (14,5%), "10-5" a discount and a
// surcharge (5,5%), "-10" a surcharge, "=12,50" an amount off each unit, "*1,2"
// a coefficient, and "/A1" the formula of entry A1 of the discount table.

#include "business/amounts.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velto::business {

enum class FormulaKind : int32_t
{
    percentage = 0,  // the value is the total discount percentage
    unit_amount = 1, // the value is an amount off each unit
    table_entry = 2, // a percentage chain taken from the discount table
};

struct ParsedFormula
{
    Result result = 0;         // a FormulaKind, or msg::badly_written_number and the others
    Amount value;              // four decimals for a percentage
    std::string entry_formula; // the table entry's own formula, when one was named
    FormulaKind kind() const { return static_cast<FormulaKind>(int32_t{result}); }
};

// The formula of a discount-table entry, or nothing when the code is unknown.
using DiscountTable = std::function<std::optional<std::string>(std::string_view code)>;

// The formula without its trailing blanks.
std::string_view formula_text(std::string_view formula);

ParsedFormula parse_discount_formula(const CompanySettings& company, std::string_view formula,
                                     const DiscountTable& table = {});

struct DiscountValue
{
    Amount value;
    // The value is an amount (also for a formula that cannot be read, whose value is zero).
    bool is_amount = false;
};

struct DiscountFlags
{
    bool euro = false;
    bool unit_prices = false;
};

// What to subtract from the amount; the quantity multiplies an amount per unit.
DiscountValue compute_discount_value(const CompanySettings& company, std::string_view formula,
                                     const std::optional<Quantity>& quantity, const Amount& amount,
                                     DiscountFlags flags, const DiscountTable& table = {});
DiscountValue compute_discount_value_lire(const CompanySettings& company, std::string_view formula,
                                          const std::optional<Quantity>& quantity, const AmountPair& amount,
                                          bool unit_prices, const DiscountTable& table = {});
DiscountValue compute_discount_value_euro(const CompanySettings& company, std::string_view formula,
                                          const std::optional<Quantity>& quantity, const AmountPair& amount,
                                          bool unit_prices, const DiscountTable& table = {});

} // namespace velto::business
