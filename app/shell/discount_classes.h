#pragma once
// The special conditions of discount classes: the discount or net price an
// article has for a customer (its own class first, then its group's), the net
// price a document writes back into the customer's class, and the text that
// names a class row in lists. Choosing among a class's rows is in business/.

#include "business/prices.h"
#include "database/db.h"
#include "records/discount_class.h"

#include <optional>
#include <string>
#include <string_view>

namespace velto {

// The formulas of the discount table, which a formula names as "/" and the entry's code.
business::DiscountTable discount_table();
// A formula read with the open company's decimals and the discount table.
business::ParsedFormula parse_discount_formula(std::string_view formula);

// A formula that names a table entry is replaced by that entry's formula.
template <size_t N>
Result discount_formula_typed(FixedText<N>& formula)
{
    business::ParsedFormula parsed = parse_discount_formula(formula.view());
    if (parsed.result < 0)
        return parsed.result;
    if (parsed.kind() == business::FormulaKind::table_entry)
        formula.assign_cut(parsed.entry_formula);
    return 0;
}

// The class bound to a group of customers or suppliers; none for a blank code.
db::Found<DiscountClass> get_dbcs_record(std::string_view group_code);

// The article's condition for the customer: a formula (blank-filled to twelve
// characters), a net price, or none; missing records give none.
business::ClassAnswer find_discount_class_price(std::string_view article_code,
                                                std::string_view customer_code);

// Writes the net price into the first row of the customer's own class that
// names the article and has no formula: the write's result, or -1 when the
// customer has no class or the class no such row.
[[nodiscard]] Result update_discount_class_price(std::string_view article_code, const AmountPair& price,
                                                 std::string_view customer_code);

// What a class row is about, `width` characters: the description of its one
// code, or the producer's name and the category's description joined by "--".
// A description not given is read from its archive.
struct DiscountRowParts
{
    std::string_view producer_code, category_code, article_code;
    std::optional<std::string_view> producer_name, category_description, article_description;
};
std::string describe_discount_row(const DiscountRowParts& row, size_t width);

} // namespace velto
