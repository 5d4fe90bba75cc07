#pragma once
// The special conditions of discount classes: the discount or net price an
// article has for a customer (its own class first, then its group's), the net
// price a document writes back into the customer's class, and the text that
// names a class row in lists. Choosing among a class's rows is in business/.

#include "app/shell/lookups.h"
#include "business/prices.h"
#include "database/db.h"
#include "records/customer_supplier.h"
#include "records/discount_class.h"

#include <optional>
#include <string>
#include <string_view>

namespace velto {

// The formulas of the discount table, which a formula names as "/" and the
// entry's code. An entry that could not be read is taken for unknown, and its
// failure stays in `reads`, which the caller reads before it keeps a figure.
business::DiscountTable discount_table(Reads& reads);
// A formula read with the open company's decimals and the discount table; a
// table entry that could not be read is the result.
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

// The article's condition for the customer into `out`: a formula
// (blank-filled to twelve characters), a net price, or none; missing records
// give none, and a read that failed is the answer.
[[nodiscard]] Result find_discount_class_price(std::string_view article_code, std::string_view customer_code,
                                               business::ClassAnswer& out);

// The discount class of a customer or supplier: its own, else its group's.
struct CustomerClass
{
    int32_t id = -1;  // the class's record, -1 for none
    Result error = 0; // a read that failed, which leaves the class unknown
    bool has_class() const { return id >= 0; }
};
CustomerClass discount_class_of(const CustomerSupplier& party);
// The same by the party's code.
CustomerClass customer_discount_class(std::string_view customer_code);

// Writes the net price into the first row of the customer's own class that
// names the article and has no formula: the write's result, a read that
// failed, or -1 when the customer has no class or the class no such row.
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
