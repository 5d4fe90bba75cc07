#pragma once
// Kits typed on an order's rows (to a supplier or from a customer). The kit's row becomes, for the
// number of kits the user gives, one row per component priced as the order
// prices its rows, optionally under the two header rows that name the kit and
// with each component's extended description as rows of text. The kit itself
// is exploded as documents and movements explode it (database/kit_rows.h).
// The order's rows are paged a hundred at a time, so the rows a kit needs must
// fit in the page shown.

#include "app/shell/lookups.h"
#include "records/article.h"
#include "records/customer_order_row.h"
#include "records/supplier_order_row.h"

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace velto {

// How the order prices a row of an article, as its rows page does when the code is typed.
template <class Row>
struct OrderKitPricing
{
    // Code, description, unit, VAT code, price and discount from the article;
    // a read that failed is the answer, and gives the order no row of the kit.
    std::function<Result(const Article&, Row&)> fill_row;
    // What the row keeps of the article once its price and discount are set.
    std::function<void(const Article&, Row&)> complete_row;
    // The order's price list's price of the article, which takes the place of
    // the kit's; none without one, and a read that failed stays in the Reads.
    std::function<std::optional<AmountPair>(const Article&, Reads&)> list_price;
    FixedText<6> party_code; // the supplier or the customer, whose discount class applies
    bool party_has_class = false;
    // A net price of the class is written with the discount "0" (the alternative-codes option).
    bool net_price_with_zero_discount = false;
};

// The rows that replace the kit row, in order. A component the kit prices
// (a price neither 0 nor -1, the mark of none) takes the kit's price and
// discount, then the list's price and the supplier's class; any other is
// priced as an ordinary row of its article. A component no longer an article
// keeps its place as an empty row. no_record when the code names no kit.
// The party's discount class is the supplier's or the customer's, as the order's.
template <class Row>
[[nodiscard]] Result order_kit_rows(const FixedText<16>& kit_code, const Quantity& kits,
                                    const OrderKitPricing<Row>& pricing, std::vector<Row>& rows);

// The rows the kit needs: its components (100 at most), their extended
// descriptions' lines, and the two header rows. A component that cannot be
// read ends the count there, without the header rows.
size_t count_order_kit_rows(const FixedText<16>& kit_code);

// The free rows for `needed` rows from `current` (0-based) in a page of 100,
// `used` telling which of its rows hold a code.
size_t count_free_page_rows(std::span<const bool> used, size_t current, size_t needed);
// -2210 when the kit's rows do not fit in the page from `current`.
[[nodiscard]] Result check_order_kit_room(const FixedText<16>& kit_code, std::span<const bool> used,
                                          size_t current);

// The free rows from `current` (0-based, over all the order's rows) to the end of
// the rows allocated, and the position after the last row used after it.
struct FreeRows
{
    size_t free = 0;
    size_t after_last_used = 0;
};
FreeRows count_free_rows(std::span<const bool> used, size_t current, size_t needed);

} // namespace velto
