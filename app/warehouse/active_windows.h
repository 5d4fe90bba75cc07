#pragma once
// The two small windows of a standard article's card: "Fornitore attivo",
// which edits the article's three suppliers and chooses the active one, and
// "Listino Attivo", which chooses the company's active price list. Each hands
// what was accepted to the card that opened it; "Annulla" hands nothing.

#include "platform/core/error.h"
#include "records/article.h"

#include <array>
#include <functional>

namespace velto {

struct ArticleSuppliers
{
    AmountPair list_price;
    int active = 1; // 1 to 3
    std::array<SupplierEntry, 3> entries{};
    // The rate of the article's VAT code, which a list price typed with VAT loses.
    Percent vat_rate;
};

[[nodiscard]] Result open_active_supplier(const ArticleSuppliers& suppliers,
                                          std::function<void(const ArticleSuppliers&)> take);
// `take` gets the record id of the list chosen.
[[nodiscard]] Result open_active_price_list(std::function<void(int32_t list_id)> take);

// What a supplier's line shows once a field changed: the supplier's name and,
// for a supplier with a discount of the table, that discount; the purchase
// price is the list price less the line's discount, unless the list price is zero.
struct SupplierLine
{
    FixedText<6> code;
    FixedText<40> name;
    FixedText<12> discount;
    AmountPair price;
};
void supplier_code_changed(SupplierLine& line);
// A discount table that could not be read is reported, and the price stays as it was.
void reprice_supplier_line(SupplierLine& line, const AmountPair& list_price);

void register_active_windows();

} // namespace velto
